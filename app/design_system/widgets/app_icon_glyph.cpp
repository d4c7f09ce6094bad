#include "design_system/widgets/app_icon_glyph.h"

#include <QPainter>

namespace qorvel {

AppIconGlyph::AppIconGlyph(AppIconKind kind, int size, QColor ElementColors::*color,
                           QWidget* parent)
    : QWidget(parent), kind_(kind), size_(size), color_(color) {
  setFixedSize(size, size);
}

void AppIconGlyph::paintEvent(QPaintEvent*) {
  const QColor color = elementColors(this).*color_;
  const qreal ratio = devicePixelRatioF();
  if (tinted_.isNull() || color != tintColor_ || tinted_.devicePixelRatio() != ratio) {
    tinted_ = tintedPixmap(appIcon(kind_), size_, color, ratio);
    tintColor_ = color;
  }
  QPainter painter(this);
  painter.drawPixmap(QPointF(0, 0), tinted_);
}

}  // namespace qorvel
