#pragma once

#include "platform/livekit/media_engine.h"

#include <functional>
#include <memory>

namespace qorvel {

// A media engine that makes the real one at its first use: the first room, microphone track,
// visualiser, device list or default device. Until then nothing of the engine is loaded. When
// the maker gives none, every operation throws LiveKitError(engineUnavailable) with the
// maker's reason, and the defaults are none; the next use asks the maker again.
class DeferredMediaEngine final : public livekit::MediaEngine {
 public:
  struct Made {
    std::shared_ptr<livekit::MediaEngine> engine;
    QString error;  // why there is none
  };
  using Maker = std::function<Made()>;

  explicit DeferredMediaEngine(Maker maker);
  ~DeferredMediaEngine() override;

  // The real engine once made; null before.
  const std::shared_ptr<livekit::MediaEngine>& made() const { return engine_; }

  QCoro::Task<std::shared_ptr<livekit::Room>> createRoom(const livekit::RoomOptions& options) override;
  QCoro::Task<std::shared_ptr<livekit::LocalAudioTrack>> createLocalAudioTrack(
      const livekit::AudioCaptureOptions& options) override;
  std::shared_ptr<livekit::AudioVisualizer> createAudioVisualizer(
      const std::shared_ptr<livekit::LocalAudioTrack>& track,
      const livekit::AudioVisualizerOptions& options) override;
  QCoro::Task<QList<livekit::MediaDevice>> audioInputDevices() override;
  QCoro::Task<QList<livekit::MediaDevice>> audioOutputDevices() override;
  std::optional<livekit::MediaDevice> defaultAudioInput() const override;
  std::optional<livekit::MediaDevice> defaultAudioOutput() const override;

 private:
  // Throws LiveKitError(engineUnavailable) when the maker gives none.
  std::shared_ptr<livekit::MediaEngine> engine() const;

  Maker maker_;
  mutable std::shared_ptr<livekit::MediaEngine> engine_;
};

// The run's engine: LiveKit's, from the media module.
std::shared_ptr<livekit::MediaEngine> createDeferredLiveKitEngine();

}  // namespace qorvel
