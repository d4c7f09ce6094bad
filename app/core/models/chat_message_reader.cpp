#include "core/models/chat_message_reader.h"

#include "core/models/json_read.h"
#include "platform/json/bounded_json.h"
#include "platform/json/json_reader.h"
#include "platform/json/text_cache.h"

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

// The member names of one record, with the candidates for each length of key at hand.
template <std::size_t N>
struct Names {
  static_assert(N <= 32);
  std::array<std::string_view, N> names;
  std::array<std::uint32_t, 32> byLength{};  // bit i: names[i] is that long

  constexpr explicit Names(const std::array<std::string_view, N>& list) : names(list) {
    for (std::size_t i = 0; i < N; ++i) {
      if (list[i].size() < byLength.size()) byLength[list[i].size()] |= std::uint32_t(1) << i;
    }
  }

  // The index of `key`, or N for a key the record does not take.
  std::size_t find(std::string_view key) const {
    if (key.size() >= byLength.size()) return N;
    for (std::uint32_t m = byLength[key.size()]; m != 0; m &= m - 1) {
      const auto i = std::size_t(__builtin_ctz(m));
      if (jsonreader::sameBytes(names[i].data(), key.data(), key.size())) return i;
    }
    return N;
  }
};

// The members of one object the record wants, by name; the last of a repeated key wins,
// as in a document.
template <std::size_t N>
struct Fields {
  const Names<N>& names;
  std::array<Raw, N> values{};

  const Raw& operator[](std::size_t i) const { return values[i]; }

  // "A, else B": the first of these present and not null, or N when none is.
  std::size_t firstIndex(std::initializer_list<std::size_t> keys) const {
    for (const std::size_t key : keys) {
      if (!values[key].missing()) return key;
    }
    return N;
  }
  const Raw& first(std::initializer_list<std::size_t> keys) const {
    static const Raw none;
    const std::size_t i = firstIndex(keys);
    return i == N ? none : values[i];
  }

  // The object at the reader's position. `nested(i, reader)` may read member i's value
  // where it stands when that value is an object (true: done), else it is kept as text.
  template <typename Nested>
  bool read(Reader& reader, Nested&& nested) {
    values.fill(Raw{});  // a repeated key's object is read afresh
    if (!reader.beginObject()) return false;
    std::string_view key;
    while (reader.nextMember(key)) {
      if (!readMember(names.find(key), reader, nested)) return false;
    }
    return !reader.failed();
  }
  bool read(Reader& reader) {
    return read(reader, [](std::size_t, Reader&) { return false; });
  }
  // `raw` is an object the outer reader has validated already.
  bool read(const Raw& raw) {
    Reader reader(raw.text);
    return read(reader);
  }

