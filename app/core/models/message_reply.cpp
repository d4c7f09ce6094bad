/*
 * Reads a quoted reply. The id defaults to empty text, while a missing body or author name stays
 * nullopt rather than empty.
 */
#include "core/models/message_reply.h"

#include "core/models/json_read.h"

namespace qorvel {

MessageReply MessageReply::fromJson(const Json& json) {
  return MessageReply{
      .id = json::text(json, "id"),
      .body = json::optionalText(json, "body"),
      .authorName = json::optionalText(json, "author_name"),
  };
}

}  // namespace qorvel
