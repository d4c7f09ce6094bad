/*
 * elementTheme picks the light or dark theme from the window colour of the nearest ancestor whose
 * background is not fully transparent. elementColors copies that theme's colours into a fresh
 * ElementColors on each call, so callers always read the current theme.
 */
#include "design_system/widgets/element_colors.h"

#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace qorvel {

const AppTheme& elementTheme(const QWidget* widget) {
  // The root installs one theme's palette; a preview may give a subtree the other. A
  // see-through background (a style sheet's "transparent") tells nothing: its parent's does.
  while (widget && widget->palette().color(QPalette::Window).alpha() == 0) widget = widget->parentWidget();
  // With no opaque ancestor at all, the application palette decides.
  const QPalette palette = widget ? widget->palette() : QApplication::palette();
  // A window colour with a lightness below 128 selects the dark theme, so a lightness of 30 gives
  // dark and one of 240 gives light.
  return palette.color(QPalette::Window).lightness() < 128 ? AppTheme::dark() : AppTheme::light();
}

ElementColors elementColors(const QWidget* widget) {
  const AppTheme& theme = elementTheme(widget);
  const AppColorScheme& s = theme.colors;
  ElementColors c;
  c.dark = theme.isDark();
  c.primary = s.primary;
  c.onPrimary = s.onPrimary;
  c.primaryContainer = s.primaryContainer;
  c.onPrimaryContainer = s.onPrimaryContainer;
  c.error = s.error;
  c.onError = s.onError;
  c.surface = s.surface;
  c.onSurface = s.onSurface;
  c.onSurfaceVariant = s.onSurfaceVariant;
  c.surfaceContainerHigh = s.surfaceContainerHigh;
  c.surfaceContainerHighest = s.surfaceContainerHighest;
  c.outline = s.outline;
  c.line = theme.line;
  c.inverseSurface = s.inverseSurface;
  c.onInverseSurface = s.onInverseSurface;
  c.panel = theme.cardBackground;
  c.filledButton = theme.filledButtonBackground;
  c.onFilledButton = theme.filledButtonForeground;
  // The scrim is the only colour whose opacity depends on the theme: 0.5 over the dark theme and
  // 0.36 over the light one.
  c.scrim = withOpacity(s.scrim, c.dark ? 0.5 : 0.36);
  return c;
}

}  // namespace qorvel
