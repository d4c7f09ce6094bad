// The room page joins its channel once it is shown, asks for a channel password, shows the
// connection, the link and the dock of controls, and leaves the session running when it
// closes.

#include "design_system/overlay/app_dialog.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/theme/app_color_scheme.h"
#include "design_system/theme/app_motion.h"
#include "design_system/overlay/app_notice.h"
#include "design_system/widgets/app_button.h"
#include "design_system/widgets/app_icon_button.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/hold_to_talk_button.h"
#include "design_system/widgets/speaking_mic_control_button.h"
#include "features/room/disconnected_dock.h"
#include "features/room/hide_global_voice_bar.h"
#include "features/room/hover_volume_control.h"
#include "features/room/audio_settings_dialog.h"
#include "features/room/room_chat_panel.h"
#include "features/room/room_content.h"
#include "features/room/room_control_button.h"
#include "features/room/room_page_rules.h"
#include "features/room/room_screen.h"
#include "tests/app/features/room/voice_room_fixture.h"

#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

namespace qorvel::test {
namespace {

using Status = VoiceConnectionStatus;
using testing::awaitTask;

// Shared setup for the page tests: motion is off for each test, and `screen` is reset in TearDown
// before motion is turned back on and before the fixture's container is taken down.
class RoomScreenTest : public VoiceRoomFixture {
 protected:
  void SetUp() override {
    VoiceRoomFixture::SetUp();
    AppMotion::setEnabled(false);
  }
  void TearDown() override {
    screen.reset();
    AppMotion::setEnabled(true);
    VoiceRoomFixture::TearDown();
  }

  // A shown page at a window width; `exits` counts the exit action.
  RoomScreen& open(const Channel& channel, int width = 1200) {
    // The exit action only counts its calls, so tests wait for `exits == 1` to see that leaving or
    // cancelling closed the page. A default width of 1200 gives the wide layout, while 800 gives
    // the narrow one.
    screen = std::make_unique<RoomScreen>(*container, channel, [this] { ++exits; });
    screen->resize(width, 760);
    screen->show();
    return *screen;
  }
  static Channel passwordChannel(const QString& id) {
    // Marking the channel as having a password makes the shown page open the password prompt
    // before any token request.
    Channel c = voiceChannel(id);
    c.hasPassword = true;
    return c;
  }
  // A right click as the window system delivers it: through the window, so Qt adds its
  // context-menu event as it does for a person's click.
  void rightClick(QWidget* target) {
    // Mapping the target's centre to window coordinates and clicking the window handle, not the
    // widget, runs the click through Qt's window path, which also produces the context-menu event.
    QWidget* window = target->window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, target->mapTo(window, target->rect().center()));
    drain();
  }
  AppDialog* topDialog() {
    // The dialog layer may not exist yet on the page; then there is no top dialog and the result
    // is null.
    auto* layer = AppDialogLayer::existing(screen.get());
    return layer ? layer->topDialog() : nullptr;
  }
  AppDialog* waitPrompt() {
    AppDialog* found = nullptr;
    // The result of waitFor is not checked here: if no prompt shows in time, `found` keeps
    // whatever top dialog was last seen, or null, and callers assert on it.
    waitFor([&] {
      found = topDialog();
      // Matching the object name keeps other dialogs, such as the audio settings, from being taken
      // for the prompt.
      return found && found->objectName() == "VoicePasswordPrompt";
    });
    return found;
  }
  void enterPassword(AppDialog* prompt, const QString& text) {
    // Field and button are found by object name; a renamed child would give a null pointer here.
    auto* field = prompt->findChild<AppTextField*>("VoicePasswordField");
    field->setText(text);
    QTest::mouseClick(prompt->findChild<QAbstractButton*>("VoicePasswordEnter"), Qt::LeftButton);
  }
  QList<RecordedRequest> tokenRequests(const QString& id) const {
    QList<RecordedRequest> out;
    // Keeps only the voice-token calls for one channel, so a count of 1 shows that no second join
    // was made.
    for (const RecordedRequest& r : server.requests())
      if (r.path == "/api/v1/channels/" + id + "/voice-token") out << r;
    return out;
  }

