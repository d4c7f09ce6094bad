/*
 * Test doubles for the desktop shell. FakeWindowManager records each call as a string and keeps
 * the close flag, the listener and the fullscreen state. FakeShellHost serves the
 * "zandrel/desktop_shell" channel on a host messenger: it records method names and fails those
 * listed. PendingDialog suspends a close-dialog request until the test answers it.
 */
#pragma once

#include "core/desktop_shell/close_choice.h"
#include "core/desktop_shell/window_manager.h"
#include "platform/channels/contracts/contracts.h"
#include "platform/channels/messenger.h"
#include "platform/channels/method_result.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

namespace qorvel::test {

class FakeWindowManager : public WindowManager {
 public:
  QStringList calls;
  // Stored so a test can invoke it to simulate a user's close attempt.
  CloseListener listener;
  bool preventClose = false;

  void ensureInitialized() override { calls << "init"; }
  void setTitle(const QString& title) override { calls << "title:" + title; }
  void setPreventClose(bool prevent) override {
    preventClose = prevent;
    calls << QStringLiteral("preventClose:%1").arg(prevent);
  }
  // Replacing the listener is not recorded in calls.
  void setCloseListener(CloseListener l) override { listener = std::move(l); }
  void minimize() override { calls << "minimize"; }
  void destroy() override { calls << "destroy"; }
  // Reads the same flag setFullScreen writes, so fullscreen helpers round-trip against the fake.
  bool isFullScreen() const override { return fullScreen; }
  void setFullScreen(bool on) override {
    fullScreen = on;
    calls << QStringLiteral("fullScreen:%1").arg(on);
  }
  bool fullScreen = false;
};

// The host's end of "zandrel/desktop_shell": records the methods, answers true
// or an error.
class FakeShellHost {
 public:
  // Every call is recorded first. Methods named in failing get an error, and all others succeed
  // with true.
  explicit FakeShellHost(channels::Messenger* host) : host_(host) {
    host_->setHandler(
        channels::contracts::desktop_shell::kChannel,
        [this](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> r) {
          methods << call.method;
          if (failing.contains(call.method))
            r->error("failed", "no tray");
          else
            r->success(true);
        });
  }
  // Unregisters the handler so the messenger does not call into a destroyed host.
  ~FakeShellHost() { host_->setHandler(channels::contracts::desktop_shell::kChannel, {}); }

  QStringList methods;
  QStringList failing;

 private:
  channels::Messenger* host_;
};

// A close dialog the test answers when it wants.
class PendingDialog : public QObject {
  Q_OBJECT

 public:
  int shown = 0;
  bool open = false;

  // Marks the dialog open and suspends until answer() emits; the answer may be nullopt.
  QCoro::Task<std::optional<CloseDialogResult>> ask() {
    ++shown;
    open = true;
    co_await qCoro(this, &PendingDialog::answered);
    open = false;
    co_return answer_;
  }
  // With no ask() waiting, the value is only stored, and the next ask() waits for a later
  // answer().
  void answer(std::optional<CloseDialogResult> result) {
    answer_ = result;
    emit answered();
  }

 signals:
  void answered();

 private:
  std::optional<CloseDialogResult> answer_;
};

}  // namespace qorvel::test
