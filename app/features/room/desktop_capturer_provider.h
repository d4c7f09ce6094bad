#pragma once

#include "platform/state/state.h"

#include <memory>

namespace qorvel {

namespace livekit {
class DesktopCapturer;
}

// The screens and windows a share can show (tests override it with the simulated capturer).
extern const state::Provider<std::shared_ptr<livekit::DesktopCapturer>> desktopCapturerProvider;

}  // namespace qorvel