  std::unique_ptr<RoomScreen> screen;
  int exits = 0;
};

TEST_F(RoomScreenTest, AShownPageJoinsAndClosingItKeepsTheSession) {
  // Built but not yet shown: the status reads the idle text and, after the event loop runs, no
  // join has started.
  scriptJoin("v1");
  screen = std::make_unique<RoomScreen>(*container, voiceChannel("v1"));
  auto* status = screen->findChild<QLabel*>(QStringLiteral("RoomStatus"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QStringLiteral("尚未连接"));
  drain();
  EXPECT_EQ(st().status, VoiceConnectionStatus::idle);  // not shown: no join

  screen->show();
  ASSERT_TRUE(waitFor([&] { return st().status == VoiceConnectionStatus::connected; }));
  EXPECT_EQ(status->text(), QStringLiteral("已连接"));
  // While the page is shown it holds the global voice bar hidden, and one room exists in the
  // engine.
  EXPECT_TRUE(container->read(hideGlobalVoiceBarProvider));
  EXPECT_EQ(engine->rooms().size(), 1);

  // Shown again (another tab, a restored window): still the one join. The bar is hidden
  // only while the page is shown, as under a page opened over it.
  screen->hide();
  // Hiding releases the hold on the bar; showing again takes it back without a second room.
  EXPECT_FALSE(container->read(hideGlobalVoiceBarProvider));
  screen->show();
  drain();
  EXPECT_TRUE(container->read(hideGlobalVoiceBarProvider));
  EXPECT_EQ(engine->rooms().size(), 1);

  // Destroying the page gives the bar back but leaves the voice session connected.
  screen.reset();
  EXPECT_FALSE(container->read(hideGlobalVoiceBarProvider));
  EXPECT_EQ(st().status, VoiceConnectionStatus::connected);
}

// A room page replacing another holds the bar hidden before the old one goes.
TEST_F(RoomScreenTest, APageReplacingAnotherKeepsTheBarHidden) {
  // `next` is shown before the old page is destroyed, so the bar stays hidden across the switch
  // and shows again only when the last page goes.
  scriptJoin("v1");
  screen = std::make_unique<RoomScreen>(*container, voiceChannel("v1"));
  screen->show();
  ASSERT_TRUE(waitFor([&] { return container->read(hideGlobalVoiceBarProvider); }));
  auto next = std::make_unique<RoomScreen>(*container, voiceChannel("v1"));
  next->show();
  drain();
  screen.reset();
  EXPECT_TRUE(container->read(hideGlobalVoiceBarProvider));
  next.reset();
  EXPECT_FALSE(container->read(hideGlobalVoiceBarProvider));
}

// A member moved by a moderator: the page goes on with the new channel, while a join the lock
// gate refuses (the old room stays) does not take the page over.
TEST_F(RoomScreenTest, AMovedMembersPageFollowsTheNewChannel) {
  scriptJoin("v1");
  RoomScreen& page = open(voiceChannel("v1"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  auto* title = page.findChild<QLabel*>(QStringLiteral("RoomTitle"));
  EXPECT_EQ(title->text(), QStringLiteral("Voice v1"));
  // A move message comes on the moderation topic first; the communities list and the relocation
  // claim are scripted after it, with a join for v9.
  engine->lastRoom()->injectData(R"({"type":"voice_move","ticket":"T-1"})", "voice_moderation", {});
  drain();
  server.on("GET", "/api/v1/communities",
            ScriptedReply::json({{"data", Json::array({{{"id", "c1"},
                                                        {"name", "One"},
                                                        {"role", "member"},
                                                        {"channels", Json::array({{{"id", "v9"},
                                                                                   {"type", "voice"},
                                                                                   {"name", "Nine"}}})}}})}}));
  server.on("POST", "/api/v1/me/voice-relocation/claim",
            ScriptedReply::json({{"data", {{"destination_channel_id", "v9"}}}}));
  scriptJoin("v9");
  // Being removed after that message leads the page and the controller to claim the relocation and
  // join v9. The page's channel and title then come from the communities data.
  engine->lastRoom()->simulateDisconnect(livekit::DisconnectReason::participantRemoved);
  ASSERT_TRUE(waitFor([&] { return st().channel->id == "v9" && st().status == Status::connected; }));
  drain();
  EXPECT_EQ(page.channel().id, QStringLiteral("v9"));
  EXPECT_EQ(title->text(), QStringLiteral("Nine"));
}

TEST(RoomPageRulesTest, OnlyARoomThatWasOnThePageMovesIt) {
  // Builds a state with an optional channel id; a null id leaves the state with no channel.
  const auto state = [](const char* id, VoiceConnectionStatus status) {
    VoiceRoomState s;
    if (id) {
      Channel c;
      c.id = QString::fromLatin1(id);
      s.channel = c;
    }
    s.status = status;
    return s;
  };
  Channel page;
  page.id = QStringLiteral("a");
  using S = VoiceConnectionStatus;
  // The page is on "a". A room on another channel that is connecting or connected counts as a
  // move, but only when the third argument is true; the same channel, a disconnected room or no
  // channel at all give none.
  EXPECT_EQ(room_rules::movedToChannel(state("b", S::connecting), page, true)->id, QStringLiteral("b"));
  EXPECT_EQ(room_rules::movedToChannel(state("b", S::connected), page, true)->id, QStringLiteral("b"));
  EXPECT_FALSE(room_rules::movedToChannel(state("b", S::connected), page, false));  // a refused join
  EXPECT_FALSE(room_rules::movedToChannel(state("a", S::connected), page, true));
  EXPECT_FALSE(room_rules::movedToChannel(state("b", S::disconnected), page, true));
  EXPECT_FALSE(room_rules::movedToChannel(state(nullptr, S::idle), page, true));
}

TEST_F(RoomScreenTest, AFailedJoinShowsItsText) {
  const QByteArray path = "/api/v1/channels/v1";
  server.on("GET", path + "/messages", ScriptedReply::json({{"data", Json::array()}}));
  // A 422 reply carries the server message, which the page shows word for word in the error label
  // and in the dock's detail.
  server.on("POST", path + "/voice-token",
            ScriptedReply::json(422, {{"message", "频道密码错误"}}));
  RoomScreen& page = open(voiceChannel("v1"));
  ASSERT_TRUE(waitFor([&] { return st().status == VoiceConnectionStatus::error; }));
  EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("RoomStatus"))->text(),
            QStringLiteral("连接失败"));
  EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("RoomError"))->text(),
            QStringLiteral("频道密码错误"));
  // The banner offers a reconnect; the dock a join and the way back.
  EXPECT_TRUE(page.errorBanner()->isVisible());
  EXPECT_TRUE(page.reconnectButton()->isVisible());
  ASSERT_TRUE(page.disconnectedDock()->isVisible());
  EXPECT_EQ(page.disconnectedDock()->statusText(), "连接失败");
  EXPECT_EQ(page.disconnectedDock()->detailText(), "频道密码错误");

