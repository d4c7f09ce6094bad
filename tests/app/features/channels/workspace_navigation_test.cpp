/*
 * Checks the workspace screen's widgets against the controller and the voice room state. It covers
 * the voice card's status, toggles and repaint scope, the rail's create action and hover widening,
 * the pane's header, menu and member button, the mobile chips and account bar, and pull-to-refresh
 * on the channel list. WorkspaceScreenFixture supplies the container, the scripted fetch, the
 * screen shown at a given width, and twoCommunities(): the owned Nightfall with id own, and
 * joined. publish() writes a room state straight to the voice room provider.
 */
#include "core/announcements/announcement_providers.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/theme/app_motion.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/speaking_mic_icon.h"
#include "features/channels/active_voice_panel.h"
#include "features/channels/channel_list.h"
#include "features/channels/channel_pane.h"
#include "features/channels/community_chips.h"
#include "features/channels/mobile_account_bar.h"
#include "features/channels/server_rail.h"
#include "features/members/members_panel.h"
#include "features/room/voice_room_controller.h"
#include "tests/app/features/channels/workspace_screen_fixture.h"

#include <QEnterEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QToolButton>

namespace qorvel::test {
namespace {

class WorkspaceNavigationTest : public WorkspaceScreenFixture {
 protected:
  void SetUp() override {
    WorkspaceScreenFixture::SetUp();
    // Motion is off in every test, so widths and selections apply without animation. TearDown
    // turns it back on before the fixture tears down.
    AppMotion::setEnabled(false);
  }
  void TearDown() override {
    AppMotion::setEnabled(true);
    WorkspaceScreenFixture::TearDown();
  }
  template <typename T>
  T* find(const char* name = nullptr) {
    // With a name, returns the child with that object name. Without one, returns the first child
    // of type T.
    return name ? screen->findChild<T*>(QString::fromLatin1(name)) : screen->findChild<T*>();
  }
  ActiveVoicePanel* card() { return find<ActiveVoicePanel>("ActiveVoicePanel"); }
  // The test pointer may start over the rail; take it away.
  void leaveRail() {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(find<ServerRail>(), &leave);
  }
  // The voice room as the controller publishes it: joined to "开黑", microphone on.
  static VoiceRoomState roomIn(VoiceConnectionStatus status) {
    // An owned voice channel in community own. Its name is what the card shows as the channel
    // text.
    Channel channel = workspaceChannel("v1", "own", "voice", "owner", "Nightfall");
    channel.name = QStringLiteral("开黑");
    return inRoom(channel, status);
  }
  void publish(const VoiceRoomState& room) { container->notifier(voiceRoomProvider).setState(room); }
};

// One row of the voice card's status table: the shown text, the theme colour key, and whether the
// microphone and deafen toggles are enabled.
struct StatusRow {
  VoiceConnectionStatus status;
  const char* text;
  const char* colour;  // "error", "warning" or "success"
  bool toggles;
};

class VoiceCardStatusTest : public WorkspaceNavigationTest, public ::testing::WithParamInterface<StatusRow> {};

TEST_P(VoiceCardStatusTest, ShowsTheStatusAndEnablesTheToggles) {
  const StatusRow& row = GetParam();
  show(1300);
  ActiveVoicePanel* panel = card();
  ASSERT_NE(panel, nullptr);
  publish(roomIn(row.status));
  // The card is shown for every status except idle.
  EXPECT_EQ(panel->isVisibleTo(screen.get()), row.status != VoiceConnectionStatus::idle);
  const AppTheme& theme = AppTheme::current();
  // error maps to colors.error. warning and success map to the semantic colours of the same name.
  const QColor want = QString::fromLatin1(row.colour) == "error"     ? theme.colors.error
                      : QString::fromLatin1(row.colour) == "warning" ? theme.semantic.warning
                                                                     : theme.semantic.success;
  EXPECT_EQ(panel->statusText(), QString::fromUtf8(row.text));
  EXPECT_EQ(panel->statusColor(), want);
  EXPECT_EQ(panel->microphoneButton()->isEnabled(), row.toggles);
  EXPECT_EQ(panel->deafenButton()->isEnabled(), row.toggles);
  EXPECT_TRUE(panel->leaveButton()->isEnabled());  // leaving always works
  EXPECT_EQ(panel->leaveButton()->toolTip(), "离开语音频道");
  EXPECT_EQ(panel->accessibleName(), QString::fromUtf8(row.text) + "，开黑");
}

// Only connected and reconnecting enable the toggles. idle, connecting, disconnected and error
// keep them off.
INSTANTIATE_TEST_SUITE_P(
    Statuses, VoiceCardStatusTest,
    ::testing::Values(StatusRow{VoiceConnectionStatus::idle, "未连接语音", "error", false},
                      StatusRow{VoiceConnectionStatus::connecting, "正在连接语音", "warning", false},
                      StatusRow{VoiceConnectionStatus::connected, "语音已连接", "success", true},
                      StatusRow{VoiceConnectionStatus::reconnecting, "网络波动，正在重连", "warning", true},
                      StatusRow{VoiceConnectionStatus::disconnected, "语音连接已断开", "error", false},
                      StatusRow{VoiceConnectionStatus::error, "语音连接失败", "error", false}));

TEST_F(WorkspaceNavigationTest, TheCardShowsSharingMicrophoneAndDeafenStates) {
  show(1300);
  ActiveVoicePanel* panel = card();
  // As first published, the card shows the sound wave icon, the bare channel name and a lit
  // microphone.
  VoiceRoomState room = roomIn(VoiceConnectionStatus::connected);
  publish(room);
  EXPECT_EQ(panel->statusIcon(), AppIconKind::soundWave);
  EXPECT_EQ(panel->channelText(), "开黑");
  EXPECT_EQ(panel->microphoneButton()->toolTip(), "关闭麦克风");
  EXPECT_TRUE(panel->microphoneIcon()->micOn());
  EXPECT_EQ(panel->deafenButton()->toolTip(), "开启闭音");
  // Sharing the screen swaps the icon and appends to the channel text. Turning the microphone off
  // and deafening flip both tooltips and the deafen icon.
  room.screenSharing = true;
  room.microphoneEnabled = false;
  room.deafened = true;
  publish(room);
  EXPECT_EQ(panel->statusIcon(), AppIconKind::screenShare);
  EXPECT_EQ(panel->channelText(), "开黑 · 正在共享屏幕");
  EXPECT_EQ(panel->microphoneButton()->toolTip(), "开启麦克风");
  EXPECT_FALSE(panel->microphoneIcon()->micOn());
  EXPECT_EQ(panel->deafenButton()->toolTip(), "关闭闭音");
  EXPECT_EQ(panel->deafenButton()->iconKind(), AppIconKind::headsetOff);
}

TEST_F(WorkspaceNavigationTest, TheDeafenButtonRunsTheRoomsToggleOnlyWhileItWorks) {
  show(1300);
  ActiveVoicePanel* panel = card();
  // While disconnected the toggle is disabled, so the click leaves the room undeafened.
  publish(roomIn(VoiceConnectionStatus::disconnected));
  QTest::mouseClick(panel->deafenButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(container->read(voiceRoomProvider).deafened);
  publish(roomIn(VoiceConnectionStatus::reconnecting));
  // Reconnecting enables the toggle. The room sets deafened some time after the click, hence the
  // wait.
  QTest::mouseClick(panel->deafenButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return container->read(voiceRoomProvider).deafened; }, 2000));
  EXPECT_EQ(panel->deafenButton()->toolTip(), "关闭闭音");
}

// Counts the paints a widget gets.
struct PaintCounter : QObject {
  int paints = 0;
  // Counts paint events on the watched object. Returning false lets each paint go through.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(WorkspaceNavigationTest, ALevelChangeRepaintsOnlyTheMicrophone) {
  fetch.next = twoCommunities();
  show(1300);
  VoiceRoomState room = roomIn(VoiceConnectionStatus::connected);
  publish(room);
  ActiveVoicePanel* panel = card();
  // Flushes the paints from showing the card before the counters are installed.
  QCoreApplication::processEvents();
  PaintCounter onCard;
  PaintCounter onIcon;
  PaintCounter onRail;
  panel->installEventFilter(&onCard);
  panel->microphoneIcon()->installEventFilter(&onIcon);
  find<ServerRail>()->installEventFilter(&onRail);
  // Only the level changes. The microphone icon repaints to the new fill, while the card and the
  // rail get no paint.
  room.localAudioLevel = 0.8;
  publish(room);
  QTest::qWait(20);  // the pending updates are painted
  EXPECT_GT(onIcon.paints, 0);
  EXPECT_EQ(onCard.paints, 0);
  EXPECT_EQ(onRail.paints, 0);
  EXPECT_DOUBLE_EQ(panel->microphoneIcon()->shownFill(), 0.8);
  // Anything else the card shows redraws it.
  room.deafened = true;
  publish(room);
  QTest::qWait(20);
  EXPECT_GT(onCard.paints, 0);
}

TEST_F(WorkspaceNavigationTest, AVoiceRoomChangeRebuildsNeitherRailNorPane) {
  fetch.next = twoCommunities();
  show(1300);
  QList<RailEntry*> before = find<ServerRail>()->entries();
  // The spy starts after the first list, so a voice room change alone must emit no listChanged.
  QSignalSpy lists(&workspace(), &WorkspaceController::listChanged);
  container->notifier(voiceRoomProvider).setState(inRoom(twoCommunities()[1]));
  EXPECT_TRUE(card()->isVisibleTo(screen.get()));
  // The same entry objects remain, so the rail was not rebuilt.
  EXPECT_EQ(find<ServerRail>()->entries(), before);
  EXPECT_EQ(lists.count(), 0);
}

struct CreateRow {
  bool owns;
  const char* tooltip;
  const char* label;
  bool enabled;
};

class RailCreateTest : public WorkspaceNavigationTest, public ::testing::WithParamInterface<CreateRow> {};

TEST_P(RailCreateTest, OffersCreatingUnlessACommunityIsOwned) {
  // Without an owned community, the list holds one channel in joined, whose role defaults to
  // member.
  fetch.next = GetParam().owns ? twoCommunities() : QList<Channel>{workspaceChannel("j1", "joined")};
  show(1300);
  leaveRail();
  ServerRail* rail = find<ServerRail>();
  // While the rail is collapsed the create action has only its tooltip. The label appears once the
  // rail is expanded.
  RailAction* create = rail->createAction();
  EXPECT_EQ(create->toolTip(), QString::fromUtf8(GetParam().tooltip));
  EXPECT_EQ(create->isEnabled(), GetParam().enabled);
  EXPECT_TRUE(create->label().isEmpty());
  workspace().setRailExpanded(true);
  EXPECT_EQ(create->label(), QString::fromUtf8(GetParam().label));
  EXPECT_EQ(rail->joinAction()->label(), "加入服务器");
}

// Owning a community means the create limit is reached, so the action is disabled. Otherwise
// creating is offered.
INSTANTIATE_TEST_SUITE_P(Owners, RailCreateTest,
                         ::testing::Values(CreateRow{true, "已达到创建上限", "已达上限", false},
                                           CreateRow{false, "创建私人服务器", "创建服务器", true}));

TEST_F(WorkspaceNavigationTest, HoveringTheRailWidensItAndShowsTheNames) {
  fetch.next = twoCommunities();
  show(1300);
  leaveRail();
  ServerRail* rail = find<ServerRail>();
  // Collapsed, the rail is 72 wide. Its selected entry carries a multi-line tooltip with the name,
  // role and channel count.
  EXPECT_EQ(rail->width(), 72);
  RailEntry* entry = rail->entries().front();
  EXPECT_EQ(entry->toolTip(), "Nightfall\n我创建的 · 4 个频道\n右键或长按可管理");
  EXPECT_EQ(entry->accessibleName(), "服务器：Nightfall");
  EXPECT_TRUE(entry->selected());
  EXPECT_EQ(entry->barHeight(), 32);
  EXPECT_EQ(entry->width(), 72);  // the selection bar sits at the rail's edge
  // Entering the rail expands it to 220 at once. The entries follow after the event loop runs, and
  // they drop their tooltips since the names are now shown.
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
  QCoreApplication::sendEvent(rail, &enter);
  EXPECT_TRUE(workspace().state().railExpanded);
  EXPECT_EQ(rail->width(), 220);
  QCoreApplication::processEvents();
  EXPECT_EQ(entry->width(), 220);
  EXPECT_TRUE(entry->toolTip().isEmpty());
  // Leaving collapses the rail to 72 the same way, with the entries following one event loop pass
  // later.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(rail, &leave);
  EXPECT_FALSE(workspace().state().railExpanded);
  EXPECT_EQ(rail->width(), 72);
  QCoreApplication::processEvents();
  EXPECT_EQ(entry->width(), 72);
}

TEST_F(WorkspaceNavigationTest, TheRailWithoutCommunitiesShowsItsHint) {
  // No list was scripted, so there are no communities. The hint shows, the pane falls back to its
  // placeholder with the members and menu buttons hidden, and creating is allowed.
  show(1300);
  auto* hint = screen->findChild<QWidget*>(QStringLiteral("railNoCommunities"));
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->toolTip(), "还没有加入任何服务器");
  ChannelPane* pane = find<ChannelPane>();
  EXPECT_EQ(pane->title(), "选择一个服务器");
  EXPECT_EQ(pane->subtitle(), "加入或创建你的游戏空间");
  EXPECT_FALSE(pane->membersButton()->isVisibleTo(pane));
  EXPECT_FALSE(pane->menuButton()->isVisibleTo(pane));
  EXPECT_TRUE(find<ServerRail>()->createAction()->isEnabled());
}

