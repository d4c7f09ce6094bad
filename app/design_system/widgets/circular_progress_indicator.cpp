/*
 * A 16 ms timer advances step_ only while the widget is shown. step_ cycles through 180 steps, two
 * turns, and each paint derives the arc's start angle and sweep from it.
 */
#include "design_system/widgets/circular_progress_indicator.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace qorvel {
namespace {

constexpr int kTickMs = 16;
constexpr int kStepsPerTurn = 90;  // about 1.4 s per turn
constexpr double kPi = 3.14159265358979323846;

}  // namespace

CircularProgressIndicator::CircularProgressIndicator(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  ticker_.setInterval(kTickMs);
  connect(&ticker_, &QTimer::timeout, this, [this] {
    // Wraps after 180 steps, where the breathing cosine is back at its start, so the motion loops
    // without a jump.
    step_ = (step_ + 1) % (kStepsPerTurn * 2);
    update();
  });
}

void CircularProgressIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The timer runs only while the widget is shown, so a hidden indicator costs no repaints.
  ticker_.start();
}

void CircularProgressIndicator::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  ticker_.stop();
}

void CircularProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(palette().color(QPalette::Highlight), strokeWidth());
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // The stroke width is subtracted so the pen, centred on the arc, stays inside the widget.
  const int side = std::min(width(), height()) - strokeWidth();
  const QRectF arc((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  // The arc turns and breathes between a short and a long sweep.
  const double phase = static_cast<double>(step_) / kStepsPerTurn;  // 0..2
  // The angles are in sixteenths of a degree, and the negative start turns the arc clockwise. At
  // step 45 the phase is 0.5, giving a start of -180°, a breath of 0.5 and a span of 150°. At step
  // 90 the span peaks at 270°.
  const int start = static_cast<int>(-phase * 360.0 * 16.0);
  const double breath = (1.0 - std::cos(phase * kPi)) / 2.0;  // 0..1..0 over two turns
  const int span = static_cast<int>((30.0 + 240.0 * breath) * 16.0);
  painter.drawArc(arc, start, span);
}

}  // namespace qorvel
