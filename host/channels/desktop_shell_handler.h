#pragma once

#include "host/channels/tray_shell.h"
#include "platform/channels/method_channel.h"

namespace qorvel::host {

// Serves "zandrel/desktop_shell" and passes the window's close requests to
// the application on the same channel.
class DesktopShellHandler {
 public:
  DesktopShellHandler(channels::Messenger* messenger, TrayShell* shell);
  ~DesktopShellHandler();

  // "onCloseRequested" with no argument and no reply wanted; lost when the
  // application has not installed its handler yet.
  void requestClose() const;

 private:
  void handle(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result);

  channels::MethodChannel channel_;
  TrayShell* shell_;
};

}  // namespace qorvel::host
