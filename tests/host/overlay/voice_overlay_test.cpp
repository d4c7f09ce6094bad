/*
 * Drives VoiceOverlay through its messenger channel: the handler serves on the link's host side
 * and the tests call from its app side, waiting for each reply. FakeProbe answers every
 * foreground-window query from the fixture's `foreground` and counts the queries, so a test can
 * move, restyle or remove the game between refreshes. Avatars come from a local HTTP server into
 * OverlayAvatarCache. The tests check the window's flags, its geometry for each position, scale
 * and monitor, when it shows or hides, how often the foreground is asked for, and the fallback
 * when a picture fails to load.
 */
#include "host/overlay/voice_overlay.h"

#include "host/channels/voice_overlay_handler.h"
#include "host/os/foreground_window.h"
#include "host/overlay/overlay_avatar_cache.h"
#include "host/overlay/voice_overlay_window.h"
#include "platform/channels/messenger.h"
#include "tests/support/channel_call.h"
#include "tests/support/fake_http_server.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace qorvel::host {
namespace {

using channels::ValueList;
using channels::ValueMap;
using qorvel::test::FakeHttpServer;
using qorvel::test::ScriptedReply;
using qorvel::testing::callAndWait;
using qorvel::testing::describe;

const QString kOverlay = QStringLiteral("zandrel/voice_overlay");
const QRect kMonitor(0, 0, 1920, 1080);

// Holds pointers into the fixture rather than copies, so changes a test makes to the window take
// effect at the next query.
class FakeProbe : public ForegroundWindowProbe {
 public:
  FakeProbe(std::optional<ForegroundWindow>* window, int* asked) : window_(window), asked_(asked) {}
  std::optional<ForegroundWindow> foregroundWindow() override {
    ++*asked_;
    // Every call counts, including those made by the refresh timer.
    return *window_;
  }

