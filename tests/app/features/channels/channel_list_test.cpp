/*
 * Drives the ChannelList widget through real mouse events and state changes in a shown window. It
 * covers the loading, error and empty views, sections and tile looks, click handling by window
 * width, locked voice channels, in-place row updates on refetch and on voice-room changes, the
 * mobile community card menu, drag reordering against a fake server, and the members box under a
 * joined row. The fixture builds a router and a state container. open() then creates the workspace
 * and list, settle() pumps events until the channel provider stops loading, and refresh()
 * invalidates the provider so it refetches whatever channels now holds.
 */
#include "features/channels/channel_list.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "core/navigation/page_router.h"
#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_states.h"
#include "design_system/widgets/speaking_mic_icon.h"
#include "features/channels/channel_preview.h"
#include "features/channels/channel_section.h"
#include "features/channels/channels_provider.h"
#include "features/channels/voice_members_box.h"
#include "features/channels/workspace_controller.h"
#include "features/room/voice_room_controller.h"
#include "platform/router/router.h"
#include "tests/app/features/channels/workspace_fixtures.h"
#include "tests/app/support/blank_pages.h"
#include "tests/support/fake_http_server.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using test::FakeHttpServer;
using test::ScriptedReply;

// The name prefix follows the type. The defaults are community k1 and role member.
Channel makeChannel(const QString& id, const QString& type, const QString& community = "k1",
                    const QString& role = "member") {
  Channel c;
  c.id = id;
  c.name = type == "text" ? "闲聊-" + id : "开黑-" + id;
  c.type = type;
  c.communityId = community;
  c.communityName = "夜猫子小队";
  c.communityRole = role;
  return c;
}

// A window of a given width holding the list on a workspace, with the list's fetch under
// the test's control and a router that records pushed pages.
class ChannelListTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so http, fetch, scratch and router already exist when
  // the container's overrides capture them. The router starts at /channels.
  ChannelListTest()
      : router(std::make_shared<router::Router>(
            std::vector<router::Route>{test::blankChannelRoutes()}, QStringLiteral("/channels"))),
        container({fetch.override(), scratch.override(),
                   pageRouterProvider.overrideWithValue(router),
                   apiClientProvider.overrideWithValue(std::make_shared<ApiClient>(
                       [] { return std::optional<QString>("tok"); }, [](const QString&) {},
                       http.url("/api/v1").toString()))}) {
    applyAppTheme(AppTheme::dark());
  }
  // list was built on *workspace, and window, its parent, is only destroyed after this body runs.
  // Deleting the list before resetting the workspace keeps it from outliving the controller it
  // refers to.
  ~ChannelListTest() override {
    delete list;
    workspace.reset();
  }

  // The window class comes from the width; the tests use 1280 for desktop, 800 for compact and 420
  // for mobile. A pane is fixed at 264 wide, other forms take the full width. navigate is handed
  // to the list; the compact test sets it so that clicks push routes.
  ChannelList& open(ChannelListForm form, int width = 1280, bool navigate = false) {
    window.resize(width, 720);
    // The workspace is created here rather than in the constructor, so a test can set hold, fail
    // or channels before the first fetch runs.
    workspace = std::make_unique<WorkspaceController>(container);
    workspace->setWindowClass(appWindowClassForWidth(width));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    list = new ChannelList(*workspace, form, navigate);
    list->setFixedWidth(form == ChannelListForm::pane ? 264 : width);
    layout->addWidget(list, 0, Qt::AlignLeft);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    return *list;
  }

  void settle() {
    QTest::qWait(1);
    QCoreApplication::processEvents();
    (void)QTest::qWaitFor([this] { return !container.read(channelsProvider).isLoading(); }, 2000);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Invalidating forces a new fetch, which picks up the current contents of fetch.next.
  void refresh() {
    container.invalidate(channelsProvider);
    settle();
  }

  // The point the click, double-click and drag helpers use: 40 px left of the row's centre.
  QPoint centre(ChannelTile* tile) { return tile->row()->rect().center() - QPoint(40, 0); }
  void click(const QString& id) { QTest::mouseClick(list->tile(id)->row(), Qt::LeftButton, {}, centre(list->tile(id))); }
  // What a window receives: a click, then the second press as a double click and its release.
  void doubleClick(const QString& id) {
    ChannelTileRow* row = list->tile(id)->row();
    const QPoint at = centre(list->tile(id));
    QTest::mouseClick(row, Qt::LeftButton, {}, at);
    QTest::mouseDClick(row, Qt::LeftButton, {}, at);
    QTest::mouseRelease(row, Qt::LeftButton, {}, at);
  }
  // Locations on the router stack minus the first entry, the starting /channels page, so an empty
  // result means nothing was pushed.
  QStringList pushed() const {
    QStringList out;
    for (const auto& page : router->stack()) out << page.state.location;
    return out.mid(1);
  }
  const ChannelsScreenState& selection() const { return workspace->state(); }

  FakeHttpServer http;
  test::ScriptedChannels fetch;
  test::ScratchPreferences scratch;
  // These aliases let tests set the next list, the failure flag, and read the fetch count through
  // fetch.
  QList<Channel>& channels = fetch.next;
  bool& fail = fetch.fail;
  int& fetches = fetch.fetches;
  std::shared_ptr<router::Router> router;
  state::Container container;
  std::unique_ptr<WorkspaceController> workspace;
  QWidget window;
  ChannelList* list = nullptr;
};

