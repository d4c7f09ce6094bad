#pragma once

#include <QPainterPath>
#include <QPointF>

#include <initializer_list>

class QColor;
class QPainter;
class QRectF;

namespace qorvel {

// The shared pieces of the outline glyphs: a 24 by 24 grid, round pen ends and joins.

// Saves `painter`, maps `box` onto the grid and sets the outline pen of `stroke` units in
// `color` with no fill. The caller restores the painter when the glyph is drawn.
void beginIconGrid(QPainter& painter, const QRectF& box, const QColor& color, qreal stroke);

// An outline through `points` in order, closed back to the first when `closed`.
QPainterPath iconPolyline(std::initializer_list<QPointF> points, bool closed);

// A filled dot of `radius` units, drawn without the pen.
void iconDot(QPainter& painter, QPointF at, const QColor& color, qreal radius = 1.3);

}  // namespace qorvel
