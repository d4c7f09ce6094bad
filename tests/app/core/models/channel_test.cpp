/*
 * Tests Channel::fromJson: its defaults, key fallbacks and lenient number handling, plus the
 * last-message preview and sender it extracts. It also covers the subtitle that
 * lastMessageSubtitle formats relative to a given time and the flag overrides of copyWith.
 * Documents go through Json::parse and then fromJson, and the parameterised tables hold one JSON
 * form per row with the value expected from it.
 */
#include "core/models/channel.h"

#include "core/models/json_read.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

Channel parse(const char* text) {
  return Channel::fromJson(Json::parse(text));
}

TEST(ChannelTest, EmptyObjectTakesDefaults) {
  const Channel c = parse("{}");
  EXPECT_EQ(c.id, QString());
  // Missing keys fall back to fixed texts for name, type, role and notify level, while the id
  // stays an empty string.
  EXPECT_EQ(c.name, QStringLiteral("未命名频道"));
  EXPECT_EQ(c.type, QStringLiteral("voice"));
  EXPECT_EQ(c.communityRole, QStringLiteral("member"));
  EXPECT_EQ(c.notifyLevel, QStringLiteral("all"));
  EXPECT_EQ(c.communityAvatarUrl, std::nullopt);
  EXPECT_EQ(c.position, 0);
  EXPECT_EQ(c.unreadCount, 0);
  EXPECT_FALSE(c.voiceLocked || c.hasPassword || c.muted || c.screenSharing);
  EXPECT_EQ(c.onlineCount, std::nullopt);
  EXPECT_EQ(c.lastMessagePreview, std::nullopt);
  // No preview means no subtitle at all.
  EXPECT_EQ(c.lastMessageSubtitle(), std::nullopt);
}

TEST(ChannelTest, ReadsEveryField) {
  // The name is read from "title", a position given as text becomes 3, numeric ids become text,
  // and an unread count of 5.0 becomes 5.
  const Channel c = parse(R"({"position": "3", "id": 9, "title": "大厅", "type": "text",
      "description": "d", "community_name": "社区", "community_id": 4, "community_role": "owner",
      "community_avatar_url": "https://x/a.png", "voice_locked": true, "has_password": true,
      "unread_count": 5.0, "muted": true, "notify_level": "mentions", "online_count": 2,
      "screen_sharing": true})");
  EXPECT_EQ(c.id, QStringLiteral("9"));
  EXPECT_EQ(c.name, QStringLiteral("大厅"));
  EXPECT_EQ(c.type, QStringLiteral("text"));
  EXPECT_EQ(c.description, QStringLiteral("d"));
  EXPECT_EQ(c.communityName, QStringLiteral("社区"));
  EXPECT_EQ(c.communityId, QStringLiteral("4"));
  EXPECT_EQ(c.communityRole, QStringLiteral("owner"));
  EXPECT_EQ(c.communityAvatarUrl, QStringLiteral("https://x/a.png"));
  EXPECT_EQ(c.position, 3);
  EXPECT_TRUE(c.voiceLocked && c.hasPassword && c.muted && c.screenSharing);
  EXPECT_EQ(c.unreadCount, 5);
  EXPECT_EQ(c.notifyLevel, QStringLiteral("mentions"));
  EXPECT_EQ(c.onlineCount, 2);
}

// One id row: the JSON text and the id expected from it.
struct IdCase {
  const char* json;
  const char* id;
};

void PrintTo(const IdCase& c, std::ostream* os) {
  *os << c.json;
}

class ChannelIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(ChannelIdTest, TakesIdElseChannelId) {
  EXPECT_EQ(parse(GetParam().json).id, QString::fromLatin1(GetParam().id));
}

