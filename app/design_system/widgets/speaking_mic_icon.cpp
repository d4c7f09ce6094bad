/*
 * A microphone glyph whose fill follows the input level. setLevel and setMicOn work out a new
 * target with targetFill, and moveFill either sets shownFill_ at once or animates it through
 * fill_. paintEvent draws the glyph and then draws it again in the speaking colour, clipped to a
 * bottom strip of shownFill_ height. The colour comes from setColor or from the theme.
 */
#include "design_system/widgets/speaking_mic_icon.h"

#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/app_icons.h"
#include "design_system/widgets/element_colors.h"

#include <QEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace qorvel {

SpeakingMicIcon::SpeakingMicIcon(bool micOn, double level, qreal size, std::optional<QColor> color,
                                 QWidget* parent)
    : QWidget(parent), micOn_(micOn), level_(level), size_(size), color_(std::move(color)) {
  // Mouse events pass to the widget underneath, such as the button holding the icon.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The first fill is set directly, with no animation.
  shownFill_ = targetFill();
  fill_.setDuration(70);
  fill_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&fill_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    shownFill_ = value.toDouble();
    update();
  });
}

double SpeakingMicIcon::targetFill() const {
  // Worked: level 0.10 gives 0, level 0.5 gives 0.5 and level 1.3 clamps to 1; an off microphone
  // is always 0.
  if (!micOn_ || level_ < kSpeakingLevel) return 0;
  return std::clamp(level_, 0.0, 1.0);
}

void SpeakingMicIcon::setMicOn(bool micOn) {
  if (micOn_ == micOn) return;
  micOn_ = micOn;
  moveFill();
  update();
}

void SpeakingMicIcon::setLevel(double level) {
  // An unchanged level returns early, so repeated reports of the same level cost nothing.
  if (level_ == level) return;
  level_ = level;
  // No update here: moveFill repaints, either directly or through the animation, and skips the
  // repaint when the fill already matches.
  moveFill();
}

void SpeakingMicIcon::setColor(std::optional<QColor> color) {
  if (color_ == color) return;
  color_ = std::move(color);
  update();
}

void SpeakingMicIcon::setOpaqueBackground(std::optional<QColor> color) {
  if (background_ == color) return;
  background_ = std::move(color);
  setAttribute(Qt::WA_OpaquePaintEvent, background_.has_value());
  update();
}

void SpeakingMicIcon::moveFill() {
  const double target = targetFill();
  fill_.stop();
  // While the microphone is off the fill is dropped at once without a repaint of its own; the
  // crossed-out glyph does not use it, and setMicOn repaints.
  if (!micOn_) {
    shownFill_ = target;
    return;
  }
  // Both sides are offset by 1 because qFuzzyCompare never matches a value against exact zero;
  // this way 0 and 1e-12 count as equal.
  if (qFuzzyCompare(1.0 + shownFill_, 1.0 + target)) return;
  if (!AppMotion::enabled()) {
    shownFill_ = target;
    update();
    return;
  }
  // The animation starts from the fill shown now, so a level that changes during a move carries on
  // from where the glyph is.
  fill_.setStartValue(shownFill_);
  fill_.setEndValue(target);
  fill_.start();
}

QColor SpeakingMicIcon::baseColor() const {
  if (color_) return *color_;
  const ElementColors c = elementColors(this);
  return micOn_ ? c.onSurfaceVariant : c.error;
}

QSize SpeakingMicIcon::sizeHint() const {
  const int edge = qCeil(size_);
  return {edge, edge};
}

void SpeakingMicIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (background_) p.fillRect(rect(), *background_);
  // Centred in the widget; sizeHint rounds up, so size 24.5 gives 25 and a margin of 0.25 on each
  // side.
  const QRectF box((width() - size_) / 2, (height() - size_) / 2, size_, size_);
  const QColor base = baseColor();
  if (!micOn_) {
    paintAppIcon(p, AppIconKind::microphoneOff, box, base);
    return;
  }
  paintAppIcon(p, AppIconKind::microphone, box, base);
  // A fill at or below 0.01 would be an invisible sliver, so the second pass is skipped.
  if (shownFill_ <= 0.01) return;
  // The lower part again in the speaking colour: a hard-edged mask from the bottom up.
  const qreal top = box.bottom() - box.height() * shownFill_;
  p.save();
  p.setClipRect(QRectF(box.left(), top, box.width(), box.bottom() - top));
  paintAppIcon(p, AppIconKind::microphone, box, elementTheme(this).semantic.speaking);
  p.restore();
}

void SpeakingMicIcon::changeEvent(QEvent* event) {
  // The colours are read from the theme at paint time, so a palette change needs only a repaint.
  if (event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}

}  // namespace qorvel