  // "重新连接" tries again; success clears the banner.
  scriptJoin("v1");
  // The banner's reconnect runs a new join with the scripted success. Once connected, the banner
  // hides and the control dock shows.
  QTest::mouseClick(page.reconnectButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  EXPECT_FALSE(page.errorBanner()->isVisible());
  EXPECT_TRUE(page.controlDock()->isVisible());
}

TEST(RoomScreenStatusTest, EveryStatusHasItsText) {
  // One case for each of the six statuses, so a new status without a text fails here.
  const std::pair<VoiceConnectionStatus, const char*> cases[] = {
      {VoiceConnectionStatus::idle, "尚未连接"},
      {VoiceConnectionStatus::connecting, "正在连接…"},
      {VoiceConnectionStatus::connected, "已连接"},
      {VoiceConnectionStatus::reconnecting, "正在重新连接…"},
      {VoiceConnectionStatus::disconnected, "连接已断开"},
      {VoiceConnectionStatus::error, "连接失败"},
  };
  for (const auto& [status, text] : cases) {
    VoiceRoomState s;
    s.status = status;
    EXPECT_EQ(RoomScreen::statusText(s), QString::fromUtf8(text));
  }
}

TEST(RoomScreenRulesTest, LatencyColoursFollowRoundTripLossAndQuality) {
  const AppColorScheme c = AppColorScheme::tonalSpot(AppBrightness::dark);
  using Q = livekit::ConnectionQuality;
  struct Case {
    std::optional<int> rtt;
    std::optional<double> loss;
    Q quality;
    QColor expected;
  };
  // The cases sit on the edges of each rule. 99 ms with 1.9% loss stays primary, while 100 ms
  // turns tertiary. 199 ms is tertiary and 200 ms is error. A loss of 2.0% gives tertiary and 5.0%
  // gives error. Quality "lost" gives error and "poor" gives tertiary. With no round-trip time the
  // colour is onSurfaceVariant, even at 50% loss and lost quality.
  const Case cases[] = {
      {99, 1.9, Q::good, c.primary},       {100, 0, Q::good, c.tertiary},
      {199, 0, Q::excellent, c.tertiary},  {200, 0, Q::excellent, c.error},
      {50, 2.0, Q::good, c.tertiary},      {50, 5.0, Q::good, c.error},
      {10, 0, Q::lost, c.error},           {10, 0, Q::poor, c.tertiary},
      {10, std::nullopt, Q::unknown, c.primary},
      {std::nullopt, 50, Q::lost, c.onSurfaceVariant},
  };
  for (const Case& k : cases) {
    VoiceRoomState s;
    s.serverRttMs = k.rtt;
    s.audioPacketLossPercent = k.loss;
    s.connectionQuality = k.quality;
    // On failure the case is printed, with -1 standing in for a missing round trip or loss.
    EXPECT_EQ(room_rules::latencyColor(s, c), k.expected)
        << k.rtt.value_or(-1) << "ms " << k.loss.value_or(-1) << "%";
  }
  VoiceRoomState unknown;
  // With no round-trip time the text keeps the "ms" suffix after an ellipsis.
  EXPECT_EQ(room_rules::rttText(unknown), "…ms");
  unknown.serverRttMs = 42;
  EXPECT_EQ(room_rules::rttText(unknown), "42ms");
}

TEST(RoomScreenRulesTest, TonesBadgesAndTimes) {
  using T = AppConnectionTone;
  // Connecting and reconnecting share one tone; idle and disconnected share another; an error gets
  // the warning tone.
  EXPECT_EQ(room_rules::statusTone(Status::connected), T::connected);
  EXPECT_EQ(room_rules::statusTone(Status::connecting), T::connecting);
  EXPECT_EQ(room_rules::statusTone(Status::reconnecting), T::connecting);
  EXPECT_EQ(room_rules::statusTone(Status::idle), T::disconnected);
  EXPECT_EQ(room_rules::statusTone(Status::disconnected), T::disconnected);
  EXPECT_EQ(room_rules::statusTone(Status::error), T::warning);
  // The badge is empty at zero, shows counts up to 99 and caps at "99+" from 100 on.
  EXPECT_EQ(room_rules::chatBadgeText(0), "");
  EXPECT_EQ(room_rules::chatBadgeText(1), "1");
  EXPECT_EQ(room_rules::chatBadgeText(99), "99");
  EXPECT_EQ(room_rules::chatBadgeText(100), "99+");
  // The time shows as zero-padded hours and minutes of local time: 9:05 gives "09:05".
  EXPECT_EQ(room_rules::chatTimeText(QDateTime(QDate(2026, 1, 2), QTime(9, 5), Qt::LocalTime)), "09:05");
}

// ---- the password prompt ------------------------------------------------------------------------

TEST_F(RoomScreenTest, APasswordChannelAsksFirstAndSendsThePasswordAsTyped) {
  scriptJoin("p");
  open(passwordChannel("p"));
  AppDialog* prompt = waitPrompt();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->title(), "输入语音频道密码");
  // The prompt cannot be dismissed, and the status stays idle while it is open, so no join starts
  // before a password is given.
  EXPECT_FALSE(prompt->dismissible());
  EXPECT_EQ(st().status, Status::idle);
  auto* field = prompt->findChild<AppTextField*>("VoicePasswordField");
  EXPECT_EQ(field->editor()->echoMode(), QLineEdit::Password);
  // The field masks its text and takes at most 64 characters.
  EXPECT_EQ(field->editor()->maxLength(), 64);
  // An empty field enters nothing.
  QTest::mouseClick(prompt->findChild<QAbstractButton*>("VoicePasswordEnter"), Qt::LeftButton);
  EXPECT_FALSE(prompt->isClosed());
  enterPassword(prompt, " pw ");
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  // The token request body carries the password with its spaces, untrimmed.
  EXPECT_EQ(tokenRequests("p").last().json(), (Json{{"password", " pw "}}));
  EXPECT_EQ(topDialog(), nullptr);
}

