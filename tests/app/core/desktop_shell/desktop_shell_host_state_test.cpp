/*
 * Tests how DesktopShellHostState handles a request to close the window, which comes either as the
 * host's onCloseRequested message or from the fake window manager's close listener. A
 * MessengerLink joins the state to a fake shell host. The fixture supplies the remembered
 * hide-to-tray choice, a counter of how often it was remembered, and a dialog the test answers by
 * hand. Depending on the answer, the state hides to the tray or quits through the host, and falls
 * back to minimising or destroying the window when the host is missing or fails. The tests also
 * check that a second close is ignored while one is being handled, and that nothing touches the
 * window once the state is gone.
 */
#include "core/desktop_shell/desktop_shell_host_state.h"

#include "core/desktop_shell/desktop_shell_bootstrap.h"
#include "tests/app/support/shell_fakes.h"
#include "tests/support/await_task.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qorvel {
namespace {

using test::FakeShellHost;
using test::FakeWindowManager;
using test::PendingDialog;

namespace shell = channels::contracts::desktop_shell;

class CloseFlow : public ::testing::Test {
 protected:
  void makeState() {
    // The deps read the fixture's fields through lambdas, so a change to closeHidesToTray is seen
    // at the next close.
    state = std::make_unique<DesktopShellHostState>(DesktopShellHostDeps{
        .messenger = link.app(),
        .windowManager = &windowManager,
        .closeHidesToTray = [this] { return closeHidesToTray; },
        .rememberHideToTray =
            [this] {
              // Remembering sets the flag the state reads, so the next close skips the dialog.
              closeHidesToTray = true;
              ++remembered;
            },
        .askCloseAction = [this] { return dialog.ask(); },
    });
  }
  // The host's close button: "onCloseRequested" with no reply wanted.
  void hostRequestsClose() { link.host()->send(shell::kChannel, {shell::kOnCloseRequested, {}}); }
  // This returns false if the wait times out while the state is still handling a close.
  bool idle() {
    return QTest::qWaitFor([this] { return !state->handlingClose(); });
  }
  ~CloseFlow() override {
    // A close still being handled ends here, so no frame is left waiting at exit.
    if (dialog.open) dialog.answer(std::nullopt);
    if (state) {
      // A close still being handled at teardown fails the test.
      EXPECT_TRUE(idle());
    }
  }

  // state is declared last, so it is destroyed first, before the link and the fakes it points to.
  channels::MessengerLink link;
  FakeWindowManager windowManager;
  PendingDialog dialog;
  bool closeHidesToTray = false;
  int remembered = 0;
  std::unique_ptr<DesktopShellHostState> state;
};

TEST_F(CloseFlow, BootstrapTitlesTheWindowAndPreventsClosing) {
  bootstrapDesktopShell(windowManager);
  // Bootstrap makes exactly these three calls, in this order.
  EXPECT_EQ(windowManager.calls, (QStringList{"init", "title:Qorvel", "preventClose:1"}));
}

TEST_F(CloseFlow, RememberedChoiceHidesAtOnceWithoutADialog) {
  FakeShellHost host(link.host());
  closeHidesToTray = true;
  makeState();
  hostRequestsClose();
  // The host gets two calls, ensureTray then hideToTray, and the dialog is never shown.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.methods.size() == 2; }));
  ASSERT_TRUE(idle());
  EXPECT_EQ(host.methods, (QStringList{"ensureTray", "hideToTray"}));
  EXPECT_EQ(dialog.shown, 0);
  // No window-manager call means no fallback was needed.
  EXPECT_TRUE(windowManager.calls.isEmpty());
}

TEST_F(CloseFlow, HideWithTheBoxTickedRemembersItAndTheNextCloseAsksNothing) {
  FakeShellHost host(link.host());
  makeState();
  hostRequestsClose();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.open; }));
  // hideToTray with the box ticked calls rememberHideToTray once.
  dialog.answer(CloseDialogResult{CloseAction::hideToTray, true});
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.methods.size() == 2; }));
  ASSERT_TRUE(idle());
  EXPECT_EQ(remembered, 1);

  hostRequestsClose();
  // The second close goes straight to the host: four methods in all, and still only one dialog.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.methods.size() == 4; }));
  EXPECT_EQ(dialog.shown, 1);
  EXPECT_EQ(host.methods, (QStringList{"ensureTray", "hideToTray", "ensureTray", "hideToTray"}));
}

TEST_F(CloseFlow, HideWithoutTheBoxAsksAgainNextTime) {
  FakeShellHost host(link.host());
  makeState();
  windowManager.listener();  // the window manager's close attempt
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.open; }));
  dialog.answer(CloseDialogResult{CloseAction::hideToTray, false});
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.methods.size() == 2; }));
  ASSERT_TRUE(idle());
  // The box was not ticked, so nothing is remembered and the next close shows the dialog again.
  EXPECT_EQ(remembered, 0);
  windowManager.listener();
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.shown == 2; }));
}

