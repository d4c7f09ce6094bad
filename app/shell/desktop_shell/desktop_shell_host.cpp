/*
 * Wraps the routed pages in a host that builds the close flow's state from the container's
 * messenger, window manager, preferences and root navigator key, then asks for the tray icon once,
 * after the first show. The state gets three callbacks: one reads whether closing hides to the
 * tray, one saves that choice as a preference, and one shows the close dialog over the root
 * navigator's current view.
 */
#include "shell/desktop_shell/desktop_shell_host.h"

#include "base/async/detached.h"
#include "core/desktop_shell/desktop_shell_host_state.h"
#include "core/desktop_shell/window_manager_provider.h"
#include "core/native/host_messenger.h"
#include "core/preferences/user_preferences_controller.h"
#include "shell/desktop_shell/close_confirm_dialog.h"
#include "shell/router/root_navigator_key.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace qorvel {

DesktopShellHost::DesktopShellHost(state::Container& container, QWidget* child, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("DesktopShellHost"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child) layout->addWidget(child);

  channels::Messenger* const messenger = container.read(hostMessengerProvider);
  WindowManager* const windowManager = container.read(windowManagerProvider);
  // Without either dependency, state_ stays null, and showEvent checks for that before requesting
  // the tray.
  if (!messenger || !windowManager) return;
  // The callbacks keep a reference to container, so it must outlive this host.
  state_ = std::make_unique<DesktopShellHostState>(DesktopShellHostDeps{
      .messenger = messenger,
      .windowManager = windowManager,
      .closeHidesToTray =
          [&container] { return container.read(userPreferencesProvider).closeHidesToTray; },
      .rememberHideToTray =
          [&container] {
            auto& preferences = container.notifier(userPreferencesProvider);
            UserPreferences::Changes changes{};
            changes.closeHidesToTray = true;
            preferences.update(preferences.state().copyWith(changes));
          },
      .askCloseAction = [key = container.read(rootNavigatorKeyProvider)]()
          -> QCoro::Task<std::optional<CloseDialogResult>> {
        // The dialog goes on the root navigator's view; without one nothing happens.
        const QPointer<QWidget> context = key->currentWidget;
        if (!context) co_return std::nullopt;
        co_return co_await showCloseConfirmDialog(context.data());
      },
  });
}

DesktopShellHost::~DesktopShellHost() = default;

void DesktopShellHost::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (trayRequested_ || !state_) return;
  // Set before the timer, so later shows, such as one after restoring from the tray, never request
  // the tray again.
  trayRequested_ = true;
  // After the first frame, when still shown.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) detached(state_->requestTray(), "ensureTray");
  });
}

}  // namespace qorvel
