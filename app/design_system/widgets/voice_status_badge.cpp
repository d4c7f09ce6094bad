/*
 * A square badge that ignores the mouse. set stores an icon and a colour and repaints; the paint
 * fills a rounded rectangle in that colour at the look's tint alpha, then draws the icon in full
 * colour, centred.
 */
#include "design_system/widgets/voice_status_badge.h"

#include "design_system/theme/color_utils.h"

#include <QPainter>

namespace qorvel {

VoiceStatusBadge::VoiceStatusBadge(const Look& look, QWidget* parent) : QWidget(parent), look_(look) {
  setFixedSize(look.size, look.size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VoiceStatusBadge::set(AppIconKind icon, const QColor& color) {
  icon_ = icon;
  color_ = color;
  update();
}

void VoiceStatusBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(color_, look_.tint));
  p.drawRoundedRect(QRectF(rect()), look_.radius, look_.radius);
  // Dividing by 2.0 keeps half pixels: size 20 and glyph 13 give 3.5, so the glyph stays exactly
  // centred.
  const qreal inset = (look_.size - look_.glyph) / 2.0;
  paintAppIcon(p, icon_, QRectF(inset, inset, look_.glyph, look_.glyph), color_);
}

}  // namespace qorvel
