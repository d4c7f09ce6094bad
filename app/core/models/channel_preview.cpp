/*
 * Builds a ChannelPreview from JSON through the shared json readers, each field taking its
 * fallback when the key is absent or null.
 */
#include "core/models/channel_preview.h"

#include "core/models/json_read.h"

namespace qorvel {

ChannelPreview ChannelPreview::fromJson(const Json& json) {
  // An absent online_count stays nullopt, whereas an absent member_count reads as 0.
  return ChannelPreview{
      .communityName = json::text(json, "community_name"),
      .ownerName = json::text(json, "owner_name", QStringLiteral("未知")),
      .memberCount = json::parseInt(json, "member_count"),
      .description = json::text(json, "description"),
      .onlineCount = json::optionalInt(json, "online_count"),
  };
}

}  // namespace qorvel
