#pragma once

#include "core/models/channel.h"
#include "features/room/voice_room_state.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace qorvel {

namespace livekit {
class AudioVisualizer;
class LocalAudioTrack;
class MediaEngine;
class Participant;
class RemoteParticipant;
class RemoteTrackPublication;
class Room;
class TrackPublication;
struct DataPacket;
}  // namespace livekit

class ApiClient;
class ChatRealtimeClient;
class VoiceHost;

// Transient notices the voice room asks the window to show (a refused join
// that leaves a running session untouched).
class VoiceRoomNotices : public QObject {
  Q_OBJECT

 signals:
  void notice(const QString& text);
};

// What a screen share starts with; a stop ignores it.
struct ScreenShareArgs {
  std::optional<bool> captureAudio{};        // the system sound with the picture; none: off
  std::optional<QString> desktopSourceId{};  // the screen or window the picker chose
  ScreenShareQuality quality = ScreenShareQuality::standard;
};

// The one voice session of the process: owns the media room of the joined
// voice channel and publishes what every screen shows about it.
class VoiceRoomController : public state::Notifier<VoiceRoomState> {
 public:
  VoiceRoomController();
  ~VoiceRoomController() override;

  VoiceRoomState build() override;

  // Completes when the session is connected, has failed, was refused or was
  // overtaken by a newer connect or leave; failures land in the state.
  QCoro::Task<void> connect(Channel channel, std::optional<QString> password = std::nullopt);
  // Completes after the idle state is written; harmless without a session.
  QCoro::Task<void> leave();
  // Connects to the state's channel again with the remembered password.
  QCoro::Task<void> reconnect();

  // Microphone, processing and push-to-talk.
  QCoro::Task<void> toggleMicrophone();
  QCoro::Task<void> toggleDeafen();
  QCoro::Task<void> setMicGain(double gain);
  QCoro::Task<void> setAudioProcessing(NoiseSuppressionMode noiseSuppressionMode,
                                       bool echoCancellation, bool autoGainControl);
  QCoro::Task<void> setOutputVolume(double volume);
  QCoro::Task<void> setParticipantVolume(QString identity, double volume);
  QCoro::Task<void> setSidetoneEnabled(bool enabled);
  QCoro::Task<void> setSidetoneVolume(double volume);
  QCoro::Task<void> setTransmissionMode(TransmissionMode mode);
  QCoro::Task<void> setPttKey(QString key);
  QCoro::Task<void> setPttActive(bool active);
  QCoro::Task<void> selectAudioInput(livekit::MediaDevice device);
  QCoro::Task<void> selectAudioOutput(livekit::MediaDevice device);

  // The audio dialog's microphone test; works with or without a room.
  QCoro::Task<void> startMicrophoneTest();
  QCoro::Task<void> stopMicrophoneTest();

  // Moderation of the joined channel (owners and admins). True on success; a failure writes
  // its text into the error and gives false. The server brings the effect into the room.
  QCoro::Task<bool> setChannelPassword(QString password);
  QCoro::Task<bool> removeChannelPassword();
  QCoro::Task<bool> setChannelLocked(bool locked);
  QCoro::Task<bool> removeMember(QString identity);
  QCoro::Task<bool> stopMemberScreenShare(QString identity);
  QCoro::Task<bool> muteMember(QString identity, bool muted);
  QCoro::Task<bool> moveMember(QString identity, QString destinationChannelId);
  // The other voice channels of the joined channel's community; failures reach the caller.
  QCoro::Task<QList<Channel>> moveDestinations();

  // Room chat: sends into the joined channel; the stored message joins the list.
  QCoro::Task<void> sendMessage(QString text);

  // Screen share: starts with the arguments when not sharing, else stops.
  QCoro::Task<void> setScreenShare(ScreenShareArgs args = {});
  QCoro::Task<void> setScreenShareWatchMode(ScreenShareWatchMode mode);
  QCoro::Task<void> setScreenShareViewerQuality(ScreenShareViewerQuality quality);
  // Restarts the reception of every remote share.
  QCoro::Task<void> refreshScreenShareSubscription();
  QCoro::Task<void> setScreenShareVolume(double volume);
  QCoro::Task<void> setScreenShareMuted(bool muted);
  QCoro::Task<void> toggleScreenShareMuted();

