#include "base/config/app_config.h"
#include "base/logging/log_categories.h"

#include <QHostAddress>
#include <QUrl>

namespace qorvel {

namespace {

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// The override in `variable` when it is a sound address (scheme `secure`, or
// `plain` to a loopback host), without a trailing "/"; else empty.
QString acceptedOverride(const char* variable, const QString& secure, const QString& plain) {
  const QString value = qEnvironmentVariable(variable).trimmed();
  if (value.isEmpty()) return {};
  const QUrl url(value, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const bool sound = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
                     !url.hasQuery() && !url.hasFragment() &&
                     (scheme == secure || (scheme == plain && isLoopbackHost(url.host())));
  if (!sound) {
    // The value itself is not logged: it may carry a secret.
    qCWarning(lcConfig, "%s ignored (only %s, or %s to a loopback host, is allowed)", variable,
              qPrintable(secure), qPrintable(plain));
    return {};
  }
  QString text = url.toString(QUrl::FullyEncoded);
  while (text.endsWith(QLatin1Char('/'))) text.chop(1);
  return text;
}

}  // namespace

QString AppConfig::apiUrl() {
  const QString override =
      acceptedOverride("QORVEL_API_URL", QStringLiteral("https"), QStringLiteral("http"));
  if (!override.isEmpty()) return override;
  return QStringLiteral("https://" QORVEL_API_HOST "/api/v1");
}

QString AppConfig::reverbAuthorizationUrl() {
  QUrl url(apiUrl());
  url.setPath(QStringLiteral("/broadcasting/auth"));
  return url.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString AppConfig::webUrl() {
  const QString override =
      acceptedOverride("QORVEL_WEB_URL", QStringLiteral("https"), QStringLiteral("http"));
  if (!override.isEmpty()) return override;
  return QStringLiteral("https://" QORVEL_WEB_HOST);
}

QString AppConfig::realtimeUrl() {
  const QString override =
      acceptedOverride("QORVEL_REALTIME_URL", QStringLiteral("wss"), QStringLiteral("ws"));
  if (!override.isEmpty()) return override;
  return QStringLiteral("wss://" QORVEL_API_HOST ":443/app/" QORVEL_PUSHER_KEY);
}

}  // namespace qorvel
