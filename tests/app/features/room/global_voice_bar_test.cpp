// The global voice bar follows the one voice room: hidden while idle and on the room page,
// its status, channel line and buttons by the room's state, and its buttons and tap driving
// the room on the simulated media engine.

#include "features/room/global_voice_bar.h"
#include "features/room/global_voice_bar_place.h"
#include "core/navigation/page_router.h"
#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/speaking_mic_icon.h"
#include "features/room/hide_global_voice_bar.h"
#include "platform/router/router.h"
#include "tests/app/features/room/voice_room_fixture.h"
#include "tests/app/support/blank_pages.h"
#include "tests/support/screenshot.h"

#include <QDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace qorvel::test {
namespace {

// Fixture that sets up the dark theme with motion off. It puts one GlobalVoiceBar at the bottom of
// a 640x400 window and supplies its own router, which starts at /settings, through the container.
// The room page is therefore not open when a room is joined.
class GlobalVoiceBarTest : public VoiceRoomFixture {
 public:
  // Overrides the page router provider with this fixture's router, so taps on the bar move
  // `router` and the tests can read its location, stack and state.
  std::vector<state::Override> extraOverrides() override { return {pageRouterProvider.overrideWithValue(router)}; }
  void SetUp() override {
    applyAppTheme(AppTheme::dark());
    // Animations stay off for the whole test; TearDown turns them back on last, after the base
    // fixture is gone.
    AppMotion::setEnabled(false);
    VoiceRoomFixture::SetUp();
    window.resize(640, 400);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the free height, so the bar sits at the window's bottom edge; the layout
    // and the bar are both owned by `window`.
    column->addStretch(1);
    bar = new GlobalVoiceBar(*container, &window);
    column->addWidget(bar);
    window.show();
  }
  void TearDown() override {
    // The bar is deleted ahead of the fixture's own teardown, while the container it was built
    // with is still held by the fixture.
    delete bar;
    VoiceRoomFixture::TearDown();
    AppMotion::setEnabled(true);
  }
  // The caller fills only the fields it cares about, and copyWith lays them over the current
  // state. Setting just `status`, for example, keeps the channel, participants and every other
  // field as they were.
  void setRoom(const std::function<void(VoiceRoomState::Changes&)>& fill) {
    VoiceRoomState::Changes changes;
    fill(changes);
    voice().setState(st().copyWith(changes));
  }
  // isVisibleTo(&window) reports the bar's own shown or hidden state relative to the window, which
  // is what the bar toggles as the room changes.
  bool shown() const { return bar->isVisibleTo(&window); }
  void save(const QString& name) {
    // Pending work is drained first, so the screenshot shows the bar after it has caught up with
    // the latest state.
    drain();
    EXPECT_TRUE(qorvel::testing::saveScreenshot(window, QStringLiteral("global_voice_bar_") + name));
  }

