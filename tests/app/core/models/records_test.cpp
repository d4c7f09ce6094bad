/*
 * Tests fromJson for several small records: user, community member, invite preview, channel
 * preview, invite, call credentials, announcement and version info. The tests cover key aliases,
 * which alias wins, defaults for absent or null values, and how numbers or text are coerced. A few
 * tests also check helper methods on the records, such as the announcement's level checks and
 * display text. Each test builds its record from Json::object() or a parsed literal and checks the
 * fields directly, with no state shared between tests.
 */
#include "core/models/app_user.h"
#include "core/models/app_version_info.h"
#include "core/models/channel_preview.h"
#include "core/models/community_invite.h"
#include "core/models/community_member.h"
#include "core/models/invite_preview.h"
#include "core/models/livekit_credentials.h"
#include "core/models/platform_announcement.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

TEST(AppUserTest, ReadsKeysAndFallbacks) {
  // An empty object gives an empty id, a fixed default nickname, no avatar and the flag false.
  const AppUser empty = AppUser::fromJson(Json::object());
  EXPECT_EQ(empty.id, QString());
  EXPECT_EQ(empty.nickname, QStringLiteral("用户"));
  EXPECT_EQ(empty.avatarUrl, std::nullopt);
  EXPECT_FALSE(empty.canOriginalScreenShare);

  // user_id serves as the id alias, numeric 8 becomes "8", and username wins over display_name.
  const AppUser user = AppUser::fromJson(Json::parse(
      R"({"user_id": 8, "display_name": "D", "username": "u", "avatar_url": "a", "can_original_screen_share": true})"));
  EXPECT_EQ(user.id, QStringLiteral("8"));
  EXPECT_EQ(user.nickname, QStringLiteral("u"));
  EXPECT_EQ(user.avatarUrl, QStringLiteral("a"));
  EXPECT_TRUE(user.canOriginalScreenShare);
  // display_name is used only when username is absent.
  EXPECT_EQ(AppUser::fromJson(Json::parse(R"({"display_name": "D"})")).nickname,
            QStringLiteral("D"));
  // The flag needs the JSON literal true, so the text "true" leaves it false.
  EXPECT_FALSE(AppUser::fromJson(Json::parse(R"({"can_original_screen_share": "true"})"))
                   .canOriginalScreenShare);
}

TEST(CommunityMemberTest, ReadsKeysAndFallbacks) {
  // An empty object gives role "member", a default nickname and online false.
  const CommunityMember empty = CommunityMember::fromJson(Json::object());
  EXPECT_EQ(empty.userId, QString());
  EXPECT_EQ(empty.role, QStringLiteral("member"));
  EXPECT_EQ(empty.nickname, QStringLiteral("用户"));
  EXPECT_FALSE(empty.online);
  EXPECT_EQ(empty.activityType, std::nullopt);

  // A null user_id falls back to id, so 2 becomes "2", and name is accepted as the nickname key.
  const CommunityMember m = CommunityMember::fromJson(Json::parse(
      R"({"id": 2, "user_id": null, "role": "admin", "name": "N", "online": true, "activity_type": "game",
          "activity_name": "Chess"})"));
  EXPECT_EQ(m.userId, QStringLiteral("2"));
  EXPECT_EQ(m.role, QStringLiteral("admin"));
  EXPECT_EQ(m.nickname, QStringLiteral("N"));
  EXPECT_TRUE(m.online);
  EXPECT_EQ(m.activityType, QStringLiteral("game"));
  EXPECT_EQ(m.activityName, QStringLiteral("Chess"));
}

TEST(InvitePreviewTest, UsableUnlessExplicitlyFalse) {
  // isUsable is false only for the JSON literal false. Absent, null, 0 and the text "false" all
  // stay usable, which is the reverse of how flag treats non-true values.
  const struct {
    const char* json;
    bool usable;
  } rows[] = {{R"({})", true},
              {R"({"is_usable": null})", true},
              {R"({"is_usable": true})", true},
              {R"({"is_usable": 0})", true},
              {R"({"is_usable": "false"})", true},
              {R"({"is_usable": false})", false}};
  for (const auto& row : rows)
    EXPECT_EQ(InvitePreview::fromJson(Json::parse(row.json)).isUsable, row.usable) << row.json;
}

