#pragma once

#include "core/auth/auth_state.h"
#include "platform/router/route.h"

#include <optional>

namespace qorvel {

// Where a navigation must go instead, given the sign-in state, or nothing.
std::optional<QString> signInGate(const AuthState& auth, const router::RouteState& target);

}  // namespace qorvel
