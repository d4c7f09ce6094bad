/*
 * Checks that the single-line text widget sizes and draws exactly like a plain-text label with the
 * same font and alignment. Each row can add letter spacing and enlarge or shrink the drawing box.
 * Further tests check that new text changes only the width, that empty text keeps one line's
 * height, and that the given theme colour reaches the pixels.
 */
#include "design_system/widgets/app_text_line.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/element_text.h"
#include "tests/app/support/drawn_widget.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

struct LineRow {
  const char* name;
  QString text;
  AppTextStyle style;
  qreal letterSpacing;
  Qt::Alignment alignment;
  // May be negative, in which case the text is drawn into a box too small for it and is cut.
  QSize grow;  // added to the size hint for the drawing compared
};

class AppTextLineMatchesTest : public ::testing::TestWithParam<LineRow> {};

TEST_P(AppTextLineMatchesTest, SizesAndDrawsLikeAPlainLabel) {
  const LineRow& row = GetParam();
  applyAppTheme(AppTheme::dark());
  QFont font = row.style.font();
  // Letter spacing is set only when nonzero, so the other rows use the style's font untouched.
  if (row.letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, row.letterSpacing);
  QLabel label(row.text);
  // Plain text, so the label never reads the string as markup.
  label.setTextFormat(Qt::PlainText);
  label.setFont(font);
  label.setAlignment(row.alignment);
  AppTextLine line(row.text, font);
  line.setAlignment(row.alignment);

  EXPECT_EQ(line.sizeHint(), label.sizeHint());
  EXPECT_EQ(line.minimumSizeHint(), label.minimumSizeHint());
  // For example, "CentredInAWiderBox" is drawn 41 px wider and 4 px taller than its hint, which
  // tests centring. "CutWhereTheBoxEnds" is drawn 9 px narrower, which tests clipping.
  const QSize size = label.sizeHint() + row.grow;
  const QImage expected = test::drawnOverSurface(label, size);
  ASSERT_TRUE(test::showsAnything(expected));
  EXPECT_EQ(test::drawnOverSurface(line, size), expected);
}

const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

INSTANTIATE_TEST_SUITE_P(
    Table, AppTextLineMatchesTest,
    ::testing::Values(
        LineRow{"ChineseAtItsSize", QStringLiteral("欢迎回来"), {24, 700}, 0, kLeft, {}},
        LineRow{"ChineseInATallerRow", QStringLiteral("低延迟语音"), {14, 400}, 0, kLeft, {0, 7}},
        LineRow{"Latin", QStringLiteral("Qorvel"), {20, 700}, 0, kLeft, {0, 3}},
        LineRow{"LetterSpaced", QStringLiteral("Qorvelan"), {11, 500}, 0.4, kLeft, {}},
        LineRow{"MixedScripts", QStringLiteral("Windows · Web · iOS"), {12, 400}, 0, kLeft, {5, 1}},
        LineRow{"CentredInAWiderBox",
                QStringLiteral("小队开黑，一键进房。"),
                {20, 700},
                0,
                Qt::AlignHCenter | Qt::AlignVCenter,
                {41, 4}},
        LineRow{"CutWhereTheBoxEnds", QStringLiteral("私人频道"), {14, 400}, 0, kLeft, {-9, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppTextLineTest, ANewTextResizesItAndAnEmptyOneKeepsALinesHeight) {
  AppTextLine line(QStringLiteral("登录"), kText.bodyMedium.font());
  const QSize short_ = line.sizeHint();
  line.setText(QStringLiteral("已有账号？登录"));
  EXPECT_GT(line.sizeHint().width(), short_.width());
  EXPECT_EQ(line.sizeHint().height(), short_.height());
  line.setText(QString());
  // An emptied line has zero width but keeps the font's line height, so it does not collapse in a
  // layout.
  EXPECT_EQ(line.sizeHint(), QSize(0, QFontMetrics(kText.bodyMedium.font()).height()));
}

TEST(AppTextLineTest, DrawsInTheThemeColourItIsGiven) {
  applyAppTheme(AppTheme::light());
  QWidget page;
  page.setAutoFillBackground(true);
  auto* line = new AppTextLine(QStringLiteral("频道"), kText.displayLarge.font(), &page);
  line->setColor(&ElementColors::primary);
  line->resize(line->sizeHint());
  page.resize(line->sizeHint());
  const QImage image = page.grab().toImage();
  bool found = false;
  // The scan stops at the first pixel that exactly matches the primary colour. This relies on the
  // large display font leaving some pixels fully covered by ink.
  for (int y = 0; y < image.height() && !found; ++y) {
    for (int x = 0; x < image.width() && !found; ++x) {
      found = QColor(image.pixel(x, y)) == AppTheme::light().colors.primary;
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace qorvel
