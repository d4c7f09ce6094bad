#pragma once

#include "core/desktop_shell/close_choice.h"
#include "core/desktop_shell/desktop_shell_controller.h"
#include "core/native/desktop_shell_bridge.h"
#include "platform/channels/messenger.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace qorvel {

class WindowManager;

// What the close flow needs from around it.
struct DesktopShellHostDeps {
  channels::Messenger* messenger = nullptr;
  WindowManager* windowManager = nullptr;
  // UserPreferences.closeHidesToTray, read at each close.
  std::function<bool()> closeHidesToTray;
  // Stores closeHidesToTray = true (not awaited).
  std::function<void()> rememberHideToTray;
  // Shows the close dialog and waits for it; nothing on cancel, a click
  // outside, Escape, or when there is no window to show it on.
  std::function<QCoro::Task<std::optional<CloseDialogResult>>()> askCloseAction;
};

// The logic behind the shell host view: it answers the host's
// "onCloseRequested" and the window manager's close attempts with one close
// flow at a time, and asks the host for its tray icon once shown. The host's
// calls are answered null by the bridge.
class DesktopShellHostState {
 public:
  explicit DesktopShellHostState(DesktopShellHostDeps deps);
  ~DesktopShellHostState();
  DesktopShellHostState(const DesktopShellHostState&) = delete;
  DesktopShellHostState& operator=(const DesktopShellHostState&) = delete;

  // After the first frame: "ensureTray"; failures are ignored.
  QCoro::Task<void> requestTray();

  bool handlingClose() const { return handlingClose_; }
  DesktopShellController& controller() { return controller_; }

 private:
  QCoro::Task<void> _handleCloseRequest();
  QCoro::Task<void> runCloseFlow();

  DesktopShellHostDeps deps_;
  DesktopShellBridge bridge_;
  DesktopShellController controller_;
  bool handlingClose_ = false;
  // Lets queued work notice that this state is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qorvel
