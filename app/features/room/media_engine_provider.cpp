#include "features/room/media_engine_provider.h"

#include "platform/livekit/media_engine.h"

namespace qorvel {

const state::Provider<std::shared_ptr<livekit::MediaEngine>> mediaEngineProvider(
    [](state::Ref&) -> std::shared_ptr<livekit::MediaEngine> { return nullptr; });

}  // namespace qorvel
