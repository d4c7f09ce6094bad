#pragma once

#include <QString>

namespace qorvel {

// The fixed addresses the program talks to. The hosts are build settings; for tests
// and local runs the environment may override them (QORVEL_API_URL,
// QORVEL_REALTIME_URL, QORVEL_WEB_URL), but only with https/wss, or with plain
// http/ws to a loopback host. Any other override is ignored with a warning.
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
};

}  // namespace qorvel