  template <typename Nested>
  bool readMember(std::size_t i, Reader& reader, Nested&& nested) {
    if (i == N) return reader.skip();
    if (reader.peek() == Type::object) {
      const char* start = reader.position();
      if (nested(i, reader)) {
        if (reader.failed()) return false;
        values[i] = Raw{.type = Type::object,
                        .text = std::string_view(start, std::size_t(reader.position() - start))};
        return true;
      }
    }
    return reader.read(values[i]);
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

// Texts that recur from message to message (channel ids, authors' names, ids and avatars)
// are shared rather than decoded and allocated for every message.
jsonreader::TextCache& recurring() {
  static thread_local jsonreader::TextCache cache;
  return cache;
}

QString sharedText(const Raw& raw, const QString& fallback = {}) {
  if (raw.missing()) return fallback;
  if (raw.type == Type::string || plainInteger(raw)) return recurring().text(raw);
  return plainText(raw);
}

std::optional<QString> sharedOptionalText(const Raw& raw) {
  if (raw.type != Type::string) return optionalText(raw);
  return recurring().text(raw);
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
constexpr Names<kMessageKeys> kMessageNames{std::array<std::string_view, kMessageKeys>{
    "id",       "message_id", "channel_id", "channelId",  "author",     "sender",    "user",
    "sender_name", "username", "body",     "text",       "content",    "created_at", "createdAt",
    "client_id", "image",      "reply_to",  "reactions",  "edited_at",  "pinned_at"}};

enum AuthorKey : std::size_t { kNickname, kName, kAuthorUsername, kAvatarUrl, kAuthorId, kAuthorKeys };
constexpr Names<kAuthorKeys> kAuthorNames{
    std::array<std::string_view, kAuthorKeys>{"nickname", "name", "username", "avatar_url", "id"}};

enum ImageKey : std::size_t { kUrl, kMime, kWidth, kHeight, kImageKeys };
constexpr Names<kImageKeys> kImageNames{
    std::array<std::string_view, kImageKeys>{"url", "mime", "width", "height"}};

enum ReplyKey : std::size_t { kReplyId, kReplyBody, kReplyAuthorName, kReplyKeys };
constexpr Names<kReplyKeys> kReplyNames{
    std::array<std::string_view, kReplyKeys>{"id", "body", "author_name"}};

enum ReactionKey : std::size_t { kEmoji, kCount, kMe, kReactionKeys };
constexpr Names<kReactionKeys> kReactionNames{
    std::array<std::string_view, kReactionKeys>{"emoji", "count", "me"}};

// A message's members, its author objects read where they stand (one pass over the text).
struct MessageFields {
  Fields<kMessageKeys> fields{kMessageNames};
  std::array<Fields<kAuthorKeys>, 3> authors{{{kAuthorNames}, {kAuthorNames}, {kAuthorNames}}};

  bool readMember(std::string_view key, Reader& reader) {
    return fields.readMember(kMessageNames.find(key), reader,
                             [this](std::size_t i, Reader& r) { return readAuthor(i, r); });
  }
  bool read(Reader& reader) {
    return fields.read(reader, [this](std::size_t i, Reader& r) { return readAuthor(i, r); });
  }

 private:
  bool readAuthor(std::size_t i, Reader& reader) {
    if (i != kAuthor && i != kSender && i != kUser) return false;
    authors[i - kAuthor].read(reader);
    return true;
  }
};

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
    out.append(MessageReaction{.emoji = sharedText(item[kEmoji]),
                               .count = parseInt(item[kCount]),
                               .me = item[kMe].type == Type::boolean && item[kMe].text == "true"});
  }
}

void fill(const MessageFields& m, ChatMessage& message) {
  const Fields<kMessageKeys>& f = m.fields;
  message.id = text(f.first({kId, kMessageId}));
  message.channelId = sharedText(f.first({kChannelId, kChannelIdCamel}));
  const QString fallbackName = QStringLiteral("用户");
  if (const std::size_t author = f.firstIndex({kAuthor, kSender, kUser});
      author != kMessageKeys && f[author].type == Type::object) {
    const Fields<kAuthorKeys>& a = m.authors[author - kAuthor];
    message.authorName = sharedText(a.first({kNickname, kName, kAuthorUsername}), fallbackName);
    message.authorAvatarUrl = sharedOptionalText(a[kAvatarUrl]);
    QString authorId = sharedText(a[kAuthorId]);
    if (!authorId.isEmpty()) message.authorId = std::move(authorId);
  } else {
    message.authorName = sharedText(f.first({kSenderName, kUsername}), fallbackName);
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
    message.imageMime = sharedOptionalText(image[kMime]);
    message.imageWidth = pixelSize(image[kWidth]);
    message.imageHeight = pixelSize(image[kHeight]);
  }
  if (f[kReplyTo].type == Type::object) {
    Fields<kReplyKeys> reply{kReplyNames};
    reply.read(f[kReplyTo]);
    message.replyTo = MessageReply{.id = text(reply[kReplyId]),
                                   .body = optionalText(reply[kReplyBody]),
                                   .authorName = sharedOptionalText(reply[kReplyAuthorName])};
  }
  if (f[kReactions].type == Type::array) readReactions(f[kReactions], message.reactions);
  message.editedAt = time(f[kEditedAt]);
  message.pinnedAt = time(f[kPinnedAt]);
}

}  // namespace

bool readChatMessage(std::string_view text, ChatMessage& out) {
  Reader reader(text);
  MessageFields m;
  if (reader.peek() != Type::object || !m.read(reader) || !reader.finish()) return false;
  ChatMessage message;
  fill(m, message);
  out = std::move(message);
  return true;
}

bool readEventMessage(std::string_view dataText, ChatMessage& out) {
  // One pass: the "message" object is read where it stands, else the "data" object, and
  // the data's own members are kept for a message sent bare.
  Reader reader(dataText);
  if (reader.peek() != Type::object || !reader.beginObject()) return false;
  MessageFields inner;  // the last "message" object, or the last "data" one while none came
  MessageFields itself;
  Type messageType = Type::none;
  Type dataType = Type::none;
  std::string_view key;
  while (reader.nextMember(key)) {
    const bool isMessage = key == "message";
    if (isMessage || key == "data") {
      Type& type = isMessage ? messageType : dataType;
      if (reader.peek() == Type::object && (isMessage || messageType == Type::none)) {
        if (!inner.read(reader)) return false;
        type = Type::object;
      } else {
        Raw value;
        if (!reader.read(value)) return false;
        type = value.type;
      }
      continue;
    }
    if (!itself.readMember(key, reader)) return false;
  }
  if (!reader.finish()) return false;
  const MessageFields* chosen = &itself;
  if (messageType != Type::none) {
    if (messageType != Type::object) return false;
    chosen = &inner;
  } else if (dataType != Type::none) {
    if (dataType != Type::object) return false;
    chosen = &inner;
  }
  ChatMessage message;
  fill(*chosen, message);
  out = std::move(message);
  return true;
}

}  // namespace qorvel