// A held first fetch keeps the loading view up. Once released, the view must reach channels within
// 3 s.
TEST_F(ChannelListTest, LoadingUntilTheFirstList) {
  fetch.hold = true;
  channels = {makeChannel("t1", "text")};
  ChannelList& l = open(ChannelListForm::pane);
  ASSERT_EQ(l.view(), ChannelList::View::loading);
  EXPECT_EQ(qobject_cast<AppLoadingState*>(l.stateView())->message(), "正在加载频道…");
  fetch.hold = false;
  fetch.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return l.view() == ChannelList::View::channels; }, 3000));
}

// The first fetch fails, so the error view shows. Its retry button must run exactly one new fetch,
// which succeeds with an empty list.
TEST_F(ChannelListTest, StatesLoadingErrorRetryAndEmpty) {
  fail = true;
  ChannelList& l = open(ChannelListForm::pane);
  ASSERT_EQ(l.view(), ChannelList::View::error);
  auto* error = qobject_cast<AppErrorState*>(l.stateView());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->title(), "频道加载失败");
  fail = false;
  const int before = fetches;
  error->retryButton()->click();
  settle();
  EXPECT_EQ(fetches, before + 1);
  // No list, so no community: the view that offers to join or create.
  EXPECT_EQ(l.view(), ChannelList::View::noCommunity);
  channels = {makeChannel("t1", "text")};
  refresh();
  EXPECT_EQ(l.view(), ChannelList::View::channels);
}

// An empty list in the 420-wide mobile form. Each button emits its own signal exactly once.
TEST_F(ChannelListTest, NoCommunityOffersJoinAndCreateUnlessOneIsOwned) {
  ChannelList& l = open(ChannelListForm::mobile, 420);
  ASSERT_EQ(l.view(), ChannelList::View::noCommunity);
  auto* empty = qobject_cast<AppEmptyState*>(l.stateView());
  EXPECT_EQ(empty->title(), "还没有加入服务器");
  QSignalSpy joins(&l, &ChannelList::joinRequested), creates(&l, &ChannelList::createRequested);
  auto* join = l.findChild<AppButton*>("joinButton");
  auto* create = l.findChild<AppButton*>("createButton");
  ASSERT_TRUE(join && create);
  EXPECT_EQ(join->label(), "输入频道码");
  EXPECT_EQ(create->label(), "创建私人服务器");
  join->click();
  create->click();
  EXPECT_EQ(joins.count(), 1);
  EXPECT_EQ(creates.count(), 1);
}

