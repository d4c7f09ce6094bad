// The microphone glyph that fills with the level, and the room dock's two microphone buttons:
// what they show for each value and how they answer the pointer.

#include "design_system/theme/app_motion.h"
#include "design_system/theme/app_theme.h"
#include "design_system/theme/color_utils.h"
#include "design_system/widgets/element_colors.h"
#include "design_system/widgets/hold_to_talk_button.h"
#include "design_system/widgets/speaking_mic_control_button.h"
#include "design_system/widgets/speaking_mic_icon.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

class VoiceControlsTest : public ::testing::Test {
 protected:
  VoiceControlsTest() {
    applyAppTheme(AppTheme::dark());
    AppMotion::setEnabled(false);
  }
  ~VoiceControlsTest() override { AppMotion::setEnabled(true); }
};

// The highest row (0 = top) holding a pixel near `color`, or -1.
int topRowOf(const QImage& image, const QColor& color) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() > 200 && qAbs(c.red() - color.red()) < 8 && qAbs(c.green() - color.green()) < 8 &&
          qAbs(c.blue() - color.blue()) < 8)
        return y;
    }
  return -1;
}

TEST_F(VoiceControlsTest, TheGlyphFillsFromTheSpeakingLevelUp) {
  struct Row {
    bool micOn;
    double level;
    double fill;
  };
  const Row rows[] = {{true, 0.0, 0}, {true, 0.13, 0}, {true, 0.14, 0.14}, {true, 0.5, 0.5},
                      {true, 1.0, 1}, {true, 1.7, 1},  {false, 0.9, 0},    {false, 0.0, 0}};
  for (const Row& row : rows) {
    SpeakingMicIcon icon(row.micOn, 0.0, 24);
    icon.setLevel(row.level);
    EXPECT_DOUBLE_EQ(icon.targetFill(), row.fill) << row.micOn << " " << row.level;
    EXPECT_DOUBLE_EQ(icon.shownFill(), row.fill) << row.micOn << " " << row.level;
  }
}

TEST_F(VoiceControlsTest, TheFilledPartIsTheSpeakingColourUpToTheLevel) {
  const QColor speaking = AppTheme::dark().semantic.speaking;
  const QColor base(0, 0, 255);
  const auto speakingTop = [&](double level) {
    SpeakingMicIcon icon(true, level, 200, base);
    icon.resize(200, 200);
    return topRowOf(icon.grab().toImage(), speaking);
  };
  EXPECT_EQ(speakingTop(0.13), -1);  // below the speaking level: the plain glyph
  const int half = speakingTop(0.5);
  EXPECT_GE(half, 99);
  EXPECT_LE(half, 110);  // the glyph starts a little below the middle of its box
  EXPECT_GE(speakingTop(0.14), 170);
  EXPECT_LT(speakingTop(1.2), half);

  SpeakingMicIcon off(false, 1.0, 200, base);
  off.resize(200, 200);
  EXPECT_EQ(topRowOf(off.grab().toImage(), speaking), -1);
  EXPECT_GE(topRowOf(off.grab().toImage(), base), 0);  // the crossed-out glyph in the base colour
}

TEST_F(VoiceControlsTest, TheToggleButtonsLookFollowsTheMicrophoneAndItsAction) {
  SpeakingMicControlButton button;
  const ElementColors c = elementColors(&button);
  EXPECT_EQ(button.size(), QSize(52, 52));
  using Look = VoiceControlBox::Look;
  EXPECT_EQ(button.look(), (Look{c.surfaceContainerHighest, c.outline, Qt::transparent, 0}));  // no action
  button.setOnTap([] {});
  EXPECT_EQ(button.look(), (Look{c.error, c.onError, withAlpha(c.error, 0.40), 12}));
  button.setMicOn(true);
  EXPECT_EQ(button.look(), (Look{c.primaryContainer, c.onPrimaryContainer, withAlpha(c.primary, 0.28), 10}));
  button.setLevel(0.6);
  EXPECT_TRUE(button.icon()->micOn());
  EXPECT_DOUBLE_EQ(button.icon()->shownFill(), 0.6);
  button.setOnTap({});
  EXPECT_EQ(button.look(), (Look{c.surfaceContainerHighest, c.outline, Qt::transparent, 0}));
}

