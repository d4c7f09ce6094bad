#pragma once

#include <QColor>

namespace qorvel {

enum class AppBrightness { light, dark };

// The Material 3 colour roles the screens use.
struct AppColorScheme {
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, surfaceDim, surfaceBright;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest;
  QColor surfaceVariant, onSurfaceVariant, outline, outlineVariant;
  QColor inverseSurface, onInverseSurface, inversePrimary;
  QColor shadow, scrim, surfaceTint;

  // The tonal-spot scheme of the brand seed 0xFF1AD4B0 at standard contrast.
  static AppColorScheme tonalSpot(AppBrightness brightness);
};

}  // namespace qorvel