// x belongs to k2 and gets no tile. Section 0 holds text and section 1 holds voice, ordered by
// position, so v2 comes before v1. v1 has both a lock and a password, but only the lock mark
// shows.
TEST_F(ChannelListTest, SectionsBadgesAndTooltips) {
  Channel t1 = makeChannel("t1", "text");
  t1.unreadCount = 99;
  Channel t2 = makeChannel("t2", "text");
  t2.unreadCount = 100;
  t2.muted = true;
  Channel v1 = makeChannel("v1", "voice");
  v1.position = 2;
  v1.onlineCount = 3;
  v1.voiceLocked = true;
  v1.hasPassword = true;
  Channel v2 = makeChannel("v2", "voice");
  v2.position = 1;
  v2.hasPassword = true;
  v2.screenSharing = true;
  channels = {v1, t1, v2, t2, makeChannel("x", "text", "k2")};
  ChannelList& l = open(ChannelListForm::pane);
  ASSERT_EQ(l.view(), ChannelList::View::channels);
  const auto sections = l.sections();
  ASSERT_EQ(sections.size(), 2);
  QStringList text, voice;
  for (auto* t : sections[0]->tiles()) text << t->channel().id;
  for (auto* t : sections[1]->tiles()) voice << t->channel().id;
  EXPECT_EQ(text, QStringList({"t1", "t2"}));
  EXPECT_EQ(voice, QStringList({"v2", "v1"}));
  EXPECT_EQ(l.tile("x"), nullptr);

  EXPECT_EQ(l.tile("t1")->look().unreadText, "99");
  EXPECT_EQ(l.tile("t2")->look().unreadText, "99+");
  EXPECT_EQ(l.tile("t1")->look().subtitle, "暂无消息");
  const ChannelTileLook v1Look = l.tile("v1")->look();
  EXPECT_EQ(v1Look.subtitle, "3/20");
  EXPECT_EQ(v1Look.onlineBadge, 3);
  EXPECT_TRUE(v1Look.presenceDot);
  EXPECT_EQ(v1Look.mark, ChannelTileLook::Mark::locked);
  EXPECT_EQ(l.tile("v2")->look().mark, ChannelTileLook::Mark::password);
  EXPECT_TRUE(l.tile("v2")->look().sharing);
  EXPECT_EQ(l.tile("v2")->look().subtitle, "语音频道");

  // Tooltips of the marks, found where they are painted.
  const auto tipsOf = [](ChannelTileRow* row) {
    QSet<QString> tips;
    for (int x = 0; x < row->width(); ++x) {
      const QString tip = row->toolTipAt(QPoint(x, row->height() / 2));
      if (!tip.isEmpty()) tips.insert(tip);
    }
    return tips;
  };
  // Each row yields exactly one tip. v1, locked and password-protected, gives only the lock tip.
  EXPECT_EQ(tipsOf(l.tile("t2")->row()), QSet<QString>({"已静音通知"}));
  EXPECT_EQ(tipsOf(l.tile("v1")->row()), QSet<QString>({"频道已被管理员锁定"}));
  EXPECT_EQ(tipsOf(l.tile("v2")->row()), QSet<QString>({"加入时需要频道密码"}));
  EXPECT_EQ(l.tile("t1")->row()->menuButton()->toolTip(), "频道设置");
}

// With no text channels the text section is hidden, while the voice section stays visible.
TEST_F(ChannelListTest, AllVoiceCommunityHasNoTextHeader) {
  channels = {makeChannel("v1", "voice"), makeChannel("v2", "voice")};
  ChannelList& l = open(ChannelListForm::pane);
  EXPECT_FALSE(l.sections()[0]->isVisible());
  EXPECT_TRUE(l.sections()[1]->isVisible());
}

