/*
 * A round icon button painted by hand: the constructor wires clicked to the stored action, then
 * setOnPressed enables the button only when an action exists. Each paint stacks an optional tint
 * disc, a hover, press or focus layer, and the icon centred in a square of iconSize_.
 */
#include "design_system/widgets/app_icon_button.h"

#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"

#include <QPainter>

namespace qorvel {

AppIconButton::AppIconButton(AppIconKind icon, QString tooltip, std::function<void()> onPressed,
                             QWidget* parent)
    : QToolButton(parent), icon_(icon) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  connect(this, &QToolButton::clicked, this, [this] {
    if (onPressed_) onPressed_();
  });
  setOnPressed(std::move(onPressed));
}

void AppIconButton::setIconKind(AppIconKind icon) {
  icon_ = icon;
  update();
}

void AppIconButton::setIconColor(std::optional<QColor> color, bool tinted) {
  color_ = std::move(color);
  tinted_ = tinted;
  update();
}

void AppIconButton::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  // An empty function disables the button, which also turns off the tint and state layers in
  // paintEvent.
  setEnabled(static_cast<bool>(onPressed_));
}

void AppIconButton::setIconSize(int size) {
  iconSize_ = size;
  updateGeometry();
  update();
}

// 10 pixels of margin on each side: the default 20 gives 40 by 40.
QSize AppIconButton::sizeHint() const { return {iconSize_ + 20, iconSize_ + 20}; }

void AppIconButton::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor base = color_.value_or(theme.colors.onSurfaceVariant);
  const QColor ink = isEnabled() ? base : withAlpha(theme.colors.onSurface, 0.38);
  // Inset by 2 so the discs stay clear of the widget edge.
  const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
  p.setPen(Qt::NoPen);
  if (tinted_ && isEnabled()) {
    p.setBrush(withAlpha(base, 0.14));
    p.drawEllipse(circle);
  }
  // Any focus shows the layer, not only keyboard focus; pressed is 12%, otherwise 8%.
  if (isEnabled() && (underMouse() || isDown() || hasFocus())) {
    p.setBrush(withAlpha(theme.colors.onSurface, isDown() ? 0.12 : 0.08));
    p.drawEllipse(circle);
  }
  const QRectF box(QPointF(0, 0), QSizeF(iconSize_, iconSize_));
  // Moves the icon square so its centre meets the widget's centre.
  paintAppIcon(p, icon_, box.translated(QRectF(rect()).center() - box.center()), ink);
}

}  // namespace qorvel
