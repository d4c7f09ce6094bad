/*
 * Checks that readChatMessage, which reads raw text, gives the same ChatMessage as
 * ChatMessage::fromJson applied to a parsed document. The inputs cover well-formed, oddly typed
 * and refused fields. Also checks that readEventMessage finds an event's message, under rules
 * shown by the table of rows. byText and byDocument turn each reader's outcome into an optional,
 * nullopt when it throws JsonFormatError. expectSame then compares the two field by field,
 * allowing creation times taken from the clock to differ.
 */
#include "core/models/chat_message_reader.h"

#include "core/models/json_read.h"
#include "platform/json/bounded_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qorvel {
namespace {

// What the document reader makes of the text: the message, or none when it throws.
std::optional<ChatMessage> byDocument(const std::string& text) {
  // Only JsonFormatError counts as a refusal; any other exception fails the test.
  try {
    return ChatMessage::fromJson(Json::parse(text));
  } catch (const json::JsonFormatError&) {
    return std::nullopt;
  }
}

// The text reader must return true for every input here, so a refused field has to appear as a
// throw, not as a false return.
std::optional<ChatMessage> byText(const std::string& text) {
  ChatMessage m;
  try {
    EXPECT_TRUE(readChatMessage(text, m)) << text;
  } catch (const json::JsonFormatError&) {
    return std::nullopt;
  }
  return m;
}

// Every field; a time the message lacked is the clock's, so only its presence counts.
void expectSame(const std::optional<ChatMessage>& a, const std::optional<ChatMessage>& b,
                const std::string& text, const QDateTime& readFrom) {
  // Both readers must refuse, or both accept.
  ASSERT_EQ(a.has_value(), b.has_value()) << text;
  if (!a) return;
  SCOPED_TRACE(text);
  EXPECT_EQ(a->id, b->id);
  EXPECT_EQ(a->channelId, b->channelId);
  EXPECT_EQ(a->authorName, b->authorName);
  EXPECT_EQ(a->authorAvatarUrl, b->authorAvatarUrl);
  EXPECT_EQ(a->authorId, b->authorId);
  EXPECT_EQ(a->body, b->body);
  EXPECT_EQ(a->createdAt.isValid(), b->createdAt.isValid());
  // Two readings of the clock may be a moment apart (an unreadable time is the clock's too).
  const bool fromClock = a->createdAt >= readFrom && b->createdAt >= readFrom;
  // Without any "created" key both times come from the clock a moment apart, so only their
  // validity was compared above.
  if (text.find("created") != std::string::npos && !fromClock) {
    EXPECT_EQ(a->createdAt, b->createdAt);
    EXPECT_EQ(a->createdAt.timeSpec(), b->createdAt.timeSpec());
  }
  EXPECT_EQ(a->clientId, b->clientId);
  EXPECT_EQ(a->imageUrl, b->imageUrl);
  EXPECT_EQ(a->imageMime, b->imageMime);
  EXPECT_EQ(a->imageWidth, b->imageWidth);
  EXPECT_EQ(a->imageHeight, b->imageHeight);
  EXPECT_EQ(a->replyTo, b->replyTo);
  EXPECT_EQ(a->reactions, b->reactions);
  EXPECT_EQ(a->editedAt, b->editedAt);
  EXPECT_EQ(a->pinnedAt, b->pinnedAt);
}

TEST(ChatMessageReader, ReadsEveryFieldAsTheDocumentReaderDoes) {
  const std::string texts[] = {
      // as the server sends it
      R"({"id":100001,"channel_id":7,"author":{"id":41,"nickname":"用户1",)"
      R"("avatar_url":"https://cdn.example/a/1.png"},"body":"这是正文 hello",)"
      R"("created_at":"2026-12-15T10:11:00Z","client_id":"6f1c2a9e-3b4d","reactions":[],)"
      R"("reply_to":null,"image":null,"edited_at":null,"pinned_at":null})",
      R"({"id":"31","channel_id":"7","author":{"id":5,"nickname":"Ann","avatar_url":null},)"
      R"("body":"hi","created_at":"2024-03-02T01:05:00.123+08:00","client_id":"c-1",)"
      R"("image":{"url":"https://i/1.jpg","mime":"image/jpeg","width":640.9,"height":480},)"
      R"("reply_to":{"id":30,"body":"q","author_name":"Bo"},)"
      R"("reactions":[{"emoji":"👍","count":"2","me":true},"junk",{"emoji":"🎉","me":1},)"
      R"({"count":2.9},{"count":true}],"edited_at":"2024-03-02T02:00:00+01:00",)"
      R"("pinned_at":"2024-03-03 04:05:06"})",
      // missing and null fields, the other key names, the fallbacks
      R"({})",
      R"({"message_id":9,"channelId":"3","sender":{"name":"N"},"text":"t","createdAt":"2024-01-01"})",
      R"({"id":null,"message_id":"m","author":null,"user":{"username":"U","id":""},"content":"c"})",
      R"({"author":"not an object","sender":{"nickname":"S"},"sender_name":"SN"})",
      R"({"author":{},"username":"ignored"})",
      R"({"username":"UN","body":null,"text":null,"content":"x","created_at":null})",
      R"({"client_id":"","image":{},"reply_to":{},"reactions":{}})",
      R"({"client_id":null,"image":"x","reply_to":[1],"reactions":"no"})",
      // odd types where text is wanted
      R"({"id":42.5,"channel_id":true,"body":{"a":[1,2]},"client_id":-0,"author":{"id":1e2}})",
      R"({"id":18446744073709551615,"channel_id":-9223372036854775808,"body":[],"client_id":false})",
      R"({"id":18446744073709551616,"body":123456789012345678901234567890,"client_id":0})",
      R"({"image":{"width":"12","height":-99999999999},"reply_to":{"id":{"x":1}}})",
      R"({"image":{"width":1e300,"height":-0.5},"reactions":[{"count":"  17 ","emoji":5}]})",
      R"({"created_at":20261215,"edited_at":"2026-12-15","pinned_at":12})",
      R"({"created_at":"2026-02-30T10:00:00Z","edited_at":"bad","pinned_at":"2026-12-15T10:00:00+24:00"})",
      R"({"created_at":"20261215T101100Z","edited_at":"2026-12-15T10:11","pinned_at":true})",
      // escapes, surrogates, repeated and escaped keys
      R"({"body":"a\"b\\c\/\b\f\n\r\t\u00e9\u4e2d\ud83d\ude00","id":"\u0031"})",
      R"({"body":"first","body":"second","id":1,"id":null,"message_id":"m"})",
      R"({"\u0062ody":"escaped key","author":{"nick\u006eame":"K"}})",
      R"({"created_at":"2026-12-15T10:11:00\u005a","author":{"nickname":"A"},"author":{"name":"B"}})",
      // a field the document reader refuses with an error
      R"({"author":{"avatar_url":5}})",
      R"({"image":{"url":["x"]}})",
      R"({"image":{"mime":true}})",
      R"({"reply_to":{"body":1}})",
      R"({"reply_to":{"author_name":{}}})",
      R"({"sender":{"avatar_url":5},"author":{"avatar_url":"ok"}})",
  };
  for (const std::string& text : texts) {
    // Taken before either reader runs, so any clock fallback is at or after it.
    const QDateTime readFrom = QDateTime::currentDateTime();
    expectSame(byText(text), byDocument(text), text, readFrom);
  }
}

