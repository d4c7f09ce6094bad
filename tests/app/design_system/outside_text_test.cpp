/*
 * Checks that text from outside the app is wrapped so that the bidirectional control characters
 * inside it cannot reorder the text that follows. isolatedText wraps a string in an isolate.
 * isolatedLines isolates each line on its own and keeps the breaks, while isolatedOneLine folds
 * the lines into a single isolated line. DrawnText lays text out and reports its line count and
 * the visual order of two characters.
 */
#include "design_system/widgets/outside_text.h"

#include "tests/app/support/text_order.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using test::DrawnText;

// These are the standard Unicode bidi controls: right-to-left override and embedding,
// left-to-right override, right-to-left isolate, first-strong isolate, and pop directional
// isolate.
const QChar kRlo(0x202E), kRle(0x202B), kLro(0x202D), kRli(0x2067), kFsi(0x2068), kPdi(0x2069);

// Our own text after an isolated outside text reads left to right whatever the outside
// text holds.
TEST(OutsideText, DirectionControlsReachNothingAfterTheText) {
  const struct {
    const char* what;
    QString text;
  } cases[] = {
      {"override", QString(kRlo) + "abc"},
      {"embedding", QString(kRle) + "abc"},
      {"left override then right", QString(kLro) + kRlo + "abc"},
      {"a stray isolate end first", QString(kPdi) + kRlo + "abc"},
      {"an isolate left open", QString(kRli) + kRlo + "abc"},
      {"a first-strong isolate left open", QString(kFsi) + kRlo + "abc"},
      {"Hebrew", QString::fromUtf8("שלום")},
  };
  for (const auto& c : cases) {
    const QString raw = c.text + "xy";
    const QString shown = isolatedText(c.text) + "xy";
    EXPECT_TRUE(DrawnText(shown).leftOf('x', 'y')) << c.what;
    // For cases with an override, the unwrapped text must really reverse xy, which shows the case
    // would leak without isolation.
    if (c.text.contains(kRlo)) {
      EXPECT_FALSE(DrawnText(raw).leftOf('x', 'y')) << c.what << ": the case leaks raw";
    }
  }
  EXPECT_EQ(isolatedText(u"名字"), QString(kFsi) + "名字" + kPdi);
}

TEST(OutsideText, EachLineBreaksAndIsolatesOnItsOwn) {
  // The line endings \n, \r\n and \r each count as a break, giving four lines.
  const QString lines = isolatedLines(QString(kRlo) + "abc\nxy\r\nz\rw");
  const DrawnText drawn(lines);
  EXPECT_EQ(drawn.lines, 4);
  EXPECT_TRUE(drawn.leftOf('x', 'y')) << "an override ends with its line";
  EXPECT_EQ(DrawnText(QStringLiteral("a\nb")).lines, 1) << "a text layout alone does not break at a line feed";

  const QString one = isolatedOneLine(QString(kRlo) + "abc\nxy\r\nz");
  EXPECT_EQ(DrawnText(one).lines, 1);
  EXPECT_TRUE(DrawnText(one).leftOf('x', 'y'));
  EXPECT_TRUE(DrawnText(one + "w").leftOf('z', 'w'));
  EXPECT_EQ(isolatedOneLine(u"一行"), QString(kFsi) + "一行" + kPdi);
}

}  // namespace
}  // namespace qorvel
