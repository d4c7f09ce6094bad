/*
 * Sends close attempts from both the window manager and the host bridge into one guarded close
 * flow. If the saved preference says so, the flow hides to the tray at once. Otherwise it asks the
 * user, then hides, remembers the choice or quits through the controller.
 */
#include "core/desktop_shell/desktop_shell_host_state.h"

#include "base/async/detached.h"
#include "core/desktop_shell/window_manager.h"

namespace qorvel {

DesktopShellHostState::DesktopShellHostState(DesktopShellHostDeps deps)
    : deps_(std::move(deps)),
      bridge_(deps_.messenger),
      controller_(deps_.messenger, deps_.windowManager) {
  deps_.windowManager->setCloseListener(
      [this] { detached(_handleCloseRequest(), "close request"); });
  bridge_.setCloseRequestedHandler([this] { detached(_handleCloseRequest(), "onCloseRequested"); });
}

DesktopShellHostState::~DesktopShellHostState() {
  *alive_ = false;
  // The listener captures this, so it is removed before the state goes away.
  deps_.windowManager->setCloseListener({});
}

QCoro::Task<void> DesktopShellHostState::requestTray() {
  co_await bridge_.ensureTray();  // a failure is ignored
}

QCoro::Task<void> DesktopShellHostState::_handleCloseRequest() {
  // A second close while one is being handled (the dialog is open) is ignored.
  if (handlingClose_) co_return;
  handlingClose_ = true;
  // The shared flag is copied so it can still be checked after an await, even if this object was
  // destroyed meanwhile.
  const auto alive = alive_;
  try {
    co_await runCloseFlow();
  } catch (...) {
    if (*alive) handlingClose_ = false;
    throw;
  }
  if (*alive) handlingClose_ = false;
}

QCoro::Task<void> DesktopShellHostState::runCloseFlow() {
  const auto alive = alive_;
  if (deps_.closeHidesToTray()) {
    co_await controller_.hideToTray();
    co_return;
  }
  const std::optional<CloseDialogResult> choice = co_await deps_.askCloseAction();
  // A dismissed dialog leaves the window as it is.
  if (!*alive || !choice) co_return;
  if (choice->action == CloseAction::hideToTray) {
    if (choice->remember) deps_.rememberHideToTray();
    co_await controller_.hideToTray();
  } else {
    co_await controller_.quitApp();
  }
}

}  // namespace qorvel
