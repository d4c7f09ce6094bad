/*
 * Provides the default socket and authorisation endpoints from the app configuration.
 */
#include "core/realtime/realtime_endpoints_provider.h"

namespace qorvel {

const state::Provider<ChatRealtimeClient::Endpoints> realtimeEndpointsProvider(
    [](state::Ref&) { return ChatRealtimeClient::defaultEndpoints(); });

}  // namespace qorvel
