/*
 * Colour helpers: replacing or scaling alpha, flattening a translucent colour onto an opaque one,
 * and formatting a colour for style sheets.
 */
#include "design_system/theme/color_utils.h"

#include "design_system/theme/app_extra_colors.h"

namespace qorvel {

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

QColor withOpacity(QColor color, double opacity) {
  // Scales rather than replaces, e.g. alpha 0.5 with opacity 0.5 gives 0.25.
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QColor blendedOver(const QColor& top, const QColor& bottom) {
  // Both ends are made opaque and top's own alpha is passed as the mix fraction, so the result
  // carries no transparency.
  return lerpColor(withAlpha(bottom, 1.0), withAlpha(top, 1.0), top.alphaF());
}

QString cssColor(const QColor& color) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha());
}

}  // namespace qorvel