TEST_F(RoomScreenTest, AWrongPasswordAsksAgainWithTheServerText) {
  const QByteArray path = "/api/v1/channels/p";
  server.on("GET", path + "/messages", ScriptedReply::json({{"data", Json::array()}}));
  // Every token call fails with 403 until the route is scripted again.
  server.on("POST", path + "/voice-token", ScriptedReply::json(403, {{"message", "频道密码错误"}}));
  open(passwordChannel("p"));
  AppDialog* first = waitPrompt();
  ASSERT_NE(first, nullptr);
  // The QPointer goes null once the first prompt is deleted, which tells the replacing prompt
  // apart from the old one still on top.
  const QPointer<AppDialog> firstShown(first);
  enterPassword(first, "bad");
  // The first prompt closes (and goes); a new one comes.
  ASSERT_TRUE(waitFor([&] {
    AppDialog* d = topDialog();
    return !firstShown && d && d->objectName() == "VoicePasswordPrompt";
  }));
  AppDialog* second = topDialog();
  EXPECT_EQ(second->findChild<AppTextField*>("VoicePasswordField")->errorText(), "频道密码错误");

  // Another failure ends the asking; the dock offers the join again.
  server.on("POST", path + "/voice-token", ScriptedReply::json(500, {{"message", "服务器忙"}}));
  enterPassword(second, "good?");
  ASSERT_TRUE(waitFor([&] { return st().error == QString("服务器忙"); }));
  drain();
  EXPECT_EQ(topDialog(), nullptr);
  EXPECT_TRUE(screen->disconnectedDock()->isVisible());
  EXPECT_EQ(screen->disconnectedDock()->detailText(), "服务器忙");

  // "加入语音" runs the join again, prompt first.
  QTest::mouseClick(screen->disconnectedDock()->joinButton(), Qt::LeftButton);
  EXPECT_NE(waitPrompt(), nullptr);
}

TEST_F(RoomScreenTest, CancellingThePromptOfTheJoinedChannelClosesThePageAndKeepsTheRoom) {
  scriptJoin("p");
  // The channel is joined with a password before the page opens, so the page's prompt is for the
  // channel already joined.
  awaitTask(voice().connect(passwordChannel("p"), QString("pw")));
  ASSERT_EQ(st().status, Status::connected);
  open(passwordChannel("p"));
  AppDialog* prompt = waitPrompt();
  ASSERT_NE(prompt, nullptr);
  // Cancel is taken as the prompt's first button child. Cancelling closes the page through the
  // exit action and leaves the room connected, with only the first token request made.
  QTest::mouseClick(prompt->findChildren<QAbstractButton*>().first(), Qt::LeftButton);  // "取消"
  ASSERT_TRUE(waitFor([&] { return exits == 1; }));
  EXPECT_EQ(st().status, Status::connected);
  EXPECT_EQ(tokenRequests("p").size(), 1);
}

