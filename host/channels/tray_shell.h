#pragma once

namespace qorvel::host {

// The tray icon and the main window's hide/show/quit.
class TrayShell {
 public:
  virtual ~TrayShell() = default;
  // Adds the icon, or reloads it when it is shown.
  virtual void ensureTrayIcon() = 0;
  // Makes sure the icon exists, drops the window from the taskbar and hides it.
  virtual void hideToTray() = 0;
  virtual void showAndActivate() = 0;
  // Removes the icon and ends the event loop, once.
  virtual void quit() = 0;
};

}  // namespace qorvel::host
