#include "core/startup/app_main.h"

#include "core/desktop_shell/widget_window_manager.h"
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
  // 3. The window: its title. Closing is intercepted only once the close flow
  // answers the host's close requests; until then the close button must work.
  auto* windowManager = new WidgetWindowManager(content->window(), content);
  windowManager->ensureInitialized();
  windowManager->setTitle(QStringLiteral("Qorvel"));
  // 4. The root inside a provider scope without overrides, owned by the content area.
  auto* layout = content->layout() ? content->layout() : new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scope = new ProviderScope({}, content);
  scope->setChild(new ZandrelApp(scope->container(), scope));
  layout->addWidget(scope);
  return 0;
}

}  // namespace qorvel