TEST_F(WorkspaceNavigationTest, ThePaneHeaderAndMenuFollowTheRole) {
  fetch.next = twoCommunities();
  show(1300);
  ChannelPane* pane = find<ChannelPane>();
  // As owner of Nightfall: four channels and the four owner menu entries. As member of joined: two
  // channels and only the leave entry.
  EXPECT_EQ(pane->title(), "Nightfall");
  EXPECT_EQ(pane->subtitle(), "4 个频道 · 创建者");
  EXPECT_EQ(pane->inviteButton()->toolTip(), "邀请成员");
  EXPECT_EQ(pane->menuEntries(), QStringList({"修改服务器名称", "更换服务器头像", "新建语音频道", "解散私人服务器"}));
  workspace().selectCommunity(QStringLiteral("joined"));
  EXPECT_EQ(pane->subtitle(), "2 个频道 · 成员");
  EXPECT_EQ(pane->menuEntries(), QStringList({"退出服务器"}));
}

TEST_F(WorkspaceNavigationTest, TheMemberButtonTogglesThePanelOnDesktopAndOpensTheSheetOnCompact) {
  fetch.next = twoCommunities();
  show(1300);
  AppIconButton* members = find<ChannelPane>()->membersButton();
  EXPECT_EQ(members->toolTip(), "显示成员列表");
  // On desktop the button toggles membersPanelOpen, and the side MembersPanel appears.
  members->click();
  EXPECT_TRUE(workspace().state().membersPanelOpen);
  EXPECT_EQ(members->toolTip(), "隐藏成员列表");
  EXPECT_EQ(members->iconKind(), AppIconKind::groupFilled);
  EXPECT_NE(find<MembersPanel>("MembersPanel"), nullptr);

  // At 900 wide the layout is compact. The open flag survives the resize, and after a click there
  // it is still true while a bottom sheet opens.
  resize(900);
  members = find<ChannelPane>()->membersButton();
  EXPECT_EQ(members->toolTip(), "隐藏成员列表");  // the flag stays and still shows
  members->click();
  EXPECT_TRUE(workspace().state().membersPanelOpen);
  auto* sheet = screen->window()->findChild<AppDialog*>(QStringLiteral("membersSheet"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->bottomSheet());
  auto* inSheet = sheet->findChild<MembersPanel*>();
  ASSERT_NE(inSheet, nullptr);
  EXPECT_EQ(inSheet->communityId(), "own");
  // The sheet height is 78% of the screen's height, rounded; a screen 800 high gives 624.
  EXPECT_EQ(sheet->height(), qRound(screen->height() * 0.78));
}

TEST_F(WorkspaceNavigationTest, MobileChipsSelectAndTheAccountBarNamesTheUser) {
  fetch.next = twoCommunities();
  // At 500 wide the screen shows the mobile header with one chip per community, plus the account
  // bar.
  show(500);
  auto* header = find<MobileCommunityHeader>();
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(header->chips().size(), 2);
  EXPECT_EQ(header->joinButton()->toolTip(), "通过频道码加入");
  auto* joined = screen->findChild<CommunityChip*>(QStringLiteral("chip-joined"));
  ASSERT_NE(joined, nullptr);
  EXPECT_FALSE(joined->selected());
  auto* own = screen->findChild<CommunityChip*>(QStringLiteral("chip-own"));
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->selected());
  // The selected chip is a pill wider than 32. The unselected ones are 32-wide circles.
  EXPECT_GT(own->width(), 32);
  joined->click();
  EXPECT_EQ(workspace().state().selectedCommunityId, QStringLiteral("joined"));
  // A new selection restyles the same chips: the pill and the circle swap.
  EXPECT_EQ(screen->findChild<CommunityChip*>(QStringLiteral("chip-joined")), joined);
  EXPECT_TRUE(joined->selected());
  EXPECT_TRUE(joined->isChecked());
  EXPECT_GT(joined->width(), 32);
  EXPECT_FALSE(own->selected());
  EXPECT_EQ(own->width(), 32);
  auto* bar = find<MobileAccountBar>();
  EXPECT_EQ(bar->nickname(), "用户");  // no user signed in here
  EXPECT_EQ(bar->settingsButton()->toolTip(), "打开设置");
}

