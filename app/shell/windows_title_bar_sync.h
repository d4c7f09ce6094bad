#pragma once

#include "platform/state/state.h"

#include <QWidget>

#include <memory>

namespace qorvel {

class TitleBarThemeSync;

// Shows its child unchanged and keeps the host window's title bar in the
// theme's brightness: one "setTitleBarTheme" call per change of brightness.
class WindowsTitleBarSync : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of child.
  WindowsTitleBarSync(state::Container& container, QWidget* child, QWidget* parent = nullptr);
  ~WindowsTitleBarSync() override;

  // Compares the theme's brightness with the one sent last and sends on a change.
  void sync();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::unique_ptr<TitleBarThemeSync> titleBar_;
};

}  // namespace qorvel
