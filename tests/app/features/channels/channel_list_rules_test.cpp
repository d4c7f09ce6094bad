/*
 * Checks the pure rules behind the channel list without any widgets. It covers tile badge and
 * subtitle text, when a voice room counts as joined or sharing, how many members a row lists, how
 * channels group into per-community blocks, which menu entries each role gets, where a dragged
 * voice channel lands, and what a click or double click does in each window class. The two
 * builders, channel and inRoom, make every input. Each test calls a rule function directly and
 * compares it with literal strings and orders, so these tests pin down exactly what the widgets
 * later show.
 */
#include "features/channels/channel_list_rules.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Every built channel sits in community k1, named Squad, so tests that need a second community
// overwrite communityId afterwards. The name is derived as "name-" plus the id, and the role
// defaults to member.
Channel channel(const QString& id, const QString& type, const QString& role = "member") {
  Channel c;
  c.id = id;
  c.name = "name-" + id;
  c.type = type;
  c.communityId = "k1";
  c.communityName = "Squad";
  c.communityRole = role;
  return c;
}

VoicePresence inRoom(const QString& id, bool failed = false, int participants = 0) {
  VoicePresence room;
  room.channelId = id;
  room.active = true;
  room.failed = failed;
  for (int i = 0; i < participants; ++i)
    room.participants.append(VoiceMemberView{.identity = QString::number(i), .name = "p" + QString::number(i)});
  return room;
}

const QDateTime kNow(QDate(2026, 3, 4), QTime(12, 0));

// The pill is empty at zero and shows the plain number up to 99. From 100 upward it is capped at
// "99+".
TEST(ChannelTileRules, UnreadPill) {
  EXPECT_EQ(unreadBadgeText(0), "");
  EXPECT_EQ(unreadBadgeText(1), "1");
  EXPECT_EQ(unreadBadgeText(99), "99");
  EXPECT_EQ(unreadBadgeText(100), "99+");
  EXPECT_EQ(unreadBadgeText(5000), "99+");
}

// Each row fixes a voice tile's subtitle and badge. A joined tile shows participants over 20.
// Otherwise a positive online count shows as count over 20. Otherwise a non-blank description is
// shown, and failing that the default voice label. The badge follows onlineCount alone: it is
// absent at 0 and unchanged by joining, as the "joined with 5" row shows with badge 3 but subtitle
// 5/20.
TEST(ChannelTileRules, SubtitlesAndOnlineCount) {
  struct Row {
    const char* what;
    std::optional<qint64> online;
    QString description;
    bool joined;
    int participants;
    QString subtitle;
    std::optional<qint64> badge;
  };
  const Row rows[] = {
      {"no count, no description", std::nullopt, "", false, 0, "语音频道", std::nullopt},
      {"count 0, blank description", 0, "  ", false, 0, "语音频道", std::nullopt},
      {"description", std::nullopt, "开黑", false, 0, "开黑", std::nullopt},
      {"online 3", 3, "开黑", false, 0, "3/20", 3},
      {"joined with 5", 3, "", true, 5, "5/20", 3},
      {"joined alone, no count", std::nullopt, "", true, 1, "1/20", std::nullopt},
  };
  for (const Row& row : rows) {
    // A fresh voice channel for each row, so no row's count or description leaks into the next.
    Channel c = channel("v", "voice");
    c.onlineCount = row.online;
    c.description = row.description;
    EXPECT_EQ(channelSubtitle(c, row.joined, row.participants, kNow), row.subtitle) << row.what;
    EXPECT_EQ(voiceOnlineBadge(c), row.badge) << row.what;
  }
  // A text channel ignores onlineCount for both badge and subtitle. With no last message it shows
  // the placeholder subtitle.
  Channel text = channel("t", "text");
  text.onlineCount = 4;
  EXPECT_EQ(channelSubtitle(text, false, 0, kNow), "暂无消息");
  EXPECT_EQ(voiceOnlineBadge(text), std::nullopt);
  text.lastMessagePreview = "hi";
  text.lastMessageSender = "Ann";
  text.lastMessageAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5));
  // With a preview, the subtitle reads "sender: preview · HH:mm", using the time of lastMessageAt.
  EXPECT_EQ(channelSubtitle(text, false, 0, kNow), "Ann: hi · 09:05");
}

