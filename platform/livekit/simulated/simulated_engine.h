/*
 * Declares an in-process MediaEngine made of concrete subclasses of the engine's abstract room,
 * participant, publication, track and visualizer interfaces. Most of these objects hold the same
 * std::shared_ptr<SimulatedShared>, so that state lives as long as the last of them. SimulatedRoom
 * owns its local and remote participants, and each participant owns its publications. Each of
 * these points back up the chain only through a weak_ptr (room, owner), so there is no ownership
 * cycle. Scripting calls lower in the chain raise the room's signals through the room's public
 * emit helpers. Asynchronous operations are named by the strings listed above, which
 * SimulatedControl uses as keys for holds, failures and its call log.
 */
#pragma once

// A media engine that runs in-process, for tests: no network, no audio. Tests script the room
// through the concrete Simulated* classes (remote participants, publications, levels, speakers,
// data packets, statistics, disconnects) and steer every asynchronous operation through
// SimulatedControl: hold it until released, or make it fail.
//
//   auto engine = std::make_shared<SimulatedEngine>();
//   engine->control().hold("connect");
//   ... start the code under test, which calls createRoom() and connect() ...
//   auto room = engine->lastRoom();                      // the SimulatedRoom it made
//   auto alice = room->addRemoteParticipant({.identity = "alice", .name = "Alice"});
//   alice->publishTrack(TrackKind::audio, TrackSource::microphone);
//   engine->control().release("connect");                // resumed from the event loop
//   EXPECT_EQ(engine->liveRooms(), 0);                   // after the code under test left
//
// Operation names (for hold, failNext and calls()): "createRoom", "connect", "disconnect",
// "dispose", "setMicrophoneEnabled", "setScreenShareEnabled", "publishData",
// "selectAudioInput", "selectAudioOutput", "publisherStats", "subscriberStats",
// "audioInputDevices", "audioOutputDevices", "createLocalAudioTrack", "trackStart", "trackStop",
// "trackRestart", "trackMute", "trackUnmute", "applyConstraints", "setVolume", "senderStats",
// "trackDispose", "enable", "disable", "setVideoQuality", "visualizerStart", "visualizerStop",
// "visualizerDispose".

#include "platform/livekit/media_engine.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>

namespace qorvel::livekit {

class SimulatedRoom;
class SimulatedLocalAudioTrack;
class SimulatedAudioVisualizer;
// Only declared here. Every simulated object that takes it holds it by shared_ptr, so it stays
// alive until the last such object is destroyed.
struct SimulatedShared;

// A gate keyed by operation name. Holds, waiting counts, scripted failures and the call log all
// use the operation-name strings listed above as their keys.
class SimulatedControl : public QObject {
  Q_OBJECT
 public:
  // Calls of op made from now on wait until release(op).
  void hold(const QString& op);
  // Lets every waiting call of op go on (from the event loop) and stops holding it.
  void release(const QString& op);
  // Meant for teardown, so that no held call is left parked in pass() when a test ends.
  void releaseAll();
  // Reads only held_. It stays true between hold(op) and its release, whether or not any call is
  // actually waiting.
  bool isHeld(const QString& op) const { return held_.contains(op); }
  // Returns the number of calls of op parked in pass(). QHash::value gives 0 for a name that has
  // never been seen.
  int waiting(const QString& op) const { return waiting_.value(op); }

  // The next call of op (after any hold) throws LiveKitError(code, message).
  void failNext(const QString& op, const QString& message = QStringLiteral("simulated failure"),
                LiveKitError::Code code = LiveKitError::Code::failed);
  // Every call of op throws until clearFailure(op).
  void failAlways(const QString& op, const QString& message = QStringLiteral("simulated failure"),
                  LiveKitError::Code code = LiveKitError::Code::failed);
  // failures_ keeps at most one Failure per name, so one clear covers whichever of failNext or
  // failAlways was set last.
  void clearFailure(const QString& op);

  // Every operation in call order, by name.
  QStringList calls() const { return calls_; }
  // Counts exact matches in the log. For example, after "connect", "disconnect", "connect" it
  // returns 2 for "connect".
  int callCount(const QString& op) const { return calls_.count(op); }
  // Empties only the log. Holds, waiting counts and scripted failures are left as they were.
  void clearCalls() { calls_.clear(); }

