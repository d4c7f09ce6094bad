/*
 * Builds the voice-room credentials from a server record, taking each field from the first
 * accepted key that is present and not null.
 */
#include "core/models/livekit_credentials.h"

#include "core/models/json_read.h"

namespace qorvel {

LiveKitCredentials LiveKitCredentials::fromJson(const Json& json) {
  return LiveKitCredentials{
      .url = json::text(json, {"url", "livekit_url", "ws_url"}),
      .token = json::text(json, {"token", "access_token"}),
  };
}

}  // namespace qorvel
