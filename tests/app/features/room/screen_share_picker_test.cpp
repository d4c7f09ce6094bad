// The screen-share picker: live sources by type, the tier chips, the sound switch and its result.

#include "design_system/overlay/app_dialog_layer.h"
#include "tests/support/screenshot.h"
#include "features/room/screen_share_picker.h"
#include "features/room/screen_share_quality.h"
#include "platform/livekit/simulated/simulated_desktop_capturer.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qorvel::test {
namespace {

using livekit::DesktopSource;
using livekit::DesktopSourceType;
using Tier = ScreenShareQuality;

// Encodes a solid-colour image of the given size as PNG bytes, giving the simulated capturer a
// thumbnail that decodes. The buffer writes straight into `bytes`, so the array holds the whole
// file once save returns.
QByteArray png(QColor color, QSize size = {160, 90}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Shows a 1280x720 host window and seeds the simulated capturer with one screen and two windows.
// Every test opens the picker through open() and finds it again through the dialog layer on that
// window.
class ScreenSharePickerTest : public ::testing::Test {
 public:
  void SetUp() override {
    window.resize(1280, 720);
    window.show();
    // Sources go in this order, so tiles of one type appear in insertion order: the window tab
    // lists window:a before window:b.
    capturer->add({"screen:1", "屏幕 1", DesktopSourceType::screen, {}});
    capturer->add({"window:a", "编辑器", DesktopSourceType::window, {}});
    capturer->add({"window:b", "浏览器", DesktopSourceType::window, {}});
  }
  void TearDown() override {
    // Dismissing a picker that is still open lets its coroutine finish and drop its capturer
    // subscriptions before the fixture goes away.
    if (auto* d = dialog()) d->dismiss();
    drain();
  }
  // Runs twenty passes of the event loop so queued signals, posted events and coroutine
  // resumptions have run before the next check. A fixed count keeps each test synchronous without
  // timed waits.
  static void drain() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  // Opens the picker; `result` is filled when it closes.
  void open(bool allowOriginal = false, bool audio = false, Tier tier = Tier::standard) {
    // Both outputs are reset on each open so a previous picker's result cannot leak into the next
    // check; ClosingWithoutConfirmingGivesNothing reopens in a loop and relies on this.
    closed = false;
    result.reset();
    // The coroutine lambda is called at once. It runs up to its co_await and returns, then resumes
    // when the picker closes, storing the request (empty if dismissed) and setting `closed`. The
    // fixture is passed as an argument because the lambda captures nothing.
    [](ScreenSharePickerTest* self, bool a, bool s, Tier t) -> QCoro::Task<void> {
      // Uses the capturer a test placed in `desktop` when there is one, otherwise the simulated
      // one.
      std::shared_ptr<livekit::DesktopCapturer> source = self->desktop;
      if (!source) source = self->capturer;
      auto r = co_await showScreenSharePicker(&self->window, source, a, s, t);
      self->result = r;
      self->closed = true;
    }(this, allowOriginal, audio, tier);
    // Lets the layer build and show the picker before checking that it exists.
    drain();
    ASSERT_NE(dialog(), nullptr);
  }
  // Returns null when the window has no dialog layer or when its top dialog is not a picker, so
  // tests can also use it to check that the picker has gone.
  ScreenSharePickerDialog* dialog() {
    auto* layer = AppDialogLayer::existing(&window);
    return layer ? qobject_cast<ScreenSharePickerDialog*>(layer->topDialog()) : nullptr;
  }
  QStringList tileNames() {
    QStringList names;
    for (auto* tile : dialog()->tiles()) names << tile->source().name;
    return names;
  }
  QStringList chipTexts() {
    QStringList texts;
    for (auto* chip : dialog()->qualityChips()) texts << chip->text();
    return texts;
  }
  // Left-clicks the widget's centre, then drains so slots reached through queued connections have
  // run before the next expectation.
  void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    drain();
  }
  void shot(const QString& name) {
    EXPECT_TRUE(qorvel::testing::saveScreenshot(window, name));
  }

  // Parent of the dialog layer; its size sets the picker's size hint, as TheSizeFollowsTheWindow
  // checks.
  QWidget window;
  std::shared_ptr<livekit::SimulatedDesktopCapturer> capturer =
      std::make_shared<livekit::SimulatedDesktopCapturer>();
  // Set to pick from another capturer than the simulated one.
  std::shared_ptr<livekit::DesktopCapturer> desktop;
  // Empty both while the picker is open and after a close without a choice; `closed` tells the two
  // apart.
  std::optional<ScreenShareStartRequest> result;
  bool closed = false;
};

TEST_F(ScreenSharePickerTest, OpensOnScreensWithTheFirstSelectedAndConfirmsTheChoice) {
  // Opens with sound on and the high tier, so the dialog's starting state must echo these
  // arguments.
  open(false, true, Tier::high);
  auto* d = dialog();
  EXPECT_EQ(d->sourceType(), DesktopSourceType::screen);
  // The first listing requested from the capturer is for screens alone.
  EXPECT_EQ(capturer->listings().first(), QList<DesktopSourceType>{DesktopSourceType::screen});
  EXPECT_FALSE(d->loading());
  EXPECT_EQ(tileNames(), QStringList{"屏幕 1"});  // one monitor: one tile
  EXPECT_EQ(d->selectedId(), "screen:1");
  EXPECT_TRUE(d->tiles().first()->selected());
  EXPECT_EQ(d->quality(), Tier::high);
  EXPECT_TRUE(d->captureAudio());
  EXPECT_TRUE(d->audioSwitch()->isChecked());
  ASSERT_NE(d->refreshTimer(), nullptr);
  EXPECT_TRUE(d->refreshTimer()->isActive());
  EXPECT_EQ(d->refreshTimer()->interval(), 3000);
  // Emits the timer's signal by hand instead of waiting three seconds; the capturer must then
  // record exactly one refresh.
  QMetaObject::invokeMethod(d->refreshTimer(), "timeout");
  EXPECT_EQ(capturer->refreshes().size(), 1);
  shot("screen_share_picker");

  // Change the tier and the sound, then start.
  for (auto* chip : d->qualityChips())
    if (chip->text().startsWith("流畅")) click(chip);
  // Only the chip whose text starts with 流畅 was clicked, which maps to the smooth tier.
  EXPECT_EQ(d->quality(), Tier::smooth);
  click(d->audioSwitch());
  EXPECT_FALSE(d->captureAudio());
  // The Start button is found by its object name.
  click(d->findChild<QAbstractButton*>("pickerStart"));
  ASSERT_TRUE(closed);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->quality, Tier::smooth);
  EXPECT_FALSE(result->captureAudio);
  EXPECT_EQ(result->desktopSourceId, "screen:1");
  // Flushes deferred deletes so the closed dialog is really destroyed before the receivers are
  // counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(capturer->receiverCount(), 0);  // every subscription went with it
}

