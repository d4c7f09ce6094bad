#pragma once

#include "core/realtime/chat_realtime_client.h"
#include "platform/state/state.h"

namespace qorvel {

// Where the realtime socket and its authorisation endpoint are: the app configuration's,
// unless a test points them at its own servers.
extern const state::Provider<ChatRealtimeClient::Endpoints> realtimeEndpointsProvider;

}  // namespace qorvel