  // What each simulated operation awaits first: records the call, waits while op is held
  // (or until abandoned() turns true), then throws a scripted failure.
  QCoro::Task<void> pass(QString op, std::function<bool()> abandoned = {});
  // Wakes waiters so that they look at abandoned() again.
  void poke() { emit wake(); }

 signals:
  // Emitted by poke(). Waiters in pass() re-check their abandoned() predicate on it, so a waiter
  // can end without release(op).
  void wake();

 private:
  // One scripted failure: the LiveKitError code and message to throw, and whether it persists
  // (always) or applies to a single call.
  struct Failure {
    QString message{};
    LiveKitError::Code code{};
    bool always{};
  };
  // Names currently held. A name stays here until it is released, even if no call ever waits on
  // it.
  QSet<QString> held_{};
  QHash<QString, int> releases_{};
  // Per-name count of calls parked in pass(), read by waiting().
  QHash<QString, int> waiting_{};
  QHash<QString, Failure> failures_{};
  QStringList calls_{};
};

// ---- tracks -------------------------------------------------------------------------------------

class SimulatedLocalAudioTrack : public LocalAudioTrack {
  Q_OBJECT
 public:
  // The member defaults leave a new track unmuted, not started, not disposed, unpublished and at
  // volume 1.
  SimulatedLocalAudioTrack(std::shared_ptr<SimulatedShared> shared, QString sid,
                           AudioCaptureOptions options, TrackSource source);
  // Destruction alone removes the track from the engine's liveLocalTracks() count, as the
  // leak-count rule says.
  ~SimulatedLocalAudioTrack() override;

  QString sid() const override { return sid_; }
  TrackSource source() const override { return source_; }
  bool isMuted() const override { return muted_; }
  // Asynchronous, so it can be held or failed as "setVolume". volume() reports the stored value,
  // which starts at 1.
  QCoro::Task<void> setVolume(double volume) override;
  double volume() const override { return volume_; }
  AudioCaptureOptions captureOptions() const override { return options_; }
  void setCaptureOptions(const AudioCaptureOptions& options) override;
  QCoro::Task<void> start() override;
  QCoro::Task<void> stop() override;
  // With std::nullopt the track's current capture options stay as they are. restartCount() lets
  // tests see how many restarts happened.
  QCoro::Task<void> restart(std::optional<AudioCaptureOptions> options = std::nullopt) override;
  QCoro::Task<void> mute() override;
  QCoro::Task<void> unmute() override;
  QCoro::Task<void> applyConstraints(const QVariantMap& constraints) override;
  bool isStarted() const override { return started_; }
  // Asynchronous like the other operations, so a test can hold "senderStats" while it sets the
  // stats with setSenderStats().
  QCoro::Task<AudioSenderStats> senderStats() override;
  QCoro::Task<void> dispose() override;

  // Scripting and inspection.
  bool isDisposed() const { return disposed_; }
  // A plain flag. The track itself raises no room event when it changes.
  bool isPublished() const { return published_; }
  // Only assigns the flag. Unlike the participants' scripting calls, it emits nothing and logs no
  // operation.
  void setPublished(bool published) { published_ = published; }
  // The scripting path for mute state, as opposed to the asynchronous mute() and unmute()
  // operations.
  void setMutedState(bool muted);
  // Sets started_ without running start(), so no "trackStart" call is logged and no hold or
  // failure applies.
  void markStarted() { started_ = true; }
  // Synchronous, for scripting, unlike the awaitable dispose().
  void disposeNow();
  // Replaces the stored AudioSenderStats by moving the argument in.
  void setSenderStats(AudioSenderStats stats) { senderStats_ = std::move(stats); }
  int restartCount() const { return restarts_; }
  // Returns a copy, so later constraint calls do not change a list a test already took.
  QList<QVariantMap> appliedConstraints() const { return constraints_; }
  // Returns a copy of the volume history, which is separate from the current volume().
  QList<double> volumeHistory() const { return volumes_; }