  VoiceRoomNotices* notices() const { return notices_.get(); }
  // The media room of the session, for the screens that show its video; null without one.
  std::shared_ptr<livekit::Room> liveKitRoom() const { return room_; }
  // The share's renewal timer while sharing (tests drive its ticks).
  QTimer* _screenShareLeaseTimer() const { return screenShareLeaseTimer_.get(); }

  // Pure pieces, public for tests and the benchmark.
  static std::optional<QString> _safeAvatarUrl(const QString& text);
  static std::optional<double> _peakVisualizerLevel(const QList<double>& bands);
  static std::optional<double> _rttFromStats(const QList<livekit::RtcStatsReport>& reports);
  static std::optional<double> _statNum(const QVariant& value);
  static int _virtualKeyFor(const QString& keyName);
  // Whether a refresh shows something new: levels beyond their steps, flags.
  static bool _speakingChanged(const VoiceRoomState& shown, const QList<ParticipantView>& views,
                               bool microphoneEnabled, double localLevel);
  // One refresh of the speaking flags and levels (the 150 ms timer's tick).
  void _syncRoomSpeakingOnly();
  void _syncRoom();
  // One round of the link statistics (the 1 s timer's tick).
  QCoro::Task<void> _pollServerRtt();
  ParticipantView _participant(const livekit::Participant& participant, bool isLocal) const;

 private:
  struct Teardown;
  struct ForcedMove;

  std::shared_ptr<ApiClient> _api();
  std::shared_ptr<livekit::MediaEngine> _engine();
  std::shared_ptr<VoiceHost> _host();
  // Static, so a check made after the controller is gone calls nothing on it.
  static bool _current(const VoiceRoomController* self, quint64 generation,
                       const std::weak_ptr<void>& alive);
  void _write(const VoiceRoomState::Changes& changes);
  void _dispose();
  QCoro::Task<void> _closeRoom();
  static QCoro::Task<void> _runTeardown(std::shared_ptr<Teardown> teardown);
  void _listenToRoom(const std::shared_ptr<livekit::Room>& room, quint64 generation);
  static QCoro::Task<void> _discardRoom(std::shared_ptr<livekit::Room> room);
  void _refuseLockedJoin(const Channel& channel);

  // Room events.
  void _onDisconnected(quint64 generation, livekit::DisconnectReason reason);
  QCoro::Task<void> _handleDisconnect(quint64 generation, livekit::DisconnectReason reason);
  void _onActiveSpeakers(const QList<std::shared_ptr<livekit::Participant>>& speakers);

  // Left to the screen-share and moderation code.
  QCoro::Task<bool> _beginForcedMove(std::optional<QString> ticket);
  QCoro::Task<bool> _runForcedMove(std::optional<QString> ticket);
  void _receiveData(const livekit::DataPacket& packet);
  void _receiveModeration(const livekit::DataPacket& packet);
  QCoro::Task<void> _bindVoiceChatRealtime(QString channelId);
  void _appendMessage(const ChatMessage& message);
  // Runs one moderation call on the joined channel's id under the shared result rule.
  QCoro::Task<bool> _moderate(std::function<QCoro::Task<void>(ApiClient&, QString)> call,
                              std::function<void()> onSuccess = {});

  // Screen share (voice_room_screen_share.cpp).
  QCoro::Task<void> _startScreenShare(ScreenShareArgs args);
  QCoro::Task<void> _stopScreenShare();
  // `reason` follows the share's error prefix: the server's text for a claim, our own for a
  // capture the engine or the host refused (that is no network trouble).
  void _screenShareFailed(const std::exception_ptr& failure, const QString& reason);
  void _startScreenShareLease(QString channelId);
  void _stopScreenShareLease();
  void _broadcastScreenShareQuality(std::optional<ScreenShareQuality> quality);
  void _receiveScreenShareData(const livekit::DataPacket& packet);
  QCoro::Task<void> _syncScreenShareSubscriptions();
  QCoro::Task<void> _applyScreenShareViewerQuality();
  void _onTrackPublished(const std::shared_ptr<livekit::TrackPublication>& publication);
  void _onTrackSubscribed(const std::shared_ptr<livekit::RemoteTrackPublication>& publication,
                          const std::shared_ptr<livekit::RemoteParticipant>& participant);
  void _onTrackUnpublished(const std::shared_ptr<livekit::TrackPublication>& publication,
                           const std::shared_ptr<livekit::Participant>& participant);
  bool _isWatchingScreenShare() const;

