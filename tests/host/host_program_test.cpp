#include "tests/support/fake_x_desktop.h"
#include "tests/support/window_manager_service.h"
#include "tests/support/xvfb_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace qorvel::host {
namespace {

// The built program, started as a user would, in a session of its own: its own home, data
// and runtime folders, no session bus, the service on a closed loopback port.
class HostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"home", "data", "config", "cache", "runtime"}) {
      ASSERT_TRUE(QDir().mkpath(dir_.filePath(folder)));
      QFile::setPermissions(dir_.filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("HOME", dir_.filePath("home"));
    env_.insert("XDG_DATA_HOME", dir_.filePath("data"));
    env_.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    env_.insert("XDG_CACHE_HOME", dir_.filePath("cache"));
    env_.insert("XDG_RUNTIME_DIR", dir_.filePath("runtime"));
    env_.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.filePath("runtime/no-bus"));
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.insert("QORVEL_API_URL", "http://127.0.0.1:9/api/v1");
    env_.insert("QORVEL_WEB_URL", "http://127.0.0.1:9");
    env_.insert("QORVEL_REALTIME_URL", "ws://127.0.0.1:9/app/qorvel");
  }

  std::unique_ptr<QProcess> start() {
    auto program = std::make_unique<QProcess>();
    program->setProcessEnvironment(env_);
    // Kept for a look when a test fails; never left to fill a pipe nobody reads.
    program->setStandardOutputFile(QProcess::nullDevice());
    program->setStandardErrorFile(dir_.filePath(QStringLiteral("stderr-%1.txt").arg(++starts_)));
    program->start(QStringLiteral(QORVEL_PROGRAM), {});
    return program;
  }

  QString logsFolder() const { return dir_.filePath("data/Qorvel/logs"); }
  QString socketPath() const { return dir_.filePath("runtime/Qorvel_Zandrel_SingleInstance"); }

  // The host's lines of app.log with this event.
  int countEvents(const QByteArray& event) const {
    QFile file(logsFolder() + "/app.log");
    if (!file.open(QIODevice::ReadOnly)) return 0;
    int n = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (line.size() > 20 && line.mid(20).startsWith(event) && line[10] == ' ') ++n;
    }
    return n;
  }

  // The last of the host's lines in app.log (its events, not the application's lines).
  QByteArray lastEvent() const {
    QFile file(logsFolder() + "/app.log");
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray last;
    for (const QByteArray& line : file.readAll().split('\n'))
      if (line.size() > 20 && line[10] == ' ' && line[19] == ' ') last = line.mid(20).trimmed();
    return last;
  }

  static void stop(QProcess& program) {
    program.kill();
    program.waitForFinished(10000);
  }

  QTemporaryDir dir_;
  QProcessEnvironment env_;
  int starts_ = 0;
};

TEST_F(HostProgramTest, ASecondStartBringsTheFirstForwardAndEndsWithCodeZero) {
  auto first = start();
  ASSERT_TRUE(first->waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socketPath()); }, 30000));
  EXPECT_EQ(countEvents("crash_logging_installed logs_chars=" +
                        QByteArray::number(logsFolder().size())),
            1);

  auto second = start();
  ASSERT_TRUE(second->waitForFinished(30000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  // The second start logged its own start too, and the first was asked to show its window.
  EXPECT_EQ(countEvents("crash_logging_installed"), 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return countEvents("single_instance_show_requested") == 1; }, 10000));
  EXPECT_EQ(first->state(), QProcess::Running);
  stop(*first);
}

TEST_F(HostProgramTest, ARunKilledWithoutCleaningUpDoesNotBlockTheNext) {
  auto first = start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socketPath()); }, 30000));
  stop(*first);
  ASSERT_TRUE(QFileInfo::exists(socketPath()));

  auto next = start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return countEvents("crash_logging_installed") == 2; }, 30000));
  // It runs and serves: a third start is its second.
  QTest::qWait(500);
  ASSERT_EQ(next->state(), QProcess::Running);
  auto third = start();
  ASSERT_TRUE(third->waitForFinished(30000));
  EXPECT_EQ(third->exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return countEvents("single_instance_show_requested") == 1; }, 10000));
  stop(*next);
}