TEST_F(WorkspaceNavigationTest, PullingPastTheListsTopRefetchesTheListAnnouncementsAndVersion) {
  int announcements = 0;
  int versions = 0;
  // Replaces the fixture's container before show(), so the announcement and version fetches are
  // counted. The list fetch and preferences stay as the fixture scripts them.
  container = std::make_unique<state::Container>(std::vector<state::Override>{
      fetch.override(),
      scratch.override(),
      updateCheckProvider.overrideWithValue(std::nullopt),
      activeAnnouncementsProvider.overrideWith([&](state::Ref) -> QCoro::Task<QList<PlatformAnnouncement>> {
        ++announcements;
        co_return QList<PlatformAnnouncement>{};
      }),
      appVersionInfoProvider.overrideWith([&](state::Ref) -> QCoro::Task<AppVersionInfo> {
        ++versions;
        co_return AppVersionInfo{};
      }),
  });
  // The version has no reader of its own on this screen; stand in for the update check.
  const state::Subscription version = container->listen(appVersionInfoProvider, [](const auto&) {});
  fetch.next = twoCommunities();
  show(1300);
  // Showing the screen fetched each of them once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return announcements == 1 && versions == 1; }, 2000));
  const int fetches = fetch.fetches;
  ChannelPane* pane = find<ChannelPane>();
  auto* list = pane->findChild<ChannelList*>();
  ASSERT_EQ(list->verticalScrollBar()->value(), 0);
  // A wheel turned down scrolls the list (or nothing): no refresh.
  auto wheel = [&](int dy) {
    const QPointF at(20, 20);
    // A negative dy turns the wheel down; 120 is one notch up.
    QWheelEvent event(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list->viewport(), &event);
  };
  wheel(-240);
  QCoreApplication::processEvents();
  EXPECT_EQ(fetch.fetches, fetches);
  // Two notches up past the top: one refresh of all three.
  wheel(120);
  wheel(120);
  // Waits until the pull indicator has stopped and exactly one more list fetch has happened.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->pull()->refreshing() && fetch.fetches == fetches + 1; }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return announcements == 2 && versions == 2; }, 2000));
  // The pane still shows the same community after the refresh.
  EXPECT_EQ(pane->title(), "Nightfall");

  // A drag down from the top does the same; a short one does nothing.
  QWidget* viewport = list->viewport();
  // Presses, moves by dy with the left button held, and releases at the moved point.
  auto drag = [&](int dy) {
    const QPoint from(40, 10);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, dy)), viewport->mapToGlobal(QPointF(from + QPoint(0, dy))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, dy));
  };
  // A 20-pixel drag is too short to trigger anything. An 80-pixel drag refreshes the list,
  // announcements and version once more.
  drag(20);
  QCoreApplication::processEvents();
  EXPECT_EQ(fetch.fetches, fetches + 1);
  drag(80);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->pull()->refreshing() && fetch.fetches == fetches + 2; }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return announcements == 3 && versions == 3; }, 2000));
}

TEST_F(WorkspaceNavigationTest, LeavingFromThePaneCardReturnsToThePreview) {
  fetch.next = twoCommunities();
  show(1300);
  const Channel room = twoCommunities()[1];
  // While in the room and entered in place, the content area shows the voice room. The card's
  // leave button returns it to the preview and hides the card.
  container->notifier(voiceRoomProvider).setState(inRoom(room));
  workspace().enterChannel(room, false);
  EXPECT_EQ(screen->contentArea()->identity(), "voice-v1");
  card()->leaveButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->contentArea()->identity() == "preview-v1"; }, 2000));
  EXPECT_FALSE(card()->isVisibleTo(screen.get()));
}

}  // namespace
}  // namespace qorvel::test
