#pragma once

#include <QString>
#include <QUrl>

namespace qorvel::pusher {

// The protocol version this client speaks, and how it names itself to the server.
inline constexpr int kProtocolVersion = 7;
inline constexpr const char* kClientName = "qorvel-pusher";
inline constexpr const char* kClientVersion = "1.2.2";

// "<origin>/app/<key>?client=<name>&version=<version>&protocol=7", where origin is
// a ws:// or wss:// address with host and port. The key is encoded as one path segment.
QUrl socketUrl(const QUrl& origin, const QString& appKey, const QString& clientName,
               const QString& clientVersion);

// An address that already names the app ("<origin>/app/<key>") with the
// "client", "version" and "protocol" query parameters added.
QUrl withClientQuery(const QUrl& appUrl, const QString& clientName = QString::fromLatin1(kClientName),
                     const QString& clientVersion = QString::fromLatin1(kClientVersion));

}  // namespace qorvel::pusher