TEST_F(HostProgramTest, ACrashOfTheRunningProgramLeavesAReport) {
  auto program = start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socketPath()); }, 30000));
  const qint64 pid = program->processId();
  // Once the application library is in, so that its code is placed too.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/app.so\n");
      },
      30000));
  ASSERT_EQ(::kill(pid_t(pid), SIGSEGV), 0);
  ASSERT_TRUE(program->waitForFinished(30000));
  EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);

  const QStringList reports = QDir(logsFolder()).entryList({"crash-*.txt"}, QDir::Files);
  ASSERT_EQ(reports.size(), 1);
  QFile report(logsFolder() + "/" + reports[0]);
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  const QByteArray text = report.readAll();
  EXPECT_TRUE(text.startsWith("=== Qorvel crash ===\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\npid=" + QByteArray::number(pid) + " tid=" + QByteArray::number(pid) + "\n"));
  EXPECT_TRUE(text.contains("\nsignal=SIGSEGV number=11 code=0\n"));  // sent, not a fault
  EXPECT_TRUE(text.contains("\nversion=" QORVEL_VERSION "\n"));
  EXPECT_TRUE(text.contains("/qorvel\n")) << "the program's code mapping";
  EXPECT_TRUE(text.contains("/app.so\n")) << "the application's code mapping";
}

TEST_F(HostProgramTest, TheFirstScreenLoadsNoNetworkSoundMediaOrKeyboardLibraryAndStartsNoThreadPool) {
  env_.insert("QORVEL_BENCH_STARTUP", "1");  // the sign-in screen reports its first paint
  auto program = start();
  const qint64 pid = program->processId();
  QFile err(dir_.filePath("stderr-1.txt"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (!err.isOpen() && !err.open(QIODevice::ReadOnly)) return false;
        err.seek(0);
        return err.readAll().contains("qorvel-bench first-frame ");
      },
      30000));
  const auto mappedNow = [pid] {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
  };
  // The first request (the version check, a moment later) loads these.
  const QByteArray atFirstScreen = mappedNow();
  ASSERT_TRUE(atFirstScreen.contains("/app.so\n"));
  for (const char* library :
       {"libQt6Network.so", "libQt6WebSockets.so", "libQCoro6Network.so", "/data/network.so"})
    EXPECT_FALSE(atFirstScreen.contains(library)) << library;
  // Nothing but a sound, a voice join or push-to-talk loads them, also not soon after.
  QTest::qWait(1000);
  const QByteArray mapped = mappedNow();
  ASSERT_TRUE(mapped.contains("/app.so\n"));
  for (const char* library : {"libQt6Multimedia.so", "libpulse.so", "libprotobuf-lite.so", "libxcb-xinput.so",
                              "/data/media.so", "/data/host_devices.so"})
    EXPECT_FALSE(mapped.contains(library)) << library;
  // Pool threads start for long translucent fills (and any early background job) and idle on for 30 s.
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks + "/" + task + "/comm");
    if (comm.open(QIODevice::ReadOnly)) {
      EXPECT_FALSE(comm.readAll().startsWith("Thread (pooled)")) << task.toStdString();
    }
  }
  stop(*program);
}