TEST(InvitePreviewTest, ReadsTheCommunityObject) {
  // A community given as text instead of an object is ignored, so every community field takes its
  // default.
  const InvitePreview empty = InvitePreview::fromJson(Json::parse(R"({"community": "x"})"));
  EXPECT_EQ(empty.communityId, QString());
  EXPECT_EQ(empty.communityName, QStringLiteral("私人服务器"));
  EXPECT_EQ(empty.ownerName, QStringLiteral("未知"));
  EXPECT_EQ(empty.memberCount, 0);
  EXPECT_EQ(empty.avatarUrl, std::nullopt);

  // code and already_member are read from the top level, the rest from the nested community
  // object. member_count as text "25" reads as 25.
  const InvitePreview p = InvitePreview::fromJson(Json::parse(
      R"({"code": "ABCD", "already_member": true, "community": {"id": 11, "name": "C", "owner_name": "O",
          "member_count": "25", "description": "D", "avatar_url": "a"}})"));
  EXPECT_EQ(p.code, QStringLiteral("ABCD"));
  EXPECT_TRUE(p.alreadyMember);
  EXPECT_EQ(p.communityId, QStringLiteral("11"));
  EXPECT_EQ(p.communityName, QStringLiteral("C"));
  EXPECT_EQ(p.ownerName, QStringLiteral("O"));
  EXPECT_EQ(p.memberCount, 25);
  EXPECT_EQ(p.description, QStringLiteral("D"));
  EXPECT_EQ(p.avatarUrl, QStringLiteral("a"));
}

TEST(ChannelPreviewTest, ReadsKeysAndFallbacks) {
  // onlineCount stays absent when the key is missing, while owner name falls back to a fixed text.
  const ChannelPreview empty = ChannelPreview::fromJson(Json::object());
  EXPECT_EQ(empty.ownerName, QStringLiteral("未知"));
  EXPECT_EQ(empty.onlineCount, std::nullopt);
  // A null owner_name also gets the default, member_count 3.7 truncates to 3, and online_count as
  // text "12" reads as 12.
  const ChannelPreview p = ChannelPreview::fromJson(Json::parse(
      R"({"community_name": "C", "owner_name": null, "member_count": 3.7, "description": "D", "online_count": "12"})"));
  EXPECT_EQ(p.communityName, QStringLiteral("C"));
  EXPECT_EQ(p.ownerName, QStringLiteral("未知"));
  EXPECT_EQ(p.memberCount, 3);
  EXPECT_EQ(p.description, QStringLiteral("D"));
  EXPECT_EQ(p.onlineCount, 12);
  // A null online_count is absent rather than 0.
  EXPECT_EQ(ChannelPreview::fromJson(Json::parse(R"({"online_count": null})")).onlineCount,
            std::nullopt);
}

