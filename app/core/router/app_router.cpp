/*
 * Builds the app router with a single loading route.
 */
#include "core/router/app_router.h"

#include "core/startup/loading_screen.h"

namespace qorvel {

using router::Route;
using router::RouteState;

// Maps the root path or an empty route to "/loading"; e.g. "/" gives "/loading", while "/chat"
// stays "/chat".
QString initialLocation(const QString& platformRoute) {
  return platformRoute == QStringLiteral("/") || platformRoute.isEmpty() ? QStringLiteral("/loading") : platformRoute;
}

const state::Provider<std::shared_ptr<router::Router>> routerProvider([](state::Ref& ref) {
  std::vector<Route> routes{
      {"/loading", [](const RouteState&) { return std::make_unique<LoadingScreen>(); }, {}},
  };
  return std::make_shared<router::Router>(std::move(routes), initialLocation());
});

}  // namespace qorvel
