/*
 * Paints one icon as a fixed square, reading the colour through a member pointer into the element
 * colours on each paint; the cache recolours only when colour or pixel ratio changes.
 */
#include "design_system/widgets/app_icon_glyph.h"

#include <QPainter>

namespace qorvel {

AppIconGlyph::AppIconGlyph(AppIconKind kind, int size, QColor ElementColors::*color,
                           QWidget* parent)
    : QWidget(parent), kind_(kind), size_(size), color_(color) {
  setFixedSize(size, size);
}

void AppIconGlyph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(
      QPointF(0, 0),
      tinted_.pixmap(appIcon(kind_), size_, elementColors(this).*color_, devicePixelRatioF()));
}

}  // namespace qorvel
