/*
 * Drives WorkspaceController against a scripted channel fetch and a scratch preferences file. The
 * tests check how the first list restores the stored community/channel pair, how refreshes and
 * failures treat the list and the selection, and the rules for selecting, focusing, entering and
 * leaving channels. Each test scripts the fetch and seeds preferences with store() before start()
 * builds the controller. prefs() reads back what the controller wrote.
 */
#include "features/channels/workspace_controller.h"

#include "features/room/voice_room_controller.h"
#include "tests/app/features/channels/workspace_fixtures.h"
#include "tests/support/await_task.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel::test {
namespace {

using testing::awaitTask;

class WorkspaceControllerTest : public ::testing::Test {
 protected:
  // Answers every fetch of the channel list. Tests set next, fail and hold before the fetch they
  // script, because the fetch copies them when it begins.
  ScriptedChannels fetch;
  ScratchPreferences scratch;
  std::unique_ptr<state::Container> container;
  // Built only in start(). It is built on the container, which is why TearDown resets it before
  // the container.
  std::unique_ptr<WorkspaceController> workspace;

  void SetUp() override {
    container = std::make_unique<state::Container>(std::vector<state::Override>{fetch.override(), scratch.override()});
  }
  void TearDown() override {
    workspace.reset();
    container.reset();
  }
  // A null argument leaves that half of the stored pair untouched. The change goes through the
  // preferences notifier, the same way the app writes it.
  void store(const char* community, const char* channel) {
    UserPreferences::Changes changes;
    if (community) changes.lastCommunityId = QString::fromUtf8(community);
    if (channel) changes.lastChannelId = QString::fromUtf8(channel);
    auto& prefs = container->notifier(userPreferencesProvider);
    prefs.update(prefs.state().copyWith(changes));
  }
  UserPreferences prefs() { return container->read(userPreferencesProvider); }
  void start() {
    workspace = std::make_unique<WorkspaceController>(*container);
    // Lets the first fetch, which answers at once unless held, reach the controller before the
    // test reads its state.
    QCoreApplication::processEvents();
  }
  // Index 0 is text t1 and index 1 is voice v1, both in community a. Indices 2 and 3 are voices v2
  // and v3 in b, which has no text channel.
  static QList<Channel> twoCommunities() {
    return {workspaceChannel("t1", "a", "text", "member", "Alpha"),
            workspaceChannel("v1", "a", "voice", "member", "Alpha"),
            workspaceChannel("v2", "b", "voice", "member", "Beta"),
            workspaceChannel("v3", "b", "voice", "member", "Beta")};
  }
};

TEST_F(WorkspaceControllerTest, FirstListRestoresTheStoredPairAndOpensNothing) {
  store("b", "v3");
  fetch.next = twoCommunities();
  start();
  // Building the controller fetches exactly once. The stored v3 exists in b, so both ids come
  // back, but restoring only focuses the channel.
  EXPECT_EQ(fetch.fetches, 1);
  EXPECT_EQ(workspace->state().selectedCommunityId, QStringLiteral("b"));
  EXPECT_EQ(workspace->state().focusedChannelId, QStringLiteral("v3"));
  EXPECT_FALSE(workspace->state().openedChannelId);
  ASSERT_TRUE(workspace->focusedChannel());
  EXPECT_EQ(workspace->focusedChannel()->id, "v3");
}

TEST_F(WorkspaceControllerTest, AnEmptyListClearsTheStoredPair) {
  store("b", "v3");
  // fetch.next was never set, so the first list is empty and the stored b/v3 resolves to nothing.
  // Both stored ids are cleared.
  start();
  EXPECT_EQ(workspace->selectedCommunity(), nullptr);
  EXPECT_FALSE(prefs().lastCommunityId);
  EXPECT_FALSE(prefs().lastChannelId);
}

TEST_F(WorkspaceControllerTest, TheWorkspaceIsTheListsOnlyWatcher) {
  fetch.next = twoCommunities();
  start();
  EXPECT_TRUE(container->exists(channelsProvider));
  // Dropping the controller leaves the list unwatched, and the container disposes of it once the
  // event loop runs.
  workspace.reset();
  QCoreApplication::processEvents();
  EXPECT_FALSE(container->exists(channelsProvider));
}

TEST_F(WorkspaceControllerTest, ARefreshKeepsTheOldListUntilTheNewOneArrives) {
  fetch.next = twoCommunities();
  start();
  fetch.hold = true;
  fetch.next = {workspaceChannel("t9", "c", "text", "member", "Gamma")};
  bool done = false;
  // The coroutine starts at once and runs up to the held fetch, so done turns true only after
  // release() fires the gate.
  [](WorkspaceController& w, bool& d) -> QCoro::Task<void> {
    co_await w.refreshChannels();
    d = true;
  }(*workspace, done);
  QCoreApplication::processEvents();
  EXPECT_FALSE(done);
  EXPECT_TRUE(workspace->listState().isRefreshing());
  EXPECT_EQ(workspace->communities().size(), 2);
  fetch.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
  ASSERT_EQ(workspace->communities().size(), 1);
  EXPECT_EQ(workspace->selectedCommunity()->id, "c");  // the old one is gone
}

TEST_F(WorkspaceControllerTest, AFailedFetchLeavesNoListAndKeepsTheSelection) {
  fetch.next = twoCommunities();
  start();
  workspace->selectCommunity(QStringLiteral("b"));
  fetch.fail = true;
  awaitTask(workspace->refreshChannels());
  EXPECT_TRUE(workspace->listState().hasError());
  EXPECT_TRUE(workspace->channels().isEmpty());
  EXPECT_EQ(workspace->selectedCommunity(), nullptr);
  // The selected id outlives the failed list, so the next good list, which still holds b, resolves
  // it again.
  EXPECT_EQ(workspace->state().selectedCommunityId, QStringLiteral("b"));
  fetch.fail = false;
  awaitTask(workspace->refreshChannels());
  EXPECT_EQ(workspace->selectedCommunity()->id, "b");
}

TEST_F(WorkspaceControllerTest, SelectingACommunityFocusesItsFirstTextElseFirstChannel) {
  fetch.next = twoCommunities();
  start();
  workspace->selectCommunity(QStringLiteral("b"));  // only voice channels
  // b has no text channel, so its first channel, v2, is focused, and the pair b/v2 is stored.
  EXPECT_EQ(workspace->state().focusedChannelId, QStringLiteral("v2"));
  EXPECT_EQ(prefs().lastCommunityId, QStringLiteral("b"));
  EXPECT_EQ(prefs().lastChannelId, QStringLiteral("v2"));
  // Whatever entering v1 opened, selecting a focuses its text channel t1 and leaves nothing
  // opened.
  workspace->enterChannel(twoCommunities()[1], false);
  workspace->selectCommunity(QStringLiteral("a"));
  EXPECT_EQ(workspace->state().focusedChannelId, QStringLiteral("t1"));
  EXPECT_FALSE(workspace->state().openedChannelId);
}

TEST_F(WorkspaceControllerTest, ACommunityWithoutChannelsLastsOneFrame) {
  fetch.next = twoCommunities();
  start();
  workspace->selectCommunity(QStringLiteral("empty"));
  EXPECT_EQ(workspace->state().selectedCommunityId, QStringLiteral("empty"));
  EXPECT_FALSE(prefs().lastChannelId);
  // One event loop pass later, the unknown id gives way to the first community, a, which is then
  // stored as the last community.
  QCoreApplication::processEvents();
  EXPECT_EQ(workspace->state().selectedCommunityId, QStringLiteral("a"));
  EXPECT_EQ(prefs().lastCommunityId, QStringLiteral("a"));
}

TEST_F(WorkspaceControllerTest, TheAfterFrameSyncNeverRunsOnAGoneWorkspace) {
  fetch.next = twoCommunities();
  start();
  workspace->selectCommunity(QStringLiteral("empty"));
  // The fallback is still pending when the controller goes. The stored id stays the "empty"
  // written at selection time, which shows the pending work never ran.
  workspace.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(prefs().lastCommunityId, QStringLiteral("empty"));  // nothing ran after it went
}

TEST_F(WorkspaceControllerTest, FocusAndEnterFollowTheClickRules) {
  fetch.next = twoCommunities();
  start();
  QSignalSpy previews(workspace.get(), &WorkspaceController::voicePreviewRequested);
  const Channel voice = twoCommunities()[2];
  // On desktop, a voice channel that is not connected is only focused, however often it is
  // clicked, and it asks for no preview.
  workspace->setWindowClass(AppWindowClass::desktop);
  workspace->focusChannel(voice);
  EXPECT_EQ(workspace->state().focusedChannelId, QStringLiteral("v2"));
  EXPECT_FALSE(workspace->state().openedChannelId);
  EXPECT_EQ(previews.count(), 0);
  workspace->focusChannel(voice);  // still not connected: focused again, not opened
  EXPECT_FALSE(workspace->state().openedChannelId);

  workspace->setWindowClass(AppWindowClass::mobile);
  workspace->focusChannel(twoCommunities()[1]);
  EXPECT_EQ(previews.count(), 1);

  workspace->setWindowClass(AppWindowClass::desktop);
  workspace->focusChannel(twoCommunities()[0]);  // a text channel opens
  EXPECT_EQ(workspace->state().openedChannelId, QStringLiteral("t1"));
  EXPECT_EQ(workspace->state().selectedCommunityId, QStringLiteral("a"));
}

TEST_F(WorkspaceControllerTest, ALockedVoiceChannelRefusesMembersUnlessConnectedThere) {
  fetch.next = twoCommunities();
  start();
  QSignalSpy notices(workspace.get(), &WorkspaceController::noticeRequested);
  Channel locked = twoCommunities()[2];
  locked.voiceLocked = true;
  workspace->enterChannel(locked, false);
  ASSERT_EQ(notices.count(), 1);
  EXPECT_EQ(notices.front().front().toString(), "频道已锁定，仅创建者和管理员可以加入");
  EXPECT_FALSE(workspace->state().openedChannelId);

  container->notifier(voiceRoomProvider).setState(
      {.channel = locked, .status = VoiceConnectionStatus::connected});
  workspace->enterChannel(locked, false);
  EXPECT_EQ(workspace->state().openedChannelId, QStringLiteral("v2"));

  Channel asAdmin = locked;
  asAdmin.communityRole = QStringLiteral("admin");
  // With the room idle again, an admin role gets past the lock without raising a new notice.
  container->notifier(voiceRoomProvider).setState({});
  workspace->enterChannel(asAdmin, false);
  EXPECT_EQ(notices.count(), 1);
}

TEST_F(WorkspaceControllerTest, LeavingFromTheCardClosesOnlyTheRoomOpenedInPlace) {
  fetch.next = twoCommunities();
  start();
  const Channel room = twoCommunities()[1];
  int leaves = 0;  // a leave writes the idle state, without a channel
  const auto idle = container->listen(voiceRoomProvider, [&](const VoiceRoomState& s) {
    if (!s.channel) ++leaves;
  });
  // The room is in v1 and v1 was opened in place, so leaving closes it while focus stays on v1.
  container->notifier(voiceRoomProvider).setState({room});
  workspace->enterChannel(room, false);
  awaitTask(workspace->leaveVoiceRoom());
  EXPECT_FALSE(workspace->state().openedChannelId);
  EXPECT_EQ(workspace->state().focusedChannelId, QStringLiteral("v1"));

  container->notifier(voiceRoomProvider).setState({room});
  // Now t1 is the opened channel while the room is still in v1. Leaving clears the room but keeps
  // t1 open, and both leaves wrote the idle state.
  workspace->enterChannel(twoCommunities()[0], false);
  awaitTask(workspace->leaveVoiceRoom());
  EXPECT_EQ(workspace->state().openedChannelId, QStringLiteral("t1"));
  EXPECT_EQ(leaves, 2);
}

TEST_F(WorkspaceControllerTest, SummariesAreBuiltOncePerList) {
  fetch.next = twoCommunities();
  start();
  // The spy starts after the first list has arrived. Selection, rail expansion and a voice room
  // change must then rebuild nothing list-derived.
  QSignalSpy lists(workspace.get(), &WorkspaceController::listChanged);
  workspace->selectCommunity(QStringLiteral("b"));
  workspace->setRailExpanded(true);
  container->notifier(voiceRoomProvider).setState({twoCommunities()[1]});
  QCoreApplication::processEvents();
  EXPECT_EQ(lists.count(), 0);
}

}  // namespace
}  // namespace qorvel::test
