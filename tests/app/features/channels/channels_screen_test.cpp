/*
 * Behaviour tests of the workspace screen built by WorkspaceScreenFixture. They cover which layout
 * class a width selects, what the desktop content area shows as channels are focused, entered and
 * closed, how the members panel follows its flag, the landing page per role, and controls that
 * exist only on mobile. ChannelsScreenTest adds three helpers. identity() reports what the content
 * area shows, find looks up a child by object name, and visible checks visibility relative to the
 * screen. Tests change state through workspace() or container notifiers and then inspect widgets
 * by object name.
 */
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icon_button.h"
#include "features/channels/channel_preview.h"
#include "features/chat/text_channel_screen.h"
#include "features/members/members_panel.h"
#include "features/room/room_screen.h"
#include "features/room/voice_room_controller.h"
#include "tests/app/features/channels/workspace_screen_fixture.h"

#include <QLabel>

namespace qorvel::test {
namespace {

class ChannelsScreenTest : public WorkspaceScreenFixture {
 protected:
  // Compact and mobile layouts have no content area, so identity() is an empty string there rather
  // than a dereference of null.
  QString identity() { return screen->contentArea() ? screen->contentArea()->identity() : QString(); }
  template <typename T>
  T* find(const char* name) {
    return screen->findChild<T*>(QString::fromLatin1(name));
  }
  // A missing widget counts as hidden. isVisibleTo(screen) judges the widget relative to the
  // screen, so the result does not depend on whether the test window itself is on show.
  bool visible(const char* name) {
    auto* w = find<QWidget>(name);
    return w != nullptr && w->isVisibleTo(screen.get());
  }
};

// Each row gives a width to show, the layout class it must produce, and the object name of the
// page widget that must exist for it.
struct WidthRow {
  int width;
  AppWindowClass layout;
  const char* page;
};

class ChannelsScreenWidthTest : public ChannelsScreenTest, public ::testing::WithParamInterface<WidthRow> {};

TEST_P(ChannelsScreenWidthTest, ChoosesTheLayoutByWidth) {
  fetch.next = twoCommunities();
  show(GetParam().width);
  EXPECT_EQ(screen->layoutClass(), GetParam().layout);
  EXPECT_NE(find<QWidget>(GetParam().page), nullptr);
  // Only the desktop layout has a content area; compact and mobile must return null.
  EXPECT_EQ(screen->contentArea() != nullptr, GetParam().layout == AppWindowClass::desktop);
  // No width opens the members panel by itself; only its flag does.
  EXPECT_EQ(visible("MembersPanel"), false);
}

INSTANTIATE_TEST_SUITE_P(Widths, ChannelsScreenWidthTest,
                         ::testing::Values(WidthRow{500, AppWindowClass::mobile, "mobileWorkspace"},
                                           WidthRow{900, AppWindowClass::compact, "compactWorkspace"},
                                           WidthRow{1300, AppWindowClass::desktop, "desktopWorkspace"},
                                           WidthRow{1600, AppWindowClass::desktop, "desktopWorkspace"}));

// Trace over twoCommunities: at first "own" is selected and nothing is focused, so the area shows
// "landing-own". Focusing voice v1 shows its preview pane, and focusing text t1 opens the text
// screen directly. Entering voice v2 swaps in a RoomScreen with a fade. Closing the opened v2
// falls back to its preview.
TEST_F(ChannelsScreenTest, TheContentAreaShowsOpenedThenFocusedThenLanding) {
  fetch.next = twoCommunities();
  show(1300);
  EXPECT_EQ(identity(), "landing-own");
  const auto list = twoCommunities();

  workspace().focusChannel(list[1]);
  EXPECT_EQ(identity(), "preview-v1");
  EXPECT_NE(qobject_cast<ChannelPreviewPane*>(screen->contentArea()->content()), nullptr);

  workspace().focusChannel(list[0]);
  EXPECT_EQ(identity(), "text-t1");
  auto* text = qobject_cast<TextChannelScreen*>(screen->contentArea()->content());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->channel().id, "t1");

  workspace().enterChannel(list[3], false);
  EXPECT_EQ(identity(), "voice-v2");
  EXPECT_NE(qobject_cast<RoomScreen*>(screen->contentArea()->content()), nullptr);
  // While the fade runs, the old and new content can both exist. After finishFade exactly one
  // RoomScreen is left and the text screen is gone.
  EXPECT_TRUE(screen->contentArea()->fading());
  screen->contentArea()->finishFade();
  EXPECT_EQ(screen->contentArea()->findChildren<RoomScreen*>().size(), 1);
  EXPECT_EQ(screen->contentArea()->findChildren<TextChannelScreen*>().size(), 0);