TEST_F(CloseFlow, CancelLeavesTheWindowAsItIs) {
  FakeShellHost host(link.host());
  makeState();
  hostRequestsClose();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.open; }));
  dialog.answer(std::nullopt);
  ASSERT_TRUE(idle());
  // qWait(0) lets queued events run, so a late host call would show up before the checks.
  QTest::qWait(0);
  EXPECT_TRUE(host.methods.isEmpty());
  EXPECT_TRUE(windowManager.calls.isEmpty());
}

TEST_F(CloseFlow, ASecondCloseWhileTheDialogIsOpenDoesNothing) {
  FakeShellHost host(link.host());
  makeState();
  hostRequestsClose();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.open; }));
  // Both close sources are tried while the dialog is open, and neither opens a second dialog.
  hostRequestsClose();
  windowManager.listener();
  QTest::qWait(0);
  EXPECT_EQ(dialog.shown, 1);
  dialog.answer(CloseDialogResult{CloseAction::quit, false});
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.methods == QStringList{"quit"}; }));
  EXPECT_EQ(remembered, 0);
}

TEST_F(CloseFlow, QuitAsksTheHost) {
  FakeShellHost host(link.host());
  makeState();
  hostRequestsClose();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.open; }));
  dialog.answer(CloseDialogResult{CloseAction::quit, true});  // remember only counts for hiding
  ASSERT_TRUE(idle());
  EXPECT_EQ(host.methods, QStringList{"quit"});
  EXPECT_EQ(remembered, 0);
  EXPECT_TRUE(windowManager.calls.isEmpty());
}

TEST_F(CloseFlow, WithoutTheHostsTrayHidingMinimisesAndQuittingClosesTheWindow) {
  // No handler on the host's side: every call fails with a missing host.
  makeState();
  windowManager.listener();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.open; }));
  dialog.answer(CloseDialogResult{CloseAction::hideToTray, false});
  // With no host, hiding falls back to minimising the window.
  ASSERT_TRUE(QTest::qWaitFor([&] { return windowManager.calls == QStringList{"minimize"}; }));
  ASSERT_TRUE(idle());

  windowManager.listener();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.open; }));
  dialog.answer(CloseDialogResult{CloseAction::quit, false});
  ASSERT_TRUE(QTest::qWaitFor([&] { return windowManager.calls.size() == 3; }));
  // Quitting with no host turns off close prevention and then destroys the window.
  EXPECT_EQ(windowManager.calls, (QStringList{"minimize", "preventClose:0", "destroy"}));
}

TEST_F(CloseFlow, AFailingHideOnTheHostFallsBackToMinimising) {
  FakeShellHost host(link.host());
  // Only hideToTray fails; ensureTray succeeds, and the failed hide leads to minimising.
  host.failing = {"hideToTray"};
  closeHidesToTray = true;
  makeState();
  hostRequestsClose();
  ASSERT_TRUE(QTest::qWaitFor([&] { return windowManager.calls == QStringList{"minimize"}; }));
  EXPECT_EQ(host.methods, (QStringList{"ensureTray", "hideToTray"}));
}

TEST_F(CloseFlow, TrayRequestIgnoresFailuresAndTheHandlerGoesWithTheState) {
  makeState();
  EXPECT_NO_THROW(qorvel::testing::awaitTask(state->requestTray()));  // missing host
  FakeShellHost host(link.host());
  qorvel::testing::awaitTask(state->requestTray());
  EXPECT_EQ(host.methods, QStringList{"ensureTray"});
  state.reset();
  // Destroying the state clears the close listener it set on the window manager.
  EXPECT_FALSE(windowManager.listener);
}

TEST_F(CloseFlow, AHostFailureArrivingAfterTheStateWentTouchesNoWindow) {
  // The host holds the call, the state goes, then the host fails it: the
  // fallback (minimise, or close the window) must not run for a state that is gone.
  struct Case {
    CloseAction action;
    QString heldMethod;
  };
  // Holding ensureTray covers the hide path, and holding quit covers the quit path; every other
  // method succeeds at once.
  for (const Case& c : {Case{CloseAction::hideToTray, shell::kEnsureTray}, Case{CloseAction::quit, shell::kQuit}}) {
    const std::string what = c.heldMethod.toStdString();
    std::unique_ptr<channels::MethodResult> held;
    link.host()->setHandler(shell::kChannel, [&](const channels::MethodCall& call,
                                                 std::unique_ptr<channels::MethodResult> r) {
      if (call.method == c.heldMethod)
        held = std::move(r);
      else
        r->success(true);
    });
    makeState();
    hostRequestsClose();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.open; }));
    dialog.answer(CloseDialogResult{c.action, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return held != nullptr; })) << what;
    state.reset();
    // The error arrives only after the state has been destroyed.
    held->error("failed", "no tray");
    // Several event-loop passes give any late fallback a chance to run before the check.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(windowManager.calls.isEmpty()) << what << windowManager.calls.join(' ').toStdString();
    // Clearing the handler leaves the host without one before the next case sets its own.
    link.host()->setHandler(shell::kChannel, {});
  }
}

}  // namespace
}  // namespace qorvel
