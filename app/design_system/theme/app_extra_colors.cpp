/*
 * Interpolates colours channel by channel and applies this to each field of the surface and status
 * colour sets, so one theme's extra colours can blend into another's.
 */
#include "design_system/theme/app_extra_colors.h"

namespace qorvel {

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  // Each channel moves from x toward y by t, is rounded and is clamped to 0..255, so a t outside
  // 0..1 cannot overflow. For example, x 200, y 100 and t 0.08 give 192. Alpha is blended the same
  // way.
  const auto mix = [t](int x, int y) { return qBound(0, qRound(x + (y - x) * t), 255); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                mix(a.alpha(), b.alpha()));
}

AppSurfaceColors AppSurfaceColors::lerp(const AppSurfaceColors* other, double t) const {
  // A null other returns an unchanged copy whatever t is.
  if (!other) return *this;
  return {lerpColor(rail, other->rail, t),     lerpColor(sidebar, other->sidebar, t),
          lerpColor(chrome, other->chrome, t), lerpColor(panel, other->panel, t),
          lerpColor(raised, other->raised, t), lerpColor(selected, other->selected, t)};
}

AppSemanticColors AppSemanticColors::lerp(const AppSemanticColors* other, double t) const {
  if (!other) return *this;
  return {lerpColor(success, other->success, t), lerpColor(speaking, other->speaking, t),
          lerpColor(warning, other->warning, t), lerpColor(muted, other->muted, t)};
}

}  // namespace qorvel
