/*
 * Builds the light and dark themes once each and installs one of them into the running
 * application. _build starts from the tonal-spot scheme and overwrites selected roles with fixed
 * colours. It then derives the line, surface, semantic and button colours, and builds the palette
 * and style sheet last, because they read those fields. light() and dark() keep the results as
 * function statics, so forMode and current always hand back one of the same two references, and
 * callers can compare them by address. applyAppTheme records the theme in appliedTheme for
 * current() and pushes style, font, palette and style sheet into QApplication.
 */
#include "design_system/theme/app_theme.h"

#include "design_system/theme/app_style.h"
#include "design_system/theme/color_utils.h"

#include <QApplication>

namespace qorvel {
namespace {

// QColor::fromRgba reads the value as 0xAARRGGBB, so the leading byte is the alpha.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

// Runs after tonalSpot has filled every role and replaces only the roles listed here. Roles such
// as inverseSurface, surfaceBright and shadow keep the generated values.
void overrideDarkRoles(AppColorScheme& s) {
  s.primary = argb(0xFF4DF1CB);
  s.onPrimary = argb(0xFF00382C);
  s.primaryContainer = argb(0xFF1AD4B0);
  s.onPrimaryContainer = argb(0xFF005646);
  s.secondary = argb(0xFFD1BCFF);
  s.onSecondary = argb(0xFF3C0090);
  s.secondaryContainer = argb(0xFF7000FF);
  s.onSecondaryContainer = argb(0xFFDDCDFF);
  s.error = argb(0xFFFFB4AB);
  s.onError = argb(0xFF690005);
  s.surface = argb(0xFF101418);
  s.onSurface = argb(0xFFE1E2E9);
  s.onSurfaceVariant = argb(0xFFBACAC3);
  s.surfaceContainerLowest = argb(0xFF0B0E13);
  s.surfaceContainerLow = argb(0xFF191C21);
  s.surfaceContainer = argb(0xFF1D2025);
  s.surfaceContainerHigh = argb(0xFF272A2F);
  s.surfaceContainerHighest = argb(0xFF32353A);
  s.outline = argb(0xFF85948E);
  s.outlineVariant = argb(0xFF3B4A45);
}

QPalette buildPalette(const AppTheme& t) {
  const AppColorScheme& c = t.colors;
  QPalette p;
  // Sets one colour in the Active, Inactive and Disabled groups at once, so losing window focus
  // does not change colours.
  const auto both = [&p](QPalette::ColorRole role, const QColor& color) {
    p.setColor(QPalette::Active, role, color);
    p.setColor(QPalette::Inactive, role, color);
    p.setColor(QPalette::Disabled, role, color);
  };
  both(QPalette::Window, c.surface);
  both(QPalette::WindowText, c.onSurface);
  both(QPalette::Base, c.surfaceContainerHigh);
  both(QPalette::AlternateBase, c.surfaceContainer);
  both(QPalette::Text, c.onSurface);
  both(QPalette::PlaceholderText, c.onSurfaceVariant);
  both(QPalette::Button, c.surfaceContainerHigh);
  both(QPalette::ButtonText, c.onSurface);
  both(QPalette::BrightText, c.error);
  both(QPalette::Highlight, c.primary);
  both(QPalette::HighlightedText, c.onPrimary);
  both(QPalette::Link, c.primary);
  both(QPalette::LinkVisited, c.primary);
  both(QPalette::ToolTipBase, c.inverseSurface);
  both(QPalette::ToolTipText, c.onInverseSurface);
  both(QPalette::Light, c.surfaceBright);
  both(QPalette::Midlight, c.surfaceContainerHighest);
  both(QPalette::Mid, c.outlineVariant);
  both(QPalette::Dark, c.outline);
  both(QPalette::Shadow, c.shadow);
  // Material's disabled content: on-surface at 38 %.
  const QColor disabled = withAlpha(c.onSurface, 0.38);
  // These overrides must come after the calls to both() above, which filled the Disabled group
  // with full-strength colours.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                    QPalette::PlaceholderText, QPalette::HighlightedText}) {
    p.setColor(QPalette::Disabled, role, disabled);
  }
  // A disabled selection gets a faint on-surface tint at 12 % alpha instead of the primary colour.
  p.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(c.onSurface, 0.12));
  return p;
}

