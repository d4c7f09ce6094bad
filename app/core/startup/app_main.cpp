#include "core/startup/app_main.h"

#include "core/logging/crash_logging.h"
#include "core/startup/provider_scope.h"
#include "core/startup/zandrel_app.h"

#include <QVBoxLayout>
#include <QWidget>

namespace qorvel {

int appMain(channels::Messenger* messenger, QWidget* content, const QStringList& arguments) {
  installCrashLogging();
  auto* layout = content->layout() ? content->layout() : new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  // Owned by the content area: it goes with the host's window.
  auto* scope = new ProviderScope({}, content);
  scope->setChild(new ZandrelApp(scope->container(), scope));
  layout->addWidget(scope);
  return 0;
}

}  // namespace qorvel
