/*
 * Checks the member rules the panel builds on: role labels, the subtitle and activity label under
 * a member, the menu entries a viewer gets on a member's row, and the split of a member list into
 * online and offline sections. The member helper fills a CommunityMember with a nickname derived
 * from the id, and sets the activity fields only when they are given, so a null type or name
 * leaves them unset. Two table-driven suites each run their rows through one TEST_P.
 */
#include "features/members/member_rules.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

CommunityMember member(const char* id, const char* role, bool online = false, const char* type = nullptr,
                       const char* name = nullptr) {
  CommunityMember m;
  m.userId = QString::fromLatin1(id);
  m.role = QString::fromLatin1(role);
  // The nickname is the id with a fixed prefix, so tests that don't care about names still get a
  // distinct one.
  m.nickname = QStringLiteral("N") + m.userId;
  m.online = online;
  if (type) m.activityType = QString::fromUtf8(type);
  if (name) m.activityName = QString::fromUtf8(name);
  return m;
}

TEST(MemberRoleLabel, NamesEachRole) {
  EXPECT_EQ(memberRoleLabel(QStringLiteral("owner")), "创建者");
  EXPECT_EQ(memberRoleLabel(QStringLiteral("admin")), "管理员");
  EXPECT_EQ(memberRoleLabel(QStringLiteral("member")), "成员");
  // An unrecognized role such as moderator gets the plain member label.
  EXPECT_EQ(memberRoleLabel(QStringLiteral("moderator")), "成员");
}

struct SubtitleRow {
  bool online;
  const char* type;
  const char* name;
  const char* role;
  const char* expected;
  // Whether memberActivityLabel returns a value. It is false in exactly the rows where the
  // subtitle falls back to the role label.
  bool activity;
};

class MemberSubtitleTest : public ::testing::TestWithParam<SubtitleRow> {};

TEST_P(MemberSubtitleTest, ShowsTheActivityOfOnlineMembersElseTheRole) {
  const SubtitleRow& row = GetParam();
  const CommunityMember m = member("u", row.role, row.online, row.type, row.name);
  EXPECT_EQ(memberSubtitle(m), QString::fromUtf8(row.expected));
  EXPECT_EQ(memberActivityLabel(m).has_value(), row.activity);
}

// An online member with a known type gets a per-type prefix before the trimmed name, so " Apex "
// shows as Apex. A stream, or a missing type, shows the name alone. A name that is blank after
// trimming, a missing name, or an offline member falls back to the role label and gives no
// activity label.
INSTANTIATE_TEST_SUITE_P(
    Table, MemberSubtitleTest,
    ::testing::Values(SubtitleRow{true, "music", "夜曲", "member", "正在听 夜曲", true},
                      SubtitleRow{true, "game", " Apex ", "member", "正在玩 Apex", true},
                      SubtitleRow{true, "app", "VS Code", "admin", "正在使用 VS Code", true},
                      SubtitleRow{true, "stream", "直播中", "member", "直播中", true},
                      SubtitleRow{true, nullptr, "什么", "member", "什么", true},
                      SubtitleRow{true, "game", "   ", "admin", "管理员", false},
                      SubtitleRow{true, "game", nullptr, "owner", "创建者", false},
                      SubtitleRow{false, "game", "Apex", "member", "成员", false}));

struct MenuRow {
  const char* viewerRole;
  const char* viewerId;  // null: nobody signed in
  const char* memberId;
  const char* memberRole;
  // The expected entry codes, in order. An empty list means memberMenuEntries returns no entries.
  QStringList codes;
};

class MemberMenuTest : public ::testing::TestWithParam<MenuRow> {};

TEST_P(MemberMenuTest, OffersWhatTheViewerMayDo) {
  const MenuRow& row = GetParam();
  // A null viewerId becomes nullopt. Then no row counts as the viewer's own, so an admin still
  // gets kick and ban on a member whose id is me.
  const std::optional<QString> viewer =
      row.viewerId ? std::optional<QString>(QString::fromLatin1(row.viewerId)) : std::nullopt;
  QStringList codes;
  for (const MemberMenuEntry& e :
       memberMenuEntries(QString::fromLatin1(row.viewerRole), viewer, member(row.memberId, row.memberRole)))
    codes << e.code;
  EXPECT_EQ(codes, row.codes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MemberMenuTest,
    ::testing::Values(
        // The owner manages admins and members, never their own row.
        MenuRow{"owner", "me", "a", "admin", {"role", "kick", "ban"}},
        MenuRow{"owner", "me", "m", "member", {"role", "kick", "ban"}},
        MenuRow{"owner", "me", "me", "owner", {}},
        // An admin manages members only.
        MenuRow{"admin", "me", "m", "member", {"kick", "ban"}},
        MenuRow{"admin", "me", "a", "admin", {}},
        MenuRow{"admin", "me", "o", "owner", {}},
        MenuRow{"admin", "me", "me", "admin", {}},
        // A member manages nobody.
        MenuRow{"member", "me", "m", "member", {}},
        MenuRow{"member", "me", "o", "owner", {}},
        // Without a signed-in user no row is the viewer's own; the owner's row stays closed.
        MenuRow{"admin", nullptr, "me", "member", {"kick", "ban"}},
        MenuRow{"owner", nullptr, "o", "owner", {}}));

TEST(MemberMenu, Labels) {
  const QList<MemberMenuEntry> entries =
      memberMenuEntries(QStringLiteral("owner"), QStringLiteral("me"), member("m", "member"));
  // The three entries come in the order role, kick, ban, which matches the codes in the owner rows
  // above.
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].label, "调整角色");
  EXPECT_EQ(entries[1].label, "移出服务器");
  EXPECT_EQ(entries[2].label, "封禁成员");
}

TEST(MemberSections, KeepTheServersOrderWithinEachSection) {
  // Online b and d go to the online section and a and c to offline, each in input order. Role
  // plays no part: owner d stays after member b.
  const MemberSections sections = splitMembersByPresence(
      {member("a", "member", false), member("b", "member", true), member("c", "admin", false),
       member("d", "owner", true)});
  ASSERT_EQ(sections.online.size(), 2);
  EXPECT_EQ(sections.online[0].userId, "b");
  EXPECT_EQ(sections.online[1].userId, "d");
  ASSERT_EQ(sections.offline.size(), 2);
  EXPECT_EQ(sections.offline[0].userId, "a");
  EXPECT_EQ(sections.offline[1].userId, "c");
}

}  // namespace
}  // namespace qorvel
