/*
 * Wraps the desktop-shell method channel. Tray and quit requests go out as calls that report only
 * whether the host answered. Calls coming in from the host reach a close-request callback once one
 * is installed, and the destructor clears that handler only if one was set.
 */
#include "core/native/desktop_shell_bridge.h"

#include "base/async/detached.h"
#include "platform/channels/contracts/contracts.h"

namespace qorvel {

namespace c = channels::contracts::desktop_shell;

DesktopShellBridge::DesktopShellBridge(channels::Messenger* messenger)
    : channel_(messenger, c::kChannel) {}

DesktopShellBridge::~DesktopShellBridge() {
  if (handlerInstalled_) channel_.setMethodCallHandler({});
}

QCoro::Task<bool> DesktopShellBridge::ensureTray() const {
  return call(c::kEnsureTray);
}
QCoro::Task<bool> DesktopShellBridge::hideToTray() const {
  return call(c::kHideToTray);
}
QCoro::Task<bool> DesktopShellBridge::quit() const {
  return call(c::kQuit);
}

QCoro::Task<bool> DesktopShellBridge::call(const QString& method) const {
  channels::MethodChannel channel = channel_;  // the task may outlive this object
  try {
    co_await channel.invoke(method);
    co_return true;
  } catch (const channels::ChannelFailure&) {
    co_return false;
  }
}

void DesktopShellBridge::setCloseRequestedHandler(std::function<void()> onCloseRequested) {
  handlerInstalled_ = true;
  channel_.setMethodCallHandler([onCloseRequested](const channels::MethodCall& call,
                                                   std::unique_ptr<channels::MethodResult> result) {
    // Every host call is answered with success before any dispatch, whatever its method, so the
    // host is never left waiting. The callback runs through guarded, labelled "close request".
    result->success();
    if (call.method == c::kOnCloseRequested && onCloseRequested)
      guarded(onCloseRequested, "close request");
  });
}

}  // namespace qorvel
