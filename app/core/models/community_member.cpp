/*
 * Builds a CommunityMember from JSON, taking the id from user_id or id and the nickname from the
 * first of three name keys, with defaults when none is present.
 */
#include "core/models/community_member.h"

#include "core/models/json_read.h"

namespace qorvel {

CommunityMember CommunityMember::fromJson(const Json& json) {
  // optionalText throws json::JsonFormatError when avatar_url or an activity field holds a
  // non-text value.
  return CommunityMember{
      .userId = json::text(json, {"user_id", "id"}),
      .role = json::text(json, "role", QStringLiteral("member")),
      .nickname = json::text(json, {"nickname", "name", "username"}, QStringLiteral("用户")),
      .avatarUrl = json::optionalText(json, "avatar_url"),
      .online = json::flag(json, "online"),
      .activityType = json::optionalText(json, "activity_type"),
      .activityName = json::optionalText(json, "activity_name"),
  };
}

}  // namespace qorvel
