/*
 * Checks that the icon glyph widget draws exactly like a fixed-size label showing the same icon,
 * tinted by the same colour role, in the light and dark themes. The table is parameterised, and
 * each row is named by its `name` field.
 */
#include "design_system/widgets/app_icon_glyph.h"
#include "design_system/theme/app_theme.h"
#include "tests/app/support/drawn_widget.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

struct GlyphRow {
  const char* name;
  AppIconKind kind;
  int size;
  // A pointer to a member of `ElementColors`, so the actual colour is looked up in whichever theme
  // is active when drawing.
  QColor ElementColors::*color;
};

class AppIconGlyphMatchesTest : public ::testing::TestWithParam<GlyphRow> {};

// Drawn as a label showing the tinted icon, in each theme, also after a switch.
TEST_P(AppIconGlyphMatchesTest, DrawsLikeALabelWithTheTintedIconInEachTheme) {
  const GlyphRow& row = GetParam();
  applyAppTheme(AppTheme::light());
  // The glyph is built under the light theme and then compared in both themes, so the dark case
  // also proves it re-tints after a theme switch.
  AppIconGlyph glyph(row.kind, row.size, row.color);
  EXPECT_EQ(glyph.size(), QSize(row.size, row.size));
  for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
    applyAppTheme(*theme);
    QLabel label;
    label.setFixedSize(row.size, row.size);
    // The reference pixmap uses the label's own colour lookup and device pixel ratio, so both
    // sides rasterise at the same scale.
    label.setPixmap(tintedPixmap(appIcon(row.kind), row.size, elementColors(&label).*(row.color),
                                 label.devicePixelRatioF()));
    const QImage expected = test::drawnOverSurface(label, label.size());
    // Guards against both sides drawing nothing and still comparing equal.
    ASSERT_TRUE(test::showsAnything(expected));
    EXPECT_EQ(test::drawnOverSurface(glyph, glyph.size()), expected)
        << (theme->isDark() ? "dark" : "light");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AppIconGlyphMatchesTest,
                         ::testing::Values(GlyphRow{"SoundWaveInPrimary", AppIconKind::soundWave,
                                                    18, &ElementColors::primary},
                                           GlyphRow{"LockMuted", AppIconKind::lock, 24,
                                                    &ElementColors::onSurfaceVariant},
                                           GlyphRow{"ScreenShareInError", AppIconKind::screenShare,
                                                    20, &ElementColors::error}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qorvel