TEST_F(HostProgramTest, OnX11TheSignInScreenIsTheWindowsSecondFullFrame) {
  qorvel::testing::XvfbService x;
  if (x.missing()) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(x.running()) << x.error().toStdString();
  env_.insert("QT_QPA_PLATFORM", "xcb");
  env_.insert("DISPLAY", x.display());
  env_.insert("QT_LOGGING_RULES", "qt.widgets.painting=true");
  auto program = start();
  QFile err(dir_.filePath("stderr-1.txt"));
  QList<QByteArray> lines;
  const auto signInDrawn = [&] {
    if (!err.isOpen() && !err.open(QIODevice::ReadOnly)) return false;
    err.seek(0);
    lines = err.readAll().split('\n');
    for (const QByteArray& line : lines)
      if (line.contains("Drawing") && line.contains("name=\"authScreen\"")) return true;
    return false;
  };
  ASSERT_TRUE(QTest::qWaitFor(signInDrawn, 30000));
  stop(*program);
  // The loading page's frame, then the sign-in screen's; a repaint of the whole window in
  // between would have waited for the display server to copy the first frame.
  int fullFrames = 0;
  for (const QByteArray& line : lines) {
    if (line.contains("Drawing") && line.contains("name=\"authScreen\"")) break;
    if (line.contains("Drawing QRegion(0,0 1280x720) of qorvel::host::HostWindow")) ++fullFrames;
  }
  EXPECT_GE(fullFrames, 1);
  EXPECT_LE(fullFrames, 2);
}

TEST_F(HostProgramTest, EndsWithCodeOneWhenItCannotKeepToOneInstance) {
  // The runtime folder is a file: neither the lock nor the server can be made there.
  const QString blocked = dir_.filePath("blocked-runtime");
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  env_.insert("XDG_RUNTIME_DIR", blocked);
  auto program = start();
  ASSERT_TRUE(program->waitForFinished(30000));
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 1);
  EXPECT_EQ(countEvents("crash_logging_installed"), 1);
}

TEST_F(HostProgramTest, WithoutADisplayEndsWithCodeOneAndOneLineAndNoCrashReport) {
  env_.remove("DISPLAY");
  env_.remove("WAYLAND_DISPLAY");
  env_.remove("QT_QPA_PLATFORM");  // the desktop's own platform: X11
  auto program = start();
  ASSERT_TRUE(program->waitForFinished(30000));
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 1);
  QFile err(dir_.filePath("stderr-1.txt"));
  ASSERT_TRUE(err.open(QIODevice::ReadOnly));
  const QByteArray text = err.readAll();
  EXPECT_EQ(text.count('\n'), 1) << text.toStdString();
  EXPECT_TRUE(text.startsWith("qorvel: cannot start: no window system could be reached"))
      << text.toStdString();
  EXPECT_TRUE(QDir(logsFolder()).entryList({"crash-*"}, QDir::Files).isEmpty());
  EXPECT_EQ(countEvents("crash_logging_installed"), 1);
}

// The program on a desktop: a private X server, a window manager and the tray host in its panel.
class HostProgramOnADesktop : public HostProgramTest {
 protected:
  void SetUp() override {
    HostProgramTest::SetUp();
    if (x_.missing()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x_.running()) << x_.error().toStdString();
    wm_ = std::make_unique<testing::WindowManagerService>(x_.display(), dir_.path());
    if (wm_->missing()) GTEST_SKIP() << "jwm is not installed";
    desktop_ = std::make_unique<testing::FakeDesktop>(x_.display());
    ASSERT_TRUE(desktop_->ok());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return desktop_->selectionOwner("_NET_SYSTEM_TRAY_S0") != 0; }, 20000))
        << "the tray host did not come up";
    env_.insert("QT_QPA_PLATFORM", "xcb");
    env_.insert("DISPLAY", x_.display());
  }

  // The program's windows that are shown, by the process id that Qt writes on each.
  std::vector<xcb_window_t> shownWindowsOf(qint64 pid) {
    std::vector<xcb_window_t> found;
    for (const xcb_window_t w : desktop_->tree())
      if (desktop_->cardinal(w, "_NET_WM_PID") == pid && desktop_->viewable(w)) found.push_back(w);
    return found;
  }
  xcb_window_t mainWindowOf(qint64 pid) {
    for (const xcb_window_t w : shownWindowsOf(pid))
      if (desktop_->text(w, "WM_NAME") == "Qorvel" && desktop_->place(w).width >= 640) return w;
    return XCB_WINDOW_NONE;
  }
  // The tray icon: the program's small window inside the tray host's panel.
  xcb_window_t trayIconOf(qint64 pid) {
    for (const xcb_window_t w : shownWindowsOf(pid)) {
      const testing::FakeDesktop::Place p = desktop_->place(w);
      if (p.width <= 64 && p.height <= 64 && p.y >= 1080 - 40) return w;
    }
    return XCB_WINDOW_NONE;
  }
  // The menu that opened: a shown window of the program apart from the main window and the icon.
  xcb_window_t popupOf(qint64 pid, xcb_window_t main, xcb_window_t icon) {
    for (const xcb_window_t w : shownWindowsOf(pid))
      if (w != main && w != icon && desktop_->place(w).height >= 30) return w;
    return XCB_WINDOW_NONE;
  }
  void clickCentre(xcb_window_t w, uint8_t button = 1) {
    const testing::FakeDesktop::Place p = desktop_->place(w);
    desktop_->click(p.x + p.width / 2, p.y + p.height / 2, button);
  }

  testing::XvfbService x_;
  std::unique_ptr<testing::WindowManagerService> wm_;
  std::unique_ptr<testing::FakeDesktop> desktop_;
};

