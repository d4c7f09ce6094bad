#include "shell/app_main.h"

#include "base/config/app_config.h"
#include "base/config/program_arguments.h"
#include "base/logging/crash_logging.h"
#include "base/logging/log_categories.h"
#include "core/desktop_shell/desktop_shell_bootstrap.h"
#include "core/desktop_shell/window_manager_provider.h"
#include "core/images/image_file_picker.h"
#include "core/native/host_messenger.h"
#include "shell/auth_hooks.h"
#include "shell/desktop_shell/widget_window_manager.h"
#include "shell/platform/file_dialog_image_picker.h"
#include "shell/provider_scope.h"
#include "shell/router/app_router.h"
#include "shell/zandrel_app.h"

#include <QVBoxLayout>
#include <QWidget>

namespace qorvel {

int appMain(channels::Messenger* messenger, QWidget* content, const QStringList& arguments) {
  // An address override that is set but refused must not fall back to the
  // production hosts behind the developer's back.
  if (const QStringList refused = AppConfig::refusedOverrides(); !refused.isEmpty()) {
    for (const QString& line : refused) qCCritical(lcConfig).noquote() << line;
    return 1;
  }
  // 1. The toolkit binding is the host's QApplication, already running.
  // 2. The error log.
  installCrashLogging();
  // 3. The window: its title, and closing turned into a request the close flow answers.
  auto* windowManager = new WidgetWindowManager(content->window());
  bootstrapDesktopShell(*windowManager);
  // 4. The root inside a provider scope that gives it the host, the window and the
  // steps sign-in runs for the layers above it; owned by the content area.
  auto* layout = content->layout() ? content->layout() : new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scope = new ProviderScope(
      {
          hostMessengerProvider.overrideWithValue(messenger),
          windowManagerProvider.overrideWithValue(windowManager),
          authHooksProvider.overrideWithValue(shellAuthHooks()),
          imageFilePickerProvider.overrideWithValue(std::make_shared<FileDialogImagePicker>()),
          programArgumentsProvider.overrideWithValue(arguments),
          pageRouterOverride(),
      },
      content);
  // The root's views use the window manager until they go: it goes after them, with the scope.
  windowManager->setParent(scope);
  scope->setChild(new ZandrelApp(scope->container(), scope));
  layout->addWidget(scope);
  return 0;
}

}  // namespace qorvel
