/*
 * Checks the X11 foreground window probe against a virtual X server at 1920x1080 and a fake
 * desktop that creates windows, sets their properties and marks one as active. Each test sets up a
 * window's properties, activates it and reads the ForegroundWindow the probe returns: id, process
 * id, class, frame, visibility, minimised and maximised states, caption, sizing border and shell
 * surface. With no active window, a destroyed one or an unreachable display, the probe returns
 * nothing.
 */
#include "host/os/foreground_window.h"

#include "tests/support/fake_x_desktop.h"
#include "tests/support/xvfb_service.h"

#include <gtest/gtest.h>

namespace qorvel::host {
namespace {

using qorvel::testing::FakeDesktop;

// Each test gets a fresh server and desktop; SetUp skips when the server program is absent.
struct ForegroundWindowOnX : ::testing::Test {
  qorvel::testing::XvfbService x{QStringLiteral("1920x1080")};
  std::unique_ptr<FakeDesktop> desktop;
  std::unique_ptr<ForegroundWindowProbe> probe;

  void SetUp() override {
    if (x.missing()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x.running()) << x.error().toStdString();
    desktop = std::make_unique<FakeDesktop>(x.display());
    ASSERT_TRUE(desktop->ok());
    probe = createForegroundWindowProbe(x.display());
  }
};

TEST_F(ForegroundWindowOnX, ABorderlessFullScreenGame) {
  EXPECT_FALSE(probe->foregroundWindow()) << "no active window yet";
  const xcb_window_t game = desktop->window(0, 0, 1920, 1080);
  // The process id comes only from this property; without it the probe answers 0.
  desktop->set32(game, desktop->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {4321});
  // The class property holds the instance name and then the class name, each NUL-terminated, 5 + 5
  // = 10 bytes; the probe reports the second.
  desktop->setClass(game, QByteArray("game\0Game\0", 10));
  desktop->setAtoms(game, "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"});
  // Some window managers keep the frame's size while the window fills the screen.
  desktop->set32(game, desktop->atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, {0, 0, 0, 0});
  desktop->activate(game);

  const std::optional<ForegroundWindow> w = probe->foregroundWindow();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->id, game);
  EXPECT_EQ(w->processId, 4321);
  EXPECT_EQ(w->className, QStringLiteral("Game"));
  EXPECT_TRUE(w->visible);
  EXPECT_FALSE(w->minimised);
  EXPECT_FALSE(w->shellSurface);
  EXPECT_EQ(w->frame, QRect(0, 0, 1920, 1080));
  EXPECT_FALSE(w->captioned);
  EXPECT_FALSE(w->maximised);
}

TEST_F(ForegroundWindowOnX, AMaximisedDecoratedWindow) {
  // The client area below a 30-pixel title bar and inside 2-pixel borders.
  const xcb_window_t editor = desktop->window(2, 30, 1916, 1048);
  desktop->set32(editor, desktop->atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, {2, 2, 30, 2});
  desktop->setAtoms(editor, "_NET_WM_STATE",
                    {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
  desktop->activate(editor);
  const std::optional<ForegroundWindow> w = probe->foregroundWindow();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->frame, QRect(0, 0, 1920, 1080));
  EXPECT_TRUE(w->captioned);
  EXPECT_TRUE(w->sizingBorder);
  EXPECT_TRUE(w->maximised);
  EXPECT_EQ(w->processId, 0);

  // Motif hints that turn the decorations off, and a fixed size.
  desktop->set32(editor, desktop->atom("_MOTIF_WM_HINTS"), desktop->atom("_MOTIF_WM_HINTS"),
                 {2, 0, 0, 0, 0});
  // Flag bits 4 and 5 mark the minimum and maximum sizes, at values 5 to 8; both are 1916x1048, so
  // the window can't be resized and has no sizing border.
  desktop->set32(
      editor, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
      {(1u << 4) | (1u << 5), 0, 0, 0, 0, 1916, 1048, 1916, 1048, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const std::optional<ForegroundWindow> bare = probe->foregroundWindow();
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->captioned);
  EXPECT_FALSE(bare->sizingBorder);
}

TEST_F(ForegroundWindowOnX, ShellSurfacesHiddenAndVanishedWindows) {
  const xcb_window_t panel = desktop->window(0, 1040, 1920, 40);
  // A dock is reported as a shell surface even when active.
  desktop->setAtoms(panel, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DOCK"});
  desktop->activate(panel);
  ASSERT_TRUE(probe->foregroundWindow());
  EXPECT_TRUE(probe->foregroundWindow()->shellSurface);

  // Created with its last argument false and marked hidden, it reads as minimised and not visible.
  const xcb_window_t iconic = desktop->window(0, 0, 1920, 1080, false);
  desktop->setAtoms(iconic, "_NET_WM_STATE", {"_NET_WM_STATE_HIDDEN"});
  desktop->activate(iconic);
  ASSERT_TRUE(probe->foregroundWindow());
  EXPECT_TRUE(probe->foregroundWindow()->minimised);
  EXPECT_FALSE(probe->foregroundWindow()->visible);

  // Destroying the active window, or setting none active, leaves no answer.
  desktop->destroy(iconic);
  EXPECT_FALSE(probe->foregroundWindow());
  desktop->activate(XCB_WINDOW_NONE);
  EXPECT_FALSE(probe->foregroundWindow());
}

TEST(ForegroundWindowWithoutX, AnUnreachableDisplayAnswersNone) {
  // No server runs on this display; a second call must also return nothing.
  const auto probe = createForegroundWindowProbe(QStringLiteral(":4097"));
  EXPECT_FALSE(probe->foregroundWindow());
  EXPECT_FALSE(probe->foregroundWindow());
}

}  // namespace
}  // namespace qorvel::host
