#pragma once

#include "platform/state/state.h"

#include <QWidget>

#include <memory>

namespace qorvel {

class DesktopShellHostState;

// The outermost view around the routed pages: shows its child unchanged and
// runs the close flow (its logic lives in DesktopShellHostState). Without a
// host messenger or a window manager there is no close flow to run.
class DesktopShellHost : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of child.
  DesktopShellHost(state::Container& container, QWidget* child, QWidget* parent = nullptr);
  ~DesktopShellHost() override;

  // Null when there is no close flow.
  DesktopShellHostState* hostState() { return state_.get(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<DesktopShellHostState> state_;
  bool trayRequested_ = false;
};

}  // namespace qorvel
