/*
 * Turns type-scale entries into QFont objects. UI text uses the platform's family list and
 * hinting; monospaced text uses a fixed fallback list.
 */
#include "design_system/theme/app_typography.h"

namespace qorvel {

QFont AppTextStyle::font() const {
  QFont f;
  f.setFamilies(appFontFamilies());
  f.setPixelSize(pixelSize);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setHintingPreference(appFontHinting());
  return f;
}

QFont appBaseFont() { return AppTypography{}.bodyMedium.font(); }

QFont appMonoFont(int pixelSize, int weight) {
  QFont font;
  font.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("Cascadia Mono"),
                    QStringLiteral("Consolas"), QStringLiteral("monospace"),
                    QStringLiteral("WenQuanYi Micro Hei Mono")});
  // The style hint lets font matching fall back to a monospaced face when none of the listed
  // families is installed.
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Weight(weight));
  return font;
}

}  // namespace qorvel
