/*
 * Tests that WidgetWindowManager drives a real top-level QWidget. Close attempts are turned into
 * listener calls while closing is prevented, minimize and destroy act on the window, and the
 * fullscreen helpers return the window to the state it had before. Each test builds the widget
 * first and the manager over it, so the manager always has a live window unless the test deletes
 * it on purpose.
 */
#include "shell/desktop_shell/widget_window_manager.h"

#include "core/desktop_shell/desktop_shell_bootstrap.h"
#include "core/native/fullscreen.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Bootstrapping the shell over the manager sets the title and leaves closing prevented. A user
// close is refused and reported, while destroy() still hides the window.
TEST(WidgetWindowManager, CloseAttemptsBecomeRequestsWhilePreventedAndDestroyCloses) {
  QWidget window;
  auto* content = new QWidget(&window);
  window.show();
  WidgetWindowManager manager(content);  // finds the top-level window
  // Only after this call does a close attempt become a request; the title check just below shows
  // the bootstrap has run.
  bootstrapDesktopShell(manager);
  EXPECT_EQ(window.windowTitle(), "Qorvel");
  int requests = 0;
  manager.setCloseListener([&] { ++requests; });

  // The refused close() returns false, calls the listener exactly once and leaves the window
  // shown.
  EXPECT_FALSE(window.close());
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(window.isVisible());

  manager.minimize();
  EXPECT_TRUE(window.isMinimized());

  // destroy() goes around the prevented close: the window hides and the listener is not called
  // again, so the count stays at 1.
  manager.destroy();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(requests, 1);
}

// The window starts maximized, so leaving fullscreen must restore maximized rather than the normal
// geometry.
TEST(WidgetWindowManager, FullScreenComesBackToTheStateBeforeIt) {
  QWidget window;
  window.showMaximized();
  WidgetWindowManager manager(&window);
  EXPECT_FALSE(isFullscreen(&manager));
  enterFullscreen(&manager);
  EXPECT_TRUE(isFullscreen(&manager));
  EXPECT_TRUE(window.isFullScreen());
  exitFullscreen(&manager);
  EXPECT_FALSE(isFullscreen(&manager));
  EXPECT_TRUE(window.isMaximized());

  // Without a window manager, or once the window is gone: false, nothing happens.
  EXPECT_FALSE(isFullscreen(nullptr));
  enterFullscreen(nullptr);
  exitFullscreen(nullptr);
  // The manager is handed a widget that is then deleted, so its window is gone before any
  // fullscreen call is made.
  auto gone = std::make_unique<QWidget>();
  WidgetWindowManager orphan(gone.get());
  gone.reset();
  enterFullscreen(&orphan);
  EXPECT_FALSE(isFullscreen(&orphan));
}

}  // namespace
}  // namespace qorvel
