/*
 * Wraps Qt's Fusion style to change two behaviour hints, draw the check box indicator itself and
 * lay out item views again after polishing; every other element and hint is left to Fusion.
 */
#include "design_system/theme/app_style.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QStyleFactory>

namespace qorvel {

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_ToolTip_WakeUpDelay:
      return 500;
    case SH_DialogButtonBox_ButtonsHaveIcons:
      // Buttons in dialog button boxes show no icons.
      return 0;
    default:
      return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}

// Material's check box: an outlined square, filled with the accent and a
// tick when checked.
void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                             QPainter* painter, const QWidget* widget) const {
  if (element != PE_IndicatorCheckBox) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  const QPalette& palette = option->palette;
  const bool enabled = option->state & State_Enabled;
  // A partial state counts as on, so it is filled too; the dash or tick is chosen below.
  const bool on = option->state & (State_On | State_NoChange);
  // Highlight fills a checked box and Text outlines an unchecked one, both taken from the disabled
  // group when the box is disabled.
  const QColor accent = palette.color(enabled ? QPalette::Active : QPalette::Disabled,
                                      on ? QPalette::Highlight : QPalette::Text);
  // The square is the rect's shorter side minus 2, centred in the rect. For example, an 18 by 20
  // rect gives side 16 at offsets 1 and 2.
  const qreal side = qMin(option->rect.width(), option->rect.height()) - 2;
  const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0,
                   option->rect.y() + (option->rect.height() - side) / 2.0, side, side);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (on) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(accent);
    painter->drawRoundedRect(box, 2, 2);
    // The stroke scales with the box (16 / 7 is about 2.3 px) and always uses the active group's
    // colour.
    QPen tick(palette.color(QPalette::Active, QPalette::HighlightedText), side / 7.0);
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    painter->setPen(tick);
    painter->setBrush(Qt::NoBrush);
    if (option->state & State_NoChange) {
      painter->drawLine(QPointF(box.left() + side * 0.25, box.center().y()),
                        QPointF(box.right() - side * 0.25, box.center().y()));
    } else {
      QPainterPath path;
      // The tick's three points are fractions of the side, so it scales with the box.
      path.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
      path.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
      path.lineTo(box.left() + side * 0.78, box.top() + side * 0.30);
      painter->drawPath(path);
    }
  } else {
    // The outline is at least 1.5 px, for example 16 / 9 is about 1.8 px. The rect is inset by
    // half the pen so the stroke stays inside the box.
    const qreal width = qMax<qreal>(1.5, side / 9.0);
    painter->setPen(QPen(accent, width));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), 2, 2);
  }
  painter->restore();
}

}  // namespace qorvel

namespace qorvel {

void AppStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // An item view given rows before it was polished keeps them spaced without
  // the style sheet's item padding; lay them out again once polishing is done.
  if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
    // Queued, so the layout runs from the event loop after polishing and the style sheet's item
    // padding have taken effect.
    QMetaObject::invokeMethod(view, &QAbstractItemView::doItemsLayout, Qt::QueuedConnection);
  }
}

}  // namespace qorvel
