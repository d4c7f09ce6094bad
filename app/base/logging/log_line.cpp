#include "base/logging/log_line.h"

#include <QRegularExpression>

namespace qorvel {

QByteArray formatLogLine(const QDateTime& localTime, const QString& text) {
  const QString stamp = localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  return (stamp + QLatin1Char(' ') + scrubSecrets(text) + QLatin1Char('\n')).toUtf8();
}

QString scrubSecrets(QString text) {
  static const QString kRedacted = QStringLiteral("[redacted]");
  using RE = QRegularExpression;
  // "Authorization: Bearer x", "authorization=Basic x", "\"Authorization\": \"x\"".
  static const RE header(QStringLiteral(R"((authorization["']?\s*[:=]\s*["']?)[^"'\r\n,;}]*)"),
                         RE::CaseInsensitiveOption);
  // A bearer credential anywhere else in free text.
  static const RE bearer(QStringLiteral(R"(\b(bearer\s+)[A-Za-z0-9\-._~+/|=]+)"),
                         RE::CaseInsensitiveOption);
  // token=x, "password": "x", access_token: x, client_secret=x ...
  static const RE keyed(
      QStringLiteral(R"(([\w-]*(?:token|password|passwd|secret)["']?\s*[:=]\s*["']?)[^"'\s&,;}]+)"),
      RE::CaseInsensitiveOption);
  text.replace(header, QStringLiteral("\\1") + kRedacted);
  text.replace(bearer, QStringLiteral("\\1") + kRedacted);
  text.replace(keyed, QStringLiteral("\\1") + kRedacted);
  return text;
}

}  // namespace qorvel
