#include "host/channels/desktop_shell_handler.h"

#include "platform/channels/contracts/contracts.h"

namespace qorvel::host {

namespace c = channels::contracts::desktop_shell;

DesktopShellHandler::DesktopShellHandler(channels::Messenger* messenger, TrayShell* shell)
    : _channel(messenger, c::kChannel), _shell(shell) {
  _channel.setMethodCallHandler(
      [this](const auto& call, auto result) { handle(call, std::move(result)); });
}

DesktopShellHandler::~DesktopShellHandler() {
  _channel.setMethodCallHandler({});
}

void DesktopShellHandler::requestClose() const {
  _channel.invokeMethod(c::kOnCloseRequested);
}

void DesktopShellHandler::handle(const channels::MethodCall& call,
                                 std::unique_ptr<channels::MethodResult> result) {
  // Arguments are ignored by every method here.
  if (call.method == c::kEnsureTray)
    _shell->ensureTrayIcon();
  else if (call.method == c::kHideToTray)
    _shell->hideToTray();
  else if (call.method == c::kShowWindow)
    _shell->showAndActivate();
  else if (call.method == c::kQuit)
    _shell->quit();
  else
    return result->notImplemented();
  result->success(true);
}

}  // namespace qorvel::host
