/*
 * A base button for the voice controls. Subclasses return a Look from currentLook and call
 * refreshLook whenever their state changes. refreshLook runs change_ from the look on screen to
 * the new one. Each frame interpolates between the two and passes the result to showLook, which
 * colours the icon, sets the drop-shadow glow and repaints the rounded background. The first
 * refresh is applied without animation.
 */
#include "design_system/widgets/voice_control_box.h"

#include "design_system/theme/app_extra_colors.h"
#include "design_system/theme/app_motion.h"
#include "design_system/widgets/speaking_mic_icon.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace qorvel {

namespace {

VoiceControlBox::Look lerpLook(const VoiceControlBox::Look& a, const VoiceControlBox::Look& b, double t) {
  // A glow that appears or goes keeps its own colour while its strength changes.
  const QColor glowA = a.glow.alpha() ? a.glow : QColor(b.glow.red(), b.glow.green(), b.glow.blue(), 0);
  const QColor glowB = b.glow.alpha() ? b.glow : QColor(a.glow.red(), a.glow.green(), a.glow.blue(), 0);
  // The blur moves linearly: from 0 to 12, it is 6 at t = 0.5.
  return {lerpColor(a.background, b.background, t), lerpColor(a.foreground, b.foreground, t),
          lerpColor(glowA, glowB, t), a.glowBlur + (b.glowBlur - a.glowBlur) * t};
}

}  // namespace

VoiceControlBox::VoiceControlBox(QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(kEdge, kEdge);
  // TabFocus means a click does not take focus, so the focus ring appears only when the box is
  // reached by keyboard.
  setFocusPolicy(Qt::TabFocus);
  icon_ = new SpeakingMicIcon(false, 0.0, kIconSize, std::nullopt, this);
  // Centred: (52 − 24) / 2 = 14 on each side.
  icon_->setGeometry((kEdge - kIconSize) / 2, (kEdge - kIconSize) / 2, kIconSize, kIconSize);
  shadow_ = new QGraphicsDropShadowEffect(this);
  shadow_->setOffset(0, 0);
  // The shadow stays off until a look with a glow arrives.
  shadow_->setEnabled(false);
  setGraphicsEffect(shadow_);
  change_.setEasingCurve(QEasingCurve::InOutQuad);
  connect(&change_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& t) { showLook(lerpLook(from_, target_, t.toDouble())); });
}

void VoiceControlBox::refreshLook() {
  const Look next = currentLook();
  // After the first call an unchanged look is ignored; the first call always applies, because
  // target_ does not yet hold a real look.
  if (!first_ && next == target_) return;
  change_.stop();
  // Starting from shown_ lets a change that interrupts another run on from the colours in between,
  // instead of jumping.
  from_ = first_ ? next : shown_;
  target_ = next;
  // When the duration comes back as 0 the look is applied at once.
  const int ms = first_ ? 0 : AppMotion::duration(140);
  first_ = false;
  if (ms == 0) {
    showLook(next);
    return;
  }
  change_.setDuration(ms);
  change_.setStartValue(0.0);
  change_.setEndValue(1.0);
  change_.start();
}

void VoiceControlBox::setLabel(const QString& label) {
  setToolTip(label);
  setAccessibleName(label);
}

void VoiceControlBox::showLook(const Look& look) {
  shown_ = look;
  icon_->setColor(look.foreground);
  // The effect is enabled only when there is a visible glow, so a box without glow draws no
  // shadow.
  shadow_->setEnabled(look.glow.alpha() > 0 && look.glowBlur > 0);
  shadow_->setColor(look.glow);
  shadow_->setBlurRadius(look.glowBlur);
  update();
}

void VoiceControlBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(shown_.background);
  p.drawRoundedRect(QRectF(rect()), 16, 16);
  // The ring is inset by 1 so the 2-pixel pen stays inside the widget, and its radius of 15
  // follows the inner edge.
  if (hasFocus()) {
    p.setPen(QPen(shown_.foreground, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 15, 15);
  }
}

void VoiceControlBox::changeEvent(QEvent* event) {
  // New theme colours can change the look, so it is worked out again.
  if (event->type() == QEvent::PaletteChange) refreshLook();
  QAbstractButton::changeEvent(event);
}

}  // namespace qorvel
