#pragma once

#include "platform/state/state.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace qorvel {

// The root navigator's key: the top-level view of the routed pages, the one
// that dialogs attach their overlay layer to.
struct NavigatorKey {
  QString debugLabel;
  QPointer<QWidget> currentWidget;  // null until the root view stands
};

// One key per provider scope; the root view fills it in.
extern const state::Provider<std::shared_ptr<NavigatorKey>> rootNavigatorKeyProvider;

}  // namespace qorvel