  // Participants, levels and statistics.
  void _startSpeakingPoll();
  QCoro::Task<void> _ensureLocalSpeakingMeter();
  QCoro::Task<void> _ensureMeterOnce();
  bool _micTestRuns() const;
  QCoro::Task<void> _stopLocalSpeakingMeter();
  QCoro::Task<void> _releaseMicrophoneTest();
  void _startRttPoll();
  QList<ParticipantView> _participantViews(const livekit::Room& room) const;
  double _localLevel() const;

  // Microphone and processing.
  livekit::AudioCaptureOptions _audioCaptureOptions() const;
  std::shared_ptr<livekit::LocalAudioTrack> _localMicTrack() const;
  QCoro::Task<void> _applyMicGain();
  QCoro::Task<void> _stripAggressiveVoiceIsolation();
  QCoro::Task<void> _applyAiDenoise();
  QCoro::Task<void> _applyAllRemoteAudio();
  QCoro::Task<void> _applyPublicationAudio(QString identity,
                                           std::shared_ptr<livekit::RemoteTrackPublication> pub);
  QCoro::Task<void> _restartLocalMicCapture();
  QCoro::Task<void> _syncSidetone();
  QCoro::Task<void> _configurePttHook();
  QCoro::Task<void> _stopPttHook();
  QCoro::Task<void> _applyPttRequests();
  // Selects a device on the present room and stores it; true when it took.
  QCoro::Task<bool> _selectDevice(livekit::MediaDevice device, bool input);
  void _persistAudioPreferences();
  std::shared_ptr<livekit::RemoteParticipant> _remoteParticipant(const QString& identity) const;
  void _setMicrophoneError(const QString& prefix, std::exception_ptr error);
  // A microphone that starts takes its own earlier failure off the banner (and nothing else).
  void _clearMicrophoneError();

  std::unique_ptr<VoiceRoomNotices> notices_;
  std::shared_ptr<VoiceHost> voiceHost_;
  std::shared_ptr<livekit::Room> room_;
  std::unique_ptr<QObject> roomListener_;  // context of the event handlers
  QMetaObject::Connection roomChangeListener_;
  std::optional<QString> password_;
  quint64 generation_ = 0;
  std::unique_ptr<QTimer> speakingPollTimer_;
  std::unique_ptr<QTimer> rttPollTimer_;
  QSet<QString> activeSpeakers_;
  std::shared_ptr<ChatRealtimeClient> voiceChat_;
  std::shared_ptr<void> pttSubscription_;
  bool pendingCaptureRestart_ = false;
  QString microphoneError_;  // the banner text of the last microphone failure

  std::shared_ptr<livekit::LocalAudioTrack> meterTrack_;
  std::shared_ptr<livekit::AudioVisualizer> meterVisualizer_;
  QMetaObject::Connection meterListener_;
  double meterLevel_ = 0.0;
  bool meterStarting_ = false;  // one start at a time
  bool meterAgain_ = false;     // asked again while starting: look once more

  std::shared_ptr<livekit::LocalAudioTrack> micTestTrack_;
  std::shared_ptr<livekit::AudioVisualizer> micTestVisualizer_;
  QMetaObject::Connection micTestListener_;
  bool ownsMicTestTrack_ = false;
  bool micTestStarting_ = false;  // one start at a time
  quint64 micTestEpoch_ = 0;      // stepped by every release: a start in flight gives up

  std::optional<ScreenShareQuality> publishedScreenShareQuality_;
  std::unique_ptr<QTimer> screenShareLeaseTimer_;
  std::optional<QString> moveTarget_;
  std::optional<QString> moveTicket_;
  std::shared_ptr<ForcedMove> forcedMove_;  // at most one runs

  // Push-to-talk requests in arrival order; one runner applies them.
  QList<bool> pttRequests_;
  bool pttRunning_ = false;
  bool pttTarget_ = false;  // the microphone state reached or being reached
};

extern const state::NotifierProvider<VoiceRoomController> voiceRoomProvider;

}  // namespace qorvel