// At 1280 wide the window is desktop, with no route flag.
TEST_F(ChannelListTest, DesktopClicksOpenTextInPlaceAndPreviewVoice) {
  channels = {makeChannel("t1", "text"), makeChannel("v1", "voice"), makeChannel("v2", "voice")};
  open(ChannelListForm::pane, 1280);
  click("t1");
  EXPECT_EQ(selection().openedChannelId, QString("t1"));
  EXPECT_EQ(selection().focusedChannelId, QString("t1"));
  // A voice click while a text channel is open closes it and previews the voice channel.
  click("v1");
  EXPECT_EQ(selection().openedChannelId, std::nullopt);
  EXPECT_EQ(selection().focusedChannelId, QString("v1"));
  EXPECT_TRUE(list->tile("v1")->look().focused);
  EXPECT_FALSE(list->tile("t1")->look().focused);
  // A double click enters in place; a click on the opened channel keeps it open.
  doubleClick("v2");
  EXPECT_EQ(selection().openedChannelId, QString("v2"));
  click("v2");
  EXPECT_EQ(selection().openedChannelId, QString("v2"));
  // A double click on a text row is two clicks, nothing more.
  QSignalSpy tileClicks(list->tile("t1"), &ChannelTile::clicked);
  doubleClick("t1");
  EXPECT_EQ(tileClicks.count(), 2);
  EXPECT_EQ(selection().openedChannelId, QString("t1"));
  // On desktop, nothing is pushed and no preview sheet is made.
  EXPECT_TRUE(pushed().isEmpty());
  EXPECT_EQ(list->previewSheet(), nullptr);
}

// At 800 wide with the route flag set, the compact rules apply.
TEST_F(ChannelListTest, CompactClicksPushRoutesAndVoiceClicksOpenTheSheet) {
  channels = {makeChannel("t1", "text"), makeChannel("v1", "voice")};
  open(ChannelListForm::pane, 800, /*navigate=*/true);
  click("t1");
  EXPECT_EQ(pushed(), QStringList({"/channels/t1"}));
  // Popping back means the next pushed() check starts from /channels again.
  router->pop();
  click("v1");
  EXPECT_EQ(selection().focusedChannelId, QString("v1"));
  EXPECT_EQ(selection().openedChannelId, std::nullopt);
  // The sheet waits out the double-click interval.
  EXPECT_EQ(list->previewSheet(), nullptr);
  // The sheet appears only after the double-click interval, as a bottom sheet.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->previewSheet() != nullptr; }, 3000));
  EXPECT_TRUE(list->previewSheet()->bottomSheet());
  list->previewSheet()->dismiss();
  // A double click enters by route and opens no sheet.
  doubleClick("v1");
  EXPECT_EQ(pushed(), QStringList({"/channels/v1"}));
  // The pushed route carries the Channel itself in its extra state.
  const auto& extra = router->stack().back().state.extra;
  ASSERT_TRUE(extra.has_value());
  EXPECT_EQ(std::any_cast<Channel>(extra).id, "v1");
  // Waiting past the interval shows the double click cancelled the pending sheet.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
  EXPECT_EQ(list->previewSheet(), nullptr);
}

// A member's double click on a locked room opens nothing and emits exactly one notice through the
// workspace.
TEST_F(ChannelListTest, LockedChannelsRefuseMembersWithANotice) {
  Channel locked = makeChannel("v1", "voice");
  locked.voiceLocked = true;
  channels = {makeChannel("t1", "text"), locked};
  open(ChannelListForm::pane, 1280);
  QSignalSpy notices(workspace.get(), &WorkspaceController::noticeRequested);
  doubleClick("v1");
  EXPECT_EQ(selection().openedChannelId, std::nullopt);
  ASSERT_EQ(notices.count(), 1);
  EXPECT_EQ(notices[0][0].toString(), "频道已锁定，仅创建者和管理员可以加入");

  // Already in that room: a single click enters.
  VoiceRoomState room;
  room.channel = locked;
  room.status = VoiceConnectionStatus::connected;
  container.notifier(voiceRoomProvider).setState(room);
  click("v1");
  EXPECT_EQ(selection().openedChannelId, QString("v1"));
}

// An admin on mobile with routes enters a locked room by pushing its route.
TEST_F(ChannelListTest, LockedChannelsLetManagersIn) {
  Channel locked = makeChannel("v1", "voice", "k1", "admin");
  locked.voiceLocked = true;
  channels = {locked};
  open(ChannelListForm::mobile, 420, true);
  doubleClick("v1");
  EXPECT_EQ(pushed(), QStringList({"/channels/v1"}));
}

