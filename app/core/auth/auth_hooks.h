#pragma once

#include "platform/state/state.h"

#include <QCoroTask>

#include <functional>

namespace qorvel {

// Steps that belong to layers above sign-in, installed by the shell: sign-in
// must not know the voice room or the sound cues. Empty steps do nothing.
struct AuthHooks {
  // Runs before a ban clears the token (the voice room is left first).
  std::function<QCoro::Task<void>(state::Container&)> beforeBanSignOut;
  // Runs once a sign-in has its token, before the signed-in state is published.
  std::function<QCoro::Task<void>()> afterSignIn;
};

extern const state::Provider<AuthHooks> authHooksProvider;

}  // namespace qorvel
