/*
 * Installs, once per process, an accessibility factory that gives two text widget classes
 * static-text interfaces named by their text.
 */
#include "design_system/widgets/static_text_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace qorvel {

namespace {

QAccessibleInterface* staticTextInterface(const QString& className, QObject* object) {
  // Every other class gets null, which leaves it to other factories and Qt's defaults.
  if (className != QLatin1String("qorvel::AppTextLine") &&
      className != QLatin1String("qorvel::AppTextBlock")) {
    return nullptr;
  }
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
}

}  // namespace

void registerStaticTextAccessibility() {
  // A function-local static is initialised once, so constructors can call this every time and the
  // factory is installed only the first time.
  static const bool registered = [] {
    QAccessible::installFactory(staticTextInterface);
    return true;
  }();
  Q_UNUSED(registered);
}

}  // namespace qorvel
