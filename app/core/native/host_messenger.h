#pragma once

#include "platform/channels/messenger.h"
#include "platform/state/state.h"

namespace qorvel {

// The messenger the native channels use: null when there is no host. The shell
// overrides it with the application's end of the link; tests with a fake host.
extern const state::Provider<channels::Messenger*> hostMessengerProvider;

}  // namespace qorvel
