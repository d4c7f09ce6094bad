#include "shell/router/sign_in_gate.h"

#include <QUrl>

namespace qorvel {
namespace {

const QString kLoading = QStringLiteral("/loading");
const QString kAuth = QStringLiteral("/auth");
const QString kChannels = QStringLiteral("/channels");

// Only a page of this application, and not the sign-in page again.
QString afterSignIn(const router::RouteState& target) {
  const std::optional<QString> back = target.queryParameter(QStringLiteral("redirect"));
  if (back && back->startsWith(QLatin1Char('/')) && !back->startsWith(kAuth)) return *back;
  return kChannels;
}

}  // namespace

std::optional<QString> signInGate(const AuthState& auth, const router::RouteState& target) {
  const QString& at = target.matchedLocation;
  switch (auth.status) {
    case AuthStatus::loading:
      if (at == kLoading) return std::nullopt;
      return kLoading;
    case AuthStatus::signedOut:
      if (at == kAuth || at.startsWith(QStringLiteral("/join/"))) return std::nullopt;
      // The page a user signed out on is not one to come back to.
      if (auth.signedOutByUser) return kAuth;
      return kAuth + QStringLiteral("?redirect=") +
             QString::fromLatin1(QUrl::toPercentEncoding(target.location));
    case AuthStatus::signedIn:
      if (at == kAuth) return afterSignIn(target);
      if (at == kLoading) return kChannels;
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace qorvel
