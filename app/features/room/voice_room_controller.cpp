// The session lifecycle: connect, leave, reconnect, the shared teardown and the
// room's events. Participants and levels live in voice_room_participants.cpp,
// the microphone and processing in voice_room_audio.cpp, moderation and the
// forced move in voice_room_moderation.cpp, the room chat in voice_room_chat.cpp.
#include "features/room/voice_room_controller.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/api/api_providers.h"
#include "core/preferences/user_preferences_controller.h"
#include "core/realtime/chat_realtime_client.h"
#include "core/realtime/realtime_endpoints_provider.h"
#include "features/room/media_engine_provider.h"
#include "features/room/voice_host.h"
#include "features/room/voice_room_log.h"
#include "platform/livekit/livekit.h"

#include <QCoroTimer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <utility>

namespace qorvel {

Q_LOGGING_CATEGORY(lcVoice, "qorvel.voice")

QString microphoneFailureText(const std::exception_ptr& error) {
  try {
    // Rethrowing is the only way to see the stored exception's type. A deviceUnavailable
    // LiveKitError with a non-empty message gives that message; any other exception, or an empty
    // one, falls through to failureText below.
    if (error) std::rethrow_exception(error);
  } catch (const livekit::LiveKitError& e) {
    // The device's own reason ("没有可用的麦克风"), not the network text.
    if (e.code() == livekit::LiveKitError::Code::deviceUnavailable && !e.message().isEmpty()) return e.message();
  } catch (...) {
  }
  return failureText(error);
}

// The bare detail of a device failure, with no prefix: an empty string for a null pointer or a
// non-standard exception, the LiveKitError's message whatever its code, else what() read as UTF-8.
QString deviceFailureDetail(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const livekit::LiveKitError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return {};
}

const state::NotifierProvider<VoiceRoomController> voiceRoomProvider;

namespace {

using livekit::Room;
using Status = VoiceConnectionStatus;

// Shown as the error of a refused join, or as a notice when a session is live, by
// _refuseLockedJoin.
const QString kLockedText =
    QStringLiteral("频道已锁定，仅创建者和管理员可以加入；退出后也无法再进入");
// leave() waits at most this long for its cue before the room is closed, so a cue that never
// finishes cannot hold the leave up.
constexpr std::chrono::milliseconds kLeaveCueLimit{800};

// Statuses in which a room is being joined or is held. connect() to the same channel in one of
// them returns at once, and a locked refusal then only emits a notice.
bool isLive(Status status) {
  return status == Status::connecting || status == Status::connected ||
         status == Status::reconnecting;
}

// Unlocked channels admit anyone; locked ones only a communityRole that is exactly "owner" or
// "admin". For example, voiceLocked with role "member" gives false, and connect() hands the
// channel to _refuseLockedJoin.
bool joinAllowed(const Channel& channel) {
  return !channel.voiceLocked || channel.communityRole == QLatin1String("owner") ||
         channel.communityRole == QLatin1String("admin");
}

// Waits for the task, but no longer than the limit; the task runs on either way.
// Both ends wake the waiter directly: a wake-up left to a later turn of the event
// loop never comes at exit, leaving the waiter suspended for good.
QCoro::Task<void> awaitAtMost(QCoro::Task<void> task, std::chrono::milliseconds limit) {
  // State shared by the timer, the helper coroutine and the waiter. Whichever of timeout and task
  // end comes first resumes the waiter; the ended flag turns the later call into a no-op.
  struct Wait {
    QTimer limit;
    std::coroutine_handle<> waiting;
    bool ended = false;

    void end() {
      if (ended) return;
      ended = true;
      limit.stop();
      // The handle is taken out before resuming, so it is never resumed a second time.
      if (waiting) std::exchange(waiting, {}).resume();
    }
    // Awaited through a plain pointer: GCC copies an awaited lvalue.
    struct Awaiter {
      Wait* wait;
      // True when the task or timer already ended before the waiter got here, so it does not
      // suspend at all.
      bool await_ready() const noexcept { return wait->ended; }
      void await_suspend(std::coroutine_handle<> h) const noexcept { wait->waiting = h; }
      void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return {this}; }
  };
  // Shared so the detached helper keeps the Wait alive after awaitAtMost has returned on a timeout
  // and its own reference is gone.
  const auto wait = std::make_shared<Wait>();
  wait->limit.setSingleShot(true);
  // The sender is the Wait's own timer, so this connection ends when the Wait is destroyed.
  QObject::connect(&wait->limit, &QTimer::timeout, [w = wait.get()] { w->end(); });
  wait->limit.start(limit);
  // The helper swallows any exception of the task, so a failing cue ends the wait just like a
  // finished one.
  detached(
      [](QCoro::Task<void> t, std::shared_ptr<Wait> w) -> QCoro::Task<void> {
        try {
          co_await std::move(t);
        } catch (...) {
        }
        w->end();
      }(std::move(task), wait),
      "bounded wait");
  // Example: a cue ending after 300 ms resumes here at 300 ms and stops the timer. A 2 s cue
  // resumes here at 800 ms while it plays on, and its later end() finds ended set.
  co_await *wait;
}

// Only the audio processing switches come from the state; noise suppression is on for every mode
// but off. All other options are fixed and the same for every room.
livekit::RoomOptions roomOptionsFor(const VoiceRoomState& s) {
  livekit::RoomOptions o;
  o.defaultAudioCaptureOptions = livekit::AudioCaptureOptions{
      .deviceId = std::nullopt,
      .noiseSuppression = s.noiseSuppressionMode != NoiseSuppressionMode::off,
      .echoCancellation = s.echoCancellation,
      .autoGainControl = s.autoGainControl,
      .highPassFilter = false,
      .typingNoiseDetection = false,
      .voiceIsolation = false,
      .stopAudioCaptureOnMute = false,
  };
  o.defaultCameraCaptureOptions = livekit::CameraCaptureOptions{
      .params = {1280, 720, livekit::VideoEncoding{1'700'000, 30}},
      .position = livekit::CameraPosition::front,
  };
  o.defaultScreenShareCaptureOptions = livekit::ScreenShareCaptureOptions{
      .params = {1920, 1080, livekit::VideoEncoding{2'500'000, 15}},
      .captureScreenAudio = false,
  };
  o.defaultVideoPublishOptions = livekit::VideoPublishOptions{
      .videoCodec = QStringLiteral("vp8"),
      .screenShareEncoding = livekit::VideoEncoding{6'000'000, 60},
      .simulcast = true,
      .backupVideoCodec = livekit::BackupVideoCodec{true, QStringLiteral("vp8"), true},
  };
  o.defaultAudioPublishOptions = livekit::AudioPublishOptions{
      .maxBitrate = 64'000, .dtx = false, .red = true, .preConnectBuffer = false};
  o.adaptiveStream = true;
  o.dynacast = true;
  return o;
}

// Teardown steps never stop the teardown.
QCoro::Task<void> ignore(QCoro::Task<void> step) {
  try {
    co_await std::move(step);
  } catch (...) {
  }
}

// The audio settings a fresh state takes over, from the preferences or from
// the state before (both name them alike).
template <typename Source>
VoiceRoomState freshWithAudioSettings(const Source& from) {
  // Everything not copied below starts at its default: no channel, idle status, no messages, no
  // devices, no error.
  VoiceRoomState fresh;
  fresh.participantVolumes = from.participantVolumes;
  fresh.outputVolume = from.outputVolume;
  fresh.screenShareVolume = from.screenShareVolume;
  fresh.micGain = from.micGain;
  fresh.noiseSuppressionMode = from.noiseSuppressionMode;
  fresh.echoCancellation = from.echoCancellation;
  fresh.autoGainControl = from.autoGainControl;
  fresh.sidetoneEnabled = from.sidetoneEnabled;
  fresh.sidetoneVolume = from.sidetoneVolume;
  fresh.transmissionMode = from.transmissionMode;
  return fresh.copyWith({});
}

// nullopt when no id is stored or the stored id is not among the listed devices, such as an
// unplugged one. connect() then selects nothing on the room and shows the engine's default.
std::optional<livekit::MediaDevice> deviceWithId(const QList<livekit::MediaDevice>& devices,
                                                 const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  for (const livekit::MediaDevice& d : devices) {
    if (d.deviceId == *id) return d;
  }
  return std::nullopt;
}

}  // namespace

// What a teardown releases, taken out of the controller at once so that the
// steps run to the end even when the controller goes away meanwhile.
struct VoiceRoomController::Teardown {
  // Needed for stopPtt and stopSidetone, which run after the fields are cleared.
  std::shared_ptr<VoiceHost> host;
  std::shared_ptr<ChatRealtimeClient> voiceChat;
  std::shared_ptr<livekit::AudioVisualizer> meterVisualizer;
  std::shared_ptr<livekit::AudioVisualizer> micTestVisualizer;
  std::shared_ptr<livekit::LocalAudioTrack> micTestTrack;  // only when the test made it
  // Taken with exchange, so room_ is already null before the first await of the teardown.
  std::shared_ptr<Room> room;
};

// voiceChat_ is never null, even before build(): _closeRoom disconnects it unconditionally.
VoiceRoomController::VoiceRoomController()
    : notices_(std::make_unique<VoiceRoomNotices>()),
      voiceChat_(std::make_shared<ChatRealtimeClient>()) {}

// The room's handlers need no call here: their context roomListener_ is destroyed with the
// controller, ending those connections.
VoiceRoomController::~VoiceRoomController() {
  // Handlers point at this controller: none may run after it is gone.
  QObject::disconnect(meterListener_);
  QObject::disconnect(micTestListener_);
  QObject::disconnect(roomChangeListener_);
}

// Called to make the initial state. It also registers the dispose hook and starts from the stored
// preferences rather than from any earlier session.
VoiceRoomState VoiceRoomController::build() {
  // Kept: the teardown of the dispose hook needs it when providers are gone.
  voiceHost_ = ref().read(voiceHostProvider);
  voiceChat_ = std::make_shared<ChatRealtimeClient>(ref().read(realtimeEndpointsProvider));
  // Disposal bumps the generation, so every task in flight sees itself as stale at its next
  // _current check.
  ref().onDispose([this] { _dispose(); });
  return freshWithAudioSettings(ref().read(userPreferencesProvider));
}

// Read from its provider on every call, so a session always uses the client of the moment.
std::shared_ptr<ApiClient> VoiceRoomController::_api() {
  return ref().read(apiClientProvider);
}

// A missing engine becomes a LiveKitError. Inside connect() it lands in the catch and turns into
// the error status.
std::shared_ptr<livekit::MediaEngine> VoiceRoomController::_engine() {
  auto engine = ref().read(mediaEngineProvider);
  if (!engine) {
    throw livekit::LiveKitError(livekit::LiveKitError::Code::engineUnavailable,
                                QStringLiteral("no media engine"));
  }
  return engine;
}

std::shared_ptr<VoiceHost> VoiceRoomController::_host() {
  return voiceHost_;
}

// Two conditions: the lifetime token is alive, and no connect, leave or dispose has bumped
// generation_ since the caller captured it. An expired token short-circuits, so self is not read.
// Example: connect takes 5, leave makes it 6, and connect's next check is false.
bool VoiceRoomController::_current(const VoiceRoomController* self, quint64 generation,
                                   const std::weak_ptr<void>& alive) {
  return !alive.expired() && generation == self->generation_;
}

// Merges the changes onto the present state and publishes the result.
void VoiceRoomController::_write(const VoiceRoomState::Changes& changes) {
  setState(state().copyWith(changes));
}

void VoiceRoomController::_dispose() {
  // Bumped first, so tasks awaiting at this moment stop before touching anything the teardown
  // releases.
  ++generation_;
  detached(_closeRoom(), "voice room dispose");
}

// ---- connect ------------------------------------------------------------------------------------

void VoiceRoomController::_refuseLockedJoin(const Channel& channel) {
  const VoiceRoomState& s = state();
  qCInfo(lcVoice) << "join refused, channel locked:" << channel.id;
  if (isLive(s.status)) {
    // The running session keeps its channel, microphone and password: the
    // state never names a channel other than the one that is live.
    emit notices_->notice(kLockedText);
    return;
  }
  // The state will name the refused channel: its later join must not send
  // the password of the one before.
  if (!s.channel || s.channel->id != channel.id) password_.reset();
  // The status moves to error without a room, and the channel shown is the refused one.
  _write({.channel = channel, .status = Status::error, .error = kLockedText});
}

QCoro::Task<void> VoiceRoomController::connect(Channel channel, std::optional<QString> password) {
  const auto alive = lifetime();
  {
    const VoiceRoomState& s = state();
    const bool sameChannel = s.channel && s.channel->id == channel.id;
    // A repeat join of the live channel changes nothing, not even the password.
    if (sameChannel && isLive(s.status)) co_return;
    if (!joinAllowed(channel)) {
      _refuseLockedJoin(channel);
      co_return;
    }
    // The same channel keeps its remembered password unless a new one is given. Another channel
    // always replaces it, with nullopt clearing the old one. reconnect() relies on this by passing
    // password_ back in.
    if (!sameChannel || password) password_ = password;
  }

  // Bumped only after the refusal checks, so a refused join does not overtake a connect already in
  // flight.
  const quint64 generation = ++generation_;
  // Switching rooms ends a running share: its claim goes back to the channel it was for.
  if (publishedScreenShareQuality_ && state().channel)
    detached(_api()->releaseScreenShare(state().channel->id), "screen share release");
  co_await _closeRoom();
  if (!_current(this, generation, alive)) co_return;

  {
    const VoiceRoomState& s = state();
    // Audio settings come from the preferences, but per-participant volumes and deafen carry over
    // from the session before. Messages, devices, sharing and errors start over.
    VoiceRoomState fresh = freshWithAudioSettings(ref().read(userPreferencesProvider));
    fresh.channel = channel;
    fresh.status = Status::connecting;
    if (!s.participantVolumes.isEmpty()) fresh.participantVolumes = s.participantVolumes;
    fresh.deafened = s.deafened;
    setState(fresh);
  }
  // Push-to-talk requests of the old session must not replay on the new microphone.
  pttRequests_.clear();
  pttTarget_ = false;
  qCInfo(lcVoice) << "connecting to voice channel" << channel.id;

  // The failure is stored, not handled in the catch, because a handler may not contain co_await
  // and the cleanup below needs _closeRoom.
  std::exception_ptr failure;
  try {
    auto api = _api();
    // Both requests run at once.
    QCoro::Task<QList<ChatMessage>> messagesRequest = api->messages(channel.id);
    QCoro::Task<LiveKitCredentials> credentialsRequest =
        api->liveKitCredentials(channel.id, password_);
    const QList<ChatMessage> initialMessages = co_await std::move(messagesRequest);
    const LiveKitCredentials credentials = co_await std::move(credentialsRequest);
    if (!_current(this, generation, alive)) co_return;

    auto engine = _engine();
    // The options snapshot the processing settings as they are at this await.
    std::shared_ptr<Room> room = co_await engine->createRoom(roomOptionsFor(state()));
    // The room was never stored in room_, so only this task can release it.
    if (!_current(this, generation, alive)) {
      co_await _discardRoom(room);
      co_return;
    }
    // Stored and listened to before connecting, so reconnecting or disconnected events during the
    // handshake already reach the handlers.
    room_ = room;
    _listenToRoom(room, generation);

    co_await room->connect(credentials.url, credentials.token);
    if (!_current(this, generation, alive)) {
      co_await _discardRoom(room);
      co_return;
    }
    qCInfo(lcVoice) << "room connected for channel" << channel.id;

    co_await _applyAiDenoise();
    if (!_current(this, generation, alive)) co_return;

    const QList<livekit::MediaDevice> inputs = co_await engine->audioInputDevices();
    const QList<livekit::MediaDevice> outputs = co_await engine->audioOutputDevices();
    if (!_current(this, generation, alive)) co_return;
    const UserPreferences p = ref().read(userPreferencesProvider);
    // Stored device ids that are no longer listed are skipped without an error.
    const auto input = deviceWithId(inputs, p.audioInputId);
    const auto output = deviceWithId(outputs, p.audioOutputId);
    if (input) co_await room->selectAudioInput(*input);
    if (output) co_await room->selectAudioOutput(*output);
    if (!_current(this, generation, alive)) co_return;

    // One write publishes connected together with the first chat page and the device lists, so no
    // screen sees connected with empty lists.
    _write({.status = Status::connected,
            .messages = initialMessages,
            .audioInputs = inputs,
            .audioOutputs = outputs,
            .selectedAudioInput = input ? input : engine->defaultAudioInput(),
            .selectedAudioOutput = output ? output : engine->defaultAudioOutput(),
            .clearError = true});

    _syncRoom();
    co_await _applyAllRemoteAudio();
    if (!_current(this, generation, alive)) co_return;
    co_await _configurePttHook();
    if (!_current(this, generation, alive)) co_return;
    _startSpeakingPoll();
    _startRttPoll();
    co_await _bindVoiceChatRealtime(channel.id);
    if (!_current(this, generation, alive)) co_return;

    // Only toggle mode opens the microphone at join. In push-to-talk mode it stays closed until
    // the key, and deafened users join muted.
    if (state().transmissionMode == TransmissionMode::toggle && !state().deafened) {
      std::exception_ptr micFailure;
      try {
        if (auto local = room->localParticipant()) {
          co_await local->setMicrophoneEnabled(true, _audioCaptureOptions());
          if (!_current(this, generation, alive)) co_return;
          _clearMicrophoneError();
          _syncRoom();
          detached(_ensureLocalSpeakingMeter(), "speaking meter");
          detached(_applyMicGain(), "microphone gain");
        }
      } catch (...) {
        micFailure = std::current_exception();
      }
      // A microphone failure does not fail the join: the session stays connected and only the
      // microphone banner shows the reason.
      if (micFailure) {
        if (!_current(this, generation, alive)) co_return;
        _setMicrophoneError(QStringLiteral("麦克风权限被拒绝或设备不可用："), micFailure);
      }
    }

    auto host = _host();
    co_await host->unlockCues();
    if (!_current(this, generation, alive)) co_return;
    // The join cue plays in the background; connect() does not wait for it.
    detached(host->playCue(VoiceCue::join, false), "join cue");
  } catch (...) {
    failure = std::current_exception();
  }
  // Failures of an overtaken connect are dropped silently, since the newer call owns the state.
  // This includes failures from _discardRoom.
  if (!failure || !_current(this, generation, alive)) co_return;
  qCWarning(lcVoice) << "voice connect failed:" << failureText(failure);
  co_await _closeRoom();
  // A newer connect or leave may have started during the teardown.
  if (!_current(this, generation, alive)) co_return;
  _write({.status = Status::error, .error = failureText(failure)});
}

// Disconnect precedes dispose. Neither is shielded, so inside connect()'s try a failure here
// becomes the stored failure.
QCoro::Task<void> VoiceRoomController::_discardRoom(std::shared_ptr<Room> room) {
  co_await room->disconnect();
  co_await room->dispose();
}

QCoro::Task<void> VoiceRoomController::reconnect() {
  // No channel was ever joined or refused, so there is nothing to return to.
  if (!state().channel) co_return;
  // While the session is live this does nothing, because connect() returns for the same live
  // channel. It only acts after an error or disconnect.
  co_await connect(*state().channel, password_);
}

// ---- leave --------------------------------------------------------------------------------------

QCoro::Task<void> VoiceRoomController::leave() {
  const auto alive = lifetime();
  // Copied by value before any await. The fresh state at the end keeps this session's audio
  // settings, and the share release needs the channel it had.
  const VoiceRoomState s = state();
  // Overtakes any connect in flight.
  const quint64 generation = ++generation_;
  moveTarget_.reset();
  moveTicket_.reset();
  qCInfo(lcVoice) << "leaving the voice room";

  // Played before the room closes; the wait is bounded by kLeaveCueLimit.
  co_await awaitAtMost(_host()->playCue(VoiceCue::leave, true), kLeaveCueLimit);
  if (!_current(this, generation, alive)) co_return;
  co_await _closeRoom();
  if (!_current(this, generation, alive)) co_return;
  // Only a share the state knew of is released, and only after the room is closed.
  if (s.screenSharing && s.channel) {
    try {
      co_await _api()->releaseScreenShare(s.channel->id);
    } catch (...) {
      // Best effort: the claim runs out on its own.
    }
    if (!_current(this, generation, alive)) co_return;
  }
  password_.reset();

  // Written last; a leave overtaken on the way writes nothing.
  setState(freshWithAudioSettings(s));
}

// ---- teardown -----------------------------------------------------------------------------------

QCoro::Task<void> VoiceRoomController::_closeRoom() {
  // Everything up to the await runs at once. The controller holds no room, timers or listeners
  // before the first suspension, so a connect or leave that follows starts from a clean slate.
  auto teardown = std::make_shared<Teardown>();
  teardown->host = _host();
  // 1, 2: timers, the share lease and the per-session flags.
  speakingPollTimer_.reset();
  rttPollTimer_.reset();
  _stopScreenShareLease();
  publishedScreenShareQuality_.reset();
  pendingCaptureRestart_ = false;
  activeSpeakers_.clear();
  // 3
  teardown->voiceChat = voiceChat_;
  // 4: the speaking meter.
  QObject::disconnect(meterListener_);
  meterListener_ = {};
  teardown->meterVisualizer = std::exchange(meterVisualizer_, nullptr);
  meterTrack_.reset();
  meterLevel_ = 0.0;
  // 5: no more key events.
  pttSubscription_.reset();
  // 6: the microphone test.
  ++micTestEpoch_;
  QObject::disconnect(micTestListener_);
  micTestListener_ = {};
  teardown->micTestVisualizer = std::exchange(micTestVisualizer_, nullptr);
  // A track the test borrowed rather than made is left alone here.
  if (ownsMicTestTrack_) teardown->micTestTrack = micTestTrack_;
  micTestTrack_.reset();
  ownsMicTestTrack_ = false;
  // 8, 9: the room, without its change listener.
  QObject::disconnect(roomChangeListener_);
  roomChangeListener_ = {};
  teardown->room = std::exchange(room_, nullptr);
  // The room's handlers go with it: the teardown may end after this controller is
  // gone, and what the room emits while it disconnects must not reach a dead one.
  roomListener_.reset();
  // The rest releases only what was moved into the Teardown.
  co_await _runTeardown(std::move(teardown));
}

// Static and given only the Teardown, so it keeps running after the controller is gone. The chat
// goes first and the room last.
QCoro::Task<void> VoiceRoomController::_runTeardown(std::shared_ptr<Teardown> t) {
  co_await ignore(t->voiceChat->disconnect());
  if (t->meterVisualizer) {
    co_await ignore(t->meterVisualizer->stop());
    co_await ignore(t->meterVisualizer->dispose());
  }
  co_await ignore(t->host->stopPtt());
  if (t->micTestVisualizer) {
    co_await ignore(t->micTestVisualizer->stop());
    co_await ignore(t->micTestVisualizer->dispose());
  }
  if (t->micTestTrack) {
    co_await ignore(t->micTestTrack->stop());
    co_await ignore(t->micTestTrack->dispose());
  }
  co_await t->host->stopSidetone();
  if (t->room) {
    co_await t->room->disconnect();
    co_await t->room->dispose();
  }
}

// ---- room events --------------------------------------------------------------------------------

void VoiceRoomController::_listenToRoom(const std::shared_ptr<Room>& room, quint64 generation) {
  // Replacing the context destroys the previous room's connections.
  roomListener_ = std::make_unique<QObject>();
  QObject* context = roomListener_.get();
  // Compared against room_ by the ours() check below.
  Room* raw = room.get();
  // Weak, so the quality handler does not keep the room alive after teardown.
  std::weak_ptr<Room> weak = room;
  // Only the room of this connect, while it is the present one, moves the status.
  const auto ours = [this, raw, generation] {
    // Example: a room from generation 4 emitting reconnecting after a connect made generation 5 is
    // ignored, and so is any room no longer in room_.
    return generation == generation_ && room_.get() == raw;
  };

  QObject::connect(raw, &Room::reconnecting, context, [this, ours] {
    if (ours()) _write({.status = Status::reconnecting});
  });
  QObject::connect(raw, &Room::reconnected, context, [this, ours] {
    if (ours()) _write({.status = Status::connected, .clearError = true});
  });
  QObject::connect(raw, &Room::disconnected, context,
                   [this, ours, generation](livekit::DisconnectReason reason) {
                     if (!ours()) return;
                     _onDisconnected(generation, reason);
                   });
  // Unlike the status handlers, these run for the room without the ours() check; they stop when
  // roomListener_ is reset.
  QObject::connect(raw, &Room::activeSpeakersChanged, context,
                   [this](const QList<std::shared_ptr<livekit::Participant>>& speakers) {
                     guarded([&] { _onActiveSpeakers(speakers); }, "active speakers");
                   });
  // A newcomer also receives the published share quality, which was broadcast before it joined.
  QObject::connect(raw, &Room::participantConnected, context,
                   [this](const std::shared_ptr<livekit::RemoteParticipant>&) {
                     detached(_host()->playCue(VoiceCue::join, false), "join cue");
                     if (publishedScreenShareQuality_)
                       _broadcastScreenShareQuality(publishedScreenShareQuality_);
                   });
  QObject::connect(raw, &Room::participantDisconnected, context,
                   [this](const std::shared_ptr<livekit::RemoteParticipant>&) {
                     detached(_host()->playCue(VoiceCue::leave, false), "leave cue");
                   });
  QObject::connect(raw, &Room::connectionQualityChanged, context,
                   [this, weak](const std::shared_ptr<livekit::Participant>& participant,
                                livekit::ConnectionQuality quality) {
                     const auto room = weak.lock();
                     const auto local = room ? room->localParticipant() : nullptr;
                     // Only the local participant's link quality is stored; remote changes, or
                     // events after the room is gone, are ignored.
                     if (!local || !participant || participant->sid() != local->sid()) return;
                     _write({.connectionQuality = quality});
                   });
  QObject::connect(raw, &Room::dataReceived, context, [this](const livekit::DataPacket& packet) {
    guarded([&] { _receiveData(packet); }, "voice data");
  });
  QObject::connect(raw, &Room::trackSubscribed, context,
                   [this](const std::shared_ptr<livekit::RemoteTrackPublication>& publication,
                          const std::shared_ptr<livekit::RemoteParticipant>& participant) {
                     guarded([&] { _onTrackSubscribed(publication, participant); },
                             "track subscribed");
                   });
  QObject::connect(raw, &Room::trackPublished, context,
                   [this](const std::shared_ptr<livekit::TrackPublication>& publication,
                          const std::shared_ptr<livekit::Participant>&) {
                     guarded([&] { _onTrackPublished(publication); }, "track published");
                   });
  QObject::connect(raw, &Room::trackUnpublished, context,
                   [this](const std::shared_ptr<livekit::TrackPublication>& publication,
                          const std::shared_ptr<livekit::Participant>& participant) {
                     guarded([&] { _onTrackUnpublished(publication, participant); },
                             "track unpublished");
                   });
  // Kept apart so _closeRoom and the destructor can cut this connection explicitly.
  roomChangeListener_ = QObject::connect(raw, &Room::changed, context,
                                         [this] { guarded([&] { _syncRoom(); }, "room sync"); });
}

void VoiceRoomController::_onDisconnected(quint64 generation, livekit::DisconnectReason reason) {
  // While a forced move runs or a move target is set, the move code handles the disconnect itself.
  if (forcedMove_ || moveTarget_) return;
  detached(_handleDisconnect(generation, reason), "voice disconnect");
}

QCoro::Task<void> VoiceRoomController::_handleDisconnect(quint64 generation,
                                                         livekit::DisconnectReason reason) {
  const auto alive = lifetime();
  qCInfo(lcVoice) << "room disconnected:" << livekit::disconnectReasonName(reason);
  // The ticket is copied when the call starts. Only when no forced move happens, and the session
  // is still current, does the status become disconnected with the reason's name.
  const bool moved = co_await _beginForcedMove(moveTicket_);
  if (moved || !_current(this, generation, alive)) co_return;
  _write({.status = Status::disconnected,
          .error = QStringLiteral("连接已断开：") + livekit::disconnectReasonName(reason)});
}

void VoiceRoomController::_onActiveSpeakers(
    const QList<std::shared_ptr<livekit::Participant>>& speakers) {
  // Rebuilt from scratch on every event; null entries are skipped. The sync then refreshes the
  // speaking flags.
  activeSpeakers_.clear();
  for (const auto& speaker : speakers) {
    if (speaker) activeSpeakers_.insert(speaker->identity());
  }
  _syncRoom();
}

// ---- the screen share's part of the session ---------------------------------------------------

void VoiceRoomController::_receiveData(const livekit::DataPacket& packet) {
  // Packets on any other topic are ignored.
  if (packet.topic == QLatin1String("voice_moderation")) {
    _receiveModeration(packet);
  } else if (packet.topic == QLatin1String("screen_share")) {
    _receiveScreenShareData(packet);
  }
}

}  // namespace qorvel
