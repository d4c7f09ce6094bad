/*
 * The open-microphone toggle on a VoiceControlBox. setMicOn and setOnTap change what currentLook
 * returns and call refreshLook, so the box moves to the new colours. setLevel goes to the icon
 * alone, because the box's look does not depend on the level. Without a tap action, the hit test
 * and key handling refuse input.
 */
#include "design_system/widgets/speaking_mic_control_button.h"

#include "design_system/theme/color_utils.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/speaking_mic_icon.h"

#include <QKeyEvent>

namespace qorvel {

SpeakingMicControlButton::SpeakingMicControlButton(QWidget* parent) : VoiceControlBox(parent) {
  setObjectName(QStringLiteral("SpeakingMicControlButton"));
  connect(this, &QAbstractButton::clicked, this, [this] {
    // onTap_ is read at click time, because setOnTap can clear it after this connection is made.
    if (onTap_) onTap_();
  });
  refreshLook();
}

void SpeakingMicControlButton::setMicOn(bool micOn) {
  micOn_ = micOn;
  icon()->setMicOn(micOn);
  refreshLook();
}

void SpeakingMicControlButton::setLevel(double level) {
  level_ = level;
  icon()->setLevel(level);
}

void SpeakingMicControlButton::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Releases a press that is under way, so the box is not left drawn down once it can no longer be
  // tapped.
  if (!onTap_) setDown(false);
  refreshLook();
}

VoiceControlBox::Look SpeakingMicControlButton::currentLook() const {
  const ElementColors c = elementColors(this);
  // Having no tap action is checked first, so a box that cannot be tapped is grey whether the
  // microphone is on or off.
  if (!onTap_) return {c.surfaceContainerHighest, c.outline, Qt::transparent, 0};
  if (!micOn_) return {c.error, c.onError, withAlpha(c.error, 0.40), 12};
  return {c.primaryContainer, c.onPrimaryContainer, withAlpha(c.primary, 0.28), 10};
}

bool SpeakingMicControlButton::hitButton(const QPoint& pos) const {
  // A failed hit test means a mouse press never starts, so no click is emitted.
  return onTap_ && VoiceControlBox::hitButton(pos);
}

void SpeakingMicControlButton::keyPressEvent(QKeyEvent* event) {
  if (!onTap_) {
    // The ignored key goes on to the parent widget instead.
    event->ignore();
    return;
  }
  VoiceControlBox::keyPressEvent(event);
}

}  // namespace qorvel
