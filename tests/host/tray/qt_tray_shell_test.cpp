/*
 * Tests QtTrayShell against a fake tray icon, running each case twice: once with the icon
 * reporting a tray and once without. The fixture hands the fake to the shell but keeps a raw
 * pointer so tests can count show and remove calls. It also records every exit code the shell
 * reports through its callback. The cases cover when the icon is shown, hiding to the tray or
 * minimising, the icon's menu actions, and how attempts to close the window are routed.
 */
#include "host/tray/qt_tray_shell.h"

#include "host/channels/desktop_shell_handler.h"
#include "host/tray/system_tray_icon_backend.h"
#include "platform/channels/contracts/contracts.h"
#include "platform/channels/messenger.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace qorvel::host {
namespace {

class FakeTrayIcon : public TrayIconBackend {
 public:
  // The flag stands for whether a system tray exists; showIcon reports it back to the shell.
  explicit FakeTrayIcon(bool available) : available_(available) {}
  // Counts every attempt; the return value tells the shell whether the icon actually sits in a
  // tray.
  bool showIcon() override {
    ++shows;
    return available_;
  }
  void removeIcon() override { ++removals; }

  int shows = 0;
  int removals = 0;

 private:
  bool available_;
};

class TrayShell : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The raw pointer is taken before the move; after it the shell owns the fake, and shell is
    // declared last so it is destroyed before the window it was given.
    auto fake = std::make_unique<FakeTrayIcon>(GetParam());
    icon = fake.get();
    window.show();
    // The exit callback only records the code, so quitting never ends the test process.
    shell = std::make_unique<QtTrayShell>(&window, std::move(fake),
                                          [this](int code) { exits << code; });
  }
  bool trayAvailable() const { return GetParam(); }

  QWidget window;
  FakeTrayIcon* icon = nullptr;
  QList<int> exits;
  std::unique_ptr<QtTrayShell> shell;
};

TEST_P(TrayShell, HideGoesToTheTrayOrMinimisesWithoutOne) {
  // Tried once, a moment after the window's first frame; the application's early ask (at its
  // own first frame) waits for that try.
  EXPECT_EQ(icon->shows, 0);
  shell->ensureTrayIcon();
  EXPECT_EQ(icon->shows, 0);
  // qWaitFor runs the event loop until the delayed first try has fired.
  EXPECT_TRUE(QTest::qWaitFor([&] { return icon->shows == 1; }));
  shell->ensureTrayIcon();  // later asks refresh it
  EXPECT_EQ(icon->shows, 2);
  // Running events for 20 ms with no new show checks that no further delayed try was queued.
  QTest::qWait(20);
  EXPECT_EQ(icon->shows, 2);
  shell->hideToTray();
  EXPECT_EQ(icon->shows, 3);  // and again before every hide
  // With a tray the window is hidden; without one it stays visible but minimised.
  if (trayAvailable()) {
    EXPECT_FALSE(window.isVisible());
  } else {
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
  }
  shell->showAndActivate();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
}

TEST_P(TrayShell, TheIconsMenuShowsTheWindowAndQuitsOnce) {
  shell->hideToTray();
  icon->onShowWindow();
  EXPECT_TRUE(window.isVisible());
  // The second quit is ignored: the callback receives exactly one exit code, 0.
  icon->onQuit();
  icon->onQuit();
  EXPECT_EQ(exits, QList<int>{0});
  // The icon is removed on quit only in the run where showIcon reported a tray.
  EXPECT_EQ(icon->removals, trayAvailable() ? 1 : 0);
}

TEST_P(TrayShell, CloseAttemptsReachTheApplicationAndTheWindowStays) {
  channels::MessengerLink link;
  DesktopShellHandler handler(link.host(), shell.get());
  // Routes each close attempt to the handler, which sends kOnCloseRequested over the desktop shell
  // channel to the application side.
  shell->setCloseRequestHandler([&] { handler.requestClose(); });
  int requests = 0;
  link.app()->setHandler(
      channels::contracts::desktop_shell::kChannel,
      [&](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> r) {
        if (call.method == channels::contracts::desktop_shell::kOnCloseRequested) ++requests;
        // Replying lets each host call complete.
        r->success({});
      });
  EXPECT_FALSE(window.close());
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  // The requests arrive through the messenger asynchronously, so the test waits for both.
  EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 2; }));

  // Once quitting, closing goes through.
  shell->quit();
  EXPECT_TRUE(window.close());
  // Clears the handler, whose lambda refers to the local counter, before the locals go out of
  // scope.
  link.app()->setHandler(channels::contracts::desktop_shell::kChannel, {});
}

TEST_P(TrayShell, WithoutACloseHandlerClosingHides) {
  EXPECT_FALSE(window.close());
  // With no close handler the close is still refused; the window is hidden only when a tray
  // exists.
  EXPECT_EQ(window.isVisible(), !trayAvailable());
}

INSTANTIATE_TEST_SUITE_P(Tray, TrayShell, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "withTray" : "withoutTray"; });

// The offscreen platform has no system tray, so showIcon reports false.
TEST(SystemTrayIconBackend, OffscreenHasNoTrayAndSaysSo) {
  SystemTrayIconBackend backend(QIcon{});
  EXPECT_FALSE(backend.showIcon());
}

}  // namespace
}  // namespace qorvel::host