 private:
  void check() const;
  // Keeps the shared state alive for as long as this track exists.
  std::shared_ptr<SimulatedShared> shared_;
  QString sid_;
  AudioCaptureOptions options_;
  TrackSource source_;
  bool muted_ = false;
  bool started_ = false;
  bool disposed_ = false;
  bool published_ = false;
  double volume_ = 1;
  int restarts_ = 0;
  AudioSenderStats senderStats_;
  QList<QVariantMap> constraints_;
  QList<double> volumes_;
};

// Remote audio has a scripted mute state and an adjustable volume. setVolume is asynchronous and
// takes the shared state, while setMutedState is synchronous.
class SimulatedRemoteAudioTrack : public RemoteAudioTrack {
  Q_OBJECT
 public:
  SimulatedRemoteAudioTrack(std::shared_ptr<SimulatedShared> shared, QString sid,
                            TrackSource source);
  QString sid() const override { return sid_; }
  TrackSource source() const override { return source_; }
  bool isMuted() const override { return muted_; }
  // An awaitable operation. volumeHistory() is there for tests to inspect what was applied.
  QCoro::Task<void> setVolume(double volume) override;
  double volume() const override { return volume_; }
  void setMutedState(bool muted);
  QList<double> volumeHistory() const { return volumes_; }

 private:
  std::shared_ptr<SimulatedShared> shared_;
  QString sid_;
  TrackSource source_;
  bool muted_ = false;
  // Starts at 1, which is what volume() reports before any setVolume.
  double volume_ = 1;
  QList<double> volumes_;
};

// Local video with a scripted frame and sender stats. Only senderStats() is asynchronous.
class SimulatedLocalVideoTrack : public LocalVideoTrack {
  Q_OBJECT
 public:
  SimulatedLocalVideoTrack(std::shared_ptr<SimulatedShared> shared, QString sid,
                           TrackSource source);
  QString sid() const override { return sid_; }
  TrackSource source() const override { return source_; }
  bool isMuted() const override { return muted_; }
  // Returns frame_, which is a default, null QImage until a frame is stored.
  QImage latestFrame() const override { return frame_; }
  QCoro::Task<QList<VideoSenderStats>> senderStats() override;
  void setMutedState(bool muted);
  // Moves the list in. An empty list is a valid setting, distinct from no senders being scripted
  // at all.
  void setSenderStats(QList<VideoSenderStats> stats) { stats_ = std::move(stats); }
  void pushFrame(const QImage& frame);

 private:
  std::shared_ptr<SimulatedShared> shared_;
  QString sid_;
  TrackSource source_;
  bool muted_ = false;
  QImage frame_;
  QList<VideoSenderStats> stats_;
};

// Unlike the other tracks, it takes no shared state and has no asynchronous methods, so a test
// drives it only through pushFrame and setMutedState.
class SimulatedRemoteVideoTrack : public RemoteVideoTrack {
  Q_OBJECT
 public:
  SimulatedRemoteVideoTrack(QString sid, TrackSource source);
  QString sid() const override { return sid_; }
  TrackSource source() const override { return source_; }
  bool isMuted() const override { return muted_; }
  QImage latestFrame() const override { return frame_; }
  void setMutedState(bool muted);
  void pushFrame(const QImage& frame);

 private:
  QString sid_;
  TrackSource source_;
  bool muted_ = false;
  QImage frame_;
};

// ---- publications -------------------------------------------------------------------------------

class SimulatedLocalTrackPublication : public LocalTrackPublication {
  Q_OBJECT
 public:
  // Wraps a local track. There is no muted field here, so isMuted() cannot be a stored flag,
  // unlike on the remote publication.
  SimulatedLocalTrackPublication(QString sid, TrackKind kind, TrackSource source,
                                 std::shared_ptr<Track> track);
  QString sid() const override { return sid_; }
  QString name() const override { return name_; }
  TrackKind kind() const override { return kind_; }
  TrackSource source() const override { return source_; }
  bool isMuted() const override;
  std::shared_ptr<Track> track() const override { return track_; }