// The pane is built apart from the list. With the preview answered, its enter button opens v1 in
// place, and on desktop nothing is pushed.
TEST_F(ChannelListTest, ThePreviewPaneEntersInPlace) {
  http.on("GET", "/api/v1/channels/v1/preview", ScriptedReply::json({{"data", Json::object()}}));
  channels = {makeChannel("v1", "voice")};
  open(ChannelListForm::pane, 1280);
  ChannelPreviewPane pane(*workspace, channels[0]);
  pane.body()->enterButton()->click();
  EXPECT_EQ(selection().openedChannelId, QString("v1"));
  EXPECT_TRUE(pushed().isEmpty());
}

// The same tile pointers before and after the refetch prove rows are reused by channel id. v2,
// dropped from the list, loses its tile.
TEST_F(ChannelListTest, RowsUpdateInPlaceByChannelId) {
  Channel t1 = makeChannel("t1", "text");
  channels = {t1, makeChannel("v1", "voice"), makeChannel("v2", "voice")};
  ChannelList& l = open(ChannelListForm::pane);
  ChannelTile* text = l.tile("t1");
  ChannelTile* voice = l.tile("v1");
  t1.unreadCount = 5;
  channels = {t1, makeChannel("v1", "voice")};
  refresh();
  EXPECT_EQ(l.tile("t1"), text);
  EXPECT_EQ(l.tile("v1"), voice);
  EXPECT_EQ(l.tile("v2"), nullptr);
  EXPECT_EQ(text->look().unreadText, "5");

  // Joining a room restyles that row alone, in place, and lists the room's members.
  VoiceRoomState room;
  room.channel = makeChannel("v1", "voice");
  room.status = VoiceConnectionStatus::connecting;
  container.notifier(voiceRoomProvider).setState(room);
  EXPECT_EQ(l.tile("v1"), voice);
  EXPECT_TRUE(voice->look().joinedHere);
  EXPECT_EQ(voice->look().subtitle, "0/20");
  EXPECT_FALSE(text->look().joinedHere);
  room.status = VoiceConnectionStatus::connected;
  // Two participants give "2/20", and Bo's screen share makes the row show sharing.
  room.participants = {ParticipantView{.identity = "u1", .name = "Ann", .isLocal = true},
                       ParticipantView{.identity = "u2", .name = "Bo", .screenSharing = true}};
  container.notifier(voiceRoomProvider).setState(room);
  EXPECT_EQ(voice->look().subtitle, "2/20");
  EXPECT_TRUE(voice->look().sharing);
  ASSERT_NE(voice->members(), nullptr);
  EXPECT_EQ(voice->members()->rows().size(), 2);

  // A failed room keeps the joined look; an idle state naming the channel is no session.
  room.status = VoiceConnectionStatus::error;
  container.notifier(voiceRoomProvider).setState(room);
  EXPECT_TRUE(voice->look().joinedHere);
  room.status = VoiceConnectionStatus::idle;
  room.participants = {};
  container.notifier(voiceRoomProvider).setState(room);
  EXPECT_FALSE(voice->look().joinedHere);
}

// An admin's mobile card shows the community name and "2 channels · admin". Clicking the menu
// button leaves its popup as a child named appMenu, with the admin entries in order.
TEST_F(ChannelListTest, MobileCardWithMenu) {
  channels = {makeChannel("t1", "text", "k1", "admin"), makeChannel("v1", "voice", "k1", "admin")};
  ChannelList& l = open(ChannelListForm::mobile, 420);
  auto* name = l.findChild<QLabel*>("communityCardName");
  auto* subtitle = l.findChild<QLabel*>("communityCardSubtitle");
  ASSERT_TRUE(name && subtitle);
  EXPECT_EQ(name->text(), "夜猫子小队");
  EXPECT_EQ(subtitle->text(), "2 个频道 · 管理员");
  auto* menuButton = l.findChild<TileIconButton*>("communityMenuButton");
  ASSERT_NE(menuButton, nullptr);
  EXPECT_EQ(menuButton->toolTip(), "服务器菜单");
  QSignalSpy chosen(&l, &ChannelList::communityMenuChosen);
  menuButton->click();
  auto* popup = menuButton->findChild<QMenu*>("appMenu");
  ASSERT_NE(popup, nullptr);
  QStringList labels;
  for (QAction* a : popup->actions()) labels << a->text();
  EXPECT_EQ(labels, QStringList({"邀请成员", "修改服务器名称", "更换服务器头像", "新建语音频道"}));
  // The fourth entry emits communityMenuChosen with code "voice" and community "k1".
  popup->actions()[3]->trigger();
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen[0][0].toString(), "voice");
  EXPECT_EQ(chosen[0][1].toString(), "k1");
}

