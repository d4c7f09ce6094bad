#pragma once

#include <QString>
#include <QStringList>

namespace qorvel {

// The fixed addresses the program talks to. The hosts are build settings; for tests
// and local runs the environment may override them (QORVEL_API_URL,
// QORVEL_REALTIME_URL, QORVEL_WEB_URL), but only with https/wss, or with plain
// http/ws to a loopback host, and with no user, query or fragment. A refused
// override stops the program at start (see refusedOverrides).
class AppConfig {
 public:
  AppConfig() = delete;

  // "https://<api host>/api/v1", without a trailing "/".
  static QString apiUrl();
  // The API address with its path replaced by "/broadcasting/auth" and no query.
  static QString reverbAuthorizationUrl();
  // "https://<web host>", without a trailing "/".
  static QString webUrl();
  // "wss://<api host>:443/app/<key>"; the realtime client adds its query parameters.
  static QString realtimeUrl();

  // One line per override that is set but refused, naming the variable and the rule.
  static QStringList refusedOverrides();
};

}  // namespace qorvel
