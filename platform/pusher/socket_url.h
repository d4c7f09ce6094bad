#pragma once

#include <QString>
#include <QUrl>

namespace qorvel::pusher {

// The protocol version this client speaks.
inline constexpr int kProtocolVersion = 7;

// "<origin>/app/<key>?client=<name>&version=<version>&protocol=7", where origin is
// a ws:// or wss:// address with host and port. The key is encoded as one path segment.
QUrl socketUrl(const QUrl& origin, const QString& appKey, const QString& clientName,
               const QString& clientVersion);

}  // namespace qorvel::pusher
