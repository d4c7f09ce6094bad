#pragma once

#include "platform/channels/messenger.h"
#include "platform/state/state.h"

namespace qorvel {

// The application's end of the link to the host; set once at start.
void setHostMessenger(channels::Messenger* messenger);

// The messenger the native channels use (null when there is no host); tests override it.
extern const state::Provider<channels::Messenger*> hostMessengerProvider;

}  // namespace qorvel