// SetUp adds four owner voice channels, v1 to v4, at positions 0 to 3, before each test calls
// open.
class ReorderTest : public ChannelListTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      Channel c = makeChannel("v" + QString::number(i + 1), "voice", "k1", "owner");
      c.position = i;
      channels.append(c);
    }
  }

  // Press and hold the row, move to the target row's lower edge, release.
  void drag(ChannelList& l, const QString& from, const QString& belowId) {
    ASSERT_EQ(l.view(), ChannelList::View::channels);
    ASSERT_NE(l.tile(from), nullptr);
    ASSERT_NE(l.tile(belowId), nullptr);
    ChannelTileRow* row = l.tile(from)->row();
    const QPoint start = centre(l.tile(from));
    QTest::mousePress(row, Qt::LeftButton, {}, start);
    QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 100);
    ChannelTileRow* target = l.tile(belowId)->row();
    const QPoint end = row->mapFromGlobal(target->mapToGlobal(QPoint(40, target->height() - 2)));
    QMouseEvent move(QEvent::MouseMove, end, row->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(row, &move);
    QTest::mouseRelease(row, Qt::LeftButton, {}, end);
  }
};

// Moving v1 below v3 is reported as index 3 and lands at 2, so the server receives v2, v3, v1, v4.
// On success the list emits reordered and fetches once more.
TEST_F(ReorderTest, FirstToBelowTheThirdSendsTheNewOrderAndRefreshes) {
  http.on("PUT", "/api/v1/communities/k1/channels/reorder", ScriptedReply::empty(204));
  ChannelList& l = open(ChannelListForm::pane);
  QSignalSpy done(&l, &ChannelList::reordered);
  const int before = fetches;
  drag(l, "v1", "v3");
  ASSERT_TRUE(http.waitForRequests(1));
  EXPECT_EQ(http.lastRequest().json(), Json({{"channel_ids", {"v2", "v3", "v1", "v4"}}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 3000));
  settle();
  EXPECT_EQ(fetches, before + 1);
  // Nothing moved locally: the order is the server's.
  QStringList order;
  // The refetch returns the unchanged fetch.next, so the shown order stays v1 to v4.
  for (auto* t : l.sections()[1]->tiles()) order << t->channel().id;
  EXPECT_EQ(order, QStringList({"v1", "v2", "v3", "v4"}));
}

// Dropping v2 on its own lower edge gives no new order, so no request is sent.
TEST_F(ReorderTest, ADropInPlaceSendsNothing) {
  ChannelList& l = open(ChannelListForm::pane);
  drag(l, "v2", "v2");
  QTest::qWait(100);
  EXPECT_EQ(http.requestCount(), 0);
}

// Dragging upward, v4 to below v1, uses the reported index as is: v1, v4, v2, v3. The 422 message
// appears in the window's notice bar, and no refetch follows.
TEST_F(ReorderTest, FailureShowsItsNoticeWithoutRefresh) {
  http.on("PUT", "/api/v1/communities/k1/channels/reorder",
          ScriptedReply::json(422, {{"message", "无权操作"}}));
  ChannelList& l = open(ChannelListForm::pane);
  const int before = fetches;
  drag(l, "v4", "v1");
  ASSERT_TRUE(http.waitForRequests(1));
  EXPECT_EQ(http.lastRequest().json(), Json({{"channel_ids", {"v1", "v4", "v2", "v3"}}}));
  AppNoticeBar* bar = AppNoticeBar::forWindow(&window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->text().isEmpty(); }, 3000));
  EXPECT_EQ(bar->text(), "排序失败：无权操作");
  EXPECT_EQ(fetches, before);
}

