/*
 * A frameless, translucent, click-through window that keeps the members, scale and opacity it was
 * last given and paints them with paintVoiceOverlay, looking up pictures through the function it
 * was built with.
 */
#include "host/overlay/voice_overlay_window.h"

#include <QGuiApplication>
#include <QPainter>

namespace qorvel::host {

VoiceOverlayWindow::VoiceOverlayWindow(overlay::AvatarLookup avatar)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint | Qt::X11BypassWindowManagerHint),
      avatar_(std::move(avatar)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_X11DoNotAcceptFocus);
  setFocusPolicy(Qt::NoFocus);
}

void VoiceOverlayWindow::setContent(QList<OverlayMember> members, double scale, double opacity) {
  members_ = std::move(members);
  scale_ = scale;
  opacity_ = opacity;
  update();
}

void VoiceOverlayWindow::keepOnTop() {
  // The offscreen platform of tests has no stacking order.
  static const bool stacks = QGuiApplication::platformName() != QLatin1String("offscreen");
  if (stacks) raise();
}

void VoiceOverlayWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Source mode overwrites the previous frame's pixels with transparency instead of blending onto
  // them; drawing then goes back to blending.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The rows are measured in native pixels, as the window was sized.
  const double ratio = devicePixelRatioF();
  // Paints in native pixels: at a ratio of 2, a 140x66 window is handed to the painter as 280x132
  // and drawn at half scale.
  painter.scale(1 / ratio, 1 / ratio);
  overlay::paintVoiceOverlay(painter, (QSizeF(size()) * ratio).toSize(), members_, scale_, opacity_,
                             avatar_);
}

}  // namespace qorvel::host
