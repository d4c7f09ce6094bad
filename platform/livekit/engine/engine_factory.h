#pragma once

#include "platform/livekit/media_engine.h"

#include <QString>

#include <functional>
#include <memory>

namespace qorvel::livekit {

class DesktopCapturer;

struct EngineConfig {
  // Empty: FfiClient::defaultEnginePath() (QORVEL_LIVEKIT_ENGINE, else the installed copy).
  QString enginePath;
  // The engine's own connect time-out; none keeps the engine's default.
  std::optional<int> connectTimeoutMs;
  // Retries of the first connection attempt; none keeps the engine's default.
  std::optional<int> joinRetries;
  // Where a screen share's frames come from, made at the first share; empty: this platform's
  // capturer (createDesktopCapturer()).
  std::function<std::shared_ptr<DesktopCapturer>()> desktopCapturer;
};

// The media engine on LiveKit's own client engine. Cheap to make: nothing is loaded until the
// first createRoom(), createLocalAudioTrack() or device list. Audio is captured and played
// through Qt Multimedia (see audio_io.h).
std::shared_ptr<MediaEngine> createLiveKitEngine(EngineConfig config = {});

}  // namespace qorvel::livekit