// channel_id is used when id is absent or null, but an empty-string id is kept as it is; a float
// id keeps its text "42.0".
INSTANTIATE_TEST_SUITE_P(Forms, ChannelIdTest,
                         ::testing::Values(IdCase{R"({"channel_id": 7})", "7"},
                                           IdCase{R"({"id": null})", ""},
                                           IdCase{R"({"id": null, "channel_id": "c1"})", "c1"},
                                           IdCase{R"({"id": "", "channel_id": "c1"})", ""},
                                           IdCase{R"({"id": 42.0})", "42.0"}),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

// Missing or null gives nullopt and numeric text is parsed, but non-numeric text gives 0, not
// nullopt.
TEST(ChannelTest, OnlineCountForms) {
  EXPECT_EQ(parse(R"({})").onlineCount, std::nullopt);
  EXPECT_EQ(parse(R"({"online_count": null})").onlineCount, std::nullopt);
  EXPECT_EQ(parse(R"({"online_count": "12"})").onlineCount, 12);
  EXPECT_EQ(parse(R"({"online_count": "abc"})").onlineCount, 0);
}

TEST(ChannelTest, NonTextAvatarFailsTheRecord) {
  // Unlike the lenient number fields, a non-text avatar address throws and fails the whole record.
  EXPECT_THROW(parse(R"({"community_avatar_url": 3})"), json::JsonFormatError);
}

// One last-message row: the JSON under "last_message" and the expected preview and sender.
struct LastMessageCase {
  const char* name;
  const char* lastMessage;
  std::optional<QString> preview;
  std::optional<QString> sender;
};

void PrintTo(const LastMessageCase& c, std::ostream* os) {
  *os << c.name;
}

class LastMessageTest : public ::testing::TestWithParam<LastMessageCase> {};

TEST_P(LastMessageTest, ReadsLastMessage) {
  const auto& row = GetParam();
  // Builds the document directly so that last_message is its only key.
  const Channel c = Channel::fromJson(Json{{"last_message", Json::parse(row.lastMessage)}});
  EXPECT_EQ(c.lastMessagePreview, row.preview);
  EXPECT_EQ(c.lastMessageSender, row.sender);
}

// Non-object values are ignored, and body and sender are trimmed. A null body falls back to "text"
// and the sender to "nickname". An image with no text gives the image placeholder, a blank image
// address gives no preview, and no sender is reported without text. A blank sender_name yields no
// sender even when user_name is set, yet user_name is used when sender_name is absent. A numeric
// body becomes text.
INSTANTIATE_TEST_SUITE_P(
    Rows, LastMessageTest,
    ::testing::Values(
        LastMessageCase{"notObject", R"("hello")", std::nullopt, std::nullopt},
        LastMessageCase{"bodyTrimmed", R"({"body": "  hi  ", "sender_name": " Ann "})",
                        QStringLiteral("hi"), QStringLiteral("Ann")},
        LastMessageCase{"textFallback", R"({"body": null, "text": "yo", "nickname": "Bo"})",
                        QStringLiteral("yo"), QStringLiteral("Bo")},
        LastMessageCase{"imageOnly", R"({"body": "", "image_url": "https://i/x.png"})",
                        QStringLiteral("[图片]"), std::nullopt},
        LastMessageCase{"blankImage", R"({"body": "", "image_url": "   "})", std::nullopt,
                        std::nullopt},
        LastMessageCase{"emptyNoImage", R"({"body": "", "sender_name": "Ann"})", std::nullopt,
                        std::nullopt},
        LastMessageCase{"userName", R"({"body": "x", "sender_name": "  ", "user_name": "Cy"})",
                        QStringLiteral("x"), std::nullopt},
        LastMessageCase{"numberBody", R"({"body": 42, "user_name": "Cy"})", QStringLiteral("42"),
                        QStringLiteral("Cy")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelTest, LastMessageTimeIsLocal) {
  // The camel-case key is accepted, and the time is converted to local time for the same instant;
  // unparsable text gives nullopt.
  const Channel c =
      parse(R"({"last_message": {"body": "x", "createdAt": "2024-03-02T01:05:00Z"}})");
  ASSERT_TRUE(c.lastMessageAt.has_value());
  EXPECT_EQ(c.lastMessageAt->timeSpec(), Qt::LocalTime);
  EXPECT_EQ(c.lastMessageAt->toUTC(), QDateTime(QDate(2024, 3, 2), QTime(1, 5), QTimeZone::utc()));
  EXPECT_EQ(parse(R"({"last_message": {"body": "x", "created_at": "bad"}})").lastMessageAt,
            std::nullopt);
}

struct SubtitleCase {
  const char* name;
  std::optional<QString> preview;
  std::optional<QString> sender;
  std::optional<QDateTime> at;
  std::optional<QString> expected;
};

void PrintTo(const SubtitleCase& c, std::ostream* os) {
  *os << c.name;
}

// A fixed local "now" keeps the subtitle independent of the real clock, and day boundaries are the
// local ones.
const QDateTime kNow(QDate(2025, 6, 15), QTime(12, 0), Qt::LocalTime);
// Builds a local time for the subtitle rows.
QDateTime local(int y, int m, int d, int h, int min) {
  return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

class SubtitleTest : public ::testing::TestWithParam<SubtitleCase> {};

TEST_P(SubtitleTest, FormatsSubtitle) {
  const auto& row = GetParam();
  Channel c;
  c.lastMessagePreview = row.preview;
  c.lastMessageSender = row.sender;
  c.lastMessageAt = row.at;
  EXPECT_EQ(c.lastMessageSubtitle(kNow), row.expected);
}

// The same day shows only the time, and the previous day adds the yesterday prefix. Other days of
// the same year, earlier or later than now, show month/day without zero padding. Other years show
// the full year. A blank sender drops the "sender: " part, while the preview is trimmed. A missing
// time drops the " · " part. A blank or missing preview gives nullopt.
INSTANTIATE_TEST_SUITE_P(
    Rows, SubtitleTest,
    ::testing::Values(SubtitleCase{"today", "hi", "Ann", local(2025, 6, 15, 9, 5),
                                   QStringLiteral("Ann: hi · 09:05")},
                      SubtitleCase{"yesterday", "hi", "Ann", local(2025, 6, 14, 23, 40),
                                   QStringLiteral("Ann: hi · 昨天 23:40")},
                      SubtitleCase{"thisYear", "hi", "Ann", local(2025, 3, 2, 9, 5),
                                   QStringLiteral("Ann: hi · 3/2 09:05")},
                      SubtitleCase{"laterThisYear", "hi", "Ann", local(2025, 11, 20, 7, 0),
                                   QStringLiteral("Ann: hi · 11/20 07:00")},
                      SubtitleCase{"otherYear", "hi", "Ann", local(2023, 12, 31, 9, 5),
                                   QStringLiteral("Ann: hi · 2023/12/31 09:05")},
                      SubtitleCase{"noSender", " hi ", "  ", local(2025, 6, 15, 0, 0),
                                   QStringLiteral("hi · 00:00")},
                      SubtitleCase{"noTime", "hi", "Ann", std::nullopt, QStringLiteral("Ann: hi")},
                      SubtitleCase{"blankText", "   ", "Ann", local(2025, 6, 15, 9, 5),
                                   std::nullopt},
                      SubtitleCase{"noText", std::nullopt, "Ann", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelTest, SubtitleOfUtcTimeUsesLocalClock) {
  // A UTC value is converted to local time before formatting, so it shows the local clock reading.
  const QDateTime utc = local(2025, 6, 15, 9, 5).toUTC();
  EXPECT_EQ(formatChannelMessageTime(utc, kNow), QStringLiteral("09:05"));
}

TEST(ChannelTest, CopyWithChangesOnlyTheGivenFlags) {
  const Channel c =
      parse(R"({"id": "1", "name": "n", "has_password": true, "voice_locked": false})");
  // Only the named flags are set; the rest of the channel is copied unchanged.
  const Channel locked = c.copyWith({.voiceLocked = true});
  EXPECT_TRUE(locked.voiceLocked);
  EXPECT_TRUE(locked.hasPassword);
  EXPECT_EQ(locked.name, QStringLiteral("n"));
  const Channel open = c.copyWith({.hasPassword = false});
  EXPECT_FALSE(open.hasPassword);
  EXPECT_FALSE(open.voiceLocked);
  EXPECT_EQ(open.id, QStringLiteral("1"));
}

}  // namespace
}  // namespace qorvel