TEST_F(RoomScreenTest, ThePromptComesAgainForTheJoinedChannelAndTheControllerIgnoresIt) {
  scriptJoin("p");
  awaitTask(voice().connect(passwordChannel("p"), QString("pw")));
  open(passwordChannel("p"));
  AppDialog* prompt = waitPrompt();
  ASSERT_NE(prompt, nullptr);
  // Entering a password for the joined channel closes the prompt without a new token request, and
  // the page stays open.
  enterPassword(prompt, "pw");
  drain();
  EXPECT_EQ(topDialog(), nullptr);
  EXPECT_EQ(tokenRequests("p").size(), 1);
  EXPECT_EQ(exits, 0);
}

// ---- the dock -----------------------------------------------------------------------------------

TEST_F(RoomScreenTest, WhileConnectingOnlyLeaveIsEnabledAndLeavingClosesThePage) {
  // Holding the token reply keeps the join in the connecting state until the held reply is
  // released.
  scriptJoin("v", /*holdToken=*/true);
  RoomScreen& page = open(voiceChannel("v"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connecting; }));
  EXPECT_TRUE(page.controlDock()->isVisible());
  // The microphone toggle stays focusable for its tooltip; it has no action.
  EXPECT_TRUE(page.micButton()->isVisible());
  // The microphone button is shown but not tappable; deafen, share and audio settings are
  // disabled.
  EXPECT_FALSE(page.micButton()->tappable());
  for (RoomControlButton* b : {page.deafenButton(), page.shareButton(), page.audioSettingsButton()}) {
    // Each button's label goes into the trace, so a failure names the button.
    SCOPED_TRACE(b->label().toStdString());
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(b->isEnabled());
  }
  EXPECT_TRUE(page.leaveButton()->isEnabled());
  EXPECT_TRUE(page.leaveButton()->danger());
  // Leaving while connecting closes the page and cancels the join back to idle. The held reply is
  // released afterwards, so it does not stay pending when the test ends.
  QTest::mouseClick(page.leaveButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return exits == 1; }));
  EXPECT_EQ(st().status, Status::idle);
  server.releaseHeld();
}

TEST_F(RoomScreenTest, TheDockFollowsTheStateWhenConnected) {
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  drain();
  EXPECT_TRUE(page.micButton()->tappable());
  EXPECT_TRUE(page.micButton()->micOn());
  // Once connected the microphone is on, so its button offers "闭麦".
  EXPECT_EQ(page.micButton()->label(), "闭麦");
  EXPECT_EQ(page.deafenButton()->label(), "静音");
  EXPECT_EQ(page.shareButton()->label(), "共享屏幕");
  EXPECT_TRUE(page.audioSettingsButton()->isEnabled());

  // Deafening flips the button to "取消静音", marks it as danger and swaps in the headset-off icon.
  QTest::mouseClick(page.deafenButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return st().deafened; }));
  drain();
  EXPECT_EQ(page.deafenButton()->label(), "取消静音");
  EXPECT_TRUE(page.deafenButton()->danger());
  EXPECT_EQ(page.deafenButton()->iconKind(), AppIconKind::headsetOff);

  // The link shows while connected.
  EXPECT_TRUE(page.rttLabel()->isVisible());
  // The link label shows whatever rttText makes of the current state.
  EXPECT_EQ(page.rttLabel()->text(), room_rules::rttText(st()));
}

TEST_F(RoomScreenTest, PushToTalkHasNoMicrophonePopupButDeafenKeepsIts) {
  // With push-to-talk the microphone volume popup is hidden and the hold button takes its place,
  // while the output volume control stays.
  updatePrefs([](UserPreferences::Changes& c) { c.transmissionMode = TransmissionMode::pushToTalk; });
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  drain();
  EXPECT_FALSE(page.micVolume()->isVisible());
  EXPECT_TRUE(page.pttButton()->isVisible());
  EXPECT_TRUE(page.outputVolume()->isVisible());
  // Pressing the hold button sets pttActive and marks the button pressed and active; releasing it
  // clears pttActive.
  QTest::mousePress(page.pttButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return st().pttActive; }));
  drain();
  EXPECT_TRUE(page.pttButton()->talkPressed());
  EXPECT_TRUE(page.pttButton()->active());
  QTest::mouseRelease(page.pttButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return !st().pttActive; }));
}