 private:
  QString sid_;
  // Not among the constructor's arguments.
  QString name_;
  TrackKind kind_;
  TrackSource source_;
  std::shared_ptr<Track> track_;
};

class SimulatedRemoteParticipant;

// shared_from_this() is only valid once a shared_ptr already owns the object. Constructing it on
// the stack or with a raw new breaks any call that relies on it.
class SimulatedRemoteTrackPublication
    : public RemoteTrackPublication,
      public std::enable_shared_from_this<SimulatedRemoteTrackPublication> {
  Q_OBJECT
 public:
  SimulatedRemoteTrackPublication(std::shared_ptr<SimulatedShared> shared, QString sid,
                                  QString name, TrackKind kind, TrackSource source, bool muted);
  QString sid() const override { return sid_; }
  QString name() const override { return name_; }
  TrackKind kind() const override { return kind_; }
  TrackSource source() const override { return source_; }
  bool isMuted() const override { return muted_; }
  std::shared_ptr<Track> track() const override { return track_; }
  // Subscription is modelled purely by whether a track is attached: setTrack(nullptr) makes it
  // read as unsubscribed.
  bool isSubscribed() const override { return track_ != nullptr; }
  bool isEnabled() const override { return enabled_; }
  // enable() and disable() are asynchronous operations named "enable" and "disable". isEnabled()
  // starts true.
  QCoro::Task<void> enable() override;
  QCoro::Task<void> disable() override;
  VideoQuality videoQuality() const override { return quality_; }
  QCoro::Task<void> setVideoQuality(VideoQuality quality) override;

  // Scripting (through the participant, so that the room's events follow).
  void setMutedState(bool muted);
  void setTrack(std::shared_ptr<Track> track);
  // Weak because the participant owns this publication through publications_. A strong link here
  // would make a cycle that keeps both alive.
  std::weak_ptr<SimulatedRemoteParticipant> owner;

 private:
  void notify();
  std::shared_ptr<SimulatedShared> shared_;
  QString sid_;
  QString name_;
  TrackKind kind_;
  TrackSource source_;
  // Has no default value; it comes from the constructor's muted argument.
  bool muted_;
  bool enabled_ = true;
  // Reported by videoQuality() until setVideoQuality changes it. The default is high.
  VideoQuality quality_ = VideoQuality::high;
  std::shared_ptr<Track> track_;
};

// ---- participants -------------------------------------------------------------------------------

struct RemoteParticipantSpec {
  QString identity{};
  QString name{};
  QString metadata{};
  ParticipantPermissions permissions{};
  QString sid{};  // empty: made up from the identity
};

// Scripted remote participant. It owns its publications, and the room owns it through remotes_.
// Both back-links are weak, so removing it from the room can free it and its publications
// together.
class SimulatedRemoteParticipant
    : public RemoteParticipant,
      public std::enable_shared_from_this<SimulatedRemoteParticipant> {
  Q_OBJECT
 public:
  // Takes the spec by value and keeps it. identity, name, metadata, permissions and sid are all
  // read back from spec_.
  SimulatedRemoteParticipant(std::shared_ptr<SimulatedShared> shared, RemoteParticipantSpec spec);

  // Returns spec_.sid, which is whatever the constructor settled on, including the value made up
  // from the identity when the spec left it empty.
  QString sid() const override { return spec_.sid; }
  QString identity() const override { return spec_.identity; }
  QString name() const override { return spec_.name; }
  QString metadata() const override { return spec_.metadata; }
  double audioLevel() const override { return audioLevel_; }
  bool isSpeaking() const override { return speaking_; }
  ConnectionQuality connectionQuality() const override { return quality_; }
  ParticipantPermissions permissions() const override { return spec_.permissions; }
  // publications_ holds concrete types, so this has to build a new list of TrackPublication
  // pointers rather than return a member.
  QList<std::shared_ptr<TrackPublication>> trackPublications() const override;

  // Scripting: each emits the matching room event and changed().
  // Publishes a track; subscribed at once unless subscribe is false.
  std::shared_ptr<SimulatedRemoteTrackPublication> publishTrack(TrackKind kind, TrackSource source,
                                                                bool muted = false,
                                                                bool subscribe = true);
  // subscribe and unsubscribe act on a publication this participant already holds. They are the
  // scripted counterparts of publishTrack's subscribe flag.
  void subscribe(const std::shared_ptr<SimulatedRemoteTrackPublication>& publication);
  void unsubscribe(const std::shared_ptr<SimulatedRemoteTrackPublication>& publication);
  void unpublishTrack(const std::shared_ptr<SimulatedRemoteTrackPublication>& publication);
  void setTrackMuted(const std::shared_ptr<SimulatedRemoteTrackPublication>& publication,
                     bool muted);
  void setName(const QString& name);
  void setMetadata(const QString& metadata);
  void setPermissions(const ParticipantPermissions& permissions);
  // Level and speaking are set together, as both are read by the audio getters.
  void setAudioLevel(double level, bool speaking);
  void setConnectionQuality(ConnectionQuality quality);
  std::shared_ptr<SimulatedRemoteTrackPublication> publication(TrackSource source) const;

  // Weak because the room owns this participant. Events can only reach the room while the room
  // still exists.
  std::weak_ptr<SimulatedRoom> room;

 private:
  void notify();
  std::shared_ptr<SimulatedShared> shared_;
  RemoteParticipantSpec spec_;
  double audioLevel_ = 0;
  bool speaking_ = false;
  ConnectionQuality quality_ = ConnectionQuality::unknown;
  // Owning list of this participant's publications, as concrete types.
  QList<std::shared_ptr<SimulatedRemoteTrackPublication>> publications_;
};

// One recorded setMicrophoneEnabled call. options stays std::nullopt when the caller passed none.
struct MicrophoneCall {
  bool enabled{};
  std::optional<AudioCaptureOptions> options{};
};

// One recorded setScreenShareEnabled call. Because the room's defaults are copied in, a later
// setOptions does not alter entries already recorded.
struct ScreenShareCall {
  bool enabled{};
  std::optional<ScreenShareCaptureOptions> options{};
  VideoPublishOptions publishOptions{};  // the room's defaults at the call
};

// One recorded publishData call, with payload and options kept by value.
struct SentData {
  QByteArray payload{};
  DataPublishOptions options{};
};

// The room's own participant. Its asynchronous calls are logged as "setMicrophoneEnabled",
// "setScreenShareEnabled" and "publishData", and each call's arguments are kept for inspection.
class SimulatedLocalParticipant : public LocalParticipant,
                                  public std::enable_shared_from_this<SimulatedLocalParticipant> {
  Q_OBJECT
 public:
  SimulatedLocalParticipant(std::shared_ptr<SimulatedShared> shared, QString sid,
                            QString identity, QString name);

  QString sid() const override { return sid_; }
  QString identity() const override { return identity_; }
  QString name() const override { return name_; }
  QString metadata() const override { return metadata_; }
  double audioLevel() const override { return audioLevel_; }
  bool isSpeaking() const override { return speaking_; }
  ConnectionQuality connectionQuality() const override { return quality_; }
  ParticipantPermissions permissions() const override { return permissions_; }
  QList<std::shared_ptr<TrackPublication>> trackPublications() const override;

  QCoro::Task<void> setMicrophoneEnabled(
      bool enabled, std::optional<AudioCaptureOptions> options = std::nullopt) override;
  // There is no microphone flag among the members, so the answer has to come from the
  // publications.
  bool isMicrophoneEnabled() const override;
  QCoro::Task<void> setScreenShareEnabled(
      bool enabled, std::optional<ScreenShareCaptureOptions> options = std::nullopt) override;
  bool isScreenShareEnabled() const override;
  QCoro::Task<void> publishData(const QByteArray& payload,
                                const DataPublishOptions& options) override;

  // Inspection.
  QList<MicrophoneCall> microphoneCalls() const { return micCalls_; }
  QList<ScreenShareCall> screenShareCalls() const { return shareCalls_; }
  QList<SentData> sentData() const { return sent_; }
  // Returns the concrete track so a test can inspect or script the microphone directly.
  std::shared_ptr<SimulatedLocalAudioTrack> microphoneTrack() const;
  // Scripting: each emits the matching room event and changed().
  void setPermissions(const ParticipantPermissions& permissions);
  void setMetadata(const QString& metadata);
  void setName(const QString& name);
  void setAudioLevel(double level, bool speaking);
  void setConnectionQuality(ConnectionQuality quality);
  // The server (a moderator, or the capture ending) takes the screen share down.
  void unpublishScreenShare();
  // Drops every publication, as a disconnect does.
  void clearPublications();

  // Weak because the room owns this participant through local_.
  std::weak_ptr<SimulatedRoom> room;

 private:
  void notify();
  void unpublish(const std::shared_ptr<SimulatedLocalTrackPublication>& publication);
  std::shared_ptr<SimulatedLocalTrackPublication> find(TrackSource source) const;
  std::shared_ptr<SimulatedShared> shared_;
  QString sid_;
  QString identity_;
  QString name_;
  QString metadata_;
  double audioLevel_ = 0;
  bool speaking_ = false;
  ConnectionQuality quality_ = ConnectionQuality::unknown;
  ParticipantPermissions permissions_;
  // Owning list of the local publications, as concrete types.
  QList<std::shared_ptr<SimulatedLocalTrackPublication>> publications_;
  QList<MicrophoneCall> micCalls_;
  QList<ScreenShareCall> shareCalls_;
  // The record read by sentData(), returned to tests by copy.
  QList<SentData> sent_;
};

// ---- the room -----------------------------------------------------------------------------------

class SimulatedRoom : public Room {
  Q_OBJECT
 public:
  // The member defaults leave the room disconnected, not disposed, with local identity "local" and
  // no device selected.
  SimulatedRoom(std::shared_ptr<SimulatedShared> shared, RoomOptions options);
  // A destroyed room stops counting in the engine's liveRooms(), just as a disposed one does.
  ~SimulatedRoom() override;