// joinedHere needs an active presence, a matching channel id and a voice channel. A failed room
// still counts.
TEST(ChannelTileRules, JoinedHereNeedsAVoiceChannelAndARoom) {
  const Channel voice = channel("v", "voice");
  EXPECT_TRUE(inRoom("v").joinedHere(voice));
  EXPECT_TRUE(inRoom("v", /*failed=*/true).joinedHere(voice));
  EXPECT_FALSE(inRoom("w").joinedHere(voice));
  // A default presence is inactive, so it matches nothing.
  EXPECT_FALSE(VoicePresence{}.joinedHere(voice));
  // A text channel is never joined, even when an active room carries its id.
  EXPECT_FALSE(inRoom("t").joinedHere(channel("t", "text")));
  // The id matches but active stays false, so this presence is not a session.
  VoicePresence idle;
  idle.channelId = "v";
  EXPECT_FALSE(idle.joinedHere(voice));
}

// Sharing comes from the channel's own flag, or, only when the second argument says joined, from
// any participant in the room.
TEST(ChannelTileRules, SharingFromTheChannelOrTheJoinedRoom) {
  Channel c = channel("v", "voice");
  VoicePresence room = inRoom("v", false, 2);
  EXPECT_FALSE(channelSharing(c, true, room));
  room.participants[1].screenSharing = true;
  EXPECT_TRUE(channelSharing(c, true, room));
  // Not joined: the room's sharing participant is ignored.
  EXPECT_FALSE(channelSharing(c, false, room));
  c.screenSharing = true;
  // The channel flag alone is enough, even with an empty presence.
  EXPECT_TRUE(channelSharing(c, false, VoicePresence{}));
}

// At most 12 members are listed. moreText is "+N 人" with N = count − 12, so 13 gives +1 and 20
// gives +8. At 12 or fewer there is no moreText.
TEST(ChannelTileRules, MembersOverflowAfterTwelve) {
  EXPECT_EQ(voiceMembersOverflow(0).shown, 0);
  EXPECT_EQ(voiceMembersOverflow(12).shown, 12);
  EXPECT_EQ(voiceMembersOverflow(12).moreText, std::nullopt);
  EXPECT_EQ(voiceMembersOverflow(13).shown, 12);
  EXPECT_EQ(voiceMembersOverflow(13).moreText, QString("+1 人"));
  EXPECT_EQ(voiceMembersOverflow(20).moreText, QString("+8 人"));
}

// Only community k1 is kept, so "other" is dropped and channelCount is 2 text + 3 voice = 5. Text
// channels keep input order whatever their position, so t2 at −5 stays after t1. Voice channels
// sort by ascending position: v2(1), v3(2), v1(3).
TEST(ChannelListBlocks, SectionsOfOneCommunity) {
  Channel t1 = channel("t1", "text"), t2 = channel("t2", "text");
  Channel v1 = channel("v1", "voice"), v2 = channel("v2", "voice"), v3 = channel("v3", "voice");
  v1.position = 3;
  v2.position = 1;
  v3.position = 2;
  Channel other = channel("o", "text");
  other.communityId = "k2";
  t2.position = -5;  // text keeps the server's order
  const auto blocks = channelListBlocks({v1, t1, other, v2, t2, v3}, QString("k1"));
  ASSERT_EQ(blocks.size(), 1);
  EXPECT_EQ(blocks[0].channelCount, 5);
  QStringList text, voice;
  for (const auto& c : blocks[0].textChannels) text << c.id;
  for (const auto& c : blocks[0].voiceChannels) voice << c.id;
  EXPECT_EQ(text, QStringList({"t1", "t2"}));
  EXPECT_EQ(voice, QStringList({"v2", "v3", "v1"}));
  // A filter that matches no channel yields no block at all, rather than an empty one.
  EXPECT_TRUE(channelListBlocks({other}, QString("k1")).isEmpty());
}

// With no filter, every community gets a block. The owned one comes first even though its name
// "zzz" would sort last, and the rest follow by name, Alpha before beta.
TEST(ChannelListBlocks, EveryCommunityOwnedFirstThenByName) {
  Channel beta = channel("b", "text"), alpha = channel("a", "text"), mine = channel("m", "voice", "owner");
  beta.communityId = "kb";
  beta.communityName = "beta";
  alpha.communityId = "ka";
  alpha.communityName = "Alpha";
  mine.communityId = "km";
  mine.communityName = "zzz";
  const auto blocks = channelListBlocks({beta, alpha, mine}, std::nullopt);
  ASSERT_EQ(blocks.size(), 3);
  EXPECT_EQ(blocks[0].communityId, "km");
  EXPECT_EQ(blocks[1].communityId, "ka");
  EXPECT_EQ(blocks[2].communityId, "kb");
  // The owned community holds only a voice channel, so its text list is empty.
  EXPECT_TRUE(blocks[0].textChannels.isEmpty());
}

