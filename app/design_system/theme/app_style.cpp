#include "design_system/theme/app_style.h"

#include <QAbstractItemView>
#include <QStyleFactory>

namespace qorvel {

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_ToolTip_WakeUpDelay:
      return 500;
    case SH_DialogButtonBox_ButtonsHaveIcons:
      return 0;
    default:
      return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}

}  // namespace qorvel

namespace qorvel {

void AppStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // An item view given rows before it was polished keeps them spaced without
  // the style sheet's item padding; lay them out again once polishing is done.
  if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
    QMetaObject::invokeMethod(view, &QAbstractItemView::doItemsLayout, Qt::QueuedConnection);
  }
}

}  // namespace qorvel
