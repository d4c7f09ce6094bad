#include "tests/e2e/app_window.h"

#include "platform/router/router.h"
#include "shell/app_main.h"
#include "shell/provider_scope.h"
#include "shell/router/app_router.h"

#include <QDir>
#include <QTest>
#include <QVBoxLayout>

namespace qorvel::e2e {

AppWindow::AppWindow() : window_(std::make_unique<QWidget>()) {
  // No session bus: the keyring is unavailable and the session stays in memory, as on a
  // desktop without one (and no real keyring is ever touched).
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qorvel-e2e-bus");
  window_->resize(1320, 800);  // the desktop layout
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget(window_.get());
  layout->addWidget(content);
  appMain(link_.app(), content, {QStringLiteral("qorvel")});
  window_->show();
  if (!QTest::qWaitForWindowExposed(window_.get())) qWarning("e2e: the window was not exposed");
}

AppWindow::~AppWindow() {
  window_.reset();
}

state::Container& AppWindow::container() const {
  return window_->findChild<ProviderScope*>()->container();
}

router::Router& AppWindow::router() const {
  return *container().read(routerProvider);
}

QString AppWindow::location() const {
  return router().location();
}

void AppWindow::screenshot(const QString& name) const {
  QTest::qWait(600);  // past the cross-fades
  QDir().mkpath(QStringLiteral(QORVEL_SCREENSHOT_DIR));
  window_->grab().save(QStringLiteral(QORVEL_SCREENSHOT_DIR "/e2e-") + name +
                       QStringLiteral(".png"));
}

}  // namespace qorvel::e2e