TEST_F(ScreenSharePickerTest, WithoutOriginalPermissionFourChipsAndTheHint) {
  // Asks for original20k without permission: the picker falls back to standard and offers only the
  // four non-original chips plus the hint label.
  open(false, false, Tier::original20k);
  EXPECT_EQ(dialog()->quality(), Tier::standard);
  EXPECT_EQ(chipTexts(), (QStringList{"流畅（720p · 15 FPS）", "标准（720p · 30 FPS）",
                                      "高清（1080p · 30 FPS）", "高帧率（1080p · 60 FPS）"}));
  EXPECT_NE(dialog()->findChild<QLabel*>("pickerOriginalHint"), nullptr);
  // Exactly one chip is checked, the standard one; the chip text is streamed so that a failure
  // names the chip.
  for (auto* chip : dialog()->qualityChips())
    EXPECT_EQ(chip->isChecked(), chip->text().startsWith("标准")) << chip->text().toStdString();
  dialog()->dismiss();
  drain();

  // With permission the requested original tier is kept, two more chips appear for six in all, and
  // the hint label is absent.
  open(true, false, Tier::original20k);
  EXPECT_EQ(dialog()->quality(), Tier::original20k);
  EXPECT_EQ(chipTexts().size(), 6);
  EXPECT_EQ(chipTexts().last(), "原画 20M（原画 · 60 FPS · 20 Mbps）");
  EXPECT_EQ(dialog()->findChild<QLabel*>("pickerOriginalHint"), nullptr);
}