// With every channel set to member, the same drag sends no request.
TEST_F(ReorderTest, MembersCannotDrag) {
  for (Channel& c : channels) c.communityRole = "member";
  ChannelList& l = open(ChannelListForm::pane);
  drag(l, "v1", "v3");
  QTest::qWait(100);
  EXPECT_EQ(http.requestCount(), 0);
}

// The members under the joined row: the room's first 12, then "+N 人".
TEST(VoiceMembersBoxTest, TwelveListedThenMore) {
  applyAppTheme(AppTheme::dark());
  VoiceMembersBox box;
  QList<VoiceMemberView> members;
  for (int i = 0; i < 12; ++i)
    members.append(VoiceMemberView{.identity = "u" + QString::number(i), .name = "成员" + QString::number(i)});
  members[0].isLocal = true;
  // The local member's row adds a suffix to the shown name.
  box.setMembers(members);
  EXPECT_EQ(box.rows().size(), 12);
  EXPECT_EQ(box.moreText(), "");
  EXPECT_EQ(box.rows()[0]->shownName(), "成员0（我）");
  members.append(VoiceMemberView{.identity = "u12", .name = "成员12"});
  const auto rowsBefore = box.rows();
  // A thirteenth member keeps the same twelve row widgets and adds "+1 人".
  box.setMembers(members);
  EXPECT_EQ(box.rows().size(), 12);
  EXPECT_EQ(box.rows(), rowsBefore);
  EXPECT_EQ(box.moreText(), "+1 人");
}

// A muted member's mic icon shows with micOn false. A quiet, unmuted member's icon is hidden until
// they speak, and then it shows their level.
TEST(VoiceMembersBoxTest, ASpeakingTickUpdatesTheRowsInPlace) {
  applyAppTheme(AppTheme::dark());
  VoiceMembersBox box;
  QList<VoiceMemberView> members{{.identity = "a", .name = "A"}, {.identity = "b", .name = "B"}};
  members[1].muted = true;
  box.setMembers(members);
  const auto rows = box.rows();
  EXPECT_FALSE(rows[0]->micIcon()->isVisibleTo(&box));
  EXPECT_TRUE(rows[1]->micIcon()->isVisibleTo(&box));
  EXPECT_FALSE(rows[1]->micIcon()->micOn());
  members[0].speaking = true;
  members[0].audioLevel = 0.6;
  box.setMembers(members);
  EXPECT_EQ(box.rows(), rows);
  EXPECT_TRUE(rows[0]->micIcon()->isVisibleTo(&box));
  EXPECT_DOUBLE_EQ(rows[0]->micIcon()->level(), 0.6);
  // A new order of people rebuilds the order but keeps each person's row.
  box.setMembers({members[1], members[0]});
  EXPECT_EQ(box.rows()[0], rows[1]);
  EXPECT_EQ(box.rows()[1], rows[0]);
}

// A standalone tile with 13 participants lists 12, shows "+1 人" and the subtitle "13/20". A failed
// room keeps the joined look. An empty presence clears the joined look and hides the members box,
// which still exists.
TEST(ChannelTileTest, JoinedRowListsTheRoomAndFollowsIt) {
  applyAppTheme(AppTheme::dark());
  ChannelTile tile(makeChannel("v1", "voice"), ChannelListForm::pane);
  VoicePresence room;
  room.channelId = "v1";
  room.active = true;
  for (int i = 0; i < 13; ++i) room.participants.append(VoiceMemberView{.identity = QString::number(i), .name = "p"});
  tile.setRoom(room);
  ASSERT_NE(tile.members(), nullptr);
  EXPECT_EQ(tile.members()->rows().size(), 12);
  EXPECT_EQ(tile.members()->moreText(), "+1 人");
  EXPECT_EQ(tile.look().subtitle, "13/20");
  room.participants[4].screenSharing = true;
  tile.setRoom(room);
  EXPECT_TRUE(tile.look().sharing);
  // Failed: still styled as joined.
  room.failed = true;
  tile.setRoom(room);
  EXPECT_TRUE(tile.look().joinedHere);
  tile.setRoom(VoicePresence{});
  EXPECT_FALSE(tile.look().joinedHere);
  EXPECT_FALSE(tile.members()->isVisibleTo(&tile));
}

}  // namespace
}  // namespace qorvel
