/*
 * Maps the four shell methods onto a TrayShell and sends the window's close request back to the
 * application over the same channel.
 */
#include "host/channels/desktop_shell_handler.h"

#include "platform/channels/contracts/contracts.h"

namespace qorvel::host {

namespace c = channels::contracts::desktop_shell;

DesktopShellHandler::DesktopShellHandler(channels::Messenger* messenger, TrayShell* shell)
    : channel_(messenger, c::kChannel), shell_(shell) {
  channel_.setMethodCallHandler(
      [this](const auto& call, auto result) { handle(call, std::move(result)); });
}

DesktopShellHandler::~DesktopShellHandler() {
  channel_.setMethodCallHandler({});
}

void DesktopShellHandler::requestClose() const {
  // Sent with no arguments and no result handler, so nothing is learnt about whether the
  // application took it.
  channel_.invokeMethod(c::kOnCloseRequested);
}

void DesktopShellHandler::handle(const channels::MethodCall& call,
                                 std::unique_ptr<channels::MethodResult> result) {
  // Arguments are ignored by every method here.
  if (call.method == c::kEnsureTray)
    shell_->ensureTrayIcon();
  else if (call.method == c::kHideToTray)
    shell_->hideToTray();
  else if (call.method == c::kShowWindow)
    shell_->showAndActivate();
  else if (call.method == c::kQuit)
    shell_->quit();
  else
    return result->notImplemented();
  // Reached only after one of the shell calls ran; an unknown method has already been answered as
  // not implemented.
  result->success(true);
}

}  // namespace qorvel::host
