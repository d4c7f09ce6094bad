/*
 * Defines the page router provider, whose default build yields a null router pointer.
 */
#include "core/navigation/page_router.h"

namespace qorvel {

const state::Provider<std::shared_ptr<router::Router>> pageRouterProvider(
    [](state::Ref&) { return std::shared_ptr<router::Router>(); });

}  // namespace qorvel