TEST_F(HostProgramOnADesktop, TheTrayIconShowsTheWindowComesBackWithItsHostAndItsMenuQuitsCleanly) {
  auto program = start();
  const qint64 pid = program->processId();
  xcb_window_t main = XCB_WINDOW_NONE;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (main = mainWindowOf(pid)) != 0; }, 30000));
  xcb_window_t icon = XCB_WINDOW_NONE;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (icon = trayIconOf(pid)) != 0; }, 20000))
      << "no tray icon";

  // Minimised, then a click on the icon brings the window back, in front.
  desktop_->requestIconic(main);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop_->viewable(main); }, 10000));
  clickCentre(icon);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return desktop_->viewable(main) && desktop_->active() == main; }, 10000));

  // The tray host goes and comes back: the icon is added to the new one.
  wm_->stop();
  wm_->start();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return desktop_->selectionOwner("_NET_SYSTEM_TRAY_S0") != 0; }, 20000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return (icon = trayIconOf(pid)) != 0; }, 20000))
      << "the icon was not re-added";
  ASSERT_TRUE(QTest::qWaitFor([&] { return mainWindowOf(pid) != 0; }, 10000));
  main = mainWindowOf(pid);

  // Its menu: "显示窗口", a separator, "退出 Qorvel" at the bottom.
  clickCentre(icon, 3);
  xcb_window_t menu = XCB_WINDOW_NONE;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = popupOf(pid, main, icon)) != 0; }, 10000))
      << "no menu";
  const testing::FakeDesktop::Place at = desktop_->place(menu);
  desktop_->click(at.x + at.width / 2, at.y + at.height * 4 / 5);
  ASSERT_TRUE(program->waitForFinished(30000));
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_TRUE(QDir(logsFolder()).entryList({"crash-*"}, QDir::Files).isEmpty());
  // The teardown stopped the sidetone monitor before its channel went: the host's last line.
  EXPECT_EQ(lastEvent(), "sidetone_stopped");
}

TEST_F(HostProgramOnADesktop, ASecondStartMakesTheFirstWindowTheActiveOne) {
  auto first = start();
  const qint64 pid = first->processId();
  xcb_window_t main = XCB_WINDOW_NONE;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (main = mainWindowOf(pid)) != 0; }, 30000));
  // Another program's window comes in front.
  const xcb_window_t other = desktop_->window(100, 100, 800, 600);
  desktop_->requestActive(other);
  ASSERT_TRUE(QTest::qWaitFor([&] { return desktop_->active() == other; }, 10000));

  auto second = start();
  ASSERT_TRUE(second->waitForFinished(30000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return desktop_->active() == main; }, 10000))
      << "active: " << desktop_->active() << ", the first's window: " << main;
  stop(*first);
}

}  // namespace
}  // namespace qorvel::host
