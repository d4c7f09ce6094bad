/*
 * Decides the addresses the program talks to. Each comes from an environment override when that
 * override passes the rule for its kind, else from the build-time hosts. An override passes only
 * with the secure scheme, or with the plain one toward a loopback host, and only with a host and
 * no user, query or fragment. An accepted override loses its trailing slashes. refusedOverrides
 * rechecks the same variables with the same test, so start-up can list what was refused.
 */
#include "base/config/app_config.h"
#include "base/logging/log_categories.h"

#include <QUrl>

namespace qorvel {

namespace {

// Four decimal parts of at most 255, the first 127: QUrl writes every IPv4 address a host may
// be given as (also "127.1" or "0x7f.1") in this form.
bool isLoopbackIpv4(QStringView host) {
  const QList<QStringView> parts = host.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  for (const QStringView part : parts) {
    bool ok = false;
    if (part.isEmpty() || part.size() > 3 || part.toUInt(&ok) > 255 || !ok) return false;
  }
  return parts.first().toUInt() == 127;
}

// `host` as QUrl gives it: lower case, IPv6 without brackets and in its shortest form.
bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  if (host == QLatin1String("::1")) return true;
  if (host.startsWith(QLatin1String("::ffff:"), Qt::CaseInsensitive))
    return isLoopbackIpv4(QStringView(host).mid(7));
  return isLoopbackIpv4(host);
}

struct OverrideRule {
  const char* variable;
  const char* secure;
  const char* plain;
};

constexpr OverrideRule kApiRule{"QORVEL_API_URL", "https", "http"};
constexpr OverrideRule kWebRule{"QORVEL_WEB_URL", "https", "http"};
constexpr OverrideRule kRealtimeRule{"QORVEL_REALTIME_URL", "wss", "ws"};

bool isSound(const QUrl& url, const OverrideRule& rule) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasQuery() &&
         !url.hasFragment() &&
         (scheme == QLatin1String(rule.secure) ||
          (scheme == QLatin1String(rule.plain) && isLoopbackHost(url.host())));
}

// The override when it is a sound address, without a trailing "/"; else empty.
QString acceptedOverride(const OverrideRule& rule) {
  const char* variable = rule.variable;
  const QString secure = QLatin1String(rule.secure);
  const QString plain = QLatin1String(rule.plain);
  const QString value = qEnvironmentVariable(variable).trimmed();
  if (value.isEmpty()) return {};
  // StrictMode turns a malformed value into an invalid QUrl, which isSound then refuses.
  const QUrl url(value, QUrl::StrictMode);
  if (!isSound(url, rule)) {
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
  const QString override = acceptedOverride(kApiRule);
  if (!override.isEmpty()) return override;
  return QStringLiteral("https://" QORVEL_API_HOST "/api/v1");
}

QString AppConfig::reverbAuthorizationUrl() {
  QUrl url(apiUrl());
  url.setPath(QStringLiteral("/broadcasting/auth"));
  return url.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString AppConfig::webUrl() {
  const QString override = acceptedOverride(kWebRule);
  if (!override.isEmpty()) return override;
  return QStringLiteral("https://" QORVEL_WEB_HOST);
}

QString AppConfig::realtimeUrl() {
  const QString override = acceptedOverride(kRealtimeRule);
  if (!override.isEmpty()) return override;
  return QStringLiteral("wss://" QORVEL_API_HOST ":443/app/" QORVEL_PUSHER_KEY);
}

QStringList AppConfig::refusedOverrides() {
  QStringList lines;
  // This order (API, realtime, web) is the order of the returned lines.
  for (const OverrideRule& rule : {kApiRule, kRealtimeRule, kWebRule}) {
    const QString value = qEnvironmentVariable(rule.variable).trimmed();
    if (value.isEmpty() || isSound(QUrl(value, QUrl::StrictMode), rule)) continue;
    lines << QStringLiteral(
                 "%1 is set but refused: only %2://, or %3:// to a loopback host (127.0.0.0/8, "
                 "::1, localhost), with no user, query or fragment, is accepted")
                 .arg(QLatin1String(rule.variable), QLatin1String(rule.secure),
                      QLatin1String(rule.plain));
  }
  return lines;
}

}  // namespace qorvel