TEST(ChatMessageReader, ReadsTheClockOnlyForAMessageWithoutItsTime) {
  const QDateTime before = QDateTime::currentDateTime();
  ChatMessage m;
  // Without a time, the message takes the current clock time.
  ASSERT_TRUE(readChatMessage(R"({"id":1})", m));
  EXPECT_GE(m.createdAt, before);
  ASSERT_TRUE(readChatMessage(R"({"id":1,"created_at":"2020-01-01T00:00:00Z"})", m));
  // A given time is used as it is, in UTC, and the clock is not read.
  EXPECT_EQ(m.createdAt, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(ChatMessageReader, FindsTheEventsMessageAsTheControllerDid) {
  struct Row {
    std::string text;
    const char* id;  // nullptr: no message
  };
  // The rows show that 300 nested arrays make the event unreadable while 200 are accepted.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  const std::string fine = std::string(200, '[') + std::string(200, ']');
  // "message" wins over "data", and a repeated key takes its last value. A bare object carrying an
  // id is itself the message. A null or non-object "message" gives nothing, with no fallback to
  // "data" or the top level. Arrays and JSON inside a string are not unwrapped. Malformed text,
  // trailing text, a trailing comma and a lone surrogate escape are refused, as is a body longer
  // than boundedjson::kMaxBytes.
  const Row rows[] = {
      {R"({"message":{"id":1}})", "1"},
      {R"({"data":{"id":2}})", "2"},
      {R"({"id":3,"body":"bare"})", "3"},
      {R"({"data":{"id":2},"message":{"id":1}})", "1"},
      {R"({"message":{"id":1},"message":{"id":4}})", "4"},
      {R"({"message":null,"data":{"id":2}})", nullptr},
      {R"({"message":"text","id":3})", nullptr},
      {R"({"data":[{"id":2}]})", nullptr},
      {R"("{\"id\":1}")", nullptr},
      {R"([{"id":1}])", nullptr},
      {"not json", nullptr},
      {R"({"message":{"id":1}} trailing)", nullptr},
      {R"({"message":{"id":1,}})", nullptr},
      {R"({"message":{"id":"\ud800"}})", nullptr},
      {R"({"message":{"id":5},"extra":)" + fine + "}", "5"},
      {R"({"message":{"id":5},"extra":)" + deep + "}", nullptr},
      {R"({"message":{"id":6,"body":")" + std::string(boundedjson::kMaxBytes, 'x') + R"("}})",
       nullptr},
  };
  for (const Row& row : rows) {
    ChatMessage m;
    const bool read = readEventMessage(row.text, m);
    // Only the first 80 characters are printed, so the very long rows do not flood the output.
    EXPECT_EQ(read, row.id != nullptr) << row.text.substr(0, 80);
    if (read && row.id) {
      EXPECT_EQ(m.id, QString::fromUtf8(row.id)) << row.text.substr(0, 80);
    }
  }
}

}  // namespace
}  // namespace qorvel
