#pragma once

#include "base/json/json.h"

#include <QString>

namespace qorvel {

// The voice server's address and the access token for one room.
struct LiveKitCredentials {
  QString url{};
  QString token{};

  static LiveKitCredentials fromJson(const Json& json);
};

}  // namespace qorvel
