#include "core/models/chat_message_reader.h"

#include "core/models/json_read.h"
#include "platform/json/bounded_json.h"
#include "platform/json/json_reader.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace qorvel {

namespace {

using jsonreader::Raw;
using jsonreader::Reader;
using jsonreader::Type;

// The members of one object the record wants, by name; the last of a repeated key wins,
// as in a document.
template <std::size_t N>
struct Fields {
  const std::array<std::string_view, N>& names;
  std::array<Raw, N> values{};

  const Raw& operator[](std::size_t i) const { return values[i]; }

  // "A, else B": the first of these present and not null (a missing value when none is).
  const Raw& first(std::initializer_list<std::size_t> keys) const {
    for (const std::size_t key : keys) {
      if (!values[key].missing()) return values[key];
    }
    static const Raw none;
    return none;
  }

  void take(std::string_view key, const Raw& value) {
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i].size() == key.size() && names[i][0] == key[0] && names[i] == key) {
        values[i] = value;
        return;
      }
    }
  }

  // The object at the reader's position, read afresh.
  bool read(Reader& reader) {
    values.fill(Raw{});
    if (!reader.beginObject()) return false;
    std::string_view key;
    while (reader.nextMember(key)) {
      Raw value;
      if (!reader.read(value)) return false;
      take(key, value);
    }
    return !reader.failed();
  }

  // `raw` is an object the outer reader has validated already.
  bool read(const Raw& raw) {
    Reader reader(raw.text);
    return read(reader);
  }
};

// A value of another kind than the quick paths take (a float, a boolean, an object where
// text is wanted) is handed to the document readers: rare, and the rules stay in one place.
Json document(const Raw& raw) {
  return boundedjson::parse<Json>(raw.text);
}

const char* typeName(Type type) {
  switch (type) {
    case Type::object: return "object";
    case Type::array: return "array";
    case Type::string: return "string";
    case Type::number: return "number";
    case Type::boolean: return "boolean";
    case Type::null:
    case Type::none: break;
  }
  return "null";
}

// An integer the document keeps as one (not -0, within 64 bits): its text is its plain form.
std::optional<qint64> plainInteger(const Raw& raw) {
  if (raw.type != Type::number) return std::nullopt;
  const std::string_view t = raw.text;
  if (t.find_first_of(".eE") != std::string_view::npos || t == "-0") return std::nullopt;
  if (t.front() == '-') {
    qint64 value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
  }
  quint64 value = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return qint64(std::min<quint64>(value, quint64(std::numeric_limits<qint64>::max())));
}

QString plainText(const Raw& raw) {
  if (raw.type == Type::string) return Reader::toQString(raw);
  if (plainInteger(raw)) return QString::fromLatin1(raw.text.data(), qsizetype(raw.text.size()));
  return json::plainText(document(raw));
}

QString text(const Raw& raw, const QString& fallback = {}) {
  return raw.missing() ? fallback : plainText(raw);
}

std::optional<QString> optionalText(const Raw& raw) {
  if (raw.missing()) return std::nullopt;
  if (raw.type != Type::string) {
    throw json::JsonFormatError(std::string("expected a text or null, got ") + typeName(raw.type));
  }
  return Reader::toQString(raw);
}

qint64 parseInt(const Raw& raw) {
  if (raw.missing()) return 0;
  if (const auto plain = plainInteger(raw)) return *plain;
  const Json value = document(raw);
  return json::parseInt(&value);
}

std::optional<int> pixelSize(const Raw& raw) {
  if (raw.type != Type::number) return std::nullopt;
  return int(std::clamp<qint64>(parseInt(raw), std::numeric_limits<int>::min(),
                                std::numeric_limits<int>::max()));
}

std::optional<QDateTime> time(const Raw& raw) {
  if (raw.missing()) return std::nullopt;
  if (raw.type == Type::string) {
    if (!raw.escaped) return json::timeFromText(raw.text);
    return json::timeFromText(Reader::toUtf8(raw));
  }
  const Json value = document(raw);
  return json::time(&value);
}

enum MessageKey : std::size_t {
  kId, kMessageId, kChannelId, kChannelIdCamel, kAuthor, kSender, kUser, kSenderName,
  kUsername, kBody, kText, kContent, kCreatedAt, kCreatedAtCamel, kClientId, kImage,
  kReplyTo, kReactions, kEditedAt, kPinnedAt, kMessageKeys
};
constexpr std::array<std::string_view, kMessageKeys> kMessageNames{
    "id",       "message_id", "channel_id", "channelId",  "author",     "sender",    "user",
    "sender_name", "username", "body",     "text",       "content",    "created_at", "createdAt",
    "client_id", "image",      "reply_to",  "reactions",  "edited_at",  "pinned_at"};

enum AuthorKey : std::size_t { kNickname, kName, kAuthorUsername, kAvatarUrl, kAuthorId, kAuthorKeys };
constexpr std::array<std::string_view, kAuthorKeys> kAuthorNames{"nickname", "name", "username",
                                                                 "avatar_url", "id"};

