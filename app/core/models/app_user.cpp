/*
 * Builds the signed-in user from JSON, reading the id and nickname under several alternative keys,
 * with a fallback nickname.
 */
#include "core/models/app_user.h"

#include "core/models/json_read.h"

namespace qorvel {

AppUser AppUser::fromJson(const Json& json) {
  return AppUser{
      .id = json::text(json, {"id", "user_id"}),
      .nickname = json::text(json, {"nickname", "name", "username", "display_name"},
                             QStringLiteral("用户")),
      .avatarUrl = json::optionalText(json, "avatar_url"),
      .canOriginalScreenShare = json::flag(json, "can_original_screen_share"),
  };
}

}  // namespace qorvel
