/*
 * Builds the root widget: a margin-free layout holding the router's view.
 */
#include "core/startup/zandrel_app.h"

#include "core/router/app_router.h"
#include "design_system/theme/theme_binding.h"
#include "platform/router/router_view.h"

#include <QVBoxLayout>

namespace qorvel {

// Keeps the followThemeMode subscription in _theme for as long as the widget lives.
ZandrelApp::ZandrelApp(state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container), _theme(followThemeMode(container)) {
  setObjectName(QStringLiteral("ZandrelApp"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new router::RouterView(container.read(routerProvider).get(), this));
}

}  // namespace qorvel
