// The share stage card, the large viewer and the picture-in-picture player, on the simulated
// room with a fake window manager.

#include "core/auth/auth_controller.h"
#include "tests/support/screenshot.h"
#include "core/desktop_shell/window_manager.h"
#include "core/desktop_shell/window_manager_provider.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "design_system/widgets/app_button.h"
#include "features/room/desktop_capturer_provider.h"
#include "features/room/room_control_button.h"
#include "features/room/room_screen.h"
#include "features/room/screen_share_picker.h"
#include "features/room/screen_share_pip.h"
#include "features/room/screen_share_stage.h"
#include "features/room/screen_share_toggle.h"
#include "features/room/screen_share_tracks.h"
#include "features/room/screen_share_viewer.h"
#include "features/room/share_glyphs.h"
#include "platform/livekit/simulated/simulated_desktop_capturer.h"
#include "tests/app/features/room/voice_room_fixture.h"

#include <QMenu>
#include <QVBoxLayout>
#include <QSlider>
#include <QToolButton>

namespace qorvel::test {
namespace {

using livekit::TrackKind;
using livekit::TrackSource;
using testing::awaitTask;
using Watch = ScreenShareWatchMode;

// Window manager that only tracks full screen: isFullScreen reports the last value set, and
// `changes` logs each request in order. Every other call does nothing.
class FakeWindowManager : public WindowManager {
 public:
  void ensureInitialized() override {}
  void setTitle(const QString&) override {}
  void setPreventClose(bool) override {}
  void setCloseListener(CloseListener) override {}
  void minimize() override {}
  void destroy() override {}
  bool isFullScreen() const override { return fullScreen; }
  void setFullScreen(bool on) override {
    fullScreen = on;
    changes << on;
  }
  bool fullScreen = false;
  QList<bool> changes;
};

// Auth controller whose build yields a signed-in user with id u1 and nickname Ann, so room code
// that needs a current user has one.
class SignedInAnn : public AuthController {
 public:
  AuthState build() override {
    AppUser user;
    user.id = "u1";
    user.nickname = "Ann";
    return AuthState::signedInAs(user);
  }
};

class ScreenShareStageTest : public VoiceRoomFixture {
 public:
  // Swaps in the window manager, auth and desktop capturer providers for the fixture's container,
  // so the code under test reaches the fake window manager, Ann and the simulated capturer.
  std::vector<state::Override> extraOverrides() override {
    std::vector<state::Override> out;
    // Passed by address, so tests read `windows` directly to see what the viewer asked of the
    // window.
    out.push_back(windowManagerProvider.overrideWithValue(static_cast<WindowManager*>(&windows)));
    out.push_back(authProvider.overrideWith([] { return std::make_unique<SignedInAnn>(); }));
    out.push_back(desktopCapturerProvider.overrideWithValue(
        std::static_pointer_cast<livekit::DesktopCapturer>(capturer)));
    return out;
  }
  void SetUp() override {
    VoiceRoomFixture::SetUp();
    page.resize(1280, 720);
    page.show();
  }
  void TearDown() override {
    // Open viewers are closed with no result so the coroutines awaiting them finish before the
    // widgets are deleted.
    for (auto* d : page.findChildren<ScreenShareViewerDialog*>()) d->closeWith(std::nullopt);
    drain();
    // The screens go before the container they read.
    qDeleteAll(page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    VoiceRoomFixture::TearDown();
  }
  // A remote member who shares a picture with one frame in it.
  std::shared_ptr<livekit::SimulatedRemoteParticipant> sharer(const QString& name = "Bob") {
    // The identity is the lower-cased name, which is how tests later fetch this member with
    // simulatedRemote("bob").
    auto p = room()->addRemoteParticipant({.identity = name.toLower(), .name = name});
    // Publishes screen-share video and its sound. Only the video gets a frame, a 1920x1080 fill,
    // and only when the track is the simulated remote kind.
    auto pub = p->publishTrack(TrackKind::video, TrackSource::screenShare);
    p->publishTrack(TrackKind::audio, TrackSource::screenShareAudio);
    if (auto video = std::dynamic_pointer_cast<livekit::SimulatedRemoteVideoTrack>(pub->track())) {
      QImage frame(1920, 1080, QImage::Format_RGB32);
      frame.fill(QColor(40, 90, 160));
      video->pushFrame(frame);
    }
    // Lets the room pick up the publications before the caller checks the card.
    drain();
    return p;
  }
  // Used as a lookup: tests expect null whenever no viewer dialog is open on the page.
  ScreenShareViewerDialog* viewerDialog() { return openScreenShareViewerDialog(&page); }
  void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    drain();
  }
  QStringList buttonLabels(const ScreenShareStage& stage) {
    QStringList out;
    for (auto* b : stage.buttons()) out << b->label();
    return out;
  }
  void shot(QWidget* w, const QString& name) {
    EXPECT_TRUE(qorvel::testing::saveScreenshot(*w, name));
  }

