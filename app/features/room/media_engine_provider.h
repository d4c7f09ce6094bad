#pragma once

#include "platform/state/state.h"

#include <memory>

namespace qorvel {

namespace livekit {
class MediaEngine;
}

// The media client of the run: LiveKit's engine (tests override it with the simulated
// room). Null means none is available.
extern const state::Provider<std::shared_ptr<livekit::MediaEngine>> mediaEngineProvider;

}  // namespace qorvel
