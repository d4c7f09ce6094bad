/*
 * Builds the WebSocket address of a Pusher app from an origin and key, and adds the client's name,
 * version and protocol query items.
 */
#include "platform/pusher/socket_url.h"

#include <QUrlQuery>

namespace qorvel::pusher {

QUrl socketUrl(const QUrl& origin, const QString& appKey, const QString& clientName,
               const QString& clientVersion) {
  QUrl url = origin;
  QString base = origin.path(QUrl::FullyEncoded);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  // The key is percent-encoded, so a "/" in it stays inside one path segment.
  url.setPath(base + QStringLiteral("/app/") +
                  QString::fromLatin1(QUrl::toPercentEncoding(appKey)),
              QUrl::StrictMode);
  return withClientQuery(url, clientName, clientVersion);
}

QUrl withClientQuery(const QUrl& appUrl, const QString& clientName, const QString& clientVersion) {
  QUrl url = appUrl;
  // addQueryItem appends, so items already in `appUrl` stay, and a second call adds the three
  // items again.
  QUrlQuery query(url);
  query.addQueryItem(QStringLiteral("client"),
                     QString::fromLatin1(QUrl::toPercentEncoding(clientName)));
  query.addQueryItem(QStringLiteral("version"),
                     QString::fromLatin1(QUrl::toPercentEncoding(clientVersion)));
  query.addQueryItem(QStringLiteral("protocol"), QString::number(kProtocolVersion));
  url.setQuery(query);
  return url;
}

}  // namespace qorvel::pusher
