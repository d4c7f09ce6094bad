#pragma once

#include "platform/state/state.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace qorvel {

// Shows its child unchanged and keeps the host window's title bar in the
// theme's brightness: one "setTitleBarTheme" call per change of brightness.
class WindowsTitleBarSync : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of child.
  WindowsTitleBarSync(state::Container& container, QWidget* child, QWidget* parent = nullptr);

  // Compares the theme's brightness with the one sent last and sends on a change.
  void sync();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> _syncTitleBar(bool dark);

  state::Container& container_;
  std::optional<bool> lastDark_;
};

}  // namespace qorvel