  // Goes through the "connect" operation. Tests read the url and token back through connectedUrl()
  // and connectedToken().
  QCoro::Task<void> connect(const QString& url, const QString& token) override;
  QCoro::Task<void> disconnect() override;
  QCoro::Task<void> dispose() override;
  bool isDisposed() const override { return disposed_; }
  ConnectionState connectionState() const override { return state_; }
  QString name() const override { return name_; }
  std::shared_ptr<LocalParticipant> localParticipant() const override { return local_; }
  QList<std::shared_ptr<RemoteParticipant>> remoteParticipants() const override;
  // Returns speakers_ as stored, already as base-class pointers.
  QList<std::shared_ptr<Participant>> activeSpeakers() const override { return speakers_; }
  RoomOptions options() const override { return options_; }
  void setOptions(const RoomOptions& options) override;
  QCoro::Task<void> selectAudioInput(const MediaDevice& device) override;
  QCoro::Task<void> selectAudioOutput(const MediaDevice& device) override;
  std::optional<MediaDevice> selectedAudioInput() const override { return input_; }
  std::optional<MediaDevice> selectedAudioOutput() const override { return output_; }
  // std::nullopt means no report at all, which is distinct from an empty list. The value comes
  // from setPublisherStats().
  QCoro::Task<std::optional<QList<RtcStatsReport>>> publisherStats() override;
  QCoro::Task<std::optional<QList<RtcStatsReport>>> subscriberStats() override;

