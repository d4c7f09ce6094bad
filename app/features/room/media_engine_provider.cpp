#include "features/room/media_engine_provider.h"

#include "platform/livekit/engine/engine_factory.h"

namespace qorvel {

// Cheap to make: the engine's library is loaded only at the first join, device list or
// microphone test, and a missing one is a readable error then.
const state::Provider<std::shared_ptr<livekit::MediaEngine>> mediaEngineProvider(
    [](state::Ref&) -> std::shared_ptr<livekit::MediaEngine> {
      return livekit::createLiveKitEngine();
    });

}  // namespace qorvel
