/*
 * Turns one JSON message object into a ChatMessage, accepting several alternative key names per
 * field and taking the first one present. Author details come from a nested author, sender or user
 * object when one is there, and otherwise from flat name keys. copyWith returns a copy with only
 * the local send state changed.
 */
#include "core/models/chat_message.h"

#include "core/models/json_read.h"

#include <algorithm>
#include <limits>

namespace qorvel {

namespace {

// The author object: the first of the keys that is not null, and only when it is an object.
const Json* authorObject(const Json& json) {
  // Only the first non-null key is tried, so a string under "author" hides an object under
  // "sender", and the flat name keys are used instead.
  const Json* author = json::firstPresent(json, {"author", "sender", "user"});
  return author != nullptr && author->is_object() ? author : nullptr;
}

std::optional<int> pixelSize(const Json* value) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  // Values outside int range are clamped, so a width of 5000000000 becomes 2147483647.
  const qint64 number = json::parseInt(value);
  return int(
      std::clamp<qint64>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

ChatMessage ChatMessage::fromJson(const Json& json) {
  ChatMessage message;
  message.id = json::text(json, {"id", "message_id"});
  message.channelId = json::text(json, {"channel_id", "channelId"});
  const QString fallbackName = QStringLiteral("用户");
  if (const Json* author = authorObject(json)) {
    message.authorName = json::text(*author, {"nickname", "name", "username"}, fallbackName);
    message.authorAvatarUrl = json::optionalText(*author, "avatar_url");
    const QString authorId = json::text(*author, "id");
    // An empty or absent id leaves authorId as nullopt rather than an empty string.
    if (!authorId.isEmpty()) message.authorId = authorId;
  } else {
    message.authorName = json::text(json, {"sender_name", "username"}, fallbackName);
  }
  message.body = json::text(json, {"body", "text", "content"});
  // The clock is read only for the rare message that lacks its time.
  if (auto created = json::time(json, {"created_at", "createdAt"})) {
    message.createdAt = *created;
  } else {
    message.createdAt = QDateTime::currentDateTime();
  }
  // A null client_id counts as absent, and a numeric one is kept as its digits in text.
  if (const Json* clientId = json::field(json, "client_id"); !json::isMissing(clientId)) {
    message.clientId = json::plainText(*clientId);
  }
  if (const Json* image = json::objectField(json, "image")) {
    message.imageUrl = json::optionalText(*image, "url");
    message.imageMime = json::optionalText(*image, "mime");
    message.imageWidth = pixelSize(json::field(*image, "width"));
    message.imageHeight = pixelSize(json::field(*image, "height"));
  }
  if (const Json* reply = json::objectField(json, "reply_to")) {
    message.replyTo = MessageReply::fromJson(*reply);
  }
  // Entries of reactions that are not objects are skipped rather than failing the whole message.
  if (const Json* reactions = json::field(json, "reactions"); reactions && reactions->is_array()) {
    for (const Json& item : *reactions) {
      if (item.is_object()) message.reactions.append(MessageReaction::fromJson(item));
    }
  }
  message.editedAt = json::time(json, {"edited_at"});
  message.pinnedAt = json::time(json, {"pinned_at"});
  return message;
}

ChatMessage ChatMessage::copyWith(const Changes& changes) const {
  ChatMessage copy = *this;
  // Only the fields set in changes are overwritten; everything else is copied unchanged.
  if (changes.pending) copy.pending = *changes.pending;
  if (changes.failed) copy.failed = *changes.failed;
  if (changes.clientId) copy.clientId = *changes.clientId;
  return copy;
}

}  // namespace qorvel