  // Inspection.
  QString connectedUrl() const { return url_; }
  QString connectedToken() const { return token_; }
  std::shared_ptr<SimulatedLocalParticipant> simulatedLocalParticipant() const { return local_; }
  QList<MediaDevice> inputSelections() const { return inputSelections_; }
  QList<MediaDevice> outputSelections() const { return outputSelections_; }

  // Scripting. Who the local participant is once connected.
  void setLocalIdentity(const QString& identity, const QString& name = {});
  // Remote participants joining or leaving (participantConnected / participantDisconnected).
  std::shared_ptr<SimulatedRemoteParticipant> addRemoteParticipant(RemoteParticipantSpec spec);
  void removeRemoteParticipant(const QString& identity);
  std::shared_ptr<SimulatedRemoteParticipant> simulatedRemote(const QString& identity) const;
  void setActiveSpeakers(const QStringList& identities);
  // A packet from a remote participant (by identity), or from the server when sender is empty.
  void injectData(const QByteArray& payload, const QString& topic, const QString& sender = {},
                  bool reliable = true);
  // Copies the optional in. The same stored value serves later publisherStats() calls until it is
  // replaced.
  void setPublisherStats(std::optional<QList<RtcStatsReport>> stats) { pubStats_ = stats; }
  void setSubscriberStats(std::optional<QList<RtcStatsReport>> stats) { subStats_ = stats; }
  // Scripted connection-state changes that stand in for a reconnect cycle driven by the server.
  void simulateReconnecting();
  void simulateReconnected();
  // The server ends the session.
  void simulateDisconnect(DisconnectReason reason);

