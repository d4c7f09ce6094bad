/*
 * Sorts window widths into four layout classes, and answers those questions for a widget by
 * measuring its top-level window rather than the widget itself.
 */
#include "design_system/theme/app_window_class.h"

#include <QWidget>

namespace qorvel {

AppWindowClass appWindowClassForWidth(int width) {
  // Each upper bound is exclusive: 599 is mobile, 600 and 1023 are compact, 1024 is desktop, 1440
  // is wide.
  if (width < 600) return AppWindowClass::mobile;
  if (width < 1024) return AppWindowClass::compact;
  if (width < 1440) return AppWindowClass::desktop;
  return AppWindowClass::wide;
}

namespace ResponsiveContext {

AppWindowClass windowClass(const QWidget* widget) {
  return appWindowClassForWidth(widget->window()->width());
}

bool isDesktop(AppWindowClass windowClass) {
  return windowClass == AppWindowClass::desktop || windowClass == AppWindowClass::wide;
}

bool isDesktop(const QWidget* widget) { return isDesktop(windowClass(widget)); }

}  // namespace ResponsiveContext
}  // namespace qorvel
