/*
 * Reads reaction records and corrects the signed-in user's flags on a realtime update by copying
 * them from the local copy of the same message.
 */
#include "core/models/message_reaction.h"

#include "core/models/json_read.h"

#include <algorithm>

namespace qorvel {

MessageReaction MessageReaction::fromJson(const Json& json) {
  return MessageReaction{
      .emoji = json::text(json, "emoji"),
      .count = json::parseInt(json, "count"),
      .me = json::flag(json, "me"),
  };
}

void keepOwnReactionFlags(QList<MessageReaction>& incoming, const QList<MessageReaction>& local) {
  for (MessageReaction& reaction : incoming) {
    const auto own = std::find_if(local.begin(), local.end(),
                                  [&](const MessageReaction& r) { return r.emoji == reaction.emoji; });
    // An emoji that exists only in `incoming` gets false. When `local` lists an emoji twice, the
    // first match decides.
    reaction.me = own != local.end() && own->me;
  }
}

}  // namespace qorvel