  // Used by the participants and publications to raise the room's events.
  void emitChanged() { emit changed(); }
  void emitTrackPublished(const std::shared_ptr<TrackPublication>& pub,
                          const std::shared_ptr<Participant>& p) {
    emit trackPublished(pub, p);
  }
  void emitTrackUnpublished(const std::shared_ptr<TrackPublication>& pub,
                            const std::shared_ptr<Participant>& p) {
    emit trackUnpublished(pub, p);
  }
  void emitTrackSubscribed(const std::shared_ptr<RemoteTrackPublication>& pub,
                           const std::shared_ptr<RemoteParticipant>& p) {
    emit trackSubscribed(pub, p);
  }
  void emitTrackUnsubscribed(const std::shared_ptr<RemoteTrackPublication>& pub,
                             const std::shared_ptr<RemoteParticipant>& p) {
    emit trackUnsubscribed(pub, p);
  }
  void emitTrackMuted(const std::shared_ptr<TrackPublication>& pub,
                      const std::shared_ptr<Participant>& p, bool muted) {
    // One entry point for both directions: true raises trackMuted and false raises trackUnmuted.
    if (muted)
      emit trackMuted(pub, p);
    else
      emit trackUnmuted(pub, p);
  }
  void emitMetadataChanged(const std::shared_ptr<Participant>& p) {
    emit participantMetadataChanged(p);
  }
  void emitPermissionsChanged(const std::shared_ptr<Participant>& p) {
    emit participantPermissionsChanged(p);
  }
  void emitQualityChanged(const std::shared_ptr<Participant>& p, ConnectionQuality q) {
    emit connectionQualityChanged(p, q);
  }

 private:
  void check() const;
  void endSession(DisconnectReason reason);
  std::shared_ptr<SimulatedShared> shared_;
  RoomOptions options_;
  ConnectionState state_ = ConnectionState::disconnected;
  bool disposed_ = false;
  // An int counter kept per room, separate from the control's call log.
  int connectAttempt_ = 0;
  QString name_;
  QString url_;
  QString token_;
  // Identity used for the local participant when setLocalIdentity() is never called.
  QString localIdentity_ = QStringLiteral("local");
  QString localName_;
  std::shared_ptr<SimulatedLocalParticipant> local_;
  // Owning list of remote participants. Each points back to the room only weakly.
  QList<std::shared_ptr<SimulatedRemoteParticipant>> remotes_;
  // Stored as base pointers, ready for activeSpeakers() to return without conversion.
  QList<std::shared_ptr<Participant>> speakers_;
  std::optional<MediaDevice> input_;
  std::optional<MediaDevice> output_;
  // The selection history read by inputSelections(), kept alongside input_, which holds a single
  // device.
  QList<MediaDevice> inputSelections_;
  QList<MediaDevice> outputSelections_;
  // std::nullopt and an empty list are different states, which tests can use to script "no report"
  // versus "no stats".
  std::optional<QList<RtcStatsReport>> pubStats_;
  std::optional<QList<RtcStatsReport>> subStats_;
};

// ---- visualiser and engine ----------------------------------------------------------------------

class SimulatedAudioVisualizer : public AudioVisualizer {
  Q_OBJECT
 public:
  // Holds the track by shared_ptr, so the track stays alive at least as long as the visualizer.
  SimulatedAudioVisualizer(std::shared_ptr<SimulatedShared> shared,
                           std::shared_ptr<LocalAudioTrack> track, AudioVisualizerOptions options);
  // Destroying a visualizer removes it from liveVisualizers(), per the leak-count rule.
  ~SimulatedAudioVisualizer() override;
  QCoro::Task<void> start() override;
  QCoro::Task<void> stop() override;
  QCoro::Task<void> dispose() override;
  bool isRunning() const override { return running_; }
  AudioVisualizerOptions options() const override { return options_; }

