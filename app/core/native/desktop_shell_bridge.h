#pragma once

#include "platform/channels/method_channel.h"

#include <QCoroTask>

#include <functional>

namespace qorvel {

// The application's side of "zandrel/desktop_shell": the calls to the tray
// shell, and the host's close requests.
class DesktopShellBridge {
 public:
  explicit DesktopShellBridge(channels::Messenger* messenger);
  ~DesktopShellBridge();
  DesktopShellBridge(const DesktopShellBridge&) = delete;
  DesktopShellBridge& operator=(const DesktopShellBridge&) = delete;

  // Each is true when the host answered, false on any failure (a missing
  // host included), so the caller can fall back to the window manager.
  QCoro::Task<bool> ensureTray() const;
  QCoro::Task<bool> hideToTray() const;
  QCoro::Task<bool> quit() const;

  // Runs for every "onCloseRequested" from the host; every call from the host
  // is answered null. Until installed, close requests are lost.
  void setCloseRequestedHandler(std::function<void()> onCloseRequested);

 private:
  QCoro::Task<bool> call(const QString& method) const;

  channels::MethodChannel channel_;
  bool handlerInstalled_ = false;
};

}  // namespace qorvel
