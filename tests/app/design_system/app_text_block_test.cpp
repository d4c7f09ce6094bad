/*
 * Checks that the multi-line text block sizes and draws exactly like a rich-text label whose
 * markup only sets line height. Each row is compared on size hints, height-for-width and pixels,
 * in the dark theme. Separate tests check that the block follows its theme colour role across a
 * theme switch, and that new text or a new line height grows its size hints.
 */
#include "design_system/widgets/app_text_block.h"
#include "design_system/theme/app_theme.h"
#include "design_system/widgets/element_text.h"
#include "tests/app/support/drawn_widget.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

struct BlockRow {
  const char* name;
  QString text;  // "\n" starts a line
  AppTextStyle style;
  int percent;  // line height
  bool wrap;
  // Only read when `wrap` is set.
  int width;  // what a wrapping block is given
};

// What the block stands in for: a rich-text label whose markup only sets the line height.
QString richText(const QString& text, int percent) {
  // Escaping comes before the newline replacement, so the inserted `<br>` tags are not escaped
  // themselves. For example, "a\nb" at 116 becomes `<div style="line-height:116%">a<br>b</div>`.
  QString escaped = text.toHtmlEscaped();
  escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  return QStringLiteral("<div style=\"line-height:%1%\">%2</div>").arg(percent).arg(escaped);
}

class AppTextBlockMatchesTest : public ::testing::TestWithParam<BlockRow> {};

TEST_P(AppTextBlockMatchesTest, SizesAndDrawsLikeARichTextLabel) {
  const BlockRow& row = GetParam();
  applyAppTheme(AppTheme::dark());
  const QFont font = row.style.font();
  QLabel label;
  label.setFont(font);
  label.setTextFormat(Qt::RichText);
  label.setWordWrap(row.wrap);
  label.setText(richText(row.text, row.percent));
  AppTextBlock block(row.text, font);
  // The block takes a factor where the label takes a percentage: 116 becomes 1.16.
  block.setLineHeight(row.percent / 100.0);
  block.setWordWrap(row.wrap);

  EXPECT_EQ(block.sizeHint(), label.sizeHint());
  EXPECT_EQ(block.minimumSizeHint(), label.minimumSizeHint());
  EXPECT_EQ(block.hasHeightForWidth(), label.hasHeightForWidth());
  QSize size = label.sizeHint();
  // Wrapped rows are also compared at a given width, and both are drawn at that width with the
  // label's height for it. Unwrapped rows are drawn at the label's size hint.
  if (row.wrap) {
    EXPECT_EQ(block.heightForWidth(row.width), label.heightForWidth(row.width));
    size = QSize(row.width, label.heightForWidth(row.width));
  }
  const QImage expected = test::drawnOverSurface(label, size);
  ASSERT_TRUE(test::showsAnything(expected));
  EXPECT_EQ(test::drawnOverSurface(block, size), expected);
}

const QString kPitch = QStringLiteral(
    "Qorvel（Qorvelan）——为游戏小队准备的私人语音空间。打开频道就能聊天，需要时直接分享画面。");

// The rows cover an explicit break, a single line, wrapping at a wide and a narrow width, Latin
// wrapping at word breaks, and a break followed by wrapping.
INSTANTIATE_TEST_SUITE_P(
    Table, AppTextBlockMatchesTest,
    ::testing::Values(
        BlockRow{"TwoLinesByABreak",
                 QStringLiteral("和队友待在\n同一个频道。"),
                 {57, 700},
                 116,
                 false,
                 0},
        BlockRow{"OneLine", QStringLiteral("私人频道 Private"), {14, 400}, 100, false, 0},
        BlockRow{"WrappedInTwoLines", kPitch, {16, 400}, 160, true, 560},
        BlockRow{"WrappedNarrow", kPitch, {16, 400}, 160, true, 233},
        BlockRow{"WrappedAtWordBreaks",
                 QStringLiteral("Voice rooms for small squads, with a shared screen when needed"),
                 {14, 500},
                 150,
                 true,
                 120},
        BlockRow{"BreakAndWrap",
                 QStringLiteral("第一行\n第二行也足够长，所以会在这里折行"),
                 {12, 400},
                 120,
                 true,
                 90}),
    [](const auto& info) { return std::string(info.param.name); });

// The colour of the most strongly painted pixel.
QRgb inkOf(const QImage& image, QRgb background) {
  // The strongest pixel is found by the summed per-channel RGB distance from the background,
  // ignoring alpha. On a tie the first pixel found is kept, and if nothing differs the background
  // itself is returned.
  QRgb ink = background;
  int most = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int distance = std::abs(qRed(p) - qRed(background)) +
                           std::abs(qGreen(p) - qGreen(background)) +
                           std::abs(qBlue(p) - qBlue(background));
      if (distance > most) {
        most = distance;
        ink = p;
      }
    }
  }
  return ink;
}

TEST(AppTextBlockTest, DrawsInTheThemeColourItIsGivenAndFollowsATheThemeSwitch) {
  applyAppTheme(AppTheme::light());
  QWidget page;
  // Auto-filled background so the grab shows the theme's surface colour that `inkOf` measures
  // against.
  page.setAutoFillBackground(true);
  auto* block = new AppTextBlock(QStringLiteral("频道"), kText.displayLarge.font(), &page);
  block->setColor(&ElementColors::onSurfaceVariant);
  page.resize(block->sizeHint());
  block->resize(block->sizeHint());
  for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
    // `setColor` is not called again after the switch, so the dark check passes only if the block
    // re-reads its colour role from the new theme.
    applyAppTheme(*theme);
    const QImage image = page.grab().toImage();
    EXPECT_EQ(QColor(inkOf(image, theme->colors.surface.rgb())), theme->colors.onSurfaceVariant)
        << (theme->isDark() ? "dark" : "light");
  }
}

// Adding a second line must raise both the size hint and the height at 200 px. Doubling the line
// height must raise them again.
TEST(AppTextBlockTest, ANewTextOrLineHeightResizesIt) {
  AppTextBlock block(QStringLiteral("一行"), kText.bodyLarge.font());
  block.setWordWrap(true);
  const QSize oneLine = block.sizeHint();
  const int atWidth = block.heightForWidth(200);

  block.setText(QStringLiteral("一行\n两行"));
  EXPECT_GT(block.sizeHint().height(), oneLine.height());
  EXPECT_GT(block.heightForWidth(200), atWidth);

  const int twoLines = block.heightForWidth(200);
  block.setLineHeight(2.0);
  EXPECT_GT(block.heightForWidth(200), twoLines);
  EXPECT_GT(block.minimumSizeHint().height(), oneLine.height());
}

}  // namespace
}  // namespace qorvel
