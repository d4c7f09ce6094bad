#pragma once

#include <QFont>
#include <QStringList>

namespace qorvel {

// One text style: size in logical pixels and OpenType weight (400 regular, 700 bold).
struct AppTextStyle {
  int pixelSize = 14;
  int weight = 400;

  QFont font() const;
};

// The Material type scale with the application's own heavier headings.
struct AppTypography {
  AppTextStyle displayLarge{57, 400};
  AppTextStyle displayMedium{45, 400};
  AppTextStyle displaySmall{36, 400};
  AppTextStyle headlineLarge{32, 400};
  AppTextStyle headlineMedium{28, 400};
  AppTextStyle headlineSmall{24, 700};
  AppTextStyle titleLarge{20, 700};
  AppTextStyle titleMedium{16, 600};
  AppTextStyle titleSmall{14, 500};
  AppTextStyle bodyLarge{16, 400};
  AppTextStyle bodyMedium{14, 400};
  AppTextStyle bodySmall{12, 400};
  AppTextStyle labelLarge{14, 500};
  AppTextStyle labelMedium{12, 500};
  AppTextStyle labelSmall{11, 500};
};

// UI font families in order of preference, those of the platform's own fonts, and the
// hinting they are drawn with (app_font_families_<os>.cpp).
QStringList appFontFamilies();
QFont::HintingPreference appFontHinting();

// The monospaced face (section headers, codes) with its fallbacks.
QFont appMonoFont(int pixelSize, int weight = 400);

// The application's base font (body medium).
QFont appBaseFont();

}  // namespace qorvel
