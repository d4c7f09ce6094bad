#pragma once

#include "platform/channels/messenger.h"

#include <QCoroTask>

#include <memory>

namespace qorvel {

class WindowManager;

// Hides the window to the host's tray or quits the program through the host,
// falling back to the window manager when the host's channel call fails.
class DesktopShellController {
 public:
  DesktopShellController(channels::Messenger* messenger, WindowManager* windowManager);

  // "ensureTray" then "hideToTray"; on failure the window is minimised rather
  // than hidden, since without the host's tray nothing could bring it back.
  QCoro::Task<void> hideToTray();
  // "quit"; on failure close prevention is turned off and the window closed.
  QCoro::Task<void> quitApp();

 private:
  channels::Messenger* messenger_;
  WindowManager* windowManager_;
  // Expires with the controller: a reply (or the link's end) that comes after it
  // finds nothing to act on, and the window manager may be gone too.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace qorvel
