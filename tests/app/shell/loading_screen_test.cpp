/*
 * Checks that LoadingScreen holds a single CircularProgressIndicator, keeps it hidden at first and
 * shows it centred once the wait lasts. The final frame is saved as a screenshot.
 */
#include "shell/loading_screen.h"
#include "design_system/widgets/circular_progress_indicator.h"
#include "tests/support/screenshot.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

TEST(LoadingScreen, ShowsACentredIndicatorOnlyOnceTheWaitGoesOn) {
  LoadingScreen screen;
  screen.resize(400, 300);
  screen.show();
  auto indicators = screen.findChildren<CircularProgressIndicator*>();
  ASSERT_EQ(indicators.size(), 1);
  // The indicator is the screen's only child widget, so nothing else is laid out over it.
  EXPECT_EQ(screen.findChildren<QWidget*>().size(), 1);
  CircularProgressIndicator* indicator = indicators.front();
  EXPECT_FALSE(indicator->isVisible()) << "a start that knows its sign-in state at once shows none";

  // The indicator appears only after a delay; the wait allows up to 5000 ms for it to become
  // visible.
  ASSERT_TRUE(QTest::qWaitFor([&] { return indicator->isVisible(); }, 5000));
  EXPECT_EQ(indicator->geometry().center(), screen.rect().center());
  testing::saveScreenshot(screen, QStringLiteral("loading_screen"));
}

}  // namespace
}  // namespace qorvel