TEST_F(RoomScreenTest, TheVolumePopupStaysWhileDraggedAndClosesAtTheEnd) {
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  HoverVolumeControl* control = page.outputVolume();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  // A synthetic enter event opens the popup without moving the real pointer; the volume starts at
  // "100%".
  QCoreApplication::sendEvent(control, &enter);
  ASSERT_TRUE(control->popupShown());
  EXPECT_EQ(control->valueText(), "100%");
  // Emitting sliderPressed marks a drag in progress. A Leave during the drag does not close the
  // popup.
  emit control->slider()->sliderPressed();
  // Per the checks below, slider value 500 becomes an output volume of 0.5 and the text "50%".
  control->slider()->setValue(500);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(control, &leave);
  EXPECT_TRUE(control->popupShown());
  ASSERT_TRUE(waitFor([&] { return std::abs(st().outputVolume - 0.5) < 1e-9; }));
  EXPECT_EQ(control->valueText(), "50%");
  // Ending the drag closes the popup and clears the hover state, because the pointer had already
  // left.
  emit control->slider()->sliderReleased();
  EXPECT_FALSE(control->popupShown());
  EXPECT_FALSE(control->hovering());
}

// The pointer crosses the gap between button and popup slowly: leaving the button does not
// close the popup at once, and reaching the popup keeps it; leaving both closes it.
TEST_F(RoomScreenTest, TheVolumePopupWaitsForThePointerToCrossTheGap) {
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  HoverVolumeControl* control = page.outputVolume();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(control, &enter);
  ASSERT_TRUE(control->popupShown());
  QWidget* popup = control->popup();
  // The popup's bottom edge sits above the control's top, so a gap lies between them.
  ASSERT_GT(control->mapToGlobal(QPoint(0, 0)).y() - popup->mapToGlobal(QPoint(0, popup->height())).y(), 0);
  // In the gap: neither over the button nor over the popup yet.
  const QPoint gap = control->mapToGlobal(QPoint(control->width() / 2, -1));
  QCursor::setPos(gap);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(control, &leave);
  EXPECT_TRUE(control->popupShown());
  QCursor::setPos(popup->mapToGlobal(popup->rect().center()));
  QEnterEvent enterPopup(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(popup, &enterPopup);
  // Waits long enough that a close delayed from the earlier Leave would have run by now; the popup
  // stays because the pointer is on it.
  QTest::qWait(450);
  EXPECT_TRUE(control->popupShown());
  // Off both: it closes after the grace.
  QCursor::setPos(page.mapToGlobal(QPoint(5, 5)));
  QEvent leavePopup(QEvent::Leave);
  QCoreApplication::sendEvent(popup, &leavePopup);
  ASSERT_TRUE(waitFor([&] { return !control->popupShown(); }));
}

// Keyboard focus pins the popup; focus moving on from its slider to elsewhere unpins it.
TEST_F(RoomScreenTest, TheVolumePopupUnpinsWhenFocusLeavesItsSlider) {
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  // The window is activated first, since focus changes are only delivered to an active window.
  page.activateWindow();
  HoverVolumeControl* control = page.outputVolume();
  // Focus on the control's child pins the popup open; moving focus to the slider inside it keeps
  // the pin.
  control->child()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitFor([&] { return control->pinned() && control->popupShown(); }));
  control->slider()->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(control->pinned());
  // Focus moving on to the leave button, outside the control, unpins it.
  page.leaveButton()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitFor([&] { return !control->pinned(); }));
}

TEST_F(RoomScreenTest, ARightClickWithoutDevicesShowsTheNotice) {
  // With no audio outputs, a right click on deafen shows a notice in place of the picker.
  engine->setAudioOutputs({});
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  ASSERT_TRUE(st().audioOutputs.isEmpty());
  rightClick(page.deafenButton());
  EXPECT_EQ(AppNoticeBar::forWindow(&page)->text(), "未检测到扬声器");
  // The right click does not count as a tap, so the room is not deafened.
  EXPECT_FALSE(st().deafened);  // a right click is no tap
}

// A right click reaches the button as a press and a context-menu event: one picker opens.
TEST_F(RoomScreenTest, ARightClickOnADockButtonOpensOnePicker) {
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  ASSERT_FALSE(st().audioOutputs.isEmpty());
  // The press and the context-menu event together must open exactly one dialog.
  rightClick(page.deafenButton());
  ASSERT_NE(topDialog(), nullptr);
  EXPECT_EQ(AppDialogLayer::existing(&page)->dialogs().size(), 1);
  EXPECT_FALSE(st().deafened);
}

// ---- the title bar ------------------------------------------------------------------------------

