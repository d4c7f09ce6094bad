/*
 * Helpers that every outline glyph shares. beginIconGrid sets up a painter so a glyph draws in
 * 24-unit coordinates, iconPolyline builds the glyph's paths and iconDot adds filled dots; a glyph
 * calls beginIconGrid first and restores the painter itself once it is drawn.
 */
#include "design_system/widgets/icon_strokes.h"

#include <QPainter>

namespace qorvel {

void beginIconGrid(QPainter& painter, const QRectF& box, const QColor& color, qreal stroke) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.topLeft());
  // Each axis scales on its own, so a 48 by 36 box maps grid point (12, 12) to (24, 18) from the
  // box's corner.
  painter.scale(box.width() / 24.0, box.height() / 24.0);
  painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
}

QPainterPath iconPolyline(std::initializer_list<QPointF> points, bool closed) {
  QPainterPath path;
  for (const QPointF& point : points) {
    // The first point starts the path and every later one extends it; an empty list gives an empty
    // path.
    if (path.elementCount() == 0) {
      path.moveTo(point);
    } else {
      path.lineTo(point);
    }
  }
  if (closed) path.closeSubpath();
  return path;
}

void iconDot(QPainter& painter, QPointF at, const QColor& color, qreal radius) {
  // The save and restore keep the outline pen and the empty brush set by beginIconGrid, so strokes
  // drawn after the dot are unchanged.
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(at, radius, radius);
  painter.restore();
}

}  // namespace qorvel
