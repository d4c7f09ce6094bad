#include "host/app_library.h"
#include "host/host_window.h"

#include <QLibrary>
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

// The library exports its entry, the channel code and the capture hook (bound to the host's
// copy); the rest of the application binds inside it.
TEST(AppLibrary, TheBuiltLibraryGivesItsEntryAndKeepsItsOwnCodeInside) {
  AppLibrary library;
  ASSERT_TRUE(library.load(QStringLiteral(QORVEL_APP_LIBRARY))) << library.errorString().toStdString();
  EXPECT_NE(library.entry(), nullptr);
  QLibrary exports(QStringLiteral(QORVEL_APP_LIBRARY));
  ASSERT_TRUE(exports.load());
  EXPECT_NE(exports.resolve("_ZN6qorvel8channels13MethodChannelC1EPNS0_9MessengerE7QString"), nullptr);
  // The capture post-processing hook, so its capture runs what the host installs.
  EXPECT_NE(exports.resolve("_ZN6qorvel7livekit21capturePostProcessingEv"), nullptr);
  EXPECT_NE(exports.resolve("_ZN6qorvel7livekit24setCapturePostProcessingEPNS0_17CaptureProcessingE"),
            nullptr);
  EXPECT_EQ(exports.resolve("_ZNK6qorvel12AppBrandMark10iconLoadedEv"), nullptr);
}

}  // namespace
}  // namespace qorvel::host
