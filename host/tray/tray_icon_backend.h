#pragma once

#include <functional>

namespace qorvel::host {

// The notification-area icon itself, so the shell's logic is tested without a tray.
class TrayIconBackend {
 public:
  virtual ~TrayIconBackend() = default;
  // Shows the icon (or refreshes it when shown); false when there is no tray
  // or the icon could not be added, so the caller can try again later.
  virtual bool showIcon() = 0;
  virtual void removeIcon() = 0;

  // Set by the shell: a click on the icon or "显示窗口", and "退出 Qorvel".
  std::function<void()> onShowWindow;
  std::function<void()> onQuit;
};

}  // namespace qorvel::host
