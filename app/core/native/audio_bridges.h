#pragma once

#include "core/preferences/setting_enums.h"
#include "platform/channels/messenger.h"

#include <QCoroTask>

#include <memory>

namespace qorvel::livekit {
class AudioTrack;
}

namespace qorvel {

// What the host denoiser receives for a noise-suppression mode.
struct NativeDenoiseConfig {
  bool enabled = false;
  double wet = 0.0;
};
NativeDenoiseConfig nativeDenoiseConfigFor(NoiseSuppressionMode mode);

// Sends "configure" on "zandrel/ai_denoise" for the mode; failures are ignored.
QCoro::Task<void> applyNative(channels::Messenger* messenger, NoiseSuppressionMode mode);

// Sends "setGain" with the gain clamped to 0..2; failures are ignored. True when the host
// answered true: its capture processor then applies the gain.
QCoro::Task<bool> applyNativeMicGain(channels::Messenger* messenger, double gain);

// A user volume (0..2, 1 unchanged) as a media-track volume: clamped, then the
// upper half amplifies, so 2 becomes 5.
double mapUiVolumeToWebRtc(double value);

// Plays a member's (or a share's) audio at the mapped user volume; a null track
// and any failure are ignored.
QCoro::Task<void> applyRemoteAudioGain(std::shared_ptr<livekit::AudioTrack> track, double volume);

}  // namespace qorvel