  // Blank channel routes plus a /settings page, starting at /settings, so a freshly joined room
  // leaves the bar on a page other than the room's.
  std::shared_ptr<router::Router> router = std::make_shared<router::Router>(
      std::vector<router::Route>{test::blankChannelRoutes(), {"/settings", test::blankPage(), {}}},
      QStringLiteral("/settings"));
  QWidget window;
  GlobalVoiceBar* bar = nullptr;
};

TEST_F(GlobalVoiceBarTest, HiddenWhileIdleAndOnTheRoomPage) {
  EXPECT_FALSE(shown());
  join("v1");
  EXPECT_TRUE(shown());
  // The hide request is held under this test object as its key and released again with false;
  // while it is held, the bar hides even with a connected room.
  container->notifier(hideGlobalVoiceBarProvider).hold(this, true);
  EXPECT_FALSE(shown());
  container->notifier(hideGlobalVoiceBarProvider).hold(this, false);
  EXPECT_TRUE(shown());
  save("connected");
  testing::awaitTask(voice().leave());
  EXPECT_FALSE(shown());
}

TEST_F(GlobalVoiceBarTest, WhileConnectingOnlyLeaveWorks) {
  scriptJoin("v1", /*holdToken=*/true);
  // The held token keeps connect() in the connecting state until leave; `start` runs it as a task
  // and `done` turns true when it returns.
  auto done = start(voice().connect(voiceChannel("v1")));
  ASSERT_TRUE(waitFor([&] { return st().status == VoiceConnectionStatus::connecting; }));
  ASSERT_TRUE(shown());
  EXPECT_EQ(bar->statusText(), QStringLiteral("连接中"));
  EXPECT_EQ(bar->statusColor(), AppTheme::dark().semantic.warning);
  EXPECT_FALSE(bar->microphoneButton()->isEnabled());
  EXPECT_FALSE(bar->deafenButton()->isEnabled());
  EXPECT_TRUE(bar->leaveButton()->isEnabled());
  EXPECT_EQ(bar->leaveButton()->toolTip(), QStringLiteral("离开语音"));
  save("connecting");
  // Leave is the one live button here, and it ends the connect attempt: the status goes back to
  // idle and the bar hides.
  bar->leaveButton()->click();
  ASSERT_TRUE(waitFor([&] { return st().status == VoiceConnectionStatus::idle; }));
  EXPECT_FALSE(shown());
  // Not asserted: it only lets the connect task finish before teardown.
  waitFor([&] { return *done; });
}

TEST_F(GlobalVoiceBarTest, StatusTextsAndColours) {
  const AppTheme& theme = AppTheme::dark();
  // Each row is a status with its label, its colour and `live`, which is whether microphone and
  // deafen are usable. Only connected and reconnecting are live; leave stays enabled in every row.
  const struct {
    VoiceConnectionStatus status;
    const char* text;
    QColor color;
    bool live;
  } rows[] = {
      {VoiceConnectionStatus::connecting, "连接中", theme.semantic.warning, false},
      {VoiceConnectionStatus::connected, "语音已连接", theme.semantic.success, true},
      {VoiceConnectionStatus::reconnecting, "重连中", theme.semantic.warning, true},
      {VoiceConnectionStatus::disconnected, "已断开", theme.colors.error, false},
      {VoiceConnectionStatus::error, "连接失败", theme.colors.error, false},
  };
  for (const auto& row : rows) {
    // Each pass sets the channel and the row's status over whatever the previous row left, since
    // setRoom copies the current state.
    setRoom([&](auto& c) {
      c.channel = voiceChannel("v1");
      c.status = row.status;
    });
    EXPECT_TRUE(shown());
    EXPECT_EQ(bar->statusText(), QString::fromUtf8(row.text));
    EXPECT_EQ(bar->statusColor(), row.color) << row.text;
    EXPECT_EQ(bar->microphoneButton()->isEnabled(), row.live) << row.text;
    EXPECT_EQ(bar->deafenButton()->isEnabled(), row.live) << row.text;
    EXPECT_TRUE(bar->leaveButton()->isEnabled());
  }
  // Muted by an admin: the microphone is out of reach, deafen is not.
  setRoom([](auto& c) {
    c.status = VoiceConnectionStatus::connected;
    c.adminMuted = true;
  });
  EXPECT_FALSE(bar->microphoneButton()->isEnabled());
  EXPECT_TRUE(bar->deafenButton()->isEnabled());
  // A channel without a status to show, or no channel: hidden.
  setRoom([](auto& c) { c.status = VoiceConnectionStatus::idle; });
  EXPECT_FALSE(shown());
  // A default state carries no channel, so connected alone is not enough to show the bar.
  voice().setState(VoiceRoomState{}.copyWith({.status = VoiceConnectionStatus::connected}));
  EXPECT_FALSE(shown());
}

// Each click starts work on the room, so the test waits for the room's state before checking the
// tooltip and icon, which follow that state.
TEST_F(GlobalVoiceBarTest, TheMicrophoneAndDeafenButtonsDriveTheRoom) {
  join("v1");
  ASSERT_TRUE(st().microphoneEnabled);
  EXPECT_EQ(bar->microphoneButton()->toolTip(), QStringLiteral("闭麦"));
  EXPECT_TRUE(bar->microphoneIcon()->micOn());
  bar->microphoneButton()->click();
  ASSERT_TRUE(waitFor([&] { return !st().microphoneEnabled; }));
  EXPECT_EQ(bar->microphoneButton()->toolTip(), QStringLiteral("开麦"));
  EXPECT_FALSE(bar->microphoneIcon()->micOn());
  save("microphone_off");

  EXPECT_EQ(bar->deafenButton()->toolTip(), QStringLiteral("静音"));
  // The icon kind switches between headphones and headsetOff together with the tooltip as
  // `deafened` flips.
  EXPECT_EQ(bar->deafenButton()->iconKind(), AppIconKind::headphones);
  bar->deafenButton()->click();
  ASSERT_TRUE(waitFor([&] { return st().deafened; }));
  EXPECT_EQ(bar->deafenButton()->toolTip(), QStringLiteral("取消静音"));
  EXPECT_EQ(bar->deafenButton()->iconKind(), AppIconKind::headsetOff);
  bar->deafenButton()->click();
  ASSERT_TRUE(waitFor([&] { return !st().deafened; }));
  EXPECT_EQ(bar->deafenButton()->toolTip(), QStringLiteral("静音"));
}

TEST_F(GlobalVoiceBarTest, TheLevelMovesOnlyTheMicrophone) {
  join("v1");
  // At 0.6 both the icon's level and its shown fill are 0.6. At 0.1 the shown fill drops to 0.0,
  // so a low level draws no fill.
  setRoom([](auto& c) { c.localAudioLevel = 0.6; });
  EXPECT_DOUBLE_EQ(bar->microphoneIcon()->level(), 0.6);
  EXPECT_DOUBLE_EQ(bar->microphoneIcon()->shownFill(), 0.6);
  setRoom([](auto& c) { c.localAudioLevel = 0.1; });
  EXPECT_DOUBLE_EQ(bar->microphoneIcon()->shownFill(), 0.0);
}

TEST_F(GlobalVoiceBarTest, ARemoteShareEndsTheChannelLineAndTurnsTheTile) {
  join("v1");
  EXPECT_EQ(bar->channelText(), QStringLiteral("Voice v1"));
  EXPECT_FALSE(bar->showsShareGlyph());
  // The current members plus one remote member who is sharing. The channel line gains the sharing
  // suffix and the share glyph appears.
  QList<ParticipantView> members = st().participants;
  ParticipantView remote;
  remote.identity = "u2";
  remote.name = "Bo";
  remote.screenSharing = true;
  members << remote;
  setRoom([&](auto& c) { c.participants = members; });
  EXPECT_EQ(bar->channelText(), QStringLiteral("Voice v1 · 正在共享屏幕"));
  EXPECT_TRUE(bar->showsShareGlyph());
  save("remote_share");
  // Our own share names itself in the line; the tile follows the members' views.
  members.removeLast();
  // With the remote sharer removed and only our own `screenSharing` set, the suffix stays, but the
  // glyph is off.
  setRoom([&](auto& c) {
    c.participants = members;
    c.screenSharing = true;
  });
  EXPECT_EQ(bar->channelText(), QStringLiteral("Voice v1 · 正在共享屏幕"));
  EXPECT_FALSE(bar->showsShareGlyph());
}

TEST_F(GlobalVoiceBarTest, ATapOnTheBarReplacesThePageWithTheRoom) {
  join("v1");
  // Two pushes on top of the start page make a stack of three; the tap then replaces the whole
  // stack with the room page over its parent.
  router->push(QStringLiteral("/settings"));
  router->push(QStringLiteral("/settings"));
  ASSERT_EQ(router->stack().size(), 3u);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 3, bar->height() / 2));
  EXPECT_EQ(router->location(), QStringLiteral("/channels/v1"));
  EXPECT_EQ(router->stack().size(), 2u);  // the page under /channels/v1 is its parent, not the old stack
  // The router state's extra is a std::any; the pointer form of any_cast yields null unless it
  // holds a Channel, so the ASSERT guards the dereference.
  const auto* channel = std::any_cast<Channel>(&router->state()->extra);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->id, QStringLiteral("v1"));
  // The room's channel as it is at the tap: a password set since the bar drew is carried.
  router->go(QStringLiteral("/settings"));
  // The channel in the room's state is changed after the bar has drawn. The next tap must pass
  // this newer copy, with hasPassword set, into the route.
  Channel locked = *st().channel;
  locked.hasPassword = true;
  setRoom([&](VoiceRoomState::Changes& c) { c.channel = locked; });
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 3, bar->height() / 2));
  ASSERT_NE(std::any_cast<Channel>(&router->state()->extra), nullptr);
  EXPECT_TRUE(std::any_cast<Channel>(&router->state()->extra)->hasPassword);
  // A tap on a button is the button's only.
  router->go(QStringLiteral("/settings"));
  // Leave goes to the room only: once the room is idle, the location is still /settings.
  bar->leaveButton()->click();
  ASSERT_TRUE(waitFor([&] { return st().status == VoiceConnectionStatus::idle; }));
  EXPECT_EQ(router->location(), QStringLiteral("/settings"));
}

