#include "host/os/foreground_window.h"

#include "tests/support/xvfb_service.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace qorvel::host {
namespace {

// Plays the window manager's part on a private X server: makes windows and writes the
// properties a window manager would.
class FakeDesktop {
 public:
  explicit FakeDesktop(const QString& display) {
    connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection_)) return;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  }
  ~FakeDesktop() { xcb_disconnect(connection_); }
  bool ok() const { return screen_ != nullptr; }

  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
  }

  xcb_window_t window(int x, int y, int w, int h, bool map = true) {
    const xcb_window_t id = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, screen_->root, int16_t(x), int16_t(y),
                      uint16_t(w), uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, 0, nullptr);
    if (map) xcb_map_window(connection_, id);
    sync();
    return id;
  }
  void destroy(xcb_window_t id) {
    xcb_destroy_window(connection_, id);
    sync();
  }

  void set32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::vector<uint32_t> values) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, w, property, type, 32,
                        uint32_t(values.size()), values.data());
    sync();
  }
  void setAtoms(xcb_window_t w, const char* property, std::vector<const char*> names) {
    std::vector<uint32_t> atoms;
    for (const char* n : names) atoms.push_back(atom(n));
    set32(w, atom(property), XCB_ATOM_ATOM, atoms);
  }
  void setClass(xcb_window_t w, const QByteArray& instanceAndClass) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                        8, uint32_t(instanceAndClass.size()), instanceAndClass.constData());
    sync();
  }
  void activate(xcb_window_t w) {
    set32(screen_->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, {w});
  }

 private:
  void sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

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
  desktop->set32(game, desktop->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {4321});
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
  desktop->setAtoms(panel, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DOCK"});
  desktop->activate(panel);
  ASSERT_TRUE(probe->foregroundWindow());
  EXPECT_TRUE(probe->foregroundWindow()->shellSurface);

  const xcb_window_t iconic = desktop->window(0, 0, 1920, 1080, false);
  desktop->setAtoms(iconic, "_NET_WM_STATE", {"_NET_WM_STATE_HIDDEN"});
  desktop->activate(iconic);
  ASSERT_TRUE(probe->foregroundWindow());
  EXPECT_TRUE(probe->foregroundWindow()->minimised);
  EXPECT_FALSE(probe->foregroundWindow()->visible);

  desktop->destroy(iconic);
  EXPECT_FALSE(probe->foregroundWindow());
  desktop->activate(XCB_WINDOW_NONE);
  EXPECT_FALSE(probe->foregroundWindow());
}

TEST(ForegroundWindowWithoutX, AnUnreachableDisplayAnswersNone) {
  const auto probe = createForegroundWindowProbe(QStringLiteral(":4097"));
  EXPECT_FALSE(probe->foregroundWindow());
  EXPECT_FALSE(probe->foregroundWindow());
}

}  // namespace
}  // namespace qorvel::host
