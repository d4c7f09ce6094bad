#include "design_system/theme/app_typography.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// On Linux every style resolves to the installed CJK face itself (a misspelt or missing name
// would draw the interface in some fallback face), unhinted as that face's configuration asks.
TEST(AppTypographyTest, EveryStyleDrawsInTheInstalledFaceUnhinted) {
  const AppTypography t;
  for (const AppTextStyle& style :
       {t.displayLarge, t.headlineSmall, t.titleLarge, t.titleMedium, t.bodyLarge, t.bodyMedium,
        t.bodySmall, t.labelLarge, t.labelSmall}) {
    const QFont font = style.font();
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("WenQuanYi Micro Hei")) << style.pixelSize;
    EXPECT_EQ(QFontInfo(font).pixelSize(), style.pixelSize);
    EXPECT_EQ(font.hintingPreference(), QFont::PreferNoHinting);
  }
}

}  // namespace
}  // namespace qorvel