// Set by applyAppTheme and read by current(). It points at the caller's theme, so that theme must
// outlive later reads; the statics returned by light() and dark() do.
const AppTheme* appliedTheme = nullptr;

// The platform's own preference, taken before our palette replaces it.
bool systemPrefersDark() {
  // The static takes its value on the first call only. A Window lightness below 128 counts as
  // dark: lightness 30 gives true, 240 gives false.
  static const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
  return dark;
}

}  // namespace

// Fields are filled in dependency order. colors comes first, then the values derived from it, and
// palette and styleSheet last because their builders read the finished theme.
AppTheme AppTheme::_build(AppBrightness brightness) {
  const bool dark = brightness == AppBrightness::dark;
  AppTheme t;
  t.brightness = brightness;
  t.colors = AppColorScheme::tonalSpot(brightness);
  if (dark) {
    overrideDarkRoles(t.colors);
  } else {
    t.colors.surface = argb(0xFFF7F7FB);
  }
  // The line colour is outlineVariant with its alpha replaced: 0.55 in dark, 0.7 in light.
  t.line = withAlpha(t.colors.outlineVariant, dark ? 0.55 : 0.7);
  t.surfaces = dark ? AppSurfaceColors{argb(0xFF0B0E13), argb(0xFF191C21), argb(0xFF101418),
                                       argb(0xFF1D2025), argb(0xFF272A2F), argb(0xFF1A3A34)}
                    : AppSurfaceColors{argb(0xFFE9EAF1), argb(0xFFF1F2F7), argb(0xFFF8F8FB),
                                       argb(0xFFFFFFFF), argb(0xFFE7E9F2), argb(0xFFD5F5EE)};
  // The fourth semantic colour is the scheme's onSurfaceVariant in both brightnesses, so it
  // follows whatever tonalSpot or the dark overrides gave that role.
  t.semantic = dark ? AppSemanticColors{argb(0xFF66D19E), argb(0xFF4DF1CB), argb(0xFFF2C66D),
                                        t.colors.onSurfaceVariant}
                    : AppSemanticColors{argb(0xFF168A57), argb(0xFF0B9F86), argb(0xFFA76700),
                                        t.colors.onSurfaceVariant};
  t.topBarBackground = dark ? argb(0xFF101418) : argb(0xFFF8F8FB);
  t.cardBackground = dark ? argb(0xFF1D2025) : argb(0xFFFFFFFF);
  // The light theme takes the filled-button colours straight from the scheme's primary roles; the
  // dark theme uses fixed values.
  t.filledButtonBackground = dark ? argb(0xFF1AD4B0) : t.colors.primary;
  t.filledButtonForeground = dark ? argb(0xFF00382C) : t.colors.onPrimary;
  t.palette = buildPalette(t);
  t.styleSheet = buildAppStyleSheet(t);
  return t;
}

const AppTheme& AppTheme::light() {
  // Built on first use and kept for the program's lifetime. Initialising a function static runs
  // once even when first calls are concurrent.
  static const AppTheme theme = _build(AppBrightness::light);
  return theme;
}

const AppTheme& AppTheme::dark() {
  static const AppTheme theme = _build(AppBrightness::dark);
  return theme;
}

const AppTheme& AppTheme::forMode(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return light();
    case ThemeMode::dark:
      return dark();
    case ThemeMode::system:
      break;
  }
  return systemPrefersDark() ? dark() : light();
}

// Until some applyAppTheme call gets past its application check, this reports the dark theme.
const AppTheme& AppTheme::current() { return appliedTheme ? *appliedTheme : dark(); }

void applyAppTheme(const AppTheme& theme) {
  // Called for its side effect: it forces the capture before setPalette below replaces the
  // platform palette that system mode is judged by.
  systemPrefersDark();  // remember the platform's choice before it is overwritten
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Without a QApplication nothing changes, not even the theme current() reports.
  if (!app) return;
  appliedTheme = &theme;
  // The application takes ownership of the style.
  if (!qobject_cast<AppStyle*>(QApplication::style())) QApplication::setStyle(new AppStyle);
  QApplication::setFont(appBaseFont());
  QApplication::setPalette(theme.palette);
  app->setStyleSheet(theme.styleSheet);
}

}  // namespace qorvel
