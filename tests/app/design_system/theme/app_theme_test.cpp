/*
 * Tests AppTheme: the fixed colours of the dark and light themes, lookup by mode, lerp between
 * surface and semantic colour sets, and what applyAppTheme does to the application's stylesheet,
 * palette, fonts and list spacing. AppliedThemeTest installs a Qt message handler while each of
 * its tests runs and records every non-debug message, so a stylesheet parse warning shows up in
 * the check.
 */
#include "design_system/theme/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Colours are compared as QRgb, so expected values can be written as 0xAARRGGBB literals with
// alpha included.
QRgb rgba(const QColor& c) {
  return c.rgba();
}

TEST(AppThemeTest, DarkThemeTakesTheBrandRoles) {
  const AppTheme& t = AppTheme::dark();
  EXPECT_TRUE(t.isDark());
  EXPECT_EQ(rgba(t.colors.primary), 0xFF4DF1CBu);
  EXPECT_EQ(rgba(t.colors.secondaryContainer), 0xFF7000FFu);
  EXPECT_EQ(rgba(t.colors.surface), 0xFF101418u);
  EXPECT_EQ(rgba(t.filledButtonBackground), 0xFF1AD4B0u);
  EXPECT_EQ(rgba(t.filledButtonForeground), 0xFF00382Cu);
  EXPECT_EQ(t.line.rgb(), QColor(0xFF3B4A45).rgb());
  // The line colour is translucent; its alpha is a float, so it is checked separately with a small
  // tolerance.
  EXPECT_NEAR(t.line.alphaF(), 0.55, 0.005);
  EXPECT_EQ(t.semantic.muted, t.colors.onSurfaceVariant);
  EXPECT_EQ(rgba(t.surfaces.selected), 0xFF1A3A34u);
}

TEST(AppThemeTest, LightThemeOverridesOnlyTheSurface) {
  const AppTheme& t = AppTheme::light();
  EXPECT_FALSE(t.isDark());
  EXPECT_EQ(rgba(t.colors.surface), 0xFFF7F7FBu);
  // The light primary comes unchanged from the tonal-spot scheme, while the surface is overridden.
  EXPECT_EQ(t.colors.primary, AppColorScheme::tonalSpot(AppBrightness::light).primary);
  EXPECT_EQ(t.filledButtonBackground, t.colors.primary);
  EXPECT_NEAR(t.line.alphaF(), 0.7, 0.005);
  EXPECT_EQ(rgba(t.surfaces.panel), 0xFFFFFFFFu);
  EXPECT_EQ(rgba(t.semantic.success), 0xFF168A57u);
}

TEST(AppThemeTest, ModeChoosesTheme) {
  EXPECT_EQ(&AppTheme::forMode(ThemeMode::light), &AppTheme::light());
  EXPECT_EQ(&AppTheme::forMode(ThemeMode::dark), &AppTheme::dark());
}

TEST(AppExtraColorsTest, LerpMixesEachColourAndKeepsItselfWithoutOther) {
  const AppSurfaceColors& a = AppTheme::light().surfaces;
  const AppSurfaceColors& b = AppTheme::dark().surfaces;
  EXPECT_EQ(a.lerp(&b, 0).rail, a.rail);
  EXPECT_EQ(a.lerp(&b, 1).selected, b.selected);
  // With no other set, lerp keeps its own colours whatever the factor.
  EXPECT_EQ(a.lerp(nullptr, 0.5).panel, a.panel);
  // White panel halfway to 0xFF1D2025.
  EXPECT_EQ(a.lerp(&b, 0.5).panel, QColor(0x8E, 0x90, 0x92));

  const AppSemanticColors& s = AppTheme::light().semantic;
  EXPECT_EQ(s.lerp(&AppTheme::dark().semantic, 1).warning, AppTheme::dark().semantic.warning);
  EXPECT_EQ(s.lerp(nullptr, 1).warning, s.warning);
}

class AppliedThemeTest : public testing::Test {
 protected:
  static inline QStringList warnings;
  // The member initialiser installs the handler when the fixture is built and keeps the old one,
  // which the destructor restores.
  QtMessageHandler previous_ =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg) warnings << text;
      });
  ~AppliedThemeTest() override { qInstallMessageHandler(previous_); }
};

TEST_F(AppliedThemeTest, StyleSheetHasNoLeftoverTokensAndParses) {
  for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
    // A {Name} left in the text would mean a placeholder was never substituted.
    EXPECT_FALSE(theme->styleSheet.contains(QRegularExpression(QStringLiteral("\\{[A-Za-z]+\\}"))));
    applyAppTheme(*theme);
    QPushButton button(QStringLiteral("登录"));
    // Polishing applies the stylesheet now, so any parse warning arrives while the handler is
    // installed.
    button.ensurePolished();
  }
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AppliedThemeTest, WidgetsTakeTextStylesTonesAndSizes) {
  const AppTheme& t = AppTheme::dark();
  applyAppTheme(t);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), t.colors.surface);

  QLabel heading(QStringLiteral("欢迎回来"));
  heading.setProperty("textStyle", QStringLiteral("headlineSmall"));
  heading.ensurePolished();
  // headlineSmall resolves to a 24-pixel bold font.
  EXPECT_EQ(heading.font().pixelSize(), 24);
  EXPECT_EQ(heading.font().weight(), QFont::Bold);

  QLabel muted(QStringLiteral("使用用户名登录继续你的频道。"));
  muted.setProperty("tone", QStringLiteral("muted"));
  muted.ensurePolished();
  EXPECT_EQ(muted.palette().color(QPalette::WindowText), t.colors.onSurfaceVariant);

  QPushButton filled(QStringLiteral("登录"));
  QPushButton outlined(QStringLiteral("取消"));
  outlined.setProperty("variant", QStringLiteral("secondary"));
  for (QPushButton* b : {&filled, &outlined}) {
    b->ensurePolished();
    // Both the default and the secondary variant must be at least 44x44.
    EXPECT_GE(b->sizeHint().height(), 44);
    EXPECT_GE(b->sizeHint().width(), 44);
  }
}

TEST_F(AppliedThemeTest, ListRowsFilledBeforeShowingAreSpacedWithItemPadding) {
  applyAppTheme(AppTheme::light());
  QListWidget list;
  list.addItems({QStringLiteral("# 综合闲聊"), QStringLiteral("# 开黑组队")});
  list.show();
  QCoreApplication::processEvents();
  const QRect first = list.visualItemRect(list.item(0));
  // Rows are at least the font height plus 16. The next row starts right after the first, with no
  // gap between them.
  EXPECT_GE(first.height(), QFontMetrics(list.font()).height() + 16);
  EXPECT_EQ(list.visualItemRect(list.item(1)).top(), first.bottom() + 1);
}

}  // namespace
}  // namespace qorvel
