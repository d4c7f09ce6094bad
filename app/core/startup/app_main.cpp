#include "core/startup/app_main.h"

#include "core/desktop_shell/desktop_shell_bootstrap.h"
#include "core/desktop_shell/widget_window_manager.h"
#include "core/desktop_shell/window_manager_provider.h"
#include "core/logging/crash_logging.h"
#include "core/native/host_messenger.h"
#include "core/startup/provider_scope.h"
#include "core/startup/zandrel_app.h"

#include <QVBoxLayout>
#include <QWidget>

namespace qorvel {

int appMain(channels::Messenger* messenger, QWidget* content, const QStringList& arguments) {
  // 1. The toolkit binding is the host's QApplication, already running.
  // 2. The error log.
  installCrashLogging();
  setHostMessenger(messenger);
  // 3. The window: its title, and closing turned into a request the close flow answers.
  auto* windowManager = new WidgetWindowManager(content->window(), content);
  setAppWindowManager(windowManager);
  bootstrapDesktopShell(*windowManager);
  // 4. The root inside a provider scope without overrides, owned by the content area.
  auto* layout = content->layout() ? content->layout() : new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scope = new ProviderScope({}, content);
  scope->setChild(new ZandrelApp(scope->container(), scope));
  layout->addWidget(scope);
  return 0;
}

}  // namespace qorvel
