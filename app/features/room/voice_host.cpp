/*
 * Gives the voice room one object for its host-side calls: the sidetone, microphone gain, noise
 * suppression and push-to-talk go over the channel messenger, while sound cues and remote track
 * gain go straight to their own helpers. The constructor builds the sidetone bridge and, if none
 * was passed, a push-to-talk event source, but only when it has a messenger; each messenger-backed
 * method first checks for the messenger or the bridge and returns a neutral result without one. A
 * push-to-talk handler receives events only while the object returned by listenPtt is alive.
 */
#include "features/room/voice_host.h"

#include "core/native/audio_bridges.h"
#include "core/native/host_messenger.h"
#include "core/native/sidetone_bridge.h"
#include "platform/livekit/room.h"

namespace qorvel {

// One shared instance, built from the messenger and the push-to-talk events read from the state
// container.
const state::Provider<std::shared_ptr<VoiceHost>> voiceHostProvider([](state::Ref& ref) {
  return std::make_shared<VoiceHost>(ref.read(hostMessengerProvider),
                                     ref.read(windowsPttEventsProvider));
});

namespace {

// The key events reach the handler while this lives.
class PttListener final : public QObject, public VoiceHost::PttListening {
 public:
  PttListener(WindowsPttEvents* events, VoiceHost::PttHandler onEvent) {
    // The listener is the connection's context object, so Qt cuts the connection when the listener
    // is destroyed and the handler is never called after that.
    QObject::connect(events, &WindowsPttEvents::keyEvent, this,
                     [handler = std::move(onEvent)](const WindowsPttEvent& e) { handler(e); });
  }
};

// Connects to nothing, so its handler is never called; it is returned when there is no host to
// listen to.
class NoPttListener final : public VoiceHost::PttListening {};

}  // namespace

// Without a host (tests of other parts, a bare run) every call is a no-op.
VoiceHost::VoiceHost(channels::Messenger* messenger, std::shared_ptr<WindowsPttEvents> pttEvents)
    : messenger_(messenger), pttEvents_(std::move(pttEvents)) {
  // With no messenger, sidetone_ stays null and no event source is built, which is what turns the
  // sidetone and push-to-talk calls into no-ops.
  if (!messenger_) return;
  sidetone_ = std::make_unique<SidetoneBridge>(messenger);
  if (!pttEvents_) pttEvents_ = std::make_shared<WindowsPttEvents>(messenger);
}

// Defined here rather than in the header because SidetoneBridge must be a complete type wherever
// the unique_ptr member is destroyed.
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

// Without a messenger this answers false, so the caller treats the gain as not applied by the
// host.
QCoro::Task<bool> VoiceHost::applyMicGain(double gain) {
  if (!messenger_) co_return false;
  co_return co_await applyNativeMicGain(messenger_, gain);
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
  // Both checks are needed, because a caller may pass its own event source even when there is no
  // messenger.
  if (!messenger_ || !pttEvents_) return std::make_unique<NoPttListener>();
  return std::make_unique<PttListener>(pttEvents_.get(), std::move(onEvent));
}

// Unlike the messenger-backed calls, this one and the two below run whether or not a host is
// present.
QCoro::Task<void> VoiceHost::playCue(VoiceCue cue, bool waitUntilDone) {
  const VoiceCuePlayOptions options{.waitUntilDone = waitUntilDone};
  co_await VoiceCues::play(cue, options);
}

QCoro::Task<void> VoiceHost::unlockCues() {
  co_await VoiceCues::unlock();
}

QCoro::Task<void> VoiceHost::applyRemoteAudioGain(std::shared_ptr<livekit::AudioTrack> track,
                                                  double volume) {
  // The qualified name reaches the free function; an unqualified name here would find this member
  // and call it again.
  co_await qorvel::applyRemoteAudioGain(std::move(track), volume);
}

}  // namespace qorvel
