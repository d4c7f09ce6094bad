#pragma once

#include <QString>

#include <functional>

namespace qorvel {

// The application's own hold on its main window, used where the host's tray
// channel is missing or fails.
class WindowManager {
 public:
  using CloseListener = std::function<void()>;

  virtual ~WindowManager() = default;

  virtual void ensureInitialized() = 0;
  virtual void setTitle(const QString& title) = 0;
  // While on, a close attempt is reported to the listener instead of closing.
  virtual void setPreventClose(bool prevent) = 0;
  // One listener; an empty one removes it.
  virtual void setCloseListener(CloseListener listener) = 0;
  // Takes the window out of sight in a way the user can undo (no tray here).
  virtual void minimize() = 0;
  // Closes the window for good (the program ends with its last window).
  virtual void destroy() = 0;
  virtual bool isFullScreen() const = 0;
  // Leaving full screen restores the state before it (maximised or normal).
  virtual void setFullScreen(bool fullScreen) = 0;
};

}  // namespace qorvel
