#include "host/app_library.h"
#include "host/host_window.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qorvel::host {
namespace {

TEST(HostWindow, IsTitledPlacedAndSizedInLogicalPixels) {
  HostWindow window;
  EXPECT_EQ(window.windowTitle(), "Qorvel");
  EXPECT_EQ(window.pos(), QPoint(10, 10));
  EXPECT_EQ(window.size(), QSize(1280, 720));
  EXPECT_FALSE(window.isVisible());  // shown once the application stands
  ASSERT_NE(window.content(), nullptr);
  EXPECT_TRUE(window.darkTitleBar());
  window.setTitleBarTheme(false);
  EXPECT_FALSE(window.darkTitleBar());
}

TEST(AppLibrary, AMissingLibraryIsReportedNotCrashedOn) {
  QTemporaryDir dir;
  AppLibrary library;
  EXPECT_FALSE(library.load(dir.filePath("data/app.so")));
  EXPECT_EQ(library.entry(), nullptr);
  EXPECT_FALSE(library.errorString().isEmpty());
}

}  // namespace
}  // namespace qorvel::host
