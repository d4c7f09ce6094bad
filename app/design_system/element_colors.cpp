/*
 * Derives the app's colour roles from a widget's palette, and scales a colour's opacity.
 */
#include "design_system/element_colors.h"

#include <QPalette>
#include <QWidget>

namespace qorvel {

// Until every screen runs under the app theme, the roles come from the
// widget's palette; the error colours have no palette role.
ElementColors elementColors(const QWidget* widget) {
  const QPalette p = widget ? widget->palette() : QPalette();
  ElementColors c;
  // Lightness runs from 0 to 255, so a window colour of lightness 40 counts as dark.
  c.dark = p.color(QPalette::Window).lightness() < 128;
  c.primary = p.color(QPalette::Highlight);
  c.onPrimary = p.color(QPalette::HighlightedText);
  // A factor below 100 darkens, so dark mode gets a darker container and light mode a lighter one.
  c.primaryContainer = c.primary.lighter(c.dark ? 60 : 160);
  c.onPrimaryContainer = p.color(QPalette::WindowText);
  c.error = c.dark ? QColor(0xFFB4AB) : QColor(0xBA1A1A);
  c.onError = c.dark ? QColor(0x690005) : QColor(0xFFFFFF);
  c.surface = p.color(QPalette::Window);
  c.onSurface = p.color(QPalette::WindowText);
  c.onSurfaceVariant = p.color(QPalette::PlaceholderText);
  c.surfaceContainerHigh = p.color(QPalette::AlternateBase);
  c.surfaceContainerHighest = p.color(QPalette::Button);
  c.outline = p.color(QPalette::Mid);
  c.line = withOpacity(p.color(QPalette::Mid), 0.7);
  c.inverseSurface = p.color(QPalette::ToolTipBase);
  c.onInverseSurface = p.color(QPalette::ToolTipText);
  c.panel = p.color(QPalette::Base);
  c.filledButton = c.primary;
  c.onFilledButton = c.onPrimary;
  // Black at alpha 102 of 255, about 40 percent.
  c.scrim = QColor(0, 0, 0, 102);
  return c;
}

QColor withOpacity(QColor color, double opacity) {
  // Scales the existing alpha: 0.5 times 0.7 gives 0.35.
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

}  // namespace qorvel
