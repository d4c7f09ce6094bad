/*
 * A round tool button holding a centred SpeakingMicIcon, which draws itself as a child widget. The
 * button paints only an error tint behind the glyph while the microphone is off.
 */
#include "design_system/widgets/voice_mic_button.h"

#include "design_system/theme/color_utils.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/speaking_mic_icon.h"

#include <QPainter>

namespace qorvel {

VoiceMicButton::VoiceMicButton(const Look& look, QWidget* parent) : QToolButton(parent), look_(look) {
  setFixedSize(look.size, look.size);
  setCursor(Qt::PointingHandCursor);
  icon_ = new SpeakingMicIcon(/*micOn=*/false, 0.0, look.glyph, std::nullopt, this);
  // Example: size 40 and glyph 24 give an inset of 8 on each side.
  const int inset = (look.size - look.glyph) / 2;
  icon_->setGeometry(inset, inset, look.glyph, look.glyph);
}

void VoiceMicButton::paintEvent(QPaintEvent*) {
  // QToolButton's own painting is replaced entirely: while the microphone is on, the button draws
  // nothing and only the icon shows.
  if (icon_->micOn()) return;
  const qreal tint = isEnabled() ? look_.offTint : look_.disabledOffTint;
  // A tint of 0, such as a disabledOffTint of 0, draws no circle.
  if (tint <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(elementColors(this).error, tint));
  // The 2-pixel inset keeps the anti-aliased edge inside the widget.
  p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
}

}  // namespace qorvel
