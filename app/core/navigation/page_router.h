#pragma once

#include "platform/router/router.h"
#include "platform/state/state.h"

#include <memory>

namespace qorvel {

// The router of the app's pages, for screens that push or go to a page. The
// shell puts its router here (the routes know every screen, so screens cannot
// name it); null where no router runs, as in tests of a lone screen.
extern const state::Provider<std::shared_ptr<router::Router>> pageRouterProvider;

}  // namespace qorvel
