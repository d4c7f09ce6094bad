#pragma once

#include "platform/state/state.h"

#include <QWidget>

#include <chrono>

namespace qorvel {

// The root view: the routed pages inside the fixed chain of wrappers, outermost
// first: desktop shell host, title-bar sync, forced-update gate, then a column
// of the pages above the global voice bar (made at the first voice room).
class ZandrelApp : public QWidget {
  Q_OBJECT

 public:
  // The start's version check waits this long: its request and its answer stay out of the
  // interface thread's way until the first screen has painted.
  static constexpr std::chrono::milliseconds kVersionCheckDelay{1500};

  explicit ZandrelApp(state::Container& container, QWidget* parent = nullptr);
  ~ZandrelApp() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  state::Container& container_;
  state::Subscription theme_;
  state::Subscription signedOut_;
};

}  // namespace qorvel
