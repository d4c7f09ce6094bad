/*
 * Reads what an invite code leads to, taking the community details from the nested community
 * object. is_usable turns false only when it holds an explicit boolean false.
 */
#include "core/models/invite_preview.h"

#include "core/models/json_read.h"

namespace qorvel {

InvitePreview InvitePreview::fromJson(const Json& json) {
  // A missing or non-object community falls back to this empty object, so every community field
  // takes its default.
  static const Json kEmpty = Json::object();
  const Json* found = json::objectField(json, "community");
  const Json& community = found != nullptr ? *found : kEmpty;
  const Json* usable = json::field(json, "is_usable");
  // A string, number or null under is_usable leaves the invite usable.
  return InvitePreview{
      .code = json::text(json, "code"),
      .isUsable = !(usable != nullptr && usable->is_boolean() && !usable->get<bool>()),
      .alreadyMember = json::flag(json, "already_member"),
      .communityId = json::text(community, "id"),
      .communityName = json::text(community, "name", QStringLiteral("私人服务器")),
      .ownerName = json::text(community, "owner_name", QStringLiteral("未知")),
      .memberCount = json::parseInt(community, "member_count"),
      .description = json::text(community, "description"),
      .avatarUrl = json::optionalText(community, "avatar_url"),
  };
}

}  // namespace qorvel
