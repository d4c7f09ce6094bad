/*
 * Registers the provider whose factory ignores its state reference and returns a new capturer from
 * livekit::createDesktopCapturer.
 */
#include "features/room/desktop_capturer_provider.h"

#include "platform/livekit/desktop_capturer.h"

namespace qorvel {

const state::Provider<std::shared_ptr<livekit::DesktopCapturer>> desktopCapturerProvider(
    [](state::Ref&) -> std::shared_ptr<livekit::DesktopCapturer> {
      return livekit::createDesktopCapturer();
    });

}  // namespace qorvel
