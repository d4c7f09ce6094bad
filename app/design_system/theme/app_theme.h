#pragma once

#include "core/preferences/setting_enums.h"
#include "design_system/theme/app_color_scheme.h"
#include "design_system/theme/app_extra_colors.h"
#include "design_system/theme/app_typography.h"

#include <QPalette>
#include <QString>

namespace qorvel {

// One complete theme: colour roles, the two extra colour sets, text styles,
// and what Qt needs to draw widgets in them (a palette and one style sheet).
//
// Style sheet vocabulary (dynamic properties, set before the widget is shown):
//   QPushButton                      filled primary button (the default)
//   QPushButton[variant="secondary"] outlined button
//   QPushButton[variant="danger"]    filled button in the error colour
//   QPushButton[variant="text"]      text button in primary
//   QToolButton                      icon button, 44 x 44 at least
//   QLabel[textStyle="headlineSmall" | "titleLarge" | "titleMedium" | "titleSmall" |
//          "bodyLarge" | "bodyMedium" | "bodySmall" | "labelLarge" | "labelMedium" |
//          "labelSmall" | "displayLarge" | "displayMedium" | "displaySmall"]
//   QLabel[emphasis="bold"]         weight 700 over the text style's own
//   QLabel[tone="muted" | "primary" | "error" | "success" | "warning"]
//   QFrame[surface="rail" | "sidebar" | "chrome" | "panel" | "raised" | "selected" |
//          "page"]              background of that surface colour
//   QFrame[card="true"]            card: panel colour, line border, radius 8
//   QFrame[divider="true"] / [divider="vertical"]   1-pixel line
//   QFrame[topBar="true"]          top bar background
class AppTheme {
 public:
  static const AppTheme& light();
  static const AppTheme& dark();
  // The theme for a mode; "system" follows the platform's palette at start.
  static const AppTheme& forMode(ThemeMode mode);
  // The theme applied last (dark before any is applied); custom-painted
  // elements read their colours from it.
  static const AppTheme& current();

  AppBrightness brightness = AppBrightness::dark;
  AppColorScheme colors;
  // Card border, divider and the border of unfocused text fields.
  QColor line;
  AppSurfaceColors surfaces;
  AppSemanticColors semantic;
  AppTypography text;

  QColor topBarBackground;
  QColor cardBackground;
  QColor filledButtonBackground;
  QColor filledButtonForeground;

  QPalette palette;
  QString styleSheet;

  bool isDark() const { return brightness == AppBrightness::dark; }

 private:
  static AppTheme _build(AppBrightness brightness);
};

// Builds the style sheet from a theme's colours.
QString buildAppStyleSheet(const AppTheme& theme);

// Makes the theme the application's: style, palette, font and style sheet.
void applyAppTheme(const AppTheme& theme);

}  // namespace qorvel
