/*
 * Reads an invite's code and link from JSON; either one, when absent, reads as an empty string.
 */
#include "core/models/community_invite.h"

#include "core/models/json_read.h"

namespace qorvel {

CommunityInvite CommunityInvite::fromJson(const Json& json) {
  return CommunityInvite{.code = json::text(json, "code"), .url = json::text(json, "url")};
}

}  // namespace qorvel