TEST_F(VoiceControlsTest, TheToggleButtonRunsItsActionOnlyWhenItHasOne) {
  SpeakingMicControlButton button;
  button.setLabel(QStringLiteral("管理员静音"));
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);  // no action: nothing, and no error
  EXPECT_EQ(button.toolTip(), QStringLiteral("管理员静音"));
  EXPECT_EQ(button.accessibleName(), QStringLiteral("管理员静音"));

  int taps = 0;
  button.setOnTap([&] { ++taps; });
  button.setLabel(QStringLiteral("开麦"));
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(button.label(), QStringLiteral("开麦"));
}

TEST_F(VoiceControlsTest, TheHoldToTalkButtonShowsWhetherItIsHeldOrHeard) {
  HoldToTalkButton button;
  const ElementColors c = elementColors(&button);
  using Look = VoiceControlBox::Look;
  const Look lit{c.primaryContainer, c.onPrimaryContainer, withAlpha(c.primary, 0.28), 10};
  const Look idle{c.surfaceContainerHighest, c.onSurfaceVariant, Qt::transparent, 0};
  const Look off{c.surfaceContainerHighest, c.outline, Qt::transparent, 0};
  struct Row {
    bool enabled, pressed, speaking;
    double level;
    const char* label;
    bool active;
    double iconLevel;
    Look look;
  };
  const Row rows[] = {
      {true, true, false, 0.0, "正在说话", true, 0.55, lit},   // held and silent
      {true, true, false, 0.04, "正在说话", true, 0.55, lit},  // at the floor
      {true, true, true, 0.7, "正在说话", true, 0.7, lit},
      {true, false, true, 0.3, "长按说话", true, 0.3, lit},     // heard without the button
      {true, false, false, 0.3, "长按说话", false, 0.0, idle},  // released and not speaking
      {false, true, true, 0.8, "管理员静音", false, 0.0, off},
      {false, false, false, 0.0, "管理员静音", false, 0.0, off},
  };
  for (const Row& row : rows) {
    button.setTalkEnabled(row.enabled);
    button.setPressed(row.pressed);
    button.setSpeaking(row.speaking);
    button.setLevel(row.level);
    EXPECT_EQ(button.toolTip(), QString::fromUtf8(row.label));
    EXPECT_EQ(button.active(), row.active) << row.label;
    EXPECT_DOUBLE_EQ(button.iconLevel(), row.iconLevel) << row.label << row.level;
    EXPECT_EQ(button.icon()->micOn(), row.enabled);  // a disabled button shows the crossed-out glyph
    EXPECT_EQ(button.look(), row.look) << row.label;
  }
  // Held and silent fills 55 % of the glyph; released, nothing.
  button.setTalkEnabled(true);
  button.setSpeaking(false);
  button.setLevel(0);
  button.setPressed(true);
  EXPECT_DOUBLE_EQ(button.icon()->shownFill(), 0.55);
  button.setPressed(false);
  EXPECT_DOUBLE_EQ(button.icon()->shownFill(), 0.0);
}

TEST_F(VoiceControlsTest, HoldingTheButtonDownOpensAndReleasingItCloses) {
  HoldToTalkButton button;
  QList<bool> calls;
  button.setOnChanged([&](bool held) { calls << held; });
  button.setTalkEnabled(true);
  button.show();
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(2, 2));  // a corner counts too
  EXPECT_EQ(calls, QList<bool>{true});
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(60, 60));  // released off the button
  EXPECT_EQ(calls, (QList<bool>{true, false}));

  // Not enabled: no pointer at all.
  calls.clear();
  button.setTalkEnabled(false);
  QTest::mousePress(&button, Qt::LeftButton);
  QTest::mouseRelease(&button, Qt::LeftButton);
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(VoiceControlsTest, APressThatBeganIsAlwaysEnded) {
  HoldToTalkButton button;
  QList<bool> calls;
  button.setOnChanged([&](bool held) { calls << held; });
  button.setTalkEnabled(true);
  button.show();
  // Muted by an admin while held: the release still closes the microphone.
  QTest::mousePress(&button, Qt::LeftButton);
  button.setTalkEnabled(false);
  QTest::mouseRelease(&button, Qt::LeftButton);
  EXPECT_EQ(calls, (QList<bool>{true, false}));
  // Hidden while held (the page went): cancelled.
  calls.clear();
  button.setTalkEnabled(true);
  QTest::mousePress(&button, Qt::LeftButton);
  button.hide();
  EXPECT_EQ(calls, (QList<bool>{true, false}));
}

}  // namespace
}  // namespace qorvel
