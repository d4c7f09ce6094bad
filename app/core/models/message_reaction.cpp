#include "core/models/message_reaction.h"

#include "core/models/json_read.h"

namespace qorvel {

MessageReaction MessageReaction::fromJson(const Json& json) {
  return MessageReaction{
      .emoji = json::text(json, "emoji"),
      .count = json::parseInt(json, "count"),
      .me = json::flag(json, "me"),
  };
}

}  // namespace qorvel
