/*
 * Checks that ChatMessage::fromJson turns loosely shaped server JSON into a message. The tests
 * cover which alternative keys it accepts, which defaults it falls back to, and which wrong-typed
 * values it quietly drops versus which make it throw. Every case goes through the parse helper, so
 * errors from Json::parse and from fromJson both surface from one call. The last test checks that
 * copyWith changes only the send-state fields it is handed and carries every other field over
 * unchanged.
 */
#include "core/models/chat_message.h"

#include "core/models/json_read.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Exceptions from either step propagate to the caller, which NonTextOptionalFieldsFailTheRecord
// relies on with EXPECT_THROW.
ChatMessage parse(const char* text) {
  return ChatMessage::fromJson(Json::parse(text));
}

TEST(ChatMessageTest, ReadsAFullMessage) {
  // One record touches every field. Numeric ids read as text ("31"), width 640.9 truncates to 640,
  // and a reaction count written as text "2" reads as 2. The "junk" entry in reactions is skipped,
  // so only two reactions remain, and the second one, lacking count and me, gets 0 and false.
  const ChatMessage m = parse(R"({"id": 31, "channel_id": 7, "author": {"id": 5, "nickname": "Ann",
      "avatar_url": "https://a/5.png"}, "body": "hi", "created_at": "2024-03-02T01:05:00Z",
      "client_id": "c-1", "image": {"url": "https://i/1.jpg", "mime": "image/jpeg", "width": 640.9,
      "height": 480}, "reply_to": {"id": 30, "body": "q", "author_name": "Bo"},
      "reactions": [{"emoji": "👍", "count": "2", "me": true}, "junk", {"emoji": "🎉"}],
      "edited_at": "2024-03-02T02:00:00+01:00", "pinned_at": null})");
  EXPECT_EQ(m.id, QStringLiteral("31"));
  EXPECT_EQ(m.channelId, QStringLiteral("7"));
  EXPECT_EQ(m.authorName, QStringLiteral("Ann"));
  EXPECT_EQ(m.authorId, QStringLiteral("5"));
  EXPECT_EQ(m.authorAvatarUrl, QStringLiteral("https://a/5.png"));
  EXPECT_EQ(m.body, QStringLiteral("hi"));
  EXPECT_EQ(m.createdAt, QDateTime(QDate(2024, 3, 2), QTime(1, 5), QTimeZone::utc()));
  // QDateTime equality compares instants, so a local time at the same moment would pass the
  // previous check; the spec is asserted separately.
  EXPECT_EQ(m.createdAt.timeSpec(), Qt::UTC);
  EXPECT_FALSE(m.pending);
  EXPECT_FALSE(m.failed);
  EXPECT_EQ(m.clientId, QStringLiteral("c-1"));
  EXPECT_EQ(m.imageUrl, QStringLiteral("https://i/1.jpg"));
  EXPECT_EQ(m.imageMime, QStringLiteral("image/jpeg"));
  EXPECT_EQ(m.imageWidth, 640);
  EXPECT_EQ(m.imageHeight, 480);
  ASSERT_TRUE(m.replyTo.has_value());
  EXPECT_EQ(m.replyTo->id, QStringLiteral("30"));
  EXPECT_EQ(m.replyTo->body, QStringLiteral("q"));
  EXPECT_EQ(m.replyTo->authorName, QStringLiteral("Bo"));
  ASSERT_EQ(m.reactions.size(), 2);
  EXPECT_EQ(m.reactions[0].emoji, QStringLiteral("👍"));
  EXPECT_EQ(m.reactions[0].count, 2);
  EXPECT_TRUE(m.reactions[0].me);
  EXPECT_EQ(m.reactions[1].emoji, QStringLiteral("🎉"));
  EXPECT_EQ(m.reactions[1].count, 0);
  EXPECT_FALSE(m.reactions[1].me);
  // edited_at is 02:00 at +01:00, which is 01:00 UTC, so the offset is folded into a UTC value.
  EXPECT_EQ(m.editedAt, QDateTime(QDate(2024, 3, 2), QTime(1, 0), QTimeZone::utc()));
  // A null pinned_at reads as absent, not as an invalid time.
  EXPECT_EQ(m.pinnedAt, std::nullopt);
}

