#pragma once

#include "platform/router/router.h"
#include "platform/state/state.h"

#include <memory>

namespace qorvel {

// The router of the run: the route table behind the sign-in gate. Made once
// and disposed with the provider.
extern const state::Provider<std::shared_ptr<router::Router>> routerProvider;

// Gives screens this router through the page router they can name.
state::Override pageRouterOverride();

// The route table; pages get the container they read from.
std::vector<router::Route> appRoutes(state::Container& container);

// Where the application starts: the platform's initial route unless it is "/".
QString initialLocation(const QString& platformRoute = QStringLiteral("/"));

}  // namespace qorvel
