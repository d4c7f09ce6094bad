#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace qorvel {

// The root navigator's key: the top-level view of the routed pages, the one
// that dialogs attach their overlay layer to.
struct NavigatorKey {
  QString debugLabel;
  QPointer<QWidget> currentWidget;  // null until the root view stands
};

extern NavigatorKey rootNavigatorKey;

}  // namespace qorvel