TEST_F(ScreenSharePickerTest, SwitchingTabsEnumeratesAgainAndSelectsTheFirstOfTheType) {
  open();
  // Index 1 is the window tab. Switching asks the capturer for a new listing instead of filtering
  // a cached one.
  dialog()->tabs()->setCurrentIndex(1);
  drain();
  EXPECT_EQ(dialog()->sourceType(), DesktopSourceType::window);
  EXPECT_EQ(tileNames(), (QStringList{"编辑器", "浏览器"}));
  EXPECT_EQ(dialog()->selectedId(), "window:a");
  click(dialog()->tiles()[1]);
  EXPECT_EQ(dialog()->selectedId(), "window:b");
  EXPECT_TRUE(dialog()->tiles()[1]->selected());
  EXPECT_FALSE(dialog()->tiles()[0]->selected());
  shot("screen_share_picker_windows");

  dialog()->tabs()->setCurrentIndex(0);
  drain();
  EXPECT_EQ(dialog()->selectedId(), "screen:1");
  // Three listings in all: screens on open, windows on the first switch, and screens again on the
  // switch back.
  EXPECT_EQ(capturer->listings().size(), 3);
  EXPECT_EQ(capturer->listings()[1], QList<DesktopSourceType>{DesktopSourceType::window});
  EXPECT_EQ(capturer->listings()[2], QList<DesktopSourceType>{DesktopSourceType::screen});
}

TEST_F(ScreenSharePickerTest, ASelectedWindowThatClosesLeavesNothingToStart) {
  open();
  dialog()->tabs()->setCurrentIndex(1);
  drain();
  // Removing the selected window drops its tile and leaves nothing selected; the selection does
  // not move to the remaining tile.
  capturer->remove("window:a");
  drain();
  EXPECT_EQ(tileNames(), QStringList{"浏览器"});
  EXPECT_FALSE(dialog()->selectedId().has_value());
  // With no selection, Start keeps the dialog open and sets the error, which makes the pickerError
  // label visible.
  click(dialog()->findChild<QAbstractButton*>("pickerStart"));
  EXPECT_FALSE(closed);
  EXPECT_EQ(dialog()->error(), "请先选择要共享的屏幕或窗口");
  EXPECT_TRUE(dialog()->findChild<QLabel*>("pickerError")->isVisibleTo(dialog()));
  // A tap on a tile picks it and clears the error.
  click(dialog()->tiles()[0]);
  EXPECT_FALSE(dialog()->error().has_value());
  // A window that appears joins the grid.
  capturer->add({"window:c", "终端", DesktopSourceType::window, {}});
  drain();
  EXPECT_EQ(tileNames(), (QStringList{"浏览器", "终端"}));
}

TEST_F(ScreenSharePickerTest, TilesFollowTheirNameAndThumbnail) {
  open();
  // The same tile pointer is read after each update, so thumbnails and renames must update this
  // tile rather than rebuild the grid.
  auto* tile = dialog()->tiles().first();
  EXPECT_FALSE(tile->hasThumbnail());  // a monitor glyph until the first thumbnail
  capturer->setThumbnail("screen:1", png(Qt::darkCyan));
  drain();
  EXPECT_TRUE(tile->hasThumbnail());
  capturer->setThumbnail("screen:1", "not an image");  // the last good one stays
  EXPECT_TRUE(tile->hasThumbnail());
  capturer->rename("screen:1", "主屏幕");
  EXPECT_EQ(tile->source().name, "主屏幕");
  shot("screen_share_picker_thumbnail");
}

TEST_F(ScreenSharePickerTest, EmptyTypesAndFailedListingsSayWhy) {
  // Both windows are removed before opening, so the window tab has no source and shows the empty
  // text instead of tiles.
  capturer->remove("window:a");
  capturer->remove("window:b");
  open();
  dialog()->tabs()->setCurrentIndex(1);
  drain();
  EXPECT_EQ(dialog()->emptyText(), "未检测到可共享窗口");

  // The next listing fails. Switching back to screens triggers it: the failure text shows in the
  // error, loading ends, and refreshing goes on.
  capturer->failNextListing("no capture");
  dialog()->tabs()->setCurrentIndex(0);
  drain();
  EXPECT_EQ(dialog()->error(), "无法枚举可共享画面：no capture");
  EXPECT_FALSE(dialog()->loading());
  EXPECT_TRUE(dialog()->refreshTimer()->isActive());  // left running
}