enum ImageKey : std::size_t { kUrl, kMime, kWidth, kHeight, kImageKeys };
constexpr std::array<std::string_view, kImageKeys> kImageNames{"url", "mime", "width", "height"};

enum ReplyKey : std::size_t { kReplyId, kReplyBody, kReplyAuthorName, kReplyKeys };
constexpr std::array<std::string_view, kReplyKeys> kReplyNames{"id", "body", "author_name"};

enum ReactionKey : std::size_t { kEmoji, kCount, kMe, kReactionKeys };
constexpr std::array<std::string_view, kReactionKeys> kReactionNames{"emoji", "count", "me"};

void readReactions(const Raw& list, QList<MessageReaction>& out) {
  Reader reader(list.text);
  if (!reader.beginArray()) return;
  while (reader.nextElement()) {
    if (reader.peek() != Type::object) {
      if (!reader.skip()) return;
      continue;
    }
    Fields<kReactionKeys> item{kReactionNames};
    if (!item.read(reader)) return;
    out.append(MessageReaction{.emoji = text(item[kEmoji]),
                               .count = parseInt(item[kCount]),
                               .me = item[kMe].type == Type::boolean && item[kMe].text == "true"});
  }
}

using MessageFields = Fields<kMessageKeys>;

void fill(const MessageFields& f, ChatMessage& message) {
  message.id = text(f.first({kId, kMessageId}));
  message.channelId = text(f.first({kChannelId, kChannelIdCamel}));
  const QString fallbackName = QStringLiteral("用户");
  if (const Raw& author = f.first({kAuthor, kSender, kUser}); author.type == Type::object) {
    Fields<kAuthorKeys> a{kAuthorNames};
    a.read(author);
    message.authorName = text(a.first({kNickname, kName, kAuthorUsername}), fallbackName);
    message.authorAvatarUrl = optionalText(a[kAvatarUrl]);
    QString authorId = text(a[kAuthorId]);
    if (!authorId.isEmpty()) message.authorId = std::move(authorId);
  } else {
    message.authorName = text(f.first({kSenderName, kUsername}), fallbackName);
  }
  message.body = text(f.first({kBody, kText, kContent}));
  // The clock is read only for the rare message that lacks its time.
  if (auto created = time(f.first({kCreatedAt, kCreatedAtCamel}))) {
    message.createdAt = *created;
  } else {
    message.createdAt = QDateTime::currentDateTime();
  }
  if (!f[kClientId].missing()) message.clientId = plainText(f[kClientId]);
  if (f[kImage].type == Type::object) {
    Fields<kImageKeys> image{kImageNames};
    image.read(f[kImage]);
    message.imageUrl = optionalText(image[kUrl]);
    message.imageMime = optionalText(image[kMime]);
    message.imageWidth = pixelSize(image[kWidth]);
    message.imageHeight = pixelSize(image[kHeight]);
  }
  if (f[kReplyTo].type == Type::object) {
    Fields<kReplyKeys> reply{kReplyNames};
    reply.read(f[kReplyTo]);
    message.replyTo = MessageReply{.id = text(reply[kReplyId]),
                                   .body = optionalText(reply[kReplyBody]),
                                   .authorName = optionalText(reply[kReplyAuthorName])};
  }
  if (f[kReactions].type == Type::array) readReactions(f[kReactions], message.reactions);
  message.editedAt = time(f[kEditedAt]);
  message.pinnedAt = time(f[kPinnedAt]);
}

}  // namespace

bool readChatMessage(std::string_view text, ChatMessage& out) {
  Reader reader(text);
  MessageFields f{kMessageNames};
  if (reader.peek() != Type::object || !f.read(reader) || !reader.finish()) return false;
  ChatMessage message;
  fill(f, message);
  out = std::move(message);
  return true;
}

bool readEventMessage(std::string_view dataText, ChatMessage& out) {
  // One pass: the "message" and "data" objects are read where they stand, and the data's
  // own members are kept for a message sent bare.
  Reader reader(dataText);
  if (reader.peek() != Type::object || !reader.beginObject()) return false;
  MessageFields inMessage{kMessageNames};
  MessageFields inData{kMessageNames};
  MessageFields itself{kMessageNames};
  Type messageType = Type::none;
  Type dataType = Type::none;
  std::string_view key;
  while (reader.nextMember(key)) {
    const bool isMessage = key == "message";
    if (isMessage || key == "data") {
      Type& type = isMessage ? messageType : dataType;
      if (reader.peek() == Type::object) {
        if (!(isMessage ? inMessage : inData).read(reader)) return false;
        type = Type::object;
      } else {
        Raw value;
        if (!reader.read(value)) return false;
        type = value.type;
      }
      continue;
    }
    Raw value;
    if (!reader.read(value)) return false;
    itself.take(key, value);
  }
  if (!reader.finish()) return false;
  const MessageFields* chosen = &itself;
  if (messageType != Type::none) {
    if (messageType != Type::object) return false;
    chosen = &inMessage;
  } else if (dataType != Type::none) {
    if (dataType != Type::object) return false;
    chosen = &inData;
  }
  ChatMessage message;
  fill(*chosen, message);
  out = std::move(message);
  return true;
}

}  // namespace qorvel
