#include "core/desktop_shell/desktop_shell_controller.h"

#include "core/desktop_shell/window_manager.h"
#include "core/native/desktop_shell_bridge.h"

namespace qorvel {

DesktopShellController::DesktopShellController(channels::Messenger* messenger,
                                               WindowManager* windowManager)
    : messenger_(messenger), windowManager_(windowManager) {}

// Both keep what they need in the frame: the controller may be gone when a reply arrives.
QCoro::Task<void> DesktopShellController::hideToTray() {
  WindowManager* const windowManager = windowManager_;
  const DesktopShellBridge bridge(messenger_);
  bool hidden = co_await bridge.ensureTray();
  if (hidden) hidden = co_await bridge.hideToTray();
  if (!hidden) windowManager->minimize();
}

QCoro::Task<void> DesktopShellController::quitApp() {
  WindowManager* const windowManager = windowManager_;
  const DesktopShellBridge bridge(messenger_);
  const bool quit = co_await bridge.quit();
  if (!quit) {
    windowManager->setPreventClose(false);
    windowManager->destroy();
  }
}

}  // namespace qorvel
