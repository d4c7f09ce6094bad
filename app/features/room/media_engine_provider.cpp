#include "features/room/media_engine_provider.h"

#include "core/media/deferred_media_engine.h"

namespace qorvel {

// Cheap to make: the media module and the engine's library are loaded only at the first join,
// device list or microphone test, and a missing one is a readable error then.
const state::Provider<std::shared_ptr<livekit::MediaEngine>> mediaEngineProvider(
    [](state::Ref&) -> std::shared_ptr<livekit::MediaEngine> {
      return createDeferredLiveKitEngine();
    });

}  // namespace qorvel