TEST_F(ScreenSharePickerTest, ClosingWithoutConfirmingGivesNothing) {
  // Each way of closing is a named lambda, so one loop can check them all and SCOPED_TRACE can
  // name the way that failed.
  struct Way {
    const char* name;
    std::function<void(ScreenSharePickerTest&)> close;
  };
  const Way ways[] = {
      {"close button",
       [](ScreenSharePickerTest& t) { t.click(t.dialog()->findChild<QWidget*>("pickerClose")); }},
      {"cancel",
       [](ScreenSharePickerTest& t) { t.click(t.dialog()->findChild<QWidget*>("pickerCancel")); }},
      {"outside",
       [](ScreenSharePickerTest& t) {
         QWidget* layer = AppDialogLayer::existing(&t.window);
         // (5, 5) on the layer lies outside the centred picker, so this is a click on the barrier
         // around it.
         QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
         drain();
       }},
      {"escape",
       [](ScreenSharePickerTest& t) {
         QTest::keyClick(t.dialog(), Qt::Key_Escape);
         drain();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // open() resets `result` and `closed`, and the dialog must be gone after each way, so each
    // pass finds a fresh picker.
    open();
    way.close(*this);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(dialog(), nullptr);
  }
}

// The dialog goes a little after it closes: what the capturer delivers in between, a late
// listing included, reaches neither the picker nor its tiles.
TEST_F(ScreenSharePickerTest, AClosedPickerIgnoresLateResults) {
  open();
  QPointer<ScreenShareSourceTile> tile = dialog()->tiles().first();
  QPointer<ScreenSharePickerDialog> picker = dialog();
  // dismiss() detaches the picker from the capturer at once, with no receivers left and the timer
  // stopped, even though deletion is deferred.
  picker->dismiss();
  ASSERT_TRUE(picker);  // not deleted yet
  EXPECT_EQ(capturer->receiverCount(), 0);
  EXPECT_FALSE(picker->refreshTimer()->isActive());
  // A thumbnail and a new source arrive while the dialog still exists; neither may reach the kept
  // tile or the grid.
  capturer->setThumbnail("screen:1", png(Qt::darkCyan));
  capturer->add({"screen:2", "屏幕 2", DesktopSourceType::screen, png(Qt::darkRed)});
  ASSERT_TRUE(tile);
  EXPECT_FALSE(tile->hasThumbnail());
  EXPECT_EQ(picker->tiles().size(), 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(picker);

  // The next listing is held, so the new picker stays loading. It is destroyed before the listing
  // is released, and the late listing must not reach the destroyed dialog.
  capturer->holdListings();
  open();
  picker = dialog();
  EXPECT_TRUE(picker->loading());
  picker->dismiss();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(picker);
  capturer->releaseListings();  // the listing ends after the picker went
  drain();
  // The open() coroutine still completes, with no request.
  EXPECT_TRUE(closed);
  EXPECT_FALSE(result.has_value());
}

// The desktop's own capturer: the screen's thumbnail, made on its worker, reaches the tile.
TEST_F(ScreenSharePickerTest, ThumbnailsArriveFromTheDesktopCapturer) {
  // Uses the platform's own capturer instead of the simulated one. Its listing arrives
  // asynchronously, hence the five-second waits.
  desktop = livekit::createDesktopCapturer();
  open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog()->loading(); }, 5000));
  ASSERT_FALSE(dialog()->tiles().isEmpty());
  ScreenShareSourceTile* tile = dialog()->tiles().first();
  // Only checks that the first tile is a screen, since the real sources depend on the machine.
  EXPECT_TRUE(tile->source().id.startsWith("screen:"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tile->hasThumbnail(); }, 5000));
}

TEST_F(ScreenSharePickerTest, TheSizeFollowsTheWindow) {
  open();
  // At a 1280x720 window the hint is 720x640. After the window shrinks to 600x500 it is 568x450,
  // smaller than the window in both directions.
  EXPECT_EQ(dialog()->sizeHint(), QSize(720, 640));
  dialog()->dismiss();
  drain();
  // The picker is reopened after the resize, so the size taken at open time is what gets checked.
  window.resize(600, 500);
  drain();
  open();
  EXPECT_EQ(dialog()->sizeHint(), QSize(568, 450));
}

}  // namespace
}  // namespace qorvel::test
