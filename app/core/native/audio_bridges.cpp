/*
 * Turns audio settings into host channel calls and media-track volumes. Noise-suppression modes
 * become denoiser settings, the microphone gain is clamped before it is sent, and user volumes are
 * mapped for remote tracks. Every call swallows its own failures, so callers never see an error.
 */
#include "core/native/audio_bridges.h"

#include "platform/channels/contracts/contracts.h"
#include "platform/channels/method_channel.h"
#include "platform/livekit/room.h"

#include <QtGlobal>

namespace qorvel {

namespace denoise = channels::contracts::ai_denoise;
namespace gain = channels::contracts::mic_gain;

NativeDenoiseConfig nativeDenoiseConfigFor(NoiseSuppressionMode mode) {
  switch (mode) {
    // Only the two AI modes enable the host denoiser, soft with a smaller wet value than full; off
    // and basic fall through to the disabled config.
    case NoiseSuppressionMode::aiSoft:
      return {true, 0.55};
    case NoiseSuppressionMode::aiFull:
      return {true, 0.8};
    case NoiseSuppressionMode::off:
    case NoiseSuppressionMode::basic:
      break;
  }
  return {false, 0.0};
}

QCoro::Task<void> applyNative(channels::Messenger* messenger, NoiseSuppressionMode mode) {
  const NativeDenoiseConfig config = nativeDenoiseConfigFor(mode);
  const channels::ValueMap args{{denoise::kEnabled, config.enabled}, {denoise::kWet, config.wet}};
  try {
    co_await channels::MethodChannel(messenger, denoise::kChannel)
        .invoke(denoise::kConfigure, args);
  } catch (const channels::ChannelFailure&) {
  }
}

QCoro::Task<bool> applyNativeMicGain(channels::Messenger* messenger, double value) {
  const double clamped = qBound(gain::kMinGain, value, gain::kMaxGain);
  const channels::ValueMap args{{gain::kGain, clamped}};
  try {
    const channels::Value reply =
        co_await channels::MethodChannel(messenger, gain::kChannel).invoke(gain::kSetGain, args);
    // A reply that is not a boolean, or is false, counts as not applied.
    const bool* applied = reply.ifBool();
    co_return applied && *applied;
  } catch (const channels::ChannelFailure&) {
  }
  co_return false;
}

double mapUiVolumeToWebRtc(double value) {
  const double clamped = qBound(0.0, value, 2.0);
  // Up to 1 the value passes through unchanged; above 1 each step is scaled by 4, so 1.5 becomes 3
  // and 2 becomes 5.
  return clamped <= 1.0 ? clamped : 1.0 + (clamped - 1.0) * 4.0;
}

QCoro::Task<void> applyRemoteAudioGain(std::shared_ptr<livekit::AudioTrack> track, double volume) {
  if (!track) co_return;
  try {
    co_await track->setVolume(mapUiVolumeToWebRtc(volume));
  } catch (const std::exception&) {
  }
}

}  // namespace qorvel
