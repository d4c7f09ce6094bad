#pragma once

#include "core/api/api_client.h"
#include "core/api/api_session.h"
#include "platform/state/state.h"

#include <memory>

namespace qorvel {

// The one session of the run: no token and no ban callback until sign-in sets them.
extern const state::Provider<std::shared_ptr<ApiSession>> apiSessionProvider;

// The one REST client of the run. It reads the session's token anew for every request and
// its ban callback at the moment of a ban, so sign-in and sign-out take effect at once.
extern const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider;

}  // namespace qorvel
