#include "features/room/voice_host.h"

#include "core/native/audio_bridges.h"
#include "core/native/host_messenger.h"
#include "core/native/sidetone_bridge.h"
#include "platform/livekit/room.h"

#include <algorithm>

namespace qorvel {

const state::Provider<std::shared_ptr<VoiceHost>> voiceHostProvider([](state::Ref& ref) {
  return std::make_shared<VoiceHost>(ref.read(hostMessengerProvider));
});

namespace {

class PttSubscription final : public VoiceHost::PttListening {
 public:
  explicit PttSubscription(WindowsPttEvents::Subscription subscription)
      : subscription_(std::move(subscription)) {}

 private:
  WindowsPttEvents::Subscription subscription_;
};

}  // namespace

// Without a host (tests of other parts, a bare run) every call is a no-op.
VoiceHost::VoiceHost(channels::Messenger* messenger) : messenger_(messenger) {
  if (!messenger_) return;
  sidetone_ = std::make_unique<SidetoneBridge>(messenger);
  pttEvents_ = std::make_unique<WindowsPttEvents>(messenger);
}

VoiceHost::~VoiceHost() = default;

QCoro::Task<void> VoiceHost::startSidetone(std::optional<QString> inputDeviceId,
                                           std::optional<QString> outputDeviceId, double volume) {
  if (!sidetone_) co_return;
  co_await sidetone_->startSidetone(std::move(inputDeviceId), std::move(outputDeviceId), volume);
}

QCoro::Task<void> VoiceHost::stopSidetone() {
  if (!sidetone_) co_return;
  co_await sidetone_->stopSidetone();
}

QCoro::Task<void> VoiceHost::applyMicGain(double gain) {
  if (!messenger_) co_return;
  co_await applyNativeMicGain(messenger_, gain);
}

QCoro::Task<void> VoiceHost::applyDenoise(NoiseSuppressionMode mode) {
  if (!messenger_) co_return;
  co_await applyNative(messenger_, mode);
}

QCoro::Task<bool> VoiceHost::startPtt(int virtualKey) {
  if (!messenger_) co_return false;
  co_return co_await startWindowsPtt(messenger_, virtualKey);
}

QCoro::Task<void> VoiceHost::stopPtt() {
  if (!messenger_) co_return;
  co_await stopWindowsPtt(messenger_);
}

std::unique_ptr<VoiceHost::PttListening> VoiceHost::listenPtt(PttHandler onEvent) {
  if (!pttEvents_) return std::make_unique<PttSubscription>(WindowsPttEvents::Subscription{});
  return std::make_unique<PttSubscription>(pttEvents_->subscribe(std::move(onEvent)));
}

QCoro::Task<void> VoiceHost::playCue(VoiceCue cue, bool waitUntilDone) {
  co_await VoiceCues::play(cue, waitUntilDone);
}

QCoro::Task<void> VoiceHost::unlockCues() {
  co_await VoiceCues::unlock();
}

double mapUiVolumeToWebRtc(double volume) {
  const double v = std::clamp(volume, 0.0, 2.0);
  return v <= 1.0 ? v : 1.0 + (v - 1.0) * 4.0;
}

QCoro::Task<void> VoiceHost::applyRemoteAudioGain(std::shared_ptr<livekit::AudioTrack> track,
                                                  double volume) {
  if (!track) co_return;
  try {
    co_await track->setVolume(mapUiVolumeToWebRtc(volume));
  } catch (const std::exception&) {
  }
}

}  // namespace qorvel
