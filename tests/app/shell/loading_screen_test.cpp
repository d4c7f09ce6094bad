#include "shell/loading_screen.h"
#include "design_system/widgets/circular_progress_indicator.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

TEST(LoadingScreen, ShowsOnlyACentredSpinningIndicator) {
  LoadingScreen screen;
  screen.resize(400, 300);
  screen.show();
  auto indicators = screen.findChildren<CircularProgressIndicator*>();
  ASSERT_EQ(indicators.size(), 1);
  EXPECT_EQ(screen.findChildren<QWidget*>().size(), 1);
  const QRect box = indicators.front()->geometry();
  EXPECT_EQ(box.center(), screen.rect().center());
  QDir().mkpath(QORVEL_SCREENSHOT_DIR);
  screen.grab().save(QStringLiteral(QORVEL_SCREENSHOT_DIR "/loading_screen.png"));
}

}  // namespace
}  // namespace qorvel