  workspace().closeOpenedChannel(QStringLiteral("v2"));
  EXPECT_EQ(identity(), "preview-v2");
}

// Entry 4 is text channel j1. The opened id lives in workspace state, not in the widgets, so it
// survives the compact layout, which has no content area, and the text screen is rebuilt when the
// window is wide again.
TEST_F(ChannelsScreenTest, ResizingToCompactKeepsTheSelection) {
  fetch.next = twoCommunities();
  show(1300);
  workspace().enterChannel(twoCommunities()[4], false);
  EXPECT_EQ(identity(), "text-j1");
  resize(900);
  EXPECT_EQ(screen->layoutClass(), AppWindowClass::compact);
  EXPECT_EQ(screen->contentArea(), nullptr);
  EXPECT_EQ(find<TextChannelScreen>("TextChannelScreen"), nullptr);  // not shown until wide again
  EXPECT_EQ(workspace().state().openedChannelId, QStringLiteral("j1"));
  resize(1300);
  EXPECT_EQ(identity(), "text-j1");
}

// The panel has a width of 280 and stays the same instance across a community switch. Closing it
// clears membersPanelOpen and then removes the widget.
TEST_F(ChannelsScreenTest, TheMembersPanelFollowsItsFlagAndTheCommunity) {
  fetch.next = twoCommunities();
  show(1300);
  workspace().setMembersPanelOpen(true);
  auto* panel = find<MembersPanel>("MembersPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->communityId(), "own");
  EXPECT_EQ(panel->width(), 280);
  workspace().selectCommunity(QStringLiteral("joined"));
  EXPECT_EQ(find<MembersPanel>("MembersPanel"), panel);  // the same panel, reloading itself
  EXPECT_EQ(panel->communityId(), "joined");
  panel->close();
  // The close is delivered through the event loop, so events are processed before the flag and the
  // widget are checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(workspace().state().membersPanelOpen);
  EXPECT_EQ(find<MembersPanel>("MembersPanel"), nullptr);
}

TEST_F(ChannelsScreenTest, TheLandingWithoutACommunityOffersJoinAndCreate) {
  // With no fetch.next there is no community, so the identity ends in an empty id: "landing-".
  show(1300);
  EXPECT_EQ(identity(), "landing-");
  EXPECT_NE(find<AppButton>("landingJoinButton"), nullptr);
  EXPECT_NE(find<AppButton>("landingCreateButton"), nullptr);
}

// For each role this gives the expected role subtitle and whether the "landingNewVoiceButton"
// exists; owner and admin get it, member does not.
struct LandingRow {
  const char* role;
  const char* subtitle;
  bool newVoice;
};

class ChannelsScreenLandingTest : public ChannelsScreenTest, public ::testing::WithParamInterface<LandingRow> {};

TEST_P(ChannelsScreenLandingTest, TheCommunityLandingShowsItsCountsAndRole) {
  const char* role = GetParam().role;
  // Community "c", named "Den", has one text channel and two voice channels, which the landing
  // must count as "1" and "2".
  fetch.next = {workspaceChannel("t1", "c", "text", role, "Den"), workspaceChannel("v1", "c", "voice", role, "Den"),
                workspaceChannel("v2", "c", "voice", role, "Den")};
  show(1300);
  EXPECT_EQ(identity(), "landing-c");
  EXPECT_EQ(find<QLabel>("landingCommunityName")->text(), "Den");
  EXPECT_EQ(find<QLabel>("landingCommunityRole")->text(), QString::fromUtf8(GetParam().subtitle));
  EXPECT_EQ(find<QLabel>("landingTextCount")->text(), "1");
  EXPECT_EQ(find<QLabel>("landingVoiceCount")->text(), "2");
  EXPECT_EQ(find<AppButton>("landingNewVoiceButton") != nullptr, GetParam().newVoice);
}

INSTANTIATE_TEST_SUITE_P(Roles, ChannelsScreenLandingTest,
                         ::testing::Values(LandingRow{"owner", "你创建的私人服务器", true},
                                           LandingRow{"admin", "已加入的私人服务器", true},
                                           LandingRow{"member", "已加入的私人服务器", false}));

// With only a joined community, the add button offers to create a server. After a refresh with
// twoCommunities, which includes the owned "own", the same button widget offers to create a voice
// channel.
TEST_F(ChannelsScreenTest, TheMobileAddButtonCreatesAVoiceChannelOnceACommunityIsOwned) {
  fetch.next = {workspaceChannel("j1", "joined", "text")};
  show(500);
  auto* add = find<AppIconButton>("mobileAddButton");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->toolTip(), "创建私人服务器");
  EXPECT_EQ(find<AppIconButton>("mobileJoinButton")->toolTip(), "通过频道码加入");
  fetch.next = twoCommunities();
  awaitRefresh();
  EXPECT_EQ(add->toolTip(), "创建语音频道");
}

// On mobile the account bar is visible from the start. The community header appears only once a
// refresh brings communities, and the active voice panel appears only once voiceRoomProvider
// reports a room.
TEST_F(ChannelsScreenTest, TheMobileChipsAndVoiceCardFollowTheirConditions) {
  show(500);
  EXPECT_FALSE(visible("MobileCommunityHeader"));
  EXPECT_FALSE(visible("ActiveVoicePanel"));
  EXPECT_TRUE(visible("MobileAccountBar"));
  fetch.next = twoCommunities();
  awaitRefresh();
  EXPECT_TRUE(visible("MobileCommunityHeader"));
  container->notifier(voiceRoomProvider).setState(inRoom(twoCommunities()[1]));
  EXPECT_TRUE(visible("ActiveVoicePanel"));
}

}  // namespace
}  // namespace qorvel::test