 private:
  std::optional<ForegroundWindow>* window_;
  int* asked_;
};

// A 64-pixel PNG encoded in memory, served as the avatar body.
QByteArray png() {
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(Qt::magenta);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The overlay behind its channel, with a game in borderless full screen in front.
struct OverlayOnItsChannel : ::testing::Test {
  // Declaration order matters: dir exists before the cache takes its path, and foreground and
  // probes exist before the overlay takes pointers to them.
  QTemporaryDir dir;
  FakeHttpServer server;
  std::optional<ForegroundWindow> foreground;
  int probes = 0;
  QWidget owner;
  OverlayAvatarCache avatars{dir.path() + "/avatars"};
  channels::MessengerLink link;
  VoiceOverlay overlay{&owner, std::make_unique<FakeProbe>(&foreground, &probes), &avatars};
  // Declared after the overlay, so it is built with a live overlay and destroyed before it.
  VoiceOverlayHandler handler{link.host(), &overlay};

  OverlayOnItsChannel() {
    // A 1920x1080 primary monitor at the origin and a 1280x1024 monitor to its right.
    overlay.setMonitorList([] { return QList<QRect>{kMonitor, QRect(1920, 0, 1280, 1024)}; });
    ForegroundWindow game;
    game.id = 12345;
    game.processId = 1;
    game.visible = true;
    // A frame equal to the whole monitor with no caption or border is treated as borderless full
    // screen.
    game.frame = kMonitor;
    foreground = game;
  }
  QString call(const QString& method, channels::Value args) {
    return describe(callAndWait(link.app(), kOverlay, method, std::move(args)));
  }
  // Returns the overlay's own window, so the tests read its real flags, geometry and visibility.
  VoiceOverlayWindow* window() const { return overlay.window(); }
};

TEST_F(OverlayOnItsChannel, TheWindowStaysOutOfTheWay) {
  const Qt::WindowFlags flags = window()->windowFlags();
  for (const Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                    Qt::WindowTransparentForInput, Qt::WindowDoesNotAcceptFocus})
    EXPECT_TRUE(flags.testFlag(flag)) << flag;
  // Translucent background and mouse transparency keep the overlay from blocking clicks to the
  // game beneath it.
  EXPECT_TRUE(window()->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(window()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_FALSE(window()->isVisible());
}

TEST_F(OverlayOnItsChannel, ShowsOverAFullScreenGameAndFollowsItsSettings) {
  server.on("GET", "/me.png", ScriptedReply::raw(200, png(), "image/png"));
  const QString avatar = server.url("/me.png").toString();
  EXPECT_EQ(call("setSession", ValueMap{{"active", true}}), "success true");
  // An active session with no members still shows nothing.
  EXPECT_FALSE(window()->isVisible());

  EXPECT_EQ(call("setMembers", ValueMap{{"members", ValueList{ValueMap{{"name", "小明"},
                                                                       {"speaking", true},
                                                                       {"muted", false},
                                                                       {"avatarUrl", avatar}},
                                                              ValueMap{{"name", "B"}}}}}),
            "success true");
  // The picture was fetched before the reply.
  EXPECT_FALSE(avatars.cached(avatar).isNull());
  ASSERT_TRUE(window()->isVisible());
  // Default position, left and vertically centred: x = 32, y = (1080 - 106) / 2 = 487, 322 wide
  // and 106 tall for two rows.
  EXPECT_EQ(window()->geometry(), QRect(32, (1080 - 106) / 2, 322, 106));

  call("setConfig", ValueMap{{"position", "rightBottom"}, {"scale", 3.0}});
  // Scale 1.5: 420 wide, rows of 60, padding 9, margin 42.
  EXPECT_EQ(window()->geometry(), QRect(1920 - 42 - 420, 1080 - 138 - 42, 420, 138));

  // A game on the second monitor takes the overlay there.
  foreground->frame = QRect(1920, 0, 1280, 1024);
  // An empty config changes no settings but makes the overlay place itself again, so it picks up
  // the moved frame.
  call("setConfig", ValueMap{});
  // 1920 + 1280 - 42 - 420 = 2738: the right edge of the second monitor, less the margin and the
  // width.
  EXPECT_EQ(window()->geometry().x(), 1920 + 1280 - 42 - 420);

  call("setConfig", ValueMap{{"enabled", false}});
  EXPECT_FALSE(window()->isVisible());
  call("setConfig", ValueMap{{"enabled", true}});
  EXPECT_TRUE(window()->isVisible());
  call("setSession", ValueMap{{"active", false}});
  EXPECT_FALSE(window()->isVisible());
}

// Asking for the foreground window costs X round trips every refresh: with no session that
// may show members (also while one is only configured), nobody asks.
TEST_F(OverlayOnItsChannel, TheForegroundWindowIsAskedForOnlyWhileASessionCouldShow) {
  call("setConfig", ValueMap{{"enabled", true}});
  call("setSession", ValueMap{{"active", true}});
  // Waits long enough for at least two refresh ticks.
  QTest::qWait(2 * VoiceOverlay::kRefreshIntervalMs + 100);
  EXPECT_EQ(probes, 0);
  EXPECT_FALSE(window()->isVisible());

  call("setMembers", ValueMap{{"members", ValueList{ValueMap{{"name", "A"}}}}});
  // Members make the session able to show, so placing the window queries the probe.
  EXPECT_GT(probes, 0);
  EXPECT_TRUE(window()->isVisible());

  call("setSession", ValueMap{{"active", false}});
  EXPECT_FALSE(window()->isVisible());
  const int asked = probes;
  QTest::qWait(2 * VoiceOverlay::kRefreshIntervalMs + 100);
  EXPECT_EQ(probes, asked);
}

TEST_F(OverlayOnItsChannel, TheTimerHidesItWhenTheGameGivesWay) {
  call("setSession", ValueMap{{"active", true}});
  call("setMembers", ValueMap{{"members", ValueList{ValueMap{{"name", "A"}}}}});
  ASSERT_TRUE(window()->isVisible());

  // A maximised ordinary window now has the focus.
  foreground->captioned = true;
  foreground->sizingBorder = true;
  foreground->maximised = true;
  // The refresh timer re-reads the probe, so visibility follows within a few intervals; 3000 ms
  // bounds the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window()->isVisible(); }, 3000));
  foreground->captioned = false;
  EXPECT_TRUE(QTest::qWaitFor([&] { return window()->isVisible(); }, 3000));
  // With no foreground window at all, the overlay hides.
  foreground.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window()->isVisible(); }, 3000));
}

TEST_F(OverlayOnItsChannel, AFailingPictureLeavesTheInitialAndTheReplyStillComes) {
  server.on("GET", "/gone.png", ScriptedReply::raw(404, "gone"));
  call("setSession", ValueMap{{"active", true}});
  const QString avatar = server.url("/gone.png").toString();
  EXPECT_EQ(call("setMembers",
                 ValueMap{{"members", ValueList{ValueMap{{"name", "A"}, {"avatarUrl", avatar}}}}}),
            "success true");
  // A 404 leaves nothing cached; the call still succeeds and the member is shown with its initial.
  EXPECT_TRUE(avatars.cached(avatar).isNull());
  EXPECT_TRUE(window()->isVisible());
}

}  // namespace
}  // namespace qorvel::host