  std::shared_ptr<LocalAudioTrack> track() const { return track_; }
  // Together with isRunning(), this gives the engine's liveVisualizers() and runningVisualizers()
  // something to count.
  bool isDisposed() const { return disposed_; }
  // Emits bandsChanged() when running (values passed as given).
  void emitBands(const QList<double>& bands);

 private:
  std::shared_ptr<SimulatedShared> shared_;
  std::shared_ptr<LocalAudioTrack> track_;
  AudioVisualizerOptions options_;
  // Gates emitBands(): bands are only emitted while this is true.
  bool running_ = false;
  bool disposed_ = false;
};

// Entry point for tests. It creates rooms, stand-alone audio tracks and visualizers, serves
// scripted device lists, and exposes what it made for inspection and leak counting.
class SimulatedEngine : public MediaEngine {
  Q_OBJECT
 public:
  SimulatedEngine();
  ~SimulatedEngine() override;

  QCoro::Task<std::shared_ptr<Room>> createRoom(const RoomOptions& options) override;
  QCoro::Task<std::shared_ptr<LocalAudioTrack>> createLocalAudioTrack(
      const AudioCaptureOptions& options) override;
  // Synchronous, unlike the other factory methods, so "createAudioVisualizer" is not among the
  // operation names.
  std::shared_ptr<AudioVisualizer> createAudioVisualizer(
      const std::shared_ptr<LocalAudioTrack>& track,
      const AudioVisualizerOptions& options) override;
  QCoro::Task<QList<MediaDevice>> audioInputDevices() override;
  QCoro::Task<QList<MediaDevice>> audioOutputDevices() override;
  std::optional<MediaDevice> defaultAudioInput() const override;
  std::optional<MediaDevice> defaultAudioOutput() const override;

  // Returned by reference. Call hold() or failNext() on it before starting the code under test, so
  // the first call is caught.
  SimulatedControl& control();

  // Scripting: the device lists (the first of each is the default unless set).
  void setAudioInputs(QList<MediaDevice> devices);
  void setAudioOutputs(QList<MediaDevice> devices);
  void setDefaultAudioInput(std::optional<MediaDevice> device);
  void setDefaultAudioOutput(std::optional<MediaDevice> device);

  // Every room made, oldest first, and the last one (null before the first).
  QList<std::shared_ptr<SimulatedRoom>> rooms() const;
  std::shared_ptr<SimulatedRoom> lastRoom() const;
  // Stand-alone local tracks and visualisers made, oldest first.
  QList<std::shared_ptr<SimulatedLocalAudioTrack>> localTracks() const;
  QList<std::shared_ptr<SimulatedAudioVisualizer>> visualizers() const;
  std::shared_ptr<SimulatedAudioVisualizer> lastVisualizer() const;

  // Leak counts: objects made and neither disposed nor destroyed. Local audio tracks count
  // both stand-alone and published ones; a room's dispose disposes its published tracks.
  int liveRooms() const;
  // Counts stand-alone tracks as well as published ones, so a published track that is never
  // disposed still shows up as a leak.
  int liveLocalTracks() const;
  int liveVisualizers() const;
  int runningVisualizers() const;

 private:
  // The engine's own hold on the shared state, which every object it creates also receives.
  std::shared_ptr<SimulatedShared> shared_;
  // Returned by audioInputDevices(). The order matters, since the first entry is the fallback
  // default.
  QList<MediaDevice> inputs_;
  QList<MediaDevice> outputs_;
  std::optional<MediaDevice> defaultInput_;
  std::optional<MediaDevice> defaultOutput_;
};

}  // namespace qorvel::livekit
