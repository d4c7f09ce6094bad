// The main window on a real X server, in a process of its own: the window manager reads the
// title bar's theme from the window's _GTK_THEME_VARIANT.

#include "tests/support/fake_x_desktop.h"
#include "tests/support/xvfb_service.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel::host {
namespace {

using qorvel::testing::FakeDesktop;

QByteArray nextLine(QProcess& helper) {
  if (!QTest::qWaitFor([&] { return helper.canReadLine(); }, 20000)) return {};
  return helper.readLine().trimmed();
}

TEST(HostWindowOnX11, TellsTheWindowManagerTheThemeFromTheStartAndAtEveryChange) {
  qorvel::testing::XvfbService x;
  if (x.missing()) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(x.running()) << x.error().toStdString();
  FakeDesktop desktop(x.display());
  ASSERT_TRUE(desktop.ok());
  QProcess helper;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", x.display());
  helper.setProcessEnvironment(env);
  helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper.start(QStringLiteral(QORVEL_HOST_TEST_HELPER), {"title-bar"});
  const QByteArray shown = nextLine(helper);
  ASSERT_TRUE(shown.startsWith("window ")) << shown.toStdString();
  const xcb_window_t window = xcb_window_t(shown.mid(7).toULongLong());
  EXPECT_EQ(desktop.text(window, "_GTK_THEME_VARIANT"), "dark");  // dark from the start

  for (const QByteArray variant : {"light", "dark", "light"}) {
    helper.write(variant + "\n");
    EXPECT_EQ(nextLine(helper), "applied");
    EXPECT_EQ(desktop.text(window, "_GTK_THEME_VARIANT"), variant);
  }
  helper.closeWriteChannel();
  EXPECT_TRUE(helper.waitForFinished(10000));
  EXPECT_EQ(helper.exitCode(), 0);
}

}  // namespace
}  // namespace qorvel::host
