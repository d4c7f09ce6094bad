#include "core/desktop_shell/desktop_shell_host_state.h"

#include "core/async/detached.h"
#include "core/desktop_shell/window_manager.h"
#include "platform/channels/channel_errors.h"
#include "platform/channels/contracts/contracts.h"

namespace qorvel {

namespace shell = channels::contracts::desktop_shell;

DesktopShellHostState::DesktopShellHostState(DesktopShellHostDeps deps)
    : deps_(std::move(deps)),
      channel_(deps_.messenger, shell::kChannel),
      controller_(deps_.messenger, deps_.windowManager) {
  deps_.windowManager->setCloseListener(
      [this] { detached(_handleCloseRequest(), "close request"); });
  channel_.setMethodCallHandler(
      [this](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result) {
        _onNativeCall(call, std::move(result));
      });
}

DesktopShellHostState::~DesktopShellHostState() {
  *alive_ = false;
  deps_.windowManager->setCloseListener({});
  channel_.setMethodCallHandler({});
}

QCoro::Task<void> DesktopShellHostState::requestTray() {
  try {
    co_await channel_.invoke(shell::kEnsureTray);
  } catch (const channels::ChannelFailure&) {
  }
}

void DesktopShellHostState::_onNativeCall(const channels::MethodCall& call,
                                          std::unique_ptr<channels::MethodResult> result) {
  // Every call is answered with null, at once: the host expects no reply.
  result->success({});
  if (call.method == shell::kOnCloseRequested) detached(_handleCloseRequest(), "onCloseRequested");
}

QCoro::Task<void> DesktopShellHostState::_handleCloseRequest() {
  // A second close while one is being handled (the dialog is open) is ignored.
  if (_handlingClose) co_return;
  _handlingClose = true;
  const auto alive = alive_;
  try {
    co_await runCloseFlow();
  } catch (...) {
    if (*alive) _handlingClose = false;
    throw;
  }
  if (*alive) _handlingClose = false;
}

QCoro::Task<void> DesktopShellHostState::runCloseFlow() {
  const auto alive = alive_;
  if (deps_.closeHidesToTray()) {
    co_await controller_.hideToTray();
    co_return;
  }
  const std::optional<CloseDialogResult> choice = co_await deps_.askCloseAction();
  if (!*alive || !choice) co_return;
  if (choice->action == CloseAction::hideToTray) {
    if (choice->remember) deps_.rememberHideToTray();
    co_await controller_.hideToTray();
  } else {
    co_await controller_.quitApp();
  }
}

}  // namespace qorvel
