#pragma once

#include "core/native/windows_ptt.h"
#include "core/preferences/setting_enums.h"
#include "features/room/voice_cues.h"
#include "platform/channels/messenger.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qorvel {

namespace livekit {
class AudioTrack;
}

class SidetoneBridge;

// Everything the voice room asks of the host and of the sound cues, in one
// place. One per process; tests replace single calls by overriding them.
class VoiceHost {
 public:
  using PttHandler = std::function<void(const WindowsPttEvent&)>;
  // Listening to the key events lasts as long as this object.
  class PttListening {
   public:
    virtual ~PttListening() = default;
  };

  // Without events, key events come from the process's one stream.
  explicit VoiceHost(channels::Messenger* messenger,
                     std::shared_ptr<WindowsPttEvents> pttEvents = nullptr);
  virtual ~VoiceHost();

  // Never fail.
  virtual QCoro::Task<void> startSidetone(std::optional<QString> inputDeviceId,
                                          std::optional<QString> outputDeviceId, double volume);
  virtual QCoro::Task<void> stopSidetone();
  // Failures are ignored. True when the host's capture applies the gain.
  virtual QCoro::Task<bool> applyMicGain(double gain);
  // Failures are ignored.
  virtual QCoro::Task<void> applyDenoise(NoiseSuppressionMode mode);
  // True only when the host answers true; failures propagate.
  virtual QCoro::Task<bool> startPtt(int virtualKey);
  virtual QCoro::Task<void> stopPtt();
  virtual std::unique_ptr<PttListening> listenPtt(PttHandler onEvent);
  // Never fail.
  virtual QCoro::Task<void> playCue(VoiceCue cue, bool waitUntilDone);
  virtual QCoro::Task<void> unlockCues();
  // Sets a remote track's playback volume from a user volume 0..2; failures ignored.
  virtual QCoro::Task<void> applyRemoteAudioGain(std::shared_ptr<livekit::AudioTrack> track,
                                                 double volume);

 private:
  channels::Messenger* messenger_;
  std::unique_ptr<SidetoneBridge> sidetone_;
  std::shared_ptr<WindowsPttEvents> pttEvents_;
};

extern const state::Provider<std::shared_ptr<VoiceHost>> voiceHostProvider;

}  // namespace qorvel