TEST_F(RoomScreenTest, ManagersLockThroughTheTitleBarAndFailuresShowInTheBanner) {
  scriptJoin("v");
  // The "admin" role shows the lock and password buttons.
  RoomScreen& page = open(voiceChannel("v", "admin"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  ASSERT_TRUE(page.lockButton()->isVisible());
  EXPECT_EQ(page.lockButton()->toolTip(), "锁定频道");
  EXPECT_EQ(page.passwordButton()->toolTip(), "设置频道密码");
  // Locking succeeds and the tooltip flips to unlock. The unlock call is then refused with 403.
  server.on("POST", "/api/v1/voice/channels/v/lock", ScriptedReply::empty());
  QTest::mouseClick(page.lockButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return st().channel->voiceLocked; }));
  EXPECT_EQ(page.lockButton()->toolTip(), "解锁频道");
  server.on("DELETE", "/api/v1/voice/channels/v/lock", ScriptedReply::json(403, {{"message", "无权操作"}}));
  QTest::mouseClick(page.lockButton(), Qt::LeftButton);
  // The refusal shows in the banner with the server text. No reconnect is offered while connected,
  // and the channel stays locked.
  ASSERT_TRUE(waitFor([&] { return page.errorBanner()->isVisible(); }));
  EXPECT_EQ(page.findChild<QLabel*>("RoomError")->text(), "无权操作");
  EXPECT_FALSE(page.reconnectButton()->isVisible());  // connected: nothing to reconnect
  EXPECT_TRUE(st().channel->voiceLocked);
}

TEST_F(RoomScreenTest, MembersSeeNoManagerActionsAndNarrowWindowsAMoreMenu) {
  // With no devices and a member's role, the more menu has no entries, and clicking it opens no
  // menu.
  engine->setAudioInputs({});
  engine->setAudioOutputs({});
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v"), 800);
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  EXPECT_FALSE(page.wide());
  EXPECT_FALSE(page.lockButton()->isVisible());
  EXPECT_FALSE(page.chatToggleButton()->isVisible());
  ASSERT_TRUE(page.moreButton()->isVisible());
  EXPECT_TRUE(page.moreMenuCodes().isEmpty());
  QTest::mouseClick(page.moreButton(), Qt::LeftButton);
  drain();
  EXPECT_EQ(page.moreButton()->findChild<QMenu*>(), nullptr);
}

TEST_F(RoomScreenTest, TheMoreMenuOffersManagerAndDeviceEntries) {
  // With one input device and the owner's role, the narrow more menu begins with the two manager
  // entries, then the input device.
  engine->setAudioInputs({{"mic-1", "One", livekit::MediaDevice::Kind::audioInput}});
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v", "owner"), 800);
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  drain();
  const QStringList codes = page.moreMenuCodes();
  EXPECT_EQ(codes.mid(0, 3), (QStringList{"lock", "password", "input"}));
}

// ---- layouts and the chat -----------------------------------------------------------------------

TEST_F(RoomScreenTest, WideWindowsShowTheChatColumnThatCollapses) {
  // In the wide layout there is no tab switch, and the chat column is kChatWidth wide.
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  EXPECT_TRUE(page.wide());
  EXPECT_FALSE(page.tabSwitch()->isVisible());
  EXPECT_EQ(page.chatColumn()->width(), RoomScreen::kChatWidth);
  EXPECT_EQ(page.chatToggleButton()->toolTip(), "收起房间聊天");
  EXPECT_EQ(page.chatPanel()->headerButton()->toolTip(), "收起聊天");
  // Collapsing through the title bar shrinks the column to kChatCollapsedWidth; the panel's own
  // expand button restores it.
  QTest::mouseClick(page.chatToggleButton(), Qt::LeftButton);
  EXPECT_TRUE(page.chatCollapsed());
  EXPECT_TRUE(page.chatPanel()->collapsed());
  EXPECT_EQ(page.chatColumn()->width(), RoomScreen::kChatCollapsedWidth);
  EXPECT_EQ(page.chatToggleButton()->toolTip(), "展开房间聊天");
  QTest::mouseClick(page.chatPanel()->expandButton(), Qt::LeftButton);
  EXPECT_FALSE(page.chatCollapsed());
  EXPECT_EQ(page.chatColumn()->width(), RoomScreen::kChatWidth);
}

TEST_F(RoomScreenTest, NarrowWindowsSwitchBetweenVoiceAndChat) {
  // A held token keeps the page connecting, which hides the share button in the narrow layout.
  scriptJoin("v", true);
  RoomScreen& page = open(voiceChannel("v"), 800);
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connecting; }));
  EXPECT_TRUE(page.tabSwitch()->isVisible());
  EXPECT_TRUE(page.membersArea()->isVisible());
  EXPECT_FALSE(page.chatColumn()->isVisible());
  // On narrow windows the share button waits for the connection.
  EXPECT_FALSE(page.shareButton()->isVisible());
  // The held reply is released only once the server has it, so the release cannot come before the
  // request.
  ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
  server.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  drain();
  EXPECT_TRUE(page.shareButton()->isVisible());

  // The chat tab has index 1 and hides the members area; the chat header button leads back to tab
  // 0.
  QTest::mouseClick(page.chatTab(), Qt::LeftButton);
  EXPECT_EQ(page.narrowTab(), 1);
  EXPECT_FALSE(page.membersArea()->isVisible());
  EXPECT_TRUE(page.chatPanel()->isVisible());
  EXPECT_FALSE(page.chatPanel()->collapsed());
  EXPECT_EQ(page.chatPanel()->headerButton()->toolTip(), "返回语音");
  QTest::mouseClick(page.chatPanel()->headerButton(), Qt::LeftButton);
  EXPECT_EQ(page.narrowTab(), 0);
  EXPECT_TRUE(page.membersArea()->isVisible());
}

