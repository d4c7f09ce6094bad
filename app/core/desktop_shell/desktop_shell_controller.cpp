#include "core/desktop_shell/desktop_shell_controller.h"

#include "core/desktop_shell/window_manager.h"
#include "core/native/desktop_shell_bridge.h"

namespace qorvel {

DesktopShellController::DesktopShellController(channels::Messenger* messenger,
                                               WindowManager* windowManager)
    : messenger_(messenger), windowManager_(windowManager) {}

// Both keep what they need in the frame and act on the outcome only while the
// controller stands: it may be gone when a reply arrives.
QCoro::Task<void> DesktopShellController::hideToTray() {
  const std::weak_ptr<void> alive = lifetime_;
  WindowManager* const windowManager = windowManager_;
  const DesktopShellBridge bridge(messenger_);
  bool hidden = co_await bridge.ensureTray();
  if (alive.expired()) co_return;
  if (hidden) hidden = co_await bridge.hideToTray();
  if (!hidden && !alive.expired()) windowManager->minimize();
}

QCoro::Task<void> DesktopShellController::quitApp() {
  const std::weak_ptr<void> alive = lifetime_;
  WindowManager* const windowManager = windowManager_;
  const DesktopShellBridge bridge(messenger_);
  const bool quit = co_await bridge.quit();
  if (quit || alive.expired()) co_return;
  windowManager->setPreventClose(false);
  windowManager->destroy();
}

}  // namespace qorvel
