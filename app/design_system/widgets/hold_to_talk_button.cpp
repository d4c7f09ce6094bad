#include "design_system/widgets/hold_to_talk_button.h"

#include "design_system/theme/color_utils.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/speaking_mic_icon.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qorvel {

HoldToTalkButton::HoldToTalkButton(QWidget* parent) : VoiceControlBox(parent) {
  setObjectName(QStringLiteral("HoldToTalkButton"));
  setFocusPolicy(Qt::NoFocus);
  refresh();
}

void HoldToTalkButton::setPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  refresh();
}

void HoldToTalkButton::setSpeaking(bool speaking) {
  if (speaking_ == speaking) return;
  speaking_ = speaking;
  refresh();
}

void HoldToTalkButton::setLevel(double level) {
  level_ = level;
  icon()->setLevel(iconLevel());
}

void HoldToTalkButton::setTalkEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  setCursor(enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  refresh();
}

double HoldToTalkButton::iconLevel() const {
  if (!active()) return 0;
  return level_ > 0.04 ? level_ : 0.55;
}

void HoldToTalkButton::refresh() {
  setLabel(!enabled_ ? QStringLiteral("管理员静音") : pressed_ ? QStringLiteral("正在说话") : QStringLiteral("长按说话"));
  icon()->setMicOn(enabled_);
  icon()->setLevel(iconLevel());
  refreshLook();
}

VoiceControlBox::Look HoldToTalkButton::currentLook() const {
  const ElementColors c = elementColors(this);
  if (!enabled_) return {c.surfaceContainerHighest, c.outline, Qt::transparent, 0};
  if (active()) return {c.primaryContainer, c.onPrimaryContainer, withAlpha(c.primary, 0.28), 10};
  return {c.surfaceContainerHighest, c.onSurfaceVariant, Qt::transparent, 0};
}

void HoldToTalkButton::mousePressEvent(QMouseEvent* event) {
  // The whole box is the target; the pointer's button does not matter.
  event->accept();
  if (!enabled_ || holding_) return;
  holding_ = true;
  if (onChanged_) onChanged_(true);
}

void HoldToTalkButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->buttons() == Qt::NoButton) endHold();
}

void HoldToTalkButton::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

// Space would click the button; holding to talk is the pointer's (the global key is the
// keyboard's way).
void HoldToTalkButton::keyPressEvent(QKeyEvent* event) { event->ignore(); }
void HoldToTalkButton::keyReleaseEvent(QKeyEvent* event) { event->ignore(); }

void HoldToTalkButton::hideEvent(QHideEvent* event) {
  endHold();  // the pointer's release will not come here any more
  VoiceControlBox::hideEvent(event);
}

bool HoldToTalkButton::event(QEvent* event) {
  // A lost grab (a popup, the window deactivated by the system) cancels the press.
  if (event->type() == QEvent::UngrabMouse) endHold();
  return VoiceControlBox::event(event);
}

void HoldToTalkButton::endHold() {
  if (!holding_) return;
  holding_ = false;
  if (onChanged_) onChanged_(false);
}

}  // namespace qorvel