TEST(ChatMessageTest, EmptyObjectTakesDefaults) {
  // With no created_at the value is the clock at parse time, so two clock reads bracket it instead
  // of comparing exactly.
  const QDateTime before = QDateTime::currentDateTime();
  const ChatMessage m = parse("{}");
  const QDateTime after = QDateTime::currentDateTime();
  EXPECT_EQ(m.id, QString());
  // An empty object still gets a fixed non-empty author name, while the optional author fields
  // stay absent.
  EXPECT_EQ(m.authorName, QStringLiteral("用户"));
  EXPECT_EQ(m.authorId, std::nullopt);
  EXPECT_EQ(m.authorAvatarUrl, std::nullopt);
  EXPECT_EQ(m.clientId, std::nullopt);
  EXPECT_EQ(m.imageUrl, std::nullopt);
  EXPECT_EQ(m.replyTo, std::nullopt);
  EXPECT_TRUE(m.reactions.isEmpty());
  // No created_at: the time of parsing, in local time.
  EXPECT_EQ(m.createdAt.timeSpec(), Qt::LocalTime);
  EXPECT_GE(m.createdAt, before);
  EXPECT_LE(m.createdAt, after);
}

// One author-lookup row. The expected name is a UTF-8 literal so the non-ASCII default can be
// written, and authorId is nullopt where no id should be found.
struct AuthorCase {
  const char* name;
  const char* json;
  const char* authorName;
  std::optional<QString> authorId;
};

// Lets gtest print the row name in failure output instead of raw bytes.
void PrintTo(const AuthorCase& c, std::ostream* os) {
  *os << c.name;
}

class AuthorTest : public ::testing::TestWithParam<AuthorCase> {};

// Checks name and id together, since one source object supplies both.
TEST_P(AuthorTest, FindsAuthor) {
  const ChatMessage m = parse(GetParam().json);
  EXPECT_EQ(m.authorName, QString::fromUtf8(GetParam().authorName));
  EXPECT_EQ(m.authorId, GetParam().authorId);
}

