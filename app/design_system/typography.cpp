/*
 * Applies one of the named text styles to a caller's font by setting pixel size and weight. Family
 * and other attributes stay as the base font has them.
 */
#include "design_system/typography.h"

namespace qorvel {

QFont appFont(AppTextStyle style, const QFont& base) {
  struct Spec {
    int px;
    int weight;
  };
  // This 14-pixel normal spec is what a value outside the listed cases gets, since the switch has
  // no default.
  Spec s{14, QFont::Normal};
  switch (style) {
    case AppTextStyle::headlineSmall: s = {24, QFont::Bold}; break;
    case AppTextStyle::titleLarge: s = {20, QFont::Bold}; break;
    case AppTextStyle::titleMedium: s = {16, QFont::DemiBold}; break;
    case AppTextStyle::bodyLarge: s = {16, QFont::Normal}; break;
    case AppTextStyle::bodyMedium: s = {14, QFont::Normal}; break;
    case AppTextStyle::bodySmall: s = {12, QFont::Normal}; break;
    case AppTextStyle::labelLarge: s = {14, QFont::Medium}; break;
    case AppTextStyle::labelSmall: s = {11, QFont::Medium}; break;
  }
  QFont f = base;
  f.setPixelSize(s.px);
  f.setWeight(static_cast<QFont::Weight>(s.weight));
  return f;
}

}  // namespace qorvel
