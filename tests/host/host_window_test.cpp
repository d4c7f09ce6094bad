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

// The library exports its entry and the channel code (bound to the host's copy); the rest of
// the application binds inside it.
TEST(AppLibrary, TheBuiltLibraryGivesItsEntryAndKeepsItsOwnCodeInside) {
  AppLibrary library;
  ASSERT_TRUE(library.load(QStringLiteral(QORVEL_APP_LIBRARY))) << library.errorString().toStdString();
  EXPECT_NE(library.entry(), nullptr);
  QLibrary exports(QStringLiteral(QORVEL_APP_LIBRARY));
  ASSERT_TRUE(exports.load());
  EXPECT_NE(exports.resolve("_ZN6qorvel8channels13MethodChannelC1EPNS0_9MessengerE7QString"), nullptr);
  EXPECT_EQ(exports.resolve("_ZNK6qorvel12AppBrandMark10iconLoadedEv"), nullptr);
}

// The media module, where the engine's capture lives, exports its entry and the capture
// post-processing hook, so that its capture runs what the host installs; the rest binds inside.
TEST(AppLibrary, TheMediaModuleGivesItsEntryAndTheCaptureHook) {
  QLibrary module(QStringLiteral(QORVEL_MEDIA_MODULE));
  ASSERT_TRUE(module.load()) << module.errorString().toStdString();
  EXPECT_NE(module.resolve("qorvel_media_module"), nullptr);
  EXPECT_NE(module.resolve("_ZN6qorvel7livekit21capturePostProcessingEv"), nullptr);
  EXPECT_NE(module.resolve("_ZN6qorvel7livekit24setCapturePostProcessingEPNS0_17CaptureProcessingE"),
            nullptr);
  EXPECT_EQ(module.resolve("_ZN6qorvel9WavPlayer4playERK10QByteArray"), nullptr);
}

}  // namespace
}  // namespace qorvel::host
