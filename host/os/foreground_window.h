#pragma once

#include <QRect>
#include <QString>

#include <memory>
#include <optional>

namespace qorvel::host {

// What the window system tells of the window that has the keyboard focus.
struct ForegroundWindow {
  quint64 id = 0;
  qint64 processId = 0;  // 0 when unknown
  QString className;     // empty when unknown
  // The desktop, a panel, a dock, a menu: surfaces of the shell, never a game.
  bool shellSurface = false;
  bool visible = false;
  bool minimised = false;
  // The whole window, the frame drawn around it included, in native screen pixels; none when
  // it can't be read.
  std::optional<QRect> frame;
  bool captioned = false;     // a title bar
  bool sizingBorder = false;  // the user may resize it
  bool maximised = false;
};

class ForegroundWindowProbe {
 public:
  virtual ~ForegroundWindowProbe() = default;
  // The focused window, or none when there is none or the window system can't say.
  virtual std::optional<ForegroundWindow> foregroundWindow() = 0;
};

// The window system's probe. `display` names the display to ask (empty: the environment's);
// without a reachable display the probe always answers none.
std::unique_ptr<ForegroundWindowProbe> createForegroundWindowProbe(const QString& display = {});

}  // namespace qorvel::host
