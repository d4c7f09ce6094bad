/*
 * Supplies the application's two colour schemes, light and dark, as fixed role tables, and
 * tonalSpot returns one of them by brightness.
 */
#include "design_system/theme/app_color_scheme.h"

namespace qorvel {
namespace {

// fromRgba reads the top byte as alpha. Every value in both tables has a full top byte, so every
// role colour is opaque.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

// Output of the published dynamic-colour algorithm (tonal spot, contrast 0)
// for the seed 0xFF1AD4B0; the seed never changes, so the roles are fixed.
AppColorScheme lightTonalSpot() {
  AppColorScheme s;
  s.primary = argb(0xFF0E6B58);
  s.onPrimary = argb(0xFFFFFFFF);
  s.primaryContainer = argb(0xFFA2F2DA);
  s.onPrimaryContainer = argb(0xFF005141);
  s.secondary = argb(0xFF4B635B);
  s.onSecondary = argb(0xFFFFFFFF);
  s.secondaryContainer = argb(0xFFCDE9DE);
  s.onSecondaryContainer = argb(0xFF344C44);
  s.tertiary = argb(0xFF416277);
  s.onTertiary = argb(0xFFFFFFFF);
  s.tertiaryContainer = argb(0xFFC5E7FF);
  s.onTertiaryContainer = argb(0xFF294A5E);
  s.error = argb(0xFFBA1A1A);
  s.onError = argb(0xFFFFFFFF);
  s.errorContainer = argb(0xFFFFDAD6);
  s.onErrorContainer = argb(0xFF93000A);
  s.surface = argb(0xFFF5FBF7);
  s.onSurface = argb(0xFF171D1B);
  s.surfaceDim = argb(0xFFD5DBD7);
  // In the light table surfaceBright equals surface.
  s.surfaceBright = argb(0xFFF5FBF7);
  s.surfaceContainerLowest = argb(0xFFFFFFFF);
  s.surfaceContainerLow = argb(0xFFEFF5F1);
  s.surfaceContainer = argb(0xFFE9EFEB);
  s.surfaceContainerHigh = argb(0xFFE3EAE6);
  s.surfaceContainerHighest = argb(0xFFDEE4E0);
  s.surfaceVariant = argb(0xFFDBE5E0);
  s.onSurfaceVariant = argb(0xFF3F4945);
  s.outline = argb(0xFF6F7975);
  s.outlineVariant = argb(0xFFBFC9C4);
  s.inverseSurface = argb(0xFF2B322F);
  s.onInverseSurface = argb(0xFFECF2EE);
  s.inversePrimary = argb(0xFF86D6BE);
  // Shadow and scrim are opaque black in both tables, so any dimming drawn with them must apply
  // its own alpha.
  s.shadow = argb(0xFF000000);
  s.scrim = argb(0xFF000000);
  // The tint equals primary, as in the dark table.
  s.surfaceTint = argb(0xFF0E6B58);
  return s;
}

// The dark table mirrors the light one in several roles: its primaryContainer is the light
// onPrimaryContainer, its primary is the light inversePrimary, and its inversePrimary is the light
// primary.
AppColorScheme darkTonalSpot() {
  AppColorScheme s;
  s.primary = argb(0xFF86D6BE);
  s.onPrimary = argb(0xFF00382C);
  s.primaryContainer = argb(0xFF005141);
  s.onPrimaryContainer = argb(0xFFA2F2DA);
  s.secondary = argb(0xFFB2CCC2);
  s.onSecondary = argb(0xFF1D352E);
  s.secondaryContainer = argb(0xFF344C44);
  s.onSecondaryContainer = argb(0xFFCDE9DE);
  s.tertiary = argb(0xFFA9CBE3);
  s.onTertiary = argb(0xFF0F3447);
  s.tertiaryContainer = argb(0xFF294A5E);
  s.onTertiaryContainer = argb(0xFFC5E7FF);
  s.error = argb(0xFFFFB4AB);
  s.onError = argb(0xFF690005);
  s.errorContainer = argb(0xFF93000A);
  s.onErrorContainer = argb(0xFFFFDAD6);
  s.surface = argb(0xFF0F1513);
  s.onSurface = argb(0xFFDEE4E0);
  // In the dark table surfaceDim equals surface.
  s.surfaceDim = argb(0xFF0F1513);
  s.surfaceBright = argb(0xFF343B38);
  s.surfaceContainerLowest = argb(0xFF090F0D);
  s.surfaceContainerLow = argb(0xFF171D1B);
  s.surfaceContainer = argb(0xFF1B211F);
  s.surfaceContainerHigh = argb(0xFF252B29);
  s.surfaceContainerHighest = argb(0xFF303634);
  s.surfaceVariant = argb(0xFF3F4945);
  s.onSurfaceVariant = argb(0xFFBFC9C4);
  s.outline = argb(0xFF89938E);
  s.outlineVariant = argb(0xFF3F4945);
  s.inverseSurface = argb(0xFFDEE4E0);
  s.onInverseSurface = argb(0xFF2B322F);
  s.inversePrimary = argb(0xFF0E6B58);
  s.shadow = argb(0xFF000000);
  s.scrim = argb(0xFF000000);
  s.surfaceTint = argb(0xFF86D6BE);
  return s;
}

}  // namespace

AppColorScheme AppColorScheme::tonalSpot(AppBrightness brightness) {
  // Any brightness other than dark gets the light table.
  return brightness == AppBrightness::dark ? darkTonalSpot() : lightTonalSpot();
}

}  // namespace qorvel