  // Held by value and handed to the container through the override in extraOverrides.
  FakeWindowManager windows;
  std::shared_ptr<livekit::SimulatedDesktopCapturer> capturer =
      std::make_shared<livekit::SimulatedDesktopCapturer>();
  QWidget page;
};

// ---- the share button ---------------------------------------------------------------------------

TEST_F(ScreenShareStageTest, TheShareButtonAsksThePickerKeepsTheChoiceAndStarts) {
  join("7");
  // Starting a share POSTs the claim and stopping DELETEs it; both get empty replies.
  server.on("POST", "/api/v1/voice/channels/7/screen-share/claim", ScriptedReply::empty());
  server.on("DELETE", "/api/v1/voice/channels/7/screen-share/claim", ScriptedReply::empty());
  capturer->add({"screen:1", "屏幕 1", livekit::DesktopSourceType::screen, {}});
  // Stored preferences ask for original20k with sound. The picker must open on standard, since
  // this user may not use original, and keep sound on.
  updatePrefs([](UserPreferences::Changes& c) {
    c.screenShareQuality = QStringLiteral("original20k");  // not allowed for this user
    c.screenShareAudio = true;
  });
  // Finds the picker as the top dialog of the page's layer, or null.
  const auto picker = [&] {
    auto* layer = AppDialogLayer::existing(&page);
    return layer ? qobject_cast<ScreenSharePickerDialog*>(layer->topDialog()) : nullptr;
  };

  // Closed without a choice: nothing stored, nothing started.
  auto done = start(toggleScreenShare(&page, *container));
  // `done` turns true when the toggle coroutine ends.
  ASSERT_TRUE(waitFor([&] { return picker() != nullptr; }));
  EXPECT_EQ(picker()->quality(), ScreenShareQuality::standard);
  EXPECT_TRUE(picker()->captureAudio());
  picker()->dismiss();
  ASSERT_TRUE(waitFor([&] { return *done; }));
  // Dismissing stores nothing: the preference keeps original20k and the local member gets no share
  // call.
  EXPECT_EQ(prefs().screenShareQuality, "original20k");
  EXPECT_TRUE(local()->screenShareCalls().isEmpty());

  done = start(toggleScreenShare(&page, *container));
  // Also waits for a selection, since sources are listed asynchronously and confirming with
  // nothing selected would be refused.
  ASSERT_TRUE(waitFor([&] { return picker() != nullptr && picker()->selectedId().has_value(); }));
  for (auto* chip : picker()->qualityChips())
    if (chip->text().startsWith("高清")) chip->click();
  // Calls the confirm slot directly instead of clicking Start.
  picker()->_confirm();
  ASSERT_TRUE(waitFor([&] { return *done; }));
  // The confirmed tier is written back as "high" and sound stays on; exactly one share call goes
  // out with the picked source and screen audio.
  EXPECT_EQ(prefs().screenShareQuality, "high");
  EXPECT_TRUE(prefs().screenShareAudio);
  EXPECT_TRUE(st().screenSharing);
  ASSERT_EQ(local()->screenShareCalls().size(), 1);
  EXPECT_EQ(local()->screenShareCalls()[0].options->sourceId, "screen:1");
  EXPECT_TRUE(local()->screenShareCalls()[0].options->captureScreenAudio);

  // Pressed again: the share stops without a picker.
  awaitTask(toggleScreenShare(&page, *container));
  EXPECT_FALSE(st().screenSharing);
  EXPECT_EQ(picker(), nullptr);
}

TEST_F(ScreenShareStageTest, TheRoomPageCarriesTheCardThePlayerAndTheShareButton) {
  join("7");
  server.on("POST", "/api/v1/voice/channels/7/screen-share/claim", ScriptedReply::empty());
  server.on("DELETE", "/api/v1/voice/channels/7/screen-share/claim", ScriptedReply::empty());
  capturer->add({"screen:1", "屏幕 1", livekit::DesktopSourceType::screen, {}});
  // The room screen fills the whole page, so the card, the player and the dialog layer are laid
  // out against the page's size.
  auto* column = new QVBoxLayout(&page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* screen = new RoomScreen(*container, voiceChannel("7"), {}, &page);
  column->addWidget(screen);
  screen->show();
  drain();

  // A member shares: the card sits in the members area, and its small player over the page.
  auto bob = sharer("Bob");
  // The card is looked up inside the members area, where it must live.
  auto* stage = screen->membersArea()->findChild<ScreenShareStage*>();
  ASSERT_NE(stage, nullptr);
  EXPECT_TRUE(stage->active());
  EXPECT_TRUE(waitFor([&] { return stage->isVisible(); }));
  QTest::qWait(300);  // the card grows in before its buttons take clicks
  auto* host = screen->findChild<ScreenSharePipHost*>();
  ASSERT_NE(host, nullptr);
  // The player host stays hidden until pip mode is chosen.
  EXPECT_TRUE(host->isHidden());
  click(stage->buttons().first());  // 小窗
  ASSERT_TRUE(waitFor([&] { return host->overlay() != nullptr && host->overlay()->isVisible(); }));
  EXPECT_EQ(st().screenShareWatchMode, Watch::pip);
  QTest::qWait(300);
  shot(&page, "room_screen_share_pip");
  // Closing the player sets the watch mode back to idle at once, but the overlay is removed only
  // later, hence the wait.
  click(host->overlay()->closeButton());
  EXPECT_EQ(st().screenShareWatchMode, Watch::idle);
  EXPECT_TRUE(waitFor([&] { return host->overlay() == nullptr && host->isHidden(); }));

  // Bob stops; the dock's share button asks the picker and starts ours.
  bob->unpublishTrack(bob->publication(TrackSource::screenShare));
  drain();
  const auto picker = [&] {
    auto* layer = AppDialogLayer::existing(screen);
    return layer ? qobject_cast<ScreenSharePickerDialog*>(layer->topDialog()) : nullptr;
  };
  // A disabled button would ignore the click and the picker wait would time out, so this is
  // checked first.
  ASSERT_TRUE(screen->shareButton()->isEnabled());
  click(screen->shareButton());
  ASSERT_TRUE(waitFor([&] { return picker() != nullptr && picker()->selectedId().has_value(); }));
  picker()->_confirm();
  ASSERT_TRUE(waitFor([&] { return st().screenSharing; }));
  drain();
  EXPECT_EQ(screen->shareButton()->label(), "停止共享");
  // After our share starts, the card names the local member.
  EXPECT_EQ(stage->titleText(), local()->name() + "正在共享屏幕");
  click(screen->shareButton());
  ASSERT_TRUE(waitFor([&] { return !st().screenSharing; }));
  drain();
  EXPECT_EQ(screen->shareButton()->label(), "共享屏幕");
  EXPECT_EQ(picker(), nullptr);
}

// ---- stage --------------------------------------------------------------------------------------

TEST_F(ScreenShareStageTest, TheCardComesWithAShareAndNamesTheWatchMode) {
  join("7");
  auto* column = new QVBoxLayout(&page);
  // A card created on its own, hidden while nobody shares.
  auto* stage = new ScreenShareStage(*container, &page);
  column->addWidget(stage);
  column->addStretch(1);
  drain();
  EXPECT_FALSE(stage->active());
  EXPECT_TRUE(stage->isHidden());

  sharer("Bob");
  EXPECT_TRUE(stage->active());
  EXPECT_EQ(stage->sharerName(), "Bob");
  EXPECT_EQ(stage->titleText(), "Bob正在共享屏幕");
  EXPECT_EQ(stage->subtitleText(), "未在观看 · 不会接收画面与系统声音");
  EXPECT_EQ(buttonLabels(*stage), (QStringList{"小窗", "观看"}));
  EXPECT_TRUE(waitFor([&] { return stage->isVisible(); }));
  QTest::qWait(300);
  shot(stage, "screen_share_stage_idle");

  // Changing the watch mode through the voice state, not the card, still updates the card's
  // subtitle and leaves a single button.
  awaitTask(voice().setScreenShareWatchMode(Watch::pip));
  EXPECT_EQ(stage->subtitleText(), "小窗播放中");
  EXPECT_EQ(buttonLabels(*stage), QStringList{"关闭小窗"});
  // In pip mode that single button returns the watch mode to idle.
  click(stage->buttons().first());
  EXPECT_EQ(st().screenShareWatchMode, Watch::idle);

  awaitTask(voice().setScreenShareWatchMode(Watch::theater));
  EXPECT_EQ(stage->subtitleText(), "观看中");
  EXPECT_EQ(buttonLabels(*stage), QStringList{"回到观看"});

  // The share ends: the card goes.
  auto bob = room()->simulatedRemote("bob");
  // Unpublishing the screen track ends the share; the card turns inactive at once and hides only
  // after events run.
  bob->unpublishTrack(bob->publication(TrackSource::screenShare));
  drain();
  EXPECT_FALSE(stage->active());
  EXPECT_TRUE(waitFor([&] { return stage->isHidden(); }));
}

TEST_F(ScreenShareStageTest, WatchOpensOneViewerAndClosingItGoesBackToIdle) {
  join("7");
  sharer("Bob");
  auto* stage = new ScreenShareStage(*container, &page);
  drain();
  // Two quick presses on the watch button: the second finds the card busy. The first may
  // already hide the button, so it is held rather than looked up again.
  AppButton* watch = stage->buttons()[1];
  watch->click();
  // busy turns true synchronously on the first click, so the second click finds the card busy and
  // only one viewer dialog opens.
  EXPECT_TRUE(stage->busy());
  watch->click();
  ASSERT_TRUE(waitFor([&] { return viewerDialog() != nullptr; }));
  drain();
  EXPECT_EQ(page.findChildren<ScreenShareViewerDialog*>().size(), 1);
  EXPECT_EQ(st().screenShareWatchMode, Watch::theater);
  EXPECT_EQ(stage->subtitleText(), "观看中");
  auto bob = room()->simulatedRemote("bob");
  // Watching enables Bob's screen-share publication, and going back to idle disables it again.
  EXPECT_TRUE(bob->publication(TrackSource::screenShare)->isEnabled());
  ScreenShareViewer* viewer = viewerDialog()->viewer();
  EXPECT_EQ(viewer->title(), "Bob的屏幕共享");
  shot(&page, "screen_share_viewer");

  // A click on the barrier closes it.
  QTest::mouseClick(viewerDialog(), Qt::LeftButton, {}, QPoint(5, 5));
  drain();
  EXPECT_TRUE(waitFor([&] { return st().screenShareWatchMode == Watch::idle; }));
  EXPECT_TRUE(waitFor([&] { return !stage->busy(); }));
  EXPECT_FALSE(bob->publication(TrackSource::screenShare)->isEnabled());
}

TEST_F(ScreenShareStageTest, WithoutAPictureWatchingGivesUpAndReturnsToIdle) {
  join("7");
  auto bob = room()->addRemoteParticipant({.identity = "bob", .name = "Bob"});
  // No frame can arrive, so the watch attempt must give up on its own; the longer wait leaves it
  // time to do so.
  bob->publishTrack(TrackKind::video, TrackSource::screenShare, false, false);  // never subscribed
  drain();
  auto* stage = new ScreenShareStage(*container, &page);
  drain();
  ASSERT_TRUE(stage->active());
  auto done = start(stage->_openWatch());
  ASSERT_TRUE(waitFor([&] { return *done; }, 10000));
  EXPECT_EQ(viewerDialog(), nullptr);
  EXPECT_EQ(st().screenShareWatchMode, Watch::idle);
  EXPECT_FALSE(stage->busy());
}

// ---- viewer -------------------------------------------------------------------------------------

TEST(ScreenShareViewerSizeTest, SixteenByNineInsideTheAllowedBox) {
  // Both results are 16:9: 1920x1080 gives 1280x720, and 800x600 gives 736x414, since 736 × 9 =
  // 414 × 16 = 6624.
  EXPECT_EQ(ScreenShareViewer::framedSize({1920, 1080}), QSizeF(1280, 720));
  EXPECT_EQ(ScreenShareViewer::framedSize({800, 600}), QSizeF(736, 414));
  // Very small windows still get the minimum box.
  const QSizeF tiny = ScreenShareViewer::framedSize({200, 100});
  EXPECT_NEAR(tiny.width() / tiny.height(), 16.0 / 9.0, 1e-9);
  EXPECT_LE(tiny.width(), 320);
}

TEST_F(ScreenShareStageTest, EscapeLeavesFullScreenFirstThenCloses) {
  join("7");
  sharer("Bob");
  // Opens the viewer directly on the track found in the room, without going through the card.
  auto done = start(openScreenShareViewer(&page, *container, QString("Bob"),
                                          findScreenShareTrack(voice().liveKitRoom().get())));
  ASSERT_TRUE(waitFor([&] { return viewerDialog() != nullptr; }));
  ScreenShareViewer* viewer = viewerDialog()->viewer();
  drain();
  // Full screen goes through the window manager: the fake records it, the viewer reports OS full
  // screen, and the viewer fills the dialog.
  click(viewer->fullscreenButton());
  EXPECT_TRUE(windows.fullScreen);
  EXPECT_TRUE(viewer->osFullscreen());
  EXPECT_EQ(viewer->fullscreenButton()->toolTip(), "退出全屏");
  EXPECT_EQ(viewer->geometry(), viewerDialog()->rect());  // fills the window

  // The first Escape only leaves full screen; the dialog stays open.
  QTest::keyClick(viewer, Qt::Key_Escape);
  drain();
  EXPECT_FALSE(windows.fullScreen);
  EXPECT_NE(viewerDialog(), nullptr);
  // Framed again: 16:9 inside 1177.6 x 590.4.
  EXPECT_NEAR(viewer->width(), 1050, 1);
  EXPECT_NEAR(viewer->height(), 590, 1);
  // The second Escape closes the viewer, ending the coroutine and returning the watch mode to
  // idle.
  QTest::keyClick(viewer, Qt::Key_Escape);
  ASSERT_TRUE(waitFor([&] { return *done; }));
  EXPECT_EQ(st().screenShareWatchMode, Watch::idle);
}

TEST_F(ScreenShareStageTest, TheViewersControlsDriveTheShareSound) {
  join("7");
  sharer("Bob");
  start(openScreenShareViewer(&page, *container, QString("Bob"),
                              findScreenShareTrack(voice().liveKitRoom().get())));
  ASSERT_TRUE(waitFor([&] { return viewerDialog() != nullptr; }));
  ScreenShareViewer* viewer = viewerDialog()->viewer();
  drain();
  // Hidden until the pointer comes near or the user pins them.
  EXPECT_FALSE(viewer->controlsVisible());
  // Space pins the controls, making them visible without the pointer nearby.
  QTest::keyClick(viewer, Qt::Key_Space);
  EXPECT_TRUE(viewer->controlsPinned());
  EXPECT_TRUE(viewer->controlsVisible());
  QTest::mouseMove(viewer, QPoint(viewer->width() / 2, viewer->height() - 20));
  drain();

  // Muting sets the state, swaps glyph and tooltip, and drops the slider to 0.
  click(viewer->soundButton());
  EXPECT_TRUE(st().screenShareMuted);
  EXPECT_EQ(viewer->soundButton()->glyph(), ShareGlyph::speakerMuted);
  EXPECT_EQ(viewer->soundButton()->toolTip(), "取消静音");
  EXPECT_EQ(viewer->volumeSlider()->value(), 0);
  // Moving the slider from 0 while muted unmutes and sets the volume.
  viewer->volumeSlider()->setSliderPosition(30);
  viewer->volumeSlider()->triggerAction(QAbstractSlider::SliderMove);
  drain();
  EXPECT_FALSE(st().screenShareMuted);
  EXPECT_DOUBLE_EQ(st().screenShareVolume, 0.3);
  EXPECT_EQ(viewer->soundButton()->glyph(), ShareGlyph::speakerQuiet);

  // The quality menu: labels with a tick on the current one.
  QStringList entries;
  // The current quality, auto, carries the tick. Triggering the second of the four entries picks
  // smooth, and the button's text follows.
  for (QAction* a : viewer->qualityButton()->menu()->actions()) entries << a->text();
  EXPECT_EQ(entries.first(), "自动  按网络自适应  ✓");
  EXPECT_EQ(entries.size(), 4);
  viewer->qualityButton()->menu()->actions()[1]->trigger();
  drain();
  EXPECT_EQ(st().screenShareViewerQuality, ScreenShareViewerQuality::smooth);
  EXPECT_EQ(viewer->qualityButton()->text(), "流畅");
  shot(&page, "screen_share_viewer_controls");

  // Disconnected: sound, slider and refresh wait; the rest stays.
  room()->simulateReconnecting();
  drain();
  EXPECT_FALSE(viewer->soundButton()->isEnabled());
  EXPECT_FALSE(viewer->volumeSlider()->isEnabled());
  EXPECT_FALSE(viewer->refreshButton()->isEnabled());
  EXPECT_TRUE(viewer->qualityButton()->isEnabled());
  EXPECT_TRUE(viewer->pipButton()->isEnabled());
}

TEST_F(ScreenShareStageTest, ThePipButtonLeavesFullScreenAndShowsThePlayer) {
  join("7");
  sharer("Bob");
  auto* stage = new ScreenShareStage(*container, &page);
  // The card and the player host exist so the test can see both follow the watch mode that the
  // viewer's pip button sets.
  auto* host = new ScreenSharePipHost(*container, &page);
  drain();
  auto done = start(openScreenShareViewer(&page, *container, QString("Bob"),
                                          findScreenShareTrack(voice().liveKitRoom().get())));
  ASSERT_TRUE(waitFor([&] { return viewerDialog() != nullptr; }));
  ScreenShareViewer* viewer = viewerDialog()->viewer();
  drain();
  click(viewer->fullscreenButton());
  ASSERT_TRUE(windows.fullScreen);
  // Leaving for pip from full screen first restores the window through the window manager, then
  // ends the viewer in pip mode.
  click(viewer->pipButton());
  ASSERT_TRUE(waitFor([&] { return *done; }));
  EXPECT_FALSE(windows.fullScreen);
  EXPECT_EQ(st().screenShareWatchMode, Watch::pip);
  EXPECT_EQ(stage->subtitleText(), "小窗播放中");
  ASSERT_NE(host->overlay(), nullptr);
  // The player opens at (16, 96) with a 280x158 size.
  EXPECT_EQ(host->overlay()->pos(), QPoint(16, 96));
  EXPECT_EQ(host->overlay()->size(), QSize(280, 158));
  QTest::qWait(250);
  shot(&page, "screen_share_pip");

  // Closing the player from its own strip.
  click(host->overlay()->closeButton());
  // The watch mode turns idle at once; the overlay is removed only after events run.
  EXPECT_EQ(st().screenShareWatchMode, Watch::idle);
  drain();
  EXPECT_EQ(host->overlay(), nullptr);
}

// ---- player -------------------------------------------------------------------------------------

TEST(ScreenSharePipPositionTest, KeepsEightFromEveryEdge) {
  const QSize page(1280, 720);
  EXPECT_EQ(ScreenSharePipOverlay::clampedPosition({16, 96}, page), QPoint(16, 96));
  // With the 8 px margin the furthest allowed position is 1280 − 288 = 992 by 720 − 166 = 554,
  // leaving 8 px beside and below a 280x158 player.
  EXPECT_EQ(ScreenSharePipOverlay::clampedPosition({5000, 5000}, page), QPoint(1280 - 288, 720 - 166));
  // Negative coordinates clamp to the 8 px margin from the top-left.
  EXPECT_EQ(ScreenSharePipOverlay::clampedPosition({-50, -50}, page), QPoint(8, 8));
  // Too small for the margins: the furthest corner allowed, never outside.
  EXPECT_EQ(ScreenSharePipOverlay::clampedPosition({100, 100}, QSize(250, 150)), QPoint(0, 0));
}

TEST_F(ScreenShareStageTest, ThePlayerDragsExpandsAndCarriesTheSound) {
  join("7");
  sharer("Bob");
  auto* host = new ScreenSharePipHost(*container, &page);
  awaitTask(voice().setScreenShareWatchMode(Watch::pip));
  ASSERT_TRUE(waitFor([&] { return host->overlay() != nullptr; }));
  ScreenSharePipOverlay* player = host->overlay();

  // Dragged past the right edge: it stops 8 from it.
  QTest::mousePress(player, Qt::LeftButton, {}, QPoint(100, 50));
  QTest::mouseMove(player, QPoint(100 + 3000, 50));
  QTest::mouseRelease(player, Qt::LeftButton, {}, QPoint(100 + 3000, 50));
  drain();
  EXPECT_EQ(player->pos().x(), 1280 - 288);

  // Sound: muting shows the slider; moving it from 0 unmutes.
  EXPECT_FALSE(player->showsVolume());
  click(player->soundButton());
  EXPECT_TRUE(st().screenShareMuted);
  EXPECT_TRUE(player->showsVolume());
  EXPECT_EQ(player->volumeSlider()->value(), 0);
  player->volumeSlider()->setSliderPosition(60);
  player->volumeSlider()->triggerAction(QAbstractSlider::SliderMove);
  drain();
  EXPECT_FALSE(st().screenShareMuted);
  EXPECT_DOUBLE_EQ(st().screenShareVolume, 0.6);

  // A double click opens the large viewer.
  QTest::mouseDClick(player, Qt::LeftButton, {}, QPoint(140, 40));
  // A double click moves the watch mode to theater, opens the viewer and removes the pip overlay.
  ASSERT_TRUE(waitFor([&] { return viewerDialog() != nullptr; }));
  EXPECT_EQ(st().screenShareWatchMode, Watch::theater);
  drain();
  EXPECT_EQ(host->overlay(), nullptr);
}

}  // namespace
}  // namespace qorvel::test
