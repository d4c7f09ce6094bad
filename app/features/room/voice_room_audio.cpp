// The microphone, deafening, gain and processing, receive volumes, sidetone,
// devices and push-to-talk.
#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/native/audio_bridges.h"
#include "core/native/windows_ptt.h"
#include "core/preferences/user_preferences_controller.h"
#include "features/room/voice_host.h"
#include "features/room/voice_room_controller.h"
#include "features/room/voice_room_log.h"
#include "platform/livekit/livekit.h"

#include <algorithm>

namespace qorvel {

namespace {

using livekit::TrackSource;
using Status = VoiceConnectionStatus;

// Messages shown when toggleMicrophone refuses to act, written as the room error.
const QString kDeafenedText = QStringLiteral("请先关闭闭音，再开启麦克风");
const QString kAdminMutedText = QStringLiteral("你已被管理员静音，暂时不能开启麦克风");
const QString kPushToTalkText = QStringLiteral("当前为按键说话模式，请按住设定按键发言");

}  // namespace

// ---- capture ------------------------------------------------------------------------------------

livekit::AudioCaptureOptions VoiceRoomController::_audioCaptureOptions() const {
  // Built fresh from the current state each time the microphone is opened or its capture is
  // restarted, so a settings change only takes effect on the next open or restart.
  const VoiceRoomState& s = state();
  livekit::AudioCaptureOptions o;
  if (s.selectedAudioInput) o.deviceId = s.selectedAudioInput->deviceId;
  o.noiseSuppression = s.noiseSuppressionMode != NoiseSuppressionMode::off;
  // The user hears the microphone through the host: cancelling echo would eat it.
  o.echoCancellation = s.echoCancellation && !s.sidetoneEnabled;
  o.autoGainControl = s.autoGainControl;
  // These processing switches are always off, whatever the state holds.
  o.highPassFilter = false;
  o.typingNoiseDetection = false;
  o.voiceIsolation = false;
  o.stopAudioCaptureOnMute = false;
  return o;
}

// Returns the track of the first microphone publication. It returns null when there is no room, no
// local participant, no microphone publication, or a track that is not a LocalAudioTrack.
std::shared_ptr<livekit::LocalAudioTrack> VoiceRoomController::_localMicTrack() const {
  if (!room_) return nullptr;
  const auto local = room_->localParticipant();
  if (!local) return nullptr;
  for (const auto& pub : local->audioTrackPublications()) {
    if (pub->source() == TrackSource::microphone)
      return std::dynamic_pointer_cast<livekit::LocalAudioTrack>(pub->track());
  }
  return nullptr;
}

// The gain is clamped to 0..2 and offered to the host first. After each await the controller may
// already be destroyed, so the lifetime is checked before the track is touched. A missing or muted
// track gets no volume.
QCoro::Task<void> VoiceRoomController::_applyMicGain() {
  const auto alive = lifetime();
  const double gain = std::clamp(state().micGain, 0.0, 2.0);
  const bool appliedByHost = co_await _host()->applyMicGain(gain);
  if (alive.expired()) co_return;
  const auto track = _localMicTrack();
  if (!track || track->isMuted()) co_return;
  try {
    // Once: by the host's capture processor when it took the gain, else by the track.
    const double volume = appliedByHost ? 1.0 : mapUiVolumeToWebRtc(gain);
    co_await track->setVolume(volume);
  } catch (...) {
  }
  if (alive.expired()) co_return;
  // Runs after every gain application, so the track's voiceIsolation constraint is always forced
  // off again afterwards.
  co_await _stripAggressiveVoiceIsolation();
}

QCoro::Task<void> VoiceRoomController::_stripAggressiveVoiceIsolation() {
  const auto track = _localMicTrack();
  if (!track) co_return;
  const QVariantMap constraints{
      {QStringLiteral("advanced"),
       QVariantList{QVariantMap{{QStringLiteral("voiceIsolation"), false}}}}};
  try {
    co_await track->applyConstraints(constraints);
  } catch (...) {
  }
}

// Passes the current noise suppression mode to the host; nothing else is awaited or checked here.
QCoro::Task<void> VoiceRoomController::_applyAiDenoise() {
  co_await _host()->applyDenoise(state().noiseSuppressionMode);
}

// Does nothing without an unmuted microphone track. The new capture options are set on the track
// even when the restart itself is put off.
QCoro::Task<void> VoiceRoomController::_restartLocalMicCapture() {
  const auto alive = lifetime();
  const auto track = _localMicTrack();
  if (!track || track->isMuted()) co_return;
  track->setCaptureOptions(_audioCaptureOptions());
  if (!state().screenSharing) {
    co_await track->restart();
    if (alive.expired()) co_return;
    co_await _applyMicGain();
    if (alive.expired()) co_return;
    // The pending flag is cleared only after a full restart and gain pass on a session that is
    // still live.
    pendingCaptureRestart_ = false;
    co_return;
  }
  // The share's capture shares the device: restart once it ends.
  pendingCaptureRestart_ = true;
  co_await _applyMicGain();
  if (alive.expired()) co_return;
  co_await _applyAllRemoteAudio();
}

// ---- microphone and deafen ----------------------------------------------------------------------

void VoiceRoomController::_setMicrophoneError(const QString& prefix, std::exception_ptr error) {
  // Keeps the exact text written, so _clearMicrophoneError removes the room error only if this
  // message is still the one shown.
  qCWarning(lcVoice) << prefix << deviceFailureDetail(error);
  microphoneError_ = prefix + microphoneFailureText(error);
  _write({.error = microphoneError_});
}

void VoiceRoomController::_clearMicrophoneError() {
  if (!microphoneError_.isEmpty() && state().error == microphoneError_) _write({.clearError = true});
  microphoneError_.clear();
}

// Refusals come in a fixed order. Deafening and admin mute block only turning the microphone on,
// while push-to-talk mode blocks both directions. room_ is copied first so the room stays held
// across the awaits.
QCoro::Task<void> VoiceRoomController::toggleMicrophone() {
  if (!room_) co_return;
  const auto room = room_;
  const auto local = room->localParticipant();
  if (!local) co_return;
  const VoiceRoomState& s = state();
  const bool target = !s.microphoneEnabled;
  if (target && s.deafened) {
    _write({.error = kDeafenedText});
    co_return;
  }
  if (target && s.adminMuted) {
    _write({.error = kAdminMutedText});
    co_return;
  }
  if (s.transmissionMode == TransmissionMode::pushToTalk) {
    _write({.error = kPushToTalkText});
    co_return;
  }
  const auto alive = lifetime();
  // Every later step checks _current with the generation and lifetime captured here, so a toggle
  // that outlives its session or controller drops its results and its error.
  const quint64 generation = generation_;
  std::exception_ptr failure;
  try {
    // Named first: GCC 12 destroys a conditional's temporary inside a co_await twice.
    const std::optional<livekit::AudioCaptureOptions> options =
        target ? std::optional(_audioCaptureOptions()) : std::nullopt;
    co_await local->setMicrophoneEnabled(target, options);
    if (!_current(this, generation, alive)) co_return;
    if (target) {
      co_await _applyAiDenoise();
      if (!_current(this, generation, alive)) co_return;
    }
    // An earlier microphone error is cleared only when the microphone opens, not when it closes.
    if (target) _clearMicrophoneError();
    _syncRoom();
    // The side effects are started without waiting, so the toggle finishes once the state is
    // synced.
    detached(_ensureLocalSpeakingMeter(), "speaking meter");
    detached(_syncSidetone(), "sidetone sync");
    if (target) detached(_applyMicGain(), "microphone gain");
    detached(_host()->playCue(target ? VoiceCue::micOn : VoiceCue::micOff, false), "mic cue");
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && _current(this, generation, alive))
    _setMicrophoneError(QStringLiteral("无法切换麦克风："), failure);
}

// Deafen is written to state before any await, so _applyAllRemoteAudio sees it and disables every
// remote track. Deafening also closes an open microphone, but undeafening never reopens it.
QCoro::Task<void> VoiceRoomController::toggleDeafen() {
  const auto alive = lifetime();
  const quint64 generation = generation_;
  const bool deafen = !state().deafened;
  _write({.deafened = deafen, .clearError = true});
  if (deafen && state().microphoneEnabled) {
    if (room_) {
      if (const auto local = room_->localParticipant()) {
        co_await local->setMicrophoneEnabled(false);
        if (!_current(this, generation, alive)) co_return;
      }
    }
    _syncRoom();
  }
  co_await _applyAllRemoteAudio();
  if (alive.expired()) co_return;
  detached(_syncSidetone(), "sidetone sync");
  detached(_host()->playCue(deafen ? VoiceCue::deafenOn : VoiceCue::deafenOff, false),
           "deafen cue");
}

// ---- gain and processing ------------------------------------------------------------------------

QCoro::Task<void> VoiceRoomController::setMicGain(double gain) {
  const auto alive = lifetime();
  // For example, a gain of 1.5 with automatic gain on turns automatic gain off. The capture is
  // then restarted so the new options apply. If the restart throws, the gain is applied directly
  // instead.
  const double g = std::clamp(gain, 0.0, 2.0);
  // Amplifying beyond 1 fights the automatic gain: the user's choice wins.
  const bool takesOver = g > 1.0 && state().autoGainControl;
  _write({.micGain = g,
          .autoGainControl = takesOver ? std::optional(false) : std::nullopt,
          .clearError = true});
  _persistAudioPreferences();
  bool restarted = false;
  if (takesOver) {
    try {
      co_await _restartLocalMicCapture();
      restarted = true;
    } catch (...) {
    }
    if (alive.expired()) co_return;
  }
  // _restartLocalMicCapture already applies the gain itself, so this pass runs only when no
  // restart completed.
  if (!restarted) {
    co_await _applyMicGain();
    if (alive.expired()) co_return;
  }
  co_await _applyAllRemoteAudio();
}

QCoro::Task<void> VoiceRoomController::setAudioProcessing(NoiseSuppressionMode noiseSuppressionMode,
                                                          bool echoCancellation,
                                                          bool autoGainControl) {
  const auto alive = lifetime();
  // All three settings are written and persisted first. The denoise mode goes to the host, and
  // then the capture restarts to pick up the echo and gain switches.
  _write({.noiseSuppressionMode = noiseSuppressionMode,
          .echoCancellation = echoCancellation,
          .autoGainControl = autoGainControl,
          .clearError = true});
  _persistAudioPreferences();
  co_await _applyAiDenoise();
  if (alive.expired()) co_return;
  // The generation is read only after the denoise await, so the error check compares against the
  // session that was current at that point.
  const quint64 generation = generation_;
  std::exception_ptr failure;
  try {
    co_await _restartLocalMicCapture();
    if (alive.expired()) co_return;
    detached(_syncSidetone(), "sidetone sync");
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && _current(this, generation, alive))
    _setMicrophoneError(QStringLiteral("无法应用音频处理设置："), failure);
}

// ---- receive volumes ----------------------------------------------------------------------------

QCoro::Task<void> VoiceRoomController::setOutputVolume(double volume) {
  // Output volume is kept in 0..1, but the gains built from it are clamped to 0..2 further down.
  _write({.outputVolume = std::clamp(volume, 0.0, 1.0), .clearError = true});
  _persistAudioPreferences();
  co_await _applyAllRemoteAudio();
}

std::shared_ptr<livekit::RemoteParticipant> VoiceRoomController::_remoteParticipant(
    const QString& identity) const {
  return room_ ? room_->remoteParticipant(identity) : nullptr;
}

QCoro::Task<void> VoiceRoomController::setParticipantVolume(QString identity, double volume) {
  const auto alive = lifetime();
  QMap<QString, double> volumes = state().participantVolumes;
  // Each participant's volume is stored clamped to 0..2 and replaces any earlier value. It is
  // persisted even if the participant is absent, so _applyPublicationAudio picks it up whenever it
  // later runs for that identity.
  volumes.insert(identity, std::clamp(volume, 0.0, 2.0));
  _write({.participantVolumes = volumes, .clearError = true});
  _persistAudioPreferences();
  const auto participant = _remoteParticipant(identity);
  if (!participant) co_return;
  const quint64 generation = generation_;
  std::exception_ptr failure;
  try {
    for (const auto& pub : participant->audioTrackPublications()) {
      auto remote = std::dynamic_pointer_cast<livekit::RemoteTrackPublication>(pub);
      if (!remote) continue;
      co_await _applyPublicationAudio(identity, remote);
      if (!_current(this, generation, alive)) co_return;
    }
    _syncRoom();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && _current(this, generation, alive))
    _setMicrophoneError(QStringLiteral("无法调节成员音量："), failure);
}

QCoro::Task<void> VoiceRoomController::_applyAllRemoteAudio() {
  if (!room_) co_return;
  const auto alive = lifetime();
  const auto room = room_;
  // The publications are collected before the first await, so the loop never walks the room's live
  // containers while suspended. It stops if the controller dies or room_ is replaced.
  QList<std::pair<QString, std::shared_ptr<livekit::RemoteTrackPublication>>> publications;
  for (const auto& participant : room->remoteParticipants()) {
    for (const auto& pub : participant->audioTrackPublications()) {
      if (auto remote = std::dynamic_pointer_cast<livekit::RemoteTrackPublication>(pub))
        publications.append({participant->identity(), remote});
    }
  }
  for (const auto& [identity, pub] : publications) {
    co_await _applyPublicationAudio(identity, pub);
    if (alive.expired() || room_ != room) co_return;
  }
}

QCoro::Task<void> VoiceRoomController::_applyPublicationAudio(
    QString identity, std::shared_ptr<livekit::RemoteTrackPublication> pub) {
  const auto alive = lifetime();
  const auto host = _host();
  // While deafened, every publication is disabled, including screen-share audio.
  if (state().deafened) {
    co_await pub->disable();
    co_return;
  }
  if (pub->source() == TrackSource::screenShareAudio) {
    // Screen-share audio is received only while a share is being watched. Its gain is the share
    // volume times the output volume, for example 0.8 * 0.5 = 0.4, and muting the share sets it to
    // 0.
    if (state().screenShareWatchMode == ScreenShareWatchMode::idle) {
      co_await pub->disable();
      co_return;
    }
    co_await pub->enable();
    if (alive.expired()) co_return;
    const VoiceRoomState& s = state();
    const double volume =
        s.screenShareMuted ? 0.0 : std::clamp(s.screenShareVolume * s.outputVolume, 0.0, 2.0);
    co_await host->applyRemoteAudioGain(
        std::dynamic_pointer_cast<livekit::RemoteAudioTrack>(pub->track()), volume);
    co_return;
  }
  co_await pub->enable();
  if (alive.expired()) co_return;
  const VoiceRoomState& s = state();
  // Participants without a stored volume default to 1.0. For example, 1.5 * 0.8 = 1.2, and the
  // result is capped at 2.0.
  const double volume =
      std::clamp(s.participantVolumes.value(identity, 1.0) * s.outputVolume, 0.0, 2.0);
  co_await host->applyRemoteAudioGain(
      std::dynamic_pointer_cast<livekit::RemoteAudioTrack>(pub->track()), volume);
}

// ---- sidetone -----------------------------------------------------------------------------------

QCoro::Task<void> VoiceRoomController::_syncSidetone() {
  const VoiceRoomState& s = state();
  const auto track = _localMicTrack();
  // The host plays the microphone back only while every condition holds. In any other state it is
  // told to stop, which happens on each sync.
  const bool monitor = s.sidetoneEnabled && s.microphoneEnabled && !s.deafened &&
                       !s.screenSharing && s.status == Status::connected && track &&
                       !track->isMuted();
  const auto host = _host();
  if (!monitor) {
    co_await host->stopSidetone();
    co_return;
  }
  std::optional<QString> input;
  std::optional<QString> output;
  // A device that was never selected is passed as nullopt.
  if (s.selectedAudioInput) input = s.selectedAudioInput->deviceId;
  if (s.selectedAudioOutput) output = s.selectedAudioOutput->deviceId;
  co_await host->startSidetone(input, output, s.sidetoneVolume);
}

QCoro::Task<void> VoiceRoomController::setSidetoneEnabled(bool enabled) {
  const auto alive = lifetime();
  // Turning sidetone off stops playback before the state changes. The capture restart matters
  // because echo cancellation is turned off while sidetone is on, and a failed restart is ignored.
  if (!enabled) {
    co_await _host()->stopSidetone();
    if (alive.expired()) co_return;
  }
  _write({.sidetoneEnabled = enabled, .clearError = true});
  _persistAudioPreferences();
  try {
    co_await _restartLocalMicCapture();
  } catch (...) {
  }
  if (alive.expired()) co_return;
  co_await _syncSidetone();
}

QCoro::Task<void> VoiceRoomController::setSidetoneVolume(double volume) {
  _write({.sidetoneVolume = std::clamp(volume, 0.0, 1.0), .clearError = true});
  _persistAudioPreferences();
  co_await _syncSidetone();
}

// ---- devices ------------------------------------------------------------------------------------

QCoro::Task<bool> VoiceRoomController::_selectDevice(livekit::MediaDevice device, bool input) {
  // Returns true only when the switch succeeded and the session is still current. On success the
  // device is written to state and its id is saved to preferences; on failure only the error text
  // is written.
  if (!room_) co_return false;
  const auto alive = lifetime();
  const auto room = room_;
  const quint64 generation = generation_;
  bool failed = false;
  try {
    if (input)
      co_await room->selectAudioInput(device);
    else
      co_await room->selectAudioOutput(device);
  } catch (...) {
    failed = true;
  }
  if (!_current(this, generation, alive)) co_return false;
  if (failed) {
    _write(
        {.error = input ? QStringLiteral("无法切换输入设备") : QStringLiteral("无法切换输出设备")});
    co_return false;
  }
  UserPreferences::Changes stored;
  if (input) {
    _write({.selectedAudioInput = device, .clearError = true});
    stored.audioInputId = device.deviceId;
  } else {
    _write({.selectedAudioOutput = device, .clearError = true});
    stored.audioOutputId = device.deviceId;
  }
  auto& preferences = ref().notifier(userPreferencesProvider);
  preferences.update(preferences.state().copyWith(stored));
  co_return true;
}

QCoro::Task<void> VoiceRoomController::selectAudioInput(livekit::MediaDevice device) {
  // Awaited into a local: GCC 12 never destroys the task awaited in a condition.
  const bool selected = co_await _selectDevice(std::move(device), true);
  if (selected) detached(_applyMicGain(), "microphone gain");
}

QCoro::Task<void> VoiceRoomController::selectAudioOutput(livekit::MediaDevice device) {
  const bool selected = co_await _selectDevice(std::move(device), false);
  if (selected) detached(_syncSidetone(), "sidetone sync");
}

// ---- preferences --------------------------------------------------------------------------------

void VoiceRoomController::_persistAudioPreferences() {
  // Every audio setting is saved together from the current state, so each setter stores the whole
  // set and not only its own field.
  const VoiceRoomState& s = state();
  auto& preferences = ref().notifier(userPreferencesProvider);
  UserPreferences::Changes stored;
  stored.outputVolume = s.outputVolume;
  stored.screenShareVolume = s.screenShareVolume;
  stored.micGain = s.micGain;
  stored.participantVolumes = s.participantVolumes;
  stored.noiseSuppressionMode = s.noiseSuppressionMode;
  stored.echoCancellation = s.echoCancellation;
  stored.autoGainControl = s.autoGainControl;
  stored.sidetoneEnabled = s.sidetoneEnabled;
  stored.sidetoneVolume = s.sidetoneVolume;
  stored.transmissionMode = s.transmissionMode;
  preferences.update(preferences.state().copyWith(stored));
}

// ---- transmission mode and push-to-talk ---------------------------------------------------------

int VoiceRoomController::_virtualKeyFor(const QString& keyName) {
  return pttVirtualKeyFor(keyName);
}

QCoro::Task<void> VoiceRoomController::setTransmissionMode(TransmissionMode mode) {
  if (mode == state().transmissionMode) co_return;
  const auto alive = lifetime();
  // Switching to push-to-talk closes an open microphone first. Both the state flag and pttTarget_
  // are reset so the key starts from released.
  if (mode == TransmissionMode::pushToTalk && state().microphoneEnabled && room_) {
    if (const auto local = room_->localParticipant()) {
      co_await local->setMicrophoneEnabled(false);
      if (alive.expired()) co_return;
    }
  }
  _write({.transmissionMode = mode, .pttActive = false, .clearError = true});
  pttTarget_ = false;
  _persistAudioPreferences();
  _syncRoom();
  co_await _configurePttHook();
}

QCoro::Task<void> VoiceRoomController::setPttKey(QString key) {
  auto& preferences = ref().notifier(userPreferencesProvider);
  // Choosing the same key does nothing. Any other key is saved, and the hook is reinstalled with
  // it.
  if (key == preferences.state().pttKey) co_return;
  UserPreferences::Changes stored;
  stored.pttKey = key;
  preferences.update(preferences.state().copyWith(stored));
  co_await _configurePttHook();
}

QCoro::Task<void> VoiceRoomController::_configurePttHook() {
  const auto alive = lifetime();
  // The previous hook is always stopped first. A new one is installed only in push-to-talk mode on
  // a connected room.
  co_await _stopPttHook();
  if (alive.expired()) co_return;
  if (state().transmissionMode != TransmissionMode::pushToTalk ||
      state().status != Status::connected)
    co_return;
  const auto host = _host();
  std::shared_ptr<void> subscription = host->listenPtt([this](const WindowsPttEvent& event) {
    // Injected key events are ignored; only real presses and releases drive the microphone.
    if (event.injected) return;
    detached(setPttActive(event.type == WindowsPttEventType::keyDown), "push-to-talk key");
  });
  pttSubscription_ = subscription;
  bool started = false;
  try {
    started = co_await host->startPtt(_virtualKeyFor(ref().read(userPreferencesProvider).pttKey));
  } catch (const std::exception& e) {
    qCWarning(lcVoice) << "push-to-talk hook failed to start:" << e.what();
  }
  if (alive.expired()) co_return;
  // The hold-to-talk button still works without the key.
  if (!started && pttSubscription_ == subscription) pttSubscription_.reset();
}

QCoro::Task<void> VoiceRoomController::_stopPttHook() {
  const auto alive = lifetime();
  try {
    co_await _host()->stopPtt();
  } catch (...) {
  }
  if (alive.expired()) co_return;
  pttSubscription_.reset();
}

QCoro::Task<void> VoiceRoomController::setPttActive(bool active) {
  if (active) {
    const VoiceRoomState& s = state();
    // A press is accepted only when speaking is allowed. A release needs nothing but a local
    // participant.
    if (s.transmissionMode != TransmissionMode::pushToTalk || s.status != Status::connected ||
        s.deafened || s.adminMuted || !room_ || !room_->localParticipant())
      co_return;
  } else if (!room_ || !room_->localParticipant()) {
    // A release always closes the microphone, whatever the status.
    co_return;
  }
  // Requests are queued in arrival order. If a drain loop is already running, it picks this one
  // up.
  pttRequests_.append(active);
  if (pttRunning_) co_return;  // the running loop takes it in turn
  co_await _applyPttRequests();
}

QCoro::Task<void> VoiceRoomController::_applyPttRequests() {
  const auto alive = lifetime();
  const quint64 generation = generation_;
  pttRunning_ = true;
  while (!pttRequests_.isEmpty()) {
    const bool open = pttRequests_.takeFirst();
    const auto room = room_;
    const auto local = room ? room->localParticipant() : nullptr;
    if (!local) continue;
    // A request that matches both the last target and the microphone's actual state is skipped, so
    // repeated key-down events cost nothing.
    if (open == pttTarget_ && local->isMicrophoneEnabled() == open) continue;
    pttTarget_ = open;
    std::exception_ptr failure;
    try {
      const std::optional<livekit::AudioCaptureOptions> options =
          open ? std::optional(_audioCaptureOptions()) : std::nullopt;
      co_await local->setMicrophoneEnabled(open, options);
      // A stale session ends the loop. Any requests still queued are left for the restart check at
      // the end.
      if (!_current(this, generation, alive)) break;
      _write({.pttActive = open, .clearError = true});
      if (open) microphoneError_.clear();
      _syncRoom();
      detached(_syncSidetone(), "sidetone sync");
      if (open) detached(_applyMicGain(), "microphone gain");
    } catch (...) {
      failure = std::current_exception();
    }
    if (!_current(this, generation, alive)) break;
    if (failure) {
      // After a failure the target is reset to closed, so the next press retries instead of being
      // skipped as a duplicate.
      pttTarget_ = false;
      _write({.pttActive = false});
      _setMicrophoneError(QStringLiteral("按键说话失败："), failure);
    }
  }
  if (alive.expired()) co_return;
  pttRunning_ = false;
  // Requests of a newer session that queued behind this one.
  if (generation != generation_ && !pttRequests_.isEmpty())
    detached(_applyPttRequests(), "push-to-talk");
}

}  // namespace qorvel
