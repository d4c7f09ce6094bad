/*
 * Covers the pure selection helpers of the workspace: grouping a flat channel list into
 * CommunitySummary entries and ordering them, picking the owned community and the first channel to
 * focus, resolving the community, focused and opened channels from ChannelsScreenState and the
 * stored UserPreferences pair, and syncedSelection, which returns the repaired state with flags
 * for whether it changed and whether the pair must be written back. The table-driven suites spell
 * an absent id as nullptr, which id() turns into std::nullopt, and each row is named after the
 * rule it checks.
 */
#include "features/channels/workspace_selection.h"

#include "core/preferences/user_preferences.h"
#include "tests/app/features/channels/workspace_fixtures.h"

#include <gtest/gtest.h>

namespace qorvel::test {
namespace {

QStringList idsOf(const QList<CommunitySummary>& communities) {
  QStringList ids;
  for (const auto& c : communities) ids << c.id;
  return ids;
}

QStringList channelIds(const QList<Channel>& channels) {
  QStringList ids;
  for (const auto& c : channels) ids << c.id;
  return ids;
}

// A null pointer becomes std::nullopt and any other text its UTF-8 QString, so table rows can
// write nullptr for "no id"; an empty literal still gives an engaged empty string.
std::optional<QString> id(const char* text) {
  return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

ChannelsScreenState stateOf(const char* selected, const char* focused, const char* opened) {
  ChannelsScreenState state;
  state.selectedCommunityId = id(selected);
  state.focusedChannelId = id(focused);
  state.openedChannelId = id(opened);
  return state;
}

UserPreferences storedPair(const char* community, const char* channel) {
  UserPreferences preferences;
  preferences.lastCommunityId = id(community);
  preferences.lastChannelId = id(channel);
  return preferences;
}

// Beyond keeping communities apart, community a keeps its channels in list order, 1 then 3,
// although 2 from community b sits between them.
TEST(WorkspaceCommunities, GroupsByCommunityIdInListOrder) {
  const QList<Channel> list = {
      workspaceChannel("1", "a", "text", "member", "Same"), workspaceChannel("2", "b", "voice", "member", "Same"),
      workspaceChannel("3", "a", "voice", "member", "Same")};
  const auto communities = workspaceCommunities(list);
  ASSERT_EQ(communities.size(), 2);  // the same name never merges two communities
  // The order of the two communities is not what this test checks, so a is picked out by id.
  const auto& a = communities[0].id == "a" ? communities[0] : communities[1];
  EXPECT_EQ(channelIds(a.channels), QStringList({"1", "3"}));
}

// Community fields come from the first channel of the community only: the second channel's role
// and name are ignored, and the first's empty name is replaced by a fixed fallback name.
TEST(WorkspaceCommunities, TakesTheFirstChannelsCommunityFields) {
  Channel first = workspaceChannel("1", "a", "text", "admin", "");
  first.communityAvatarUrl = QStringLiteral("https://x/a.png");
  Channel second = workspaceChannel("2", "a", "text", "member", "Other");
  const auto communities = workspaceCommunities({first, second});
  ASSERT_EQ(communities.size(), 1);
  EXPECT_EQ(communities[0].name, "私人服务器");
  EXPECT_EQ(communities[0].role, "admin");
  EXPECT_EQ(communities[0].avatarUrl, QStringLiteral("https://x/a.png"));
}

struct SortRow {
  const char* name;
  QList<Channel> list;
  QStringList order;
};

class WorkspaceSortTest : public testing::TestWithParam<SortRow> {};

TEST_P(WorkspaceSortTest, Sorts) { EXPECT_EQ(idsOf(workspaceCommunities(GetParam().list)), GetParam().order); }

// Rows: names compare without case, so "Alpha" precedes "beta"; an owned community leads whatever
// its name, while an admin one ranks with members by name, "Alpha" before "Mike"; an empty list
// gives no communities. Each row's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Rows, WorkspaceSortTest,
    testing::Values(
        SortRow{"LowerCasedNames",
                {workspaceChannel("1", "b", "text", "member", "beta"),
                 workspaceChannel("2", "a", "text", "member", "Alpha")},
                {"a", "b"}},
        SortRow{"OwnerFirstRegardlessOfName",
                {workspaceChannel("1", "a", "text", "member", "Alpha"),
                 workspaceChannel("2", "z", "text", "owner", "zulu"),
                 workspaceChannel("3", "m", "text", "admin", "Mike")},
                {"z", "a", "m"}},
        SortRow{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The id comes from the first channel whose role is owner; admin does not count, so a list holding
// only an admin channel gives nullopt.
TEST(WorkspaceCommunities, OwnedCommunityIsTheFirstOwnedChannels) {
  EXPECT_EQ(ownedCommunityId({workspaceChannel("1", "a"), workspaceChannel("2", "b", "voice", "owner")}),
            QStringLiteral("b"));
  EXPECT_EQ(ownedCommunityId({workspaceChannel("1", "a", "text", "admin")}), std::nullopt);
}

// In community a the text channel t1 wins although voice channel v1 comes first; b has only voice
// channels and falls back to its first, v2.
TEST(WorkspaceCommunities, FirstChannelToFocusPrefersText) {
  const QList<Channel> list = {workspaceChannel("v1", "a", "voice"), workspaceChannel("t1", "a", "text"),
                               workspaceChannel("v2", "b", "voice"), workspaceChannel("v3", "b", "voice")};
  EXPECT_EQ(firstChannelToFocus(list, "a"), QStringLiteral("t1"));
  EXPECT_EQ(firstChannelToFocus(list, "b"), QStringLiteral("v2"));  // only voice channels
  EXPECT_EQ(firstChannelToFocus(list, "none"), std::nullopt);       // no channels
}

// Two communities: a (t1 text, v1 voice) and b (t2 text).
const QList<Channel> kList = {workspaceChannel("t1", "a", "text", "member", "Alpha"),
                              workspaceChannel("v1", "a", "voice", "member", "Alpha"),
                              workspaceChannel("t2", "b", "text", "member", "Beta")};

// One resolve row: the three state ids, the stored community and channel, then the expected
// community, focused and opened ids, each nullptr when absent.
struct ResolveRow {
  const char* name;
  const char* selected;
  const char* focused;
  const char* opened;
  const char* lastCommunity;
  const char* lastChannel;
  const char* wantCommunity;
  const char* wantFocused;
  const char* wantOpened;
};

class WorkspaceResolveTest : public testing::TestWithParam<ResolveRow> {};

// The community from resolveSelectedCommunity feeds both channel resolvers, so a wrong community
// choice shows in all three expectations.
TEST_P(WorkspaceResolveTest, Resolves) {
  const ResolveRow& row = GetParam();
  const auto communities = workspaceCommunities(kList);
  const ChannelsScreenState state = stateOf(row.selected, row.focused, row.opened);
  const UserPreferences preferences = storedPair(row.lastCommunity, row.lastChannel);
  const CommunitySummary* community = resolveSelectedCommunity(communities, state, preferences);
  EXPECT_EQ(community ? std::optional<QString>(community->id) : std::nullopt, id(row.wantCommunity));
  const auto focused = resolveFocusedChannel(community, state, preferences);
  EXPECT_EQ(focused ? std::optional<QString>(focused->id) : std::nullopt, id(row.wantFocused));
  const auto opened = resolveOpenedChannel(community, state);
  EXPECT_EQ(opened ? std::optional<QString>(opened->id) : std::nullopt, id(row.wantOpened));
}

// Precedence the rows pin down: a selected id present in the list wins, else the stored community,
// else the first, a. Focus takes the state's id if that channel is in the chosen community, else
// the stored channel if it belongs there, else nothing; opened takes only the state's id, and only
// inside the community. In GoneCommunityFallsToStored, "gone" is not listed so b is chosen, and
// the focused t1 belongs to a, so nothing is focused.
INSTANTIATE_TEST_SUITE_P(
    Rows, WorkspaceResolveTest,
    testing::Values(
        ResolveRow{"NothingChosenTakesTheFirst", nullptr, nullptr, nullptr, nullptr, nullptr, "a", nullptr, nullptr},
        ResolveRow{"StoredCommunityWinsOverTheFirst", nullptr, nullptr, nullptr, "b", "t2", "b", "t2", nullptr},
        ResolveRow{"StateWinsOverStored", "a", "v1", "t1", "b", "t2", "a", "v1", "t1"},
        ResolveRow{"GoneCommunityFallsToStored", "gone", "t1", nullptr, "b", nullptr, "b", nullptr, nullptr},
        ResolveRow{"StoredChannelOfAnotherCommunityIsIgnored", "a", nullptr, nullptr, "a", "t2", "a", nullptr,
                   nullptr},
        ResolveRow{"OpenedOutsideTheCommunityIsNothing", "a", "t1", "t2", nullptr, nullptr, "a", "t1", nullptr},
        ResolveRow{"DeletedFocusFallsToStored", "a", "deleted", nullptr, "a", "v1", "a", "v1", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// One sync row: `changed` is whether the state's ids moved, `store` whether the resulting pair
// must be written to preferences.
struct SyncRow {
  const char* name;
  QList<Channel> list;
  const char* selected;
  const char* focused;
  const char* opened;
  const char* lastCommunity;
  const char* lastChannel;
  const char* wantCommunity;
  const char* wantFocused;
  const char* wantOpened;
  bool changed;
  bool store;
};

class WorkspaceSyncTest : public testing::TestWithParam<SyncRow> {};

TEST_P(WorkspaceSyncTest, Syncs) {
  const SyncRow& row = GetParam();
  ChannelsScreenState state = stateOf(row.selected, row.focused, row.opened);
  // Set so the sync can be seen to leave fields other than the three ids as they were.
  state.membersPanelOpen = true;
  const SelectionSync sync =
      syncedSelection(workspaceCommunities(row.list), state, storedPair(row.lastCommunity, row.lastChannel));
  EXPECT_EQ(sync.state.selectedCommunityId, id(row.wantCommunity));
  EXPECT_EQ(sync.state.focusedChannelId, id(row.wantFocused));
  EXPECT_EQ(sync.state.openedChannelId, id(row.wantOpened));
  EXPECT_TRUE(sync.state.membersPanelOpen);  // flags are not the sync's
  EXPECT_EQ(sync.changed, row.changed);
  EXPECT_EQ(sync.store, row.store);
  // The reported pair matches the resulting community and focused channel in every row, whether or
  // not `store` is set.
  EXPECT_EQ(sync.communityId, id(row.wantCommunity));
  EXPECT_EQ(sync.channelId, id(row.wantFocused));
}

// `store` is true just where the resulting pair differs from the stored one: restoring b/t2 or
// falling back to a stored v1 needs no write, while clearing a/t1 for an empty list, taking a with
// no channel, or turning a stored "deleted" into nothing does. `changed` is false only in
// InStepChangesNothing, where state, list and storage already agree; closing an opened t2 that is
// not in a changes the state without a write.
INSTANTIATE_TEST_SUITE_P(
    Rows, WorkspaceSyncTest,
    testing::Values(
        SyncRow{"NoCommunitiesClearsTheStoredPair", {}, "a", "t1", "t1", "a", "t1", nullptr, nullptr, nullptr, true,
                true},
        SyncRow{"FirstListRestoresTheStoredPair", kList, nullptr, nullptr, nullptr, "b", "t2", "b", "t2", nullptr,
                true, false},
        SyncRow{"FirstListWithoutStoredTakesTheFirstAndStoresIt", kList, nullptr, nullptr, nullptr, nullptr, nullptr,
                "a", nullptr, nullptr, true, true},
        SyncRow{"DeletedFocusFallsToTheStoredChannel", kList, "a", "deleted", nullptr, "a", "v1", "a", "v1",
                nullptr, true, false},
        SyncRow{"DeletedFocusWithoutStoredBecomesNothingAndIsStored", kList, "a", "deleted", nullptr, "a",
                "deleted", "a", nullptr, nullptr, true, true},
        SyncRow{"OpenedChannelMovedAwayIsClosed", kList, "a", "t1", "t2", "a", "t1", "a", "t1", nullptr, true, false},
        SyncRow{"InStepChangesNothing", kList, "a", "v1", "t1", "a", "v1", "a", "v1", "t1", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Repair is due when communities exist and the selection is unset or names a community not in the
// list; with no communities nothing is due, even for an unset selection.
TEST(WorkspaceSync, RepairIsDueOnlyForAMissingSelectionWithCommunities) {
  const auto communities = workspaceCommunities(kList);
  ChannelsScreenState state;
  EXPECT_TRUE(selectionNeedsRepair(communities, state));
  state.selectedCommunityId = QStringLiteral("gone");
  EXPECT_TRUE(selectionNeedsRepair(communities, state));
  state.selectedCommunityId = QStringLiteral("b");
  EXPECT_FALSE(selectionNeedsRepair(communities, state));
  EXPECT_FALSE(selectionNeedsRepair({}, ChannelsScreenState{}));
}

}  // namespace
}  // namespace qorvel::test