// A place starts with no bar and makes one when a room first appears, appended at the end of its
// column with the page as parent. After leave it keeps that same bar hidden, and a rejoin shows it
// again without making a second one.
TEST_F(GlobalVoiceBarTest, ItsPlaceMakesTheBarAtTheFirstRoomAndKeepsItAfter) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  column->addStretch(1);
  auto* place = new GlobalVoiceBarPlace(*container, column, &page);
  page.show();
  drain();
  EXPECT_EQ(place->bar(), nullptr) << "no room, no bar";
  EXPECT_TRUE(page.findChildren<GlobalVoiceBar*>().isEmpty());

  join("v1");
  ASSERT_TRUE(waitFor([&] { return place->bar() != nullptr; }));
  GlobalVoiceBar* made = place->bar();
  EXPECT_EQ(made->parentWidget(), &page);
  EXPECT_EQ(column->indexOf(made), column->count() - 1) << "at the column's end";
  EXPECT_TRUE(made->isVisibleTo(&page));
  // The place's bar and the fixture's bar are separate widgets that read the same room, so their
  // channel lines match.
  EXPECT_EQ(made->channelText(), bar->channelText()) << "it follows the room like any bar";

  testing::awaitTask(voice().leave());
  drain();
  // The pointer is unchanged after leave: the place hides its bar rather than deleting it.
  EXPECT_EQ(place->bar(), made);
  EXPECT_FALSE(made->isVisibleTo(&page));
  join("v1");
  drain();
  EXPECT_EQ(page.findChildren<GlobalVoiceBar*>().size(), 1) << "made once";
  EXPECT_TRUE(made->isVisibleTo(&page));
}

}  // namespace
}  // namespace qorvel::test
