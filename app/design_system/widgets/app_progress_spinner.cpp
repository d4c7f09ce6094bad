/*
 * Animates an indeterminate progress ring. paintSpinner works out one frame purely from elapsed
 * milliseconds, so any painter can reuse it. AppProgressSpinner reads that time from an elapsed
 * timer started at construction and repaints on a 16 ms timer that runs only between its show and
 * hide events.
 */
#include "design_system/widgets/app_progress_spinner.h"

#include "design_system/widgets/element_colors.h"

#include <QPainter>

#include <cmath>

namespace qorvel {

void paintSpinner(QPainter& painter, const QRectF& box, qreal stroke, const QColor& color,
                  qint64 elapsedMs) {
  // The arc grows and shrinks once per 1.4 s while the whole turns.
  // Starting mid-cycle, so even the first frame shows a clear arc.
  const qint64 t = elapsedMs + 500;
  // Worked case for the first frame: t = 500 gives cycle ≈ 0.357, cos(2.24) ≈ −0.62, so sweep ≈ 50
  // + 220 × 0.81 ≈ 228°. Across a cycle the sweep ranges from 50° to 270°.
  const double cycle = std::fmod(t / 1400.0, 1.0);
  const double sweep = 50.0 + 220.0 * (0.5 - 0.5 * std::cos(cycle * 2.0 * M_PI));
  // The start angle advances 0.3° per millisecond, plus up to 180° within each cycle, so the arc's
  // head runs ahead while it grows.
  const double start = std::fmod(t * 0.3 + cycle * 180.0, 360.0);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Insetting by half the stroke keeps the whole stroke inside the box instead of clipping at its
  // edge.
  const QRectF arc = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  // Negative angles turn clockwise; Qt takes arc angles in sixteenths of a degree.
  painter.drawArc(arc, qRound(-start * 16), qRound(-sweep * 16));
  painter.restore();
}

AppProgressSpinner::AppProgressSpinner(int diameter, qreal stroke, QWidget* parent)
    : QWidget(parent), diameter_(diameter), stroke_(stroke) {
  setFixedSize(diameter_, diameter_);
  setAttribute(Qt::WA_TranslucentBackground);
  frame_.setInterval(16);
  connect(&frame_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  clock_.start();
}

void AppProgressSpinner::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}

QSize AppProgressSpinner::sizeHint() const {
  return {diameter_, diameter_};
}

void AppProgressSpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // With no colour set, the theme's primary is looked up on every paint, so theme changes take
  // effect on the next frame.
  paintSpinner(p, rect(), stroke_, color_.value_or(elementColors(this).primary), clock_.elapsed());
}

void AppProgressSpinner::showEvent(QShowEvent*) {
  frame_.start();
}

void AppProgressSpinner::hideEvent(QHideEvent*) {
  frame_.stop();
}

}  // namespace qorvel
