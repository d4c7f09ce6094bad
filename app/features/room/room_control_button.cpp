/*
 * Draws a square dock button as a rounded box with a centred glyph, and cross-fades the box and
 * glyph colours whenever the enabled, danger or active state changes. Every setter that can change
 * the look goes through restyle. restyle works out the target colours, freezes the colour now on
 * screen as the fade's start and runs a short animation. paintEvent blends start and target by
 * that animation's progress. A drop shadow glows only while the button is enabled and either
 * danger or active: in the error colour for danger, in primary otherwise. A click runs the stored
 * callback, and the button is disabled whenever that callback is empty.
 */
#include "features/room/room_control_button.h"

#include "design_system/theme/app_extra_colors.h"
#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace qorvel {

namespace {

// Corner radius of the box and side of the glyph's square, in pixels. kFadeMs is passed through
// AppMotion::duration, and a result of zero or less skips the fade.
constexpr int kRadius = 16;
constexpr int kGlyph = 22;
constexpr int kFadeMs = 140;

// Takes the fallback when the theme leaves the preferred colour invalid.
QColor either(const QColor& preferred, const QColor& fallback) {
  return preferred.isValid() ? preferred : fallback;
}

}  // namespace

RoomControlButton::RoomControlButton(AppIconKind icon, QString label,
                                     std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
  setFixedSize(kSize, kSize);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  fade_ = new QVariantAnimation(this);
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  glow_ = new QGraphicsDropShadowEffect(this);
  glow_->setBlurRadius(12);
  glow_->setOffset(0, 0);
  setGraphicsEffect(glow_);
  // The callback is read at click time, so setOnPressed can replace it later without reconnecting.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onPressed_) onPressed_();
  });
  setLabel(label);
  // onPressed_ must be set before setEnabled and the colour reads below, because targetBackground
  // and targetForeground depend on isEnabled.
  onPressed_ = std::move(onPressed);
  setEnabled(static_cast<bool>(onPressed_));
  // Start and target are set equal here, so the first paint shows the final colours, and restyle's
  // early return starts no fade.
  background_ = fromBackground_ = targetBackground();
  foreground_ = fromForeground_ = targetForeground();
  restyle();
}

// Icon changes repaint at once; only colours fade.
void RoomControlButton::setIconKind(AppIconKind icon) {
  if (icon_ == icon) return;
  icon_ = icon;
  update();
}

// The label is kept only as tooltip and accessible name, and label() reads it back from the
// tooltip.
void RoomControlButton::setLabel(const QString& label) {
  setToolTip(label);
  setAccessibleName(label);
}

// An empty callback disables the button, which makes it grey and drops its glow.
void RoomControlButton::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  setEnabled(static_cast<bool>(onPressed_));
  restyle();
}

void RoomControlButton::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  restyle();
}

void RoomControlButton::setDanger(bool danger) {
  if (danger_ == danger) return;
  danger_ = danger;
  restyle();
}

// Order sets precedence: disabled beats danger, and danger beats active. Example: danger and
// active both set while enabled give the error colour, while the same flags with no callback give
// the grey surface.
QColor RoomControlButton::targetBackground() const {
  const AppTheme& t = AppTheme::current();
  if (!isEnabled()) return either(t.colors.surfaceContainerHighest, t.colors.surface);
  if (danger_) return t.colors.error;
  if (active_) return either(t.colors.primaryContainer, t.colors.primary);
  return t.surfaces.raised;
}

QColor RoomControlButton::targetForeground() const {
  const AppTheme& t = AppTheme::current();
  if (!isEnabled()) return either(t.colors.outline, t.palette.color(QPalette::WindowText));
  if (danger_) return t.colors.onError;
  if (active_) return either(t.colors.onPrimaryContainer, t.colors.onPrimary);
  return t.colors.onSurfaceVariant;
}

// Glows under the same conditions in which targetBackground picks the error colour or the primary
// container.
bool RoomControlButton::glowing() const {
  return isEnabled() && (danger_ || active_);
}

// Gives 1.0 when no fade is running, so paint and restyle then use the target colours as they are.
double RoomControlButton::fadeProgress() const {
  return fade_->state() == QAbstractAnimation::Running ? fade_->currentValue().toDouble() : 1.0;
}

void RoomControlButton::restyle() {
  const AppTheme& t = AppTheme::current();
  // The glow is updated on every call, ahead of the early return below.
  glow_->setEnabled(glowing());
  glow_->setColor(danger_ ? withAlpha(t.colors.error, 0.40) : withAlpha(t.colors.primary, 0.35));
  const QColor bg = targetBackground();
  const QColor fg = targetForeground();
  if (bg == background_ && fg == foreground_) return;
  // The fade starts from what is shown now, also halfway through another fade.
  const double at = fadeProgress();
  // Example: at 0.5 of a fade from grey to red, the new start becomes the grey-red mix, so turning
  // back mid-fade does not jump.
  fromBackground_ = lerpColor(fromBackground_, background_, at);
  fromForeground_ = lerpColor(fromForeground_, foreground_, at);
  background_ = bg;
  foreground_ = fg;
  // stop resets the animation so that start runs from 0 again. When the duration comes out as zero
  // or less, nothing starts, fadeProgress reports 1.0 and the new colours show at once.
  fade_->stop();
  fade_->setDuration(AppMotion::duration(kFadeMs));
  if (fade_->duration() > 0) fade_->start();
  update();
}

// Enabling, disabling and palette changes all alter the target colours, so each one restyles.
void RoomControlButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) restyle();
}

void RoomControlButton::paintEvent(QPaintEvent*) {
  const double at = fadeProgress();
  const QColor bg = lerpColor(fromBackground_, background_, at);
  const QColor fg = lerpColor(fromForeground_, foreground_, at);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  p.fillPath(box, bg);
  // Hover, focus and press add a wash of the glyph colour: 8% alpha, or 16% while held. Disabled
  // buttons get none.
  if (isEnabled() && (underMouse() || isDown() || hasFocus())) {
    p.fillPath(box, withAlpha(fg, isDown() ? 0.16 : 0.08));
  }
  // Centres the glyph square. Example: in the 52-pixel box the glyph is offset by 26 - 11 = 15 on
  // each axis.
  const QRectF glyph(QPointF(0, 0), QSizeF(kGlyph, kGlyph));
  paintAppIcon(p, icon_, glyph.translated(QRectF(rect()).center() - glyph.center()), fg);
}

}  // namespace qorvel