// The channel count plus a role label. An unknown role such as "guest" falls back to the member
// label.
TEST(ChannelListBlocks, CardSubtitle) {
  EXPECT_EQ(communityCardSubtitle(3, "owner"), "3 个频道 · 创建者");
  EXPECT_EQ(communityCardSubtitle(1, "admin"), "1 个频道 · 管理员");
  EXPECT_EQ(communityCardSubtitle(0, "guest"), "0 个频道 · 成员");
}

// Flattens entries to their codes and appends "!" to danger entries, so one list comparison checks
// order, codes and danger flags together.
QStringList codes(const QList<MenuEntry>& entries) {
  QStringList out;
  for (const auto& e : entries) out << e.code + (e.danger ? "!" : "");
  return out;
}

// Mute or unmute follows the muted flag. Admin and owner add rename. Only voice channels give
// managers a delete, and that entry is marked as danger, so a text admin gets no delete.
TEST(ChannelMenus, EntriesByRoleTypeAndMute) {
  struct Row {
    const char* type;
    const char* role;
    bool muted;
    QStringList expected;
  };
  const Row rows[] = {
      {"voice", "member", false, {"mute"}},
      {"voice", "member", true, {"unmute"}},
      {"text", "admin", false, {"mute", "rename"}},
      {"voice", "admin", false, {"mute", "rename", "delete!"}},
      {"voice", "owner", true, {"unmute", "rename", "delete!"}},
  };
  for (const Row& row : rows) {
    Channel c = channel("c", row.type, row.role);
    c.muted = row.muted;
    EXPECT_EQ(codes(channelMenuEntries(c)), row.expected) << row.type << " " << row.role;
  }
  // The first entry for an unmuted member carries the mute label.
  EXPECT_EQ(channelMenuEntries(channel("c", "voice"))[0].label, "静音通知");
}

// A member's card offers invite only. An admin adds rename, avatar and voice. An owner also gets a
// danger delete. A guest's card has no menu at all.
TEST(ChannelMenus, CommunityCard) {
  EXPECT_EQ(codes(communityCardMenuEntries("member")), QStringList({"invite"}));
  EXPECT_EQ(codes(communityCardMenuEntries("admin")),
            QStringList({"invite", "rename", "avatar", "voice"}));
  EXPECT_EQ(codes(communityCardMenuEntries("owner")),
            QStringList({"invite", "rename", "avatar", "voice", "delete!"}));
  EXPECT_TRUE(communityCardHasMenu("member"));
  EXPECT_FALSE(communityCardHasMenu("guest"));
}

TEST(VoiceReorder, IndexRule) {
  const QList<Channel> four{channel("a", "voice"), channel("b", "voice"), channel("c", "voice"),
                            channel("d", "voice")};
  // The first dragged to just below the third: reported 3, lands at 2.
  EXPECT_EQ(reorderTargetIndex(0, 3), 2);
  // Without "a" the list is b,c,d. Target 2 inserts it there, giving b,c,a,d.
  EXPECT_EQ(reorderedChannelIds(four, 0, 3), QStringList({"b", "c", "a", "d"}));
  // Upwards the reported index is the new one.
  EXPECT_EQ(reorderedChannelIds(four, 3, 0), QStringList({"d", "a", "b", "c"}));
  // To the very end.
  EXPECT_EQ(reorderedChannelIds(four, 1, 4), QStringList({"a", "c", "d", "b"}));
  // Dropped where it was: just above or just below its own slot.
  EXPECT_EQ(reorderedChannelIds(four, 2, 2), std::nullopt);
  // From 2, reported 3 gives target 2, which is the same slot, so there is no new order.
  EXPECT_EQ(reorderedChannelIds(four, 2, 3), std::nullopt);
  // A source index outside the four channels gives nullopt.
  EXPECT_EQ(reorderedChannelIds(four, 7, 0), std::nullopt);
}

