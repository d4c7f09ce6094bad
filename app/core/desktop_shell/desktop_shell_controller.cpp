#include "core/desktop_shell/desktop_shell_controller.h"

#include "core/desktop_shell/window_manager.h"
#include "platform/channels/channel_errors.h"
#include "platform/channels/contracts/contracts.h"

namespace qorvel {

namespace shell = channels::contracts::desktop_shell;

DesktopShellController::DesktopShellController(channels::Messenger* messenger,
                                               WindowManager* windowManager)
    : channel_(messenger, shell::kChannel), windowManager_(windowManager) {}

// Both work on copies: the controller may be gone when a reply arrives.
QCoro::Task<void> DesktopShellController::hideToTray() {
  const channels::MethodChannel channel = channel_;
  WindowManager* const windowManager = windowManager_;
  bool hidden = false;
  try {
    co_await channel.invoke(shell::kEnsureTray);
    co_await channel.invoke(shell::kHideToTray);
    hidden = true;
  } catch (const channels::ChannelFailure&) {
  }
  if (!hidden) windowManager->minimize();
}

QCoro::Task<void> DesktopShellController::quitApp() {
  const channels::MethodChannel channel = channel_;
  WindowManager* const windowManager = windowManager_;
  bool quit = false;
  try {
    co_await channel.invoke(shell::kQuit);
    quit = true;
  } catch (const channels::ChannelFailure&) {
  }
  if (!quit) {
    windowManager->setPreventClose(false);
    windowManager->destroy();
  }
}

}  // namespace qorvel
