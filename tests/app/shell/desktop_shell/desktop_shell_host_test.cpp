/*
 * Tests DesktopShellHost's close flow through a linked messenger pair, with fake shell host and
 * window manager ends. SetUp resets the stored close preference, builds the host around a label
 * page and makes the window the root navigator's current widget. A test then sends a close request
 * and either clicks buttons in the dialog that opens or checks that none opens. Results are read
 * from the method names FakeShellHost records and from the stored preferences.
 */
#include "shell/desktop_shell/desktop_shell_host.h"

#include "core/desktop_shell/desktop_shell_host_state.h"
#include "core/desktop_shell/window_manager_provider.h"
#include "core/native/host_messenger.h"
#include "core/preferences/user_preferences_controller.h"
#include "design_system/overlay/app_dialog_layer.h"
#include "shell/desktop_shell/close_confirm_dialog.h"
#include "shell/router/root_navigator_key.h"
#include "tests/app/support/shell_fakes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

namespace shell = channels::contracts::desktop_shell;

class ShellHostView : public ::testing::Test {
 protected:
  // The preference is written back on every run because it persists between tests. Without this,
  // an earlier "hide" choice would skip the dialog.
  void SetUp() override {
    // Stored preferences outlive a test: start from "ask on close".
    auto& preferences = container.notifier(userPreferencesProvider);
    UserPreferences::Changes changes{};
    changes.closeHidesToTray = false;
    preferences.update(preferences.state().copyWith(changes));
    window.resize(800, 600);
    host = new DesktopShellHost(container, new QLabel("page"), &window);
    container.read(rootNavigatorKeyProvider)->currentWidget = &window;
    window.show();
  }
  // The host is deleted before the navigator pointer is cleared. Window is a member, so it
  // outlives both steps.
  void TearDown() override {
    delete host;
    container.read(rootNavigatorKeyProvider)->currentWidget = nullptr;
  }
  // Returns false if the host state is still handling a close when qWaitFor times out.
  bool idle() {
    return QTest::qWaitFor([&] { return !host->hostState()->handlingClose(); });
  }
  // Plays the host side, sending the close request on the shell channel with an empty payload.
  void hostRequestsClose() { link.host()->send(shell::kChannel, {shell::kOnCloseRequested, {}}); }
  // The dialog appears asynchronously, so this polls the window's dialog layer. It returns null
  // and records a failure on timeout.
  CloseConfirmDialog* openDialog() {
    CloseConfirmDialog* found = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      auto* layer = AppDialogLayer::existing(&window);
      found = layer ? qobject_cast<CloseConfirmDialog*>(layer->topDialog()) : nullptr;
      return found != nullptr;
    }));
    return found;
  }
  QAbstractButton* button(QWidget* dialog, const char* name) {
    return dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
  }

  channels::MessengerLink link;
  test::FakeShellHost shellHost{link.host()};
  test::FakeWindowManager windowManager;
  // The app end of the link stands in for the host messenger, so whatever the host sends reaches
  // shellHost.
  state::Container container{{hostMessengerProvider.overrideWithValue(link.app()),
                              windowManagerProvider.overrideWithValue(&windowManager)}};
  QWidget window;
  DesktopShellHost* host = nullptr;
};

TEST_F(ShellHostView, AsksForTheTrayAfterTheFirstFrame) {
  // The recorded list must equal exactly one ensureTray, with no other call.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shellHost.methods == QStringList{"ensureTray"}; }));
}

TEST_F(ShellHostView, DialogHideWithTheBoxTickedStoresTheChoiceThenHides) {
  hostRequestsClose();
  CloseConfirmDialog* dialog = openDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title(), "关闭 Qorvel");
  EXPECT_EQ(dialog->message(), "要退出程序，还是隐藏到托盘继续运行？");
  EXPECT_EQ(dialog->rememberBox()->text(), "下次不再提示");
  EXPECT_FALSE(dialog->rememberBox()->isChecked());
  // Saves a screenshot of the open dialog for visual checking.
  QDir().mkpath(QStringLiteral(QORVEL_SCREENSHOT_DIR));
  window.grab().save(QStringLiteral(QORVEL_SCREENSHOT_DIR "/close_confirm_dialog.png"));

  dialog->rememberBox()->setChecked(true);
  button(dialog, "hideButton")->click();
  // Clicking hide with the box ticked must both send hideToTray and store closeHidesToTray as
  // true.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shellHost.methods.endsWith("hideToTray"); }));
  EXPECT_TRUE(container.read(userPreferencesProvider).closeHidesToTray);
  ASSERT_TRUE(idle());

  shellHost.methods.clear();
  // With the choice stored, a second close request hides straight away, and no dialog is left on
  // the layer.
  hostRequestsClose();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shellHost.methods.endsWith("hideToTray"); }));
  auto* layer = AppDialogLayer::existing(&window);
  EXPECT_FALSE(layer && layer->topDialog());
}

TEST_F(ShellHostView, CancelAndQuitButtons) {
  hostRequestsClose();
  CloseConfirmDialog* dialog = openDialog();
  ASSERT_TRUE(dialog);
  button(dialog, "cancelButton")->click();
  ASSERT_TRUE(idle());
  // Cancel sends nothing and leaves the preference false.
  EXPECT_FALSE(shellHost.methods.contains("hideToTray"));
  EXPECT_FALSE(container.read(userPreferencesProvider).closeHidesToTray);

  hostRequestsClose();
  dialog = openDialog();
  ASSERT_TRUE(dialog);
  // Ticking the box and then quitting must not store the hide preference.
  dialog->rememberBox()->setChecked(true);  // only counts for hiding
  button(dialog, "quitButton")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shellHost.methods.endsWith("quit"); }));
  EXPECT_FALSE(container.read(userPreferencesProvider).closeHidesToTray);
}

TEST_F(ShellHostView, WithoutTheRootNavigatorsViewACloseDoesNothing) {
  // Without a current widget, the close request is ignored. No dialog layer is created, no hide is
  // sent and the window manager gets no calls.
  container.read(rootNavigatorKeyProvider)->currentWidget = nullptr;
  hostRequestsClose();
  // Runs the event loop once so a queued request would have been handled before the checks.
  QTest::qWait(0);
  ASSERT_TRUE(idle());
  EXPECT_FALSE(AppDialogLayer::existing(&window));
  EXPECT_FALSE(shellHost.methods.contains("hideToTray"));
  EXPECT_TRUE(windowManager.calls.isEmpty());
}

// With no messenger override, the host has no host state and never registers a window manager
// listener, yet it still takes the page as its child.
TEST(ShellHostWithoutHost, ShowsItsChildAndRunsNoCloseFlow) {
  test::FakeWindowManager windowManager;
  state::Container container{{windowManagerProvider.overrideWithValue(&windowManager)}};
  QWidget window;
  auto* page = new QLabel("page");
  DesktopShellHost host(container, page, &window);
  window.show();
  EXPECT_EQ(page->parentWidget(), &host);
  EXPECT_EQ(host.hostState(), nullptr);
  EXPECT_FALSE(windowManager.listener);
}

}  // namespace
}  // namespace qorvel
