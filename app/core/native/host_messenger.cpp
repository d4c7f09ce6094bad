/*
 * By default the provider yields null, which the channel users treat as no host.
 */
#include "core/native/host_messenger.h"

namespace qorvel {

const state::Provider<channels::Messenger*> hostMessengerProvider(
    [](state::Ref&) -> channels::Messenger* { return nullptr; });

}  // namespace qorvel