// The click rules per window class, the locked matrix and the failed room.
TEST(ChannelClickRules, Table) {
  using G = ChannelGesture;
  using O = ChannelClickOutcome;
  using W = AppWindowClass;
  // One click case: window class, gesture, the channel's type, role and lock, the presence, the
  // opened channel id, the route flag and the expected outcome.
  struct Row {
    const char* what;
    W window;
    G gesture;
    const char* type;
    const char* role;
    bool locked;
    VoicePresence room;
    std::optional<QString> opened;
    bool navigateToRoute;
    O expected;
  };
  // A default presence: inactive, so it never counts as connected.
  const VoicePresence none;
  // Text clicks open in place on desktop and wide, and push a route on compact and mobile, even
  // without the route flag. A text double click adds nothing. A voice click focuses with a pane on
  // desktop or a sheet on compact and mobile, unless the room is connected or the channel is
  // already opened, when it enters like a double click. A voice double click enters in place on
  // desktop, unless the route flag is set, and by route elsewhere. Note the locked row where
  // opened plus failed is still refused.
  const Row rows[] = {
      {"desktop text click", W::desktop, G::click, "text", "member", false, none, {}, false, O::openedInPlace},
      {"wide text click", W::wide, G::click, "text", "member", false, none, {}, false, O::openedInPlace},
      {"compact text click", W::compact, G::click, "text", "member", false, none, {}, true, O::routePushed},
      {"mobile text click", W::mobile, G::click, "text", "member", false, none, {}, false, O::routePushed},
      {"text double click", W::desktop, G::doubleClick, "text", "member", false, none, {}, false, O::none},
      {"desktop voice click", W::desktop, G::click, "voice", "member", false, none, {}, false, O::focusedWithPane},
      {"desktop voice click while text opened", W::desktop, G::click, "voice", "member", false, none, QString("t"), false, O::focusedWithPane},
      {"compact voice click", W::compact, G::click, "voice", "member", false, none, {}, true, O::focusedWithSheet},
      {"mobile voice click", W::mobile, G::click, "voice", "member", false, none, {}, false, O::focusedWithSheet},
      {"desktop voice click, connected", W::desktop, G::click, "voice", "member", false, inRoom("c"), {}, false, O::openedInPlace},
      {"desktop voice click, opened", W::desktop, G::click, "voice", "member", false, none, QString("c"), false, O::openedInPlace},
      {"compact voice click, connected", W::compact, G::click, "voice", "member", false, inRoom("c"), {}, true, O::routePushed},
      {"mobile voice click, opened", W::mobile, G::click, "voice", "member", false, none, QString("c"), false, O::routePushed},
      {"desktop voice double click", W::desktop, G::doubleClick, "voice", "member", false, none, {}, false, O::openedInPlace},
      {"desktop pane with routes, double click", W::desktop, G::doubleClick, "voice", "member", false, none, {}, true, O::routePushed},
      {"compact voice double click", W::compact, G::doubleClick, "voice", "member", false, none, {}, true, O::routePushed},
      {"mobile voice double click", W::mobile, G::doubleClick, "voice", "member", false, none, {}, false, O::routePushed},
      // A failed room keeps the joined look but no longer counts as connected.
      {"failed room click", W::desktop, G::click, "voice", "member", false, inRoom("c", true), {}, false, O::focusedWithPane},
      {"failed room click, opened", W::desktop, G::click, "voice", "member", false, inRoom("c", true), QString("c"), false, O::openedInPlace},
      {"room in another channel", W::desktop, G::click, "voice", "member", false, inRoom("x"), {}, false, O::focusedWithPane},
      // Locked: members are refused unless already in the room; managers always enter.
      {"locked member double click", W::desktop, G::doubleClick, "voice", "member", true, none, {}, false, O::refusedLocked},
      {"locked member double click, mobile", W::mobile, G::doubleClick, "voice", "member", true, none, {}, false, O::refusedLocked},
      {"locked member click focuses", W::desktop, G::click, "voice", "member", true, none, {}, false, O::focusedWithPane},
      {"locked member connected click", W::desktop, G::click, "voice", "member", true, inRoom("c"), {}, false, O::openedInPlace},
      {"locked member connected double click", W::compact, G::doubleClick, "voice", "member", true, inRoom("c"), {}, true, O::routePushed},
      {"locked member opened but failed", W::desktop, G::click, "voice", "member", true, inRoom("c", true), QString("c"), false, O::refusedLocked},
      {"locked admin double click", W::desktop, G::doubleClick, "voice", "admin", true, none, {}, false, O::openedInPlace},
      {"locked owner double click", W::mobile, G::doubleClick, "voice", "owner", true, none, {}, false, O::routePushed},
  };
  // Every row uses channel id "c", so inRoom("c") matches it and inRoom("x") does not.
  for (const Row& row : rows) {
    Channel c = channel("c", row.type, row.role);
    c.voiceLocked = row.locked;
    ChannelClickContext context{.windowClass = row.window,
                                .navigateToRoute = row.navigateToRoute,
                                .openedChannelId = row.opened,
                                .room = row.room};
    EXPECT_EQ(channelClickOutcome(row.gesture, c, context), row.expected) << row.what;
  }
}

}  // namespace
}  // namespace qorvel
