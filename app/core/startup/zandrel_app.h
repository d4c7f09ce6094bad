#pragma once

#include "platform/state/state.h"

#include <QWidget>

namespace qorvel {

// The root view: the routed pages inside the fixed chain of wrappers.
class ZandrelApp : public QWidget {
  Q_OBJECT

 public:
  explicit ZandrelApp(state::Container& container, QWidget* parent = nullptr);

 private:
  state::Container& _container;
  state::Subscription _theme;
};

}  // namespace qorvel
