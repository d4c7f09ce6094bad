// The overlay on a scaled desktop of two monitors, in a process of its own: Qt's screens at a
// scale factor of 2 (their origins in native pixels, as Qt keeps them), and a game filling the
// second monitor of a real X server.

#include "tests/support/fake_x_desktop.h"
#include "tests/support/xvfb_service.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace qorvel::host {
namespace {

using qorvel::testing::FakeDesktop;

TEST(VoiceOverlayOnScaledScreens, ShowsEveryRowOverAGameOnTheSecondMonitor) {
  qorvel::testing::XvfbService x(QStringLiteral("3840x1080"));
  if (x.missing()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(x.running()) << x.error().toStdString();
  FakeDesktop desktop(x.display());
  ASSERT_TRUE(desktop.ok());
  const xcb_window_t game = desktop.window(1920, 0, 1920, 1080);
  desktop.set32(game, desktop.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {uint32_t(getpid())});
  desktop.setAtoms(game, "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"});
  desktop.set32(game, desktop.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, {0, 0, 0, 0});
  desktop.activate(game);

  QTemporaryDir dir;
  QFile config(dir.filePath("screens.json"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(R"({"screens": [{"name": "left", "x": 0, "y": 0, "width": 1920, "height": 1080},
                               {"name": "right", "x": 1920, "y": 0, "width": 1920, "height": 1080}]})");
  config.close();
  QProcess helper;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName());
  env.insert("QT_SCALE_FACTOR", "2");
  helper.setProcessEnvironment(env);
  helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const QString picture = dir.filePath("overlay.png");
  helper.start(QStringLiteral(QORVEL_HOST_TEST_HELPER), {"overlay", x.display(), picture});
  ASSERT_TRUE(helper.waitForFinished(30000));
  const QByteArray out = helper.readAllStandardOutput().trimmed();
  ASSERT_EQ(helper.exitCode(), 0) << "the overlay never showed: " << out.toStdString();

  // Native pixels at the defaults (scale 1.15, left, centred): 322 x 152 for three rows, 32 in
  // from the second monitor's left edge; Qt places it from that screen's origin at half that.
  EXPECT_EQ(out, "shown 1936 232 161 76");
  QImage image(picture);
  ASSERT_EQ(image.size(), QSize(322, 152));
  QDir().mkpath(QStringLiteral(QORVEL_SCREENSHOT_DIR));
  image.save(QStringLiteral(QORVEL_SCREENSHOT_DIR "/voice_overlay_scale_2.png"));
  // Each row's pill, left of its text, at its centre line (30, 76, 122): silent, speaking,
  // silent; nothing below the last row's padding.
  const int pillAlpha[] = {78, 155, 78};
  for (int row = 0; row < 3; ++row) {
    const QColor pill = image.pixelColor(45, 30 + 46 * row);
    EXPECT_NEAR(pill.alpha(), pillAlpha[row], 2) << row;
  }
  EXPECT_EQ(image.pixelColor(45, 150).alpha(), 0);
}

}  // namespace
}  // namespace qorvel::host