TEST_F(RoomScreenTest, SendingClearsTheComposerAndBlanksStay) {
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  drain();
  QLineEdit* field = page.chatPanel()->field();
  ASSERT_TRUE(field->isEnabled());
  // A message of only spaces is not sent, and the field keeps its text.
  field->setText("   ");
  QTest::keyClick(field, Qt::Key_Return);
  drain();
  EXPECT_EQ(field->text(), "   ");

  // The send reply is held, so the busy state can be seen.
  server.on("POST", "/api/v1/channels/v/messages",
            ScriptedReply::json({{"data", {{"id", "m2"}, {"body", "hey"}}}}).held());
  field->setText(" hey ");
  QTest::keyClick(field, Qt::Key_Return);
  // The field clears as soon as the send starts.
  EXPECT_EQ(field->text(), "");
  ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
  drain();
  EXPECT_TRUE(page.chatPanel()->sendBusy());
  EXPECT_FALSE(page.chatPanel()->sendButton()->isEnabled());
  field->setText("next");
  // While busy, another Return is ignored and the text stays in the field.
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(field->text(), "next");
  server.releaseHeld();
  // Releasing the reply lets the message reach the state, after which the panel is no longer busy
  // and shows two rows.
  ASSERT_TRUE(waitFor([&] { return st().messages.size() == 2; }));
  drain();
  EXPECT_FALSE(page.chatPanel()->sendBusy());
  EXPECT_EQ(page.chatPanel()->shownRows().size(), 2);
}

// ---- the parts placed on the page -----------------------------------------------------------------

TEST_F(RoomScreenTest, TheMembersAreaAndThePasswordDialogWorkOnTheJoinedChannel) {
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v", "admin"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  drain();
  // The members area is a RoomContent; with the admin role it allows managing, and its heading
  // counts the current participants.
  auto* members = qobject_cast<RoomContent*>(page.membersArea());
  ASSERT_NE(members, nullptr);
  EXPECT_TRUE(members->canManage());
  EXPECT_EQ(members->headingText(), "房间成员 · " + QString::number(st().participants.size()));

  // Setting a password through the dialog turns on hasPassword in the state. The dialog closes,
  // and the tooltip changes to offer changing or removing the password.
  server.on("PUT", "/api/v1/voice/channels/v/password", ScriptedReply::empty());
  QTest::mouseClick(page.passwordButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return topDialog() && topDialog()->objectName() == "ChannelPasswordDialog"; }));
  topDialog()->findChild<AppTextField*>("ChannelPasswordField")->editor()->setText("abcd");
  topDialog()->findChild<AppTextField*>("ChannelPasswordRepeatField")->editor()->setText("abcd");
  QTest::mouseClick(topDialog()->findChild<QAbstractButton*>("ChannelPasswordSubmit"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return st().channel && st().channel->hasPassword; }));
  drain();
  EXPECT_EQ(page.passwordButton()->toolTip(), "修改或取消频道密码");
  EXPECT_EQ(topDialog(), nullptr);
}

TEST_F(RoomScreenTest, TheAudioSettingsSendTheirChangesToTheRoom) {
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  drain();
  // The echo switch starts from the state's value. One click must flip the value in the room, not
  // just the switch.
  const bool echo = st().echoCancellation;
  QTest::mouseClick(page.audioSettingsButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return topDialog() && topDialog()->objectName() == "AudioSettingsDialog"; }));
  auto* panel = topDialog()->findChild<AudioSettingsPanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->echoSwitch()->isChecked(), echo);
  panel->echoSwitch()->click();
  ASSERT_TRUE(waitFor([&] { return st().echoCancellation != echo; }));
}

TEST_F(RoomScreenTest, TheMicrophoneToggleTurnsTheMicrophoneOff) {
  scriptJoin("v");
  RoomScreen& page = open(voiceChannel("v"));
  ASSERT_TRUE(waitFor([&] { return st().status == Status::connected; }));
  drain();
  // Tapping the microphone turns it off in the state, and the button then offers "开麦".
  ASSERT_TRUE(page.micButton()->tappable());
  QTest::mouseClick(page.micButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return !st().microphoneEnabled; }));
  drain();
  EXPECT_FALSE(page.micButton()->micOn());
  EXPECT_EQ(page.micButton()->label(), "开麦");
}

}  // namespace
}  // namespace qorvel::test