TEST(CommunityInviteTest, ReadsCodeAndUrl) {
  // A numeric code becomes "1234", and a missing url becomes an empty string rather than absent.
  const CommunityInvite invite =
      CommunityInvite::fromJson(Json::parse(R"({"code": 1234, "url": "https://w/i/1234"})"));
  EXPECT_EQ(invite.code, QStringLiteral("1234"));
  EXPECT_EQ(invite.url, QStringLiteral("https://w/i/1234"));
  EXPECT_EQ(CommunityInvite::fromJson(Json::object()).url, QString());
}

TEST(LiveKitCredentialsTest, TakesTheFirstPresentKey) {
  const auto parse = [](const char* text) {
    return LiveKitCredentials::fromJson(Json::parse(text));
  };
  // livekit_url beats ws_url, so the key order in the JSON text does not matter. A null url is
  // skipped. token beats access_token.
  EXPECT_EQ(parse(R"({"ws_url": "w", "livekit_url": "l"})").url, QStringLiteral("l"));
  EXPECT_EQ(parse(R"({"url": null, "ws_url": "w"})").url, QStringLiteral("w"));
  EXPECT_EQ(parse(R"({"access_token": "t2"})").token, QStringLiteral("t2"));
  EXPECT_EQ(parse(R"({"token": "t1", "access_token": "t2"})").token, QStringLiteral("t1"));
  EXPECT_EQ(parse(R"({})").token, QString());
}

TEST(PlatformAnnouncementTest, ReadsFieldsAndLevels) {
  // Null id and title become empty strings, and a missing level becomes "info", which is
  // dismissible.
  const PlatformAnnouncement empty =
      PlatformAnnouncement::fromJson(Json::parse(R"({"id": null, "title": null})"));
  EXPECT_EQ(empty.id, QString());
  EXPECT_EQ(empty.title, QString());
  EXPECT_EQ(empty.level, QStringLiteral("info"));
  EXPECT_TRUE(empty.isDismissible());

  // The numeric id becomes text. An urgent announcement cannot be dismissed.
  const PlatformAnnouncement numeric =
      PlatformAnnouncement::fromJson(Json::parse(R"({"id": 17, "level": "urgent"})"));
  EXPECT_EQ(numeric.id, QStringLiteral("17"));
  EXPECT_TRUE(numeric.isUrgent());
  EXPECT_FALSE(numeric.isDismissible());

  // A warning is not dismissible either.
  const PlatformAnnouncement warning =
      PlatformAnnouncement::fromJson(Json::parse(R"({"level": "warning"})"));
  EXPECT_TRUE(warning.isWarning());
  EXPECT_FALSE(warning.isDismissible());

  // An unrecognised level matches neither check and stays dismissible.
  const PlatformAnnouncement unknown =
      PlatformAnnouncement::fromJson(Json::parse(R"({"level": "notice"})"));
  EXPECT_FALSE(unknown.isUrgent() || unknown.isWarning());
  EXPECT_TRUE(unknown.isDismissible());
}

TEST(PlatformAnnouncementTest, DisplayText) {
  // Title and body are trimmed. They are joined with " — " only when both are non-empty, and
  // whitespace-only parts produce an empty text.
  const struct {
    const char* title;
    const char* body;
    const char* expected;
  } rows[] = {{" 维护 ", "", "维护"},
              {"", " 今晚停机 ", "今晚停机"},
              {" 维护 ", " 今晚停机 ", "维护 — 今晚停机"},
              {"  ", " ", ""}};
  for (const auto& row : rows) {
    // Built with designated initializers, so displayText is tested apart from fromJson.
    const PlatformAnnouncement a{.title = QString::fromUtf8(row.title),
                                 .body = QString::fromUtf8(row.body)};
    EXPECT_EQ(a.displayText(), QString::fromUtf8(row.expected)) << row.title << "|" << row.body;
  }
}

TEST(AppVersionInfoTest, ReadsFieldsAndTreatsEmptyAsAbsent) {
  // A null latest_version takes a fixed default, and an empty min_version counts as absent.
  const AppVersionInfo empty =
      AppVersionInfo::fromJson(Json::parse(R"({"latest_version": null, "min_version": ""})"));
  EXPECT_EQ(empty.latestVersion, QStringLiteral("1.0.3"));
  EXPECT_EQ(empty.minVersion, std::nullopt);
  EXPECT_EQ(empty.windowsDownloadUrl, std::nullopt);
  EXPECT_EQ(empty.releaseNotes, std::nullopt);

  // min_version given as the number 1.0 becomes "1.0", keeping the ".0" as json text does. An
  // empty release_notes is absent.
  const AppVersionInfo info = AppVersionInfo::fromJson(Json::parse(
      R"({"latest_version": "1.0.7", "min_version": 1.0, "windows_download_url": "https://d/q.exe",
          "ios_download_url": "https://d/ios", "release_notes": ""})"));
  EXPECT_EQ(info.latestVersion, QStringLiteral("1.0.7"));
  EXPECT_EQ(info.minVersion, QStringLiteral("1.0"));
  EXPECT_EQ(info.windowsDownloadUrl, QStringLiteral("https://d/q.exe"));
  EXPECT_EQ(info.iosDownloadUrl, QStringLiteral("https://d/ios"));
  EXPECT_EQ(info.releaseNotes, std::nullopt);
}

}  // namespace
}  // namespace qorvel