// The rows fix the lookup order. An author object comes first, then a sender or user object, and
// an empty id "" counts as no id. When author is plain text it is never used as the name:
// sender_name wins over username, and a sender object is then ignored, leaving the default. An
// author object with only an id keeps that id but still blocks sender_name. A null nickname falls
// through to name.
INSTANTIATE_TEST_SUITE_P(
    Rows, AuthorTest,
    ::testing::Values(
        AuthorCase{"senderKey", R"({"sender": {"id": "u2", "name": "Bo"}})", "Bo",
                   QStringLiteral("u2")},
        AuthorCase{"userKey", R"({"author": null, "user": {"username": "cy", "id": ""}})", "cy",
                   std::nullopt},
        AuthorCase{"textAuthor", R"({"author": "Ann", "sender_name": "Sn", "username": "un"})",
                   "Sn", std::nullopt},
        AuthorCase{"textAuthorUsername", R"({"author": "Ann", "username": "un"})", "un",
                   std::nullopt},
        AuthorCase{"textAuthorHidesSender", R"({"author": "Ann", "sender": {"name": "Bo"}})",
                   "用户", std::nullopt},
        AuthorCase{"objectWithoutNames", R"({"author": {"id": 3}, "sender_name": "Sn"})", "用户",
                   QStringLiteral("3")},
        AuthorCase{"nullNickname", R"({"author": {"nickname": null, "name": "Nm"}})", "Nm",
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// body tries text before content and skips a null body. message_id and channelId are accepted as
// aliases for id and channel_id.
TEST(ChatMessageTest, BodyFallsBackToTextThenContent) {
  EXPECT_EQ(parse(R"({"text": "t", "content": "c"})").body, QStringLiteral("t"));
  EXPECT_EQ(parse(R"({"body": null, "content": "c"})").body, QStringLiteral("c"));
  EXPECT_EQ(parse(R"({"message_id": 4, "channelId": "k"})").id, QStringLiteral("4"));
  EXPECT_EQ(parse(R"({"message_id": 4, "channelId": "k"})").channelId, QStringLiteral("k"));
}

TEST(ChatMessageTest, ImageFields) {
  // Unlike parseInt, image dimensions given as text "640" or as a boolean read as absent, not as a
  // parsed number or 0.
  const ChatMessage textWidth = parse(R"({"image": {"url": "u", "width": "640", "height": true}})");
  EXPECT_EQ(textWidth.imageUrl, QStringLiteral("u"));
  EXPECT_EQ(textWidth.imageWidth, std::nullopt);
  EXPECT_EQ(textWidth.imageHeight, std::nullopt);
  // An image given as a plain string is dropped whole without throwing, so imageUrl stays absent
  // even though the string looks like a URL.
  const ChatMessage notObject = parse(R"({"image": "https://i/1.jpg"})");
  EXPECT_EQ(notObject.imageUrl, std::nullopt);
  EXPECT_EQ(notObject.imageWidth, std::nullopt);
}

TEST(ChatMessageTest, ReplyAndReactionsNeedTheRightShape) {
  // reply_to as a string and reactions as an object are the wrong containers, so both are dropped
  // rather than failing the record.
  const ChatMessage m = parse(R"({"reply_to": "30", "reactions": {"emoji": "x"}})");
  EXPECT_EQ(m.replyTo, std::nullopt);
  EXPECT_TRUE(m.reactions.isEmpty());
  // An empty reply_to object still yields a reply, with an empty id and no body.
  const ChatMessage bare = parse(R"({"reply_to": {}})");
  ASSERT_TRUE(bare.replyTo.has_value());
  EXPECT_EQ(bare.replyTo->id, QString());
  EXPECT_EQ(bare.replyTo->body, std::nullopt);
}

TEST(ChatMessageTest, ClientIdForms) {
  // Null reads as absent and a number becomes its text. An empty string stays present as an empty
  // QString, unlike AppVersionInfo, which treats "" as absent.
  EXPECT_EQ(parse(R"({"client_id": null})").clientId, std::nullopt);
  EXPECT_EQ(parse(R"({"client_id": 12})").clientId, QStringLiteral("12"));
  EXPECT_EQ(parse(R"({"client_id": ""})").clientId, QString());
}

TEST(ChatMessageTest, NonTextOptionalFieldsFailTheRecord) {
  // A wrong-typed value inside an otherwise well-shaped object (avatar_url, image url, reply body)
  // throws JsonFormatError and fails the whole message. A wrong-shaped container, by contrast, is
  // only dropped.
  EXPECT_THROW(parse(R"({"author": {"avatar_url": 1}})"), json::JsonFormatError);
  EXPECT_THROW(parse(R"({"image": {"url": 1}})"), json::JsonFormatError);
  EXPECT_THROW(parse(R"({"reply_to": {"body": []}})"), json::JsonFormatError);
}

TEST(ChatMessageTest, CopyWithSetsSendFlagsAndKeepsTheRest) {
  const ChatMessage m = parse(R"({"id": "1", "body": "b", "client_id": "c"})");
  // Designated initializers name only the send flags, so every other field must come through
  // unchanged, including createdAt taken at parse time.
  const ChatMessage pending = m.copyWith({.pending = true, .failed = false});
  EXPECT_TRUE(pending.pending);
  EXPECT_FALSE(pending.failed);
  EXPECT_EQ(pending.clientId, QStringLiteral("c"));
  EXPECT_EQ(pending.body, QStringLiteral("b"));
  EXPECT_EQ(pending.createdAt, m.createdAt);
  // A second copy can also replace clientId, here "c" becomes "d", alongside the flags.
  const ChatMessage failed =
      pending.copyWith({.pending = false, .failed = true, .clientId = QStringLiteral("d")});
  EXPECT_FALSE(failed.pending);
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(failed.clientId, QStringLiteral("d"));
}

}  // namespace
}  // namespace qorvel
