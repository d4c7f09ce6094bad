#pragma once

// The objects of a media room: tracks, publications, participants and the room itself.
// Read livekit.h first: it tells how these are owned and used.

#include "platform/livekit/types.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>

#include <memory>

namespace qorvel::livekit {

class Participant;

// ---- tracks -------------------------------------------------------------------------------------

class Track : public QObject {
  Q_OBJECT
 public:
  virtual QString sid() const = 0;
  virtual TrackKind kind() const = 0;
  virtual TrackSource source() const = 0;
  virtual bool isMuted() const = 0;
  virtual bool isLocal() const = 0;

 signals:
  void changed();
};

class AudioTrack : public Track {
  Q_OBJECT
 public:
  TrackKind kind() const override { return TrackKind::audio; }
  // WebRTC's scale: 0 silent, 1 unchanged, up to 5. For a remote track it is the playback volume;
  // for a local track the gain applied to what is sent.
  virtual QCoro::Task<void> setVolume(double volume) = 0;
  virtual double volume() const = 0;
};

// A microphone track: published by the local participant, or stand-alone (the microphone test).
class LocalAudioTrack : public AudioTrack {
  Q_OBJECT
 public:
  bool isLocal() const override { return true; }
  virtual AudioCaptureOptions captureOptions() const = 0;
  // Replaces the options without touching a running capture; restart() applies them.
  virtual void setCaptureOptions(const AudioCaptureOptions& options) = 0;
  virtual QCoro::Task<void> start() = 0;
  virtual QCoro::Task<void> stop() = 0;
  // Stops and starts the capture with the given options (or the current ones).
  virtual QCoro::Task<void> restart(std::optional<AudioCaptureOptions> options = std::nullopt) = 0;
  virtual QCoro::Task<void> mute() = 0;
  virtual QCoro::Task<void> unmute() = 0;
  // Media-track constraints in the browser's shape, e.g. {"advanced": [{"voiceIsolation": false}]}.
  virtual QCoro::Task<void> applyConstraints(const QVariantMap& constraints) = 0;
  virtual bool isStarted() const = 0;
  // Statistics of the sender that carries this track; throws when it is not published.
  virtual QCoro::Task<AudioSenderStats> senderStats() = 0;
  // Stops the capture and releases the device; idempotent. A published track is disposed by its
  // room.
  virtual QCoro::Task<void> dispose() = 0;
};

class RemoteAudioTrack : public AudioTrack {
  Q_OBJECT
 public:
  bool isLocal() const override { return false; }
};

class VideoTrack : public Track {
  Q_OBJECT
 public:
  TrackKind kind() const override { return TrackKind::video; }
  // The last decoded frame (null before the first); frameChanged() announces each new one.
  virtual QImage latestFrame() const = 0;

 signals:
  void frameChanged();
};

class LocalVideoTrack : public VideoTrack {
  Q_OBJECT
 public:
  bool isLocal() const override { return true; }
  // One entry per simulcast layer.
  virtual QCoro::Task<QList<VideoSenderStats>> senderStats() = 0;
};

class RemoteVideoTrack : public VideoTrack {
  Q_OBJECT
 public:
  bool isLocal() const override { return false; }
};

// ---- publications -------------------------------------------------------------------------------

class TrackPublication : public QObject {
  Q_OBJECT
 public:
  virtual QString sid() const = 0;
  virtual QString name() const = 0;
  virtual TrackKind kind() const = 0;
  virtual TrackSource source() const = 0;
  virtual bool isMuted() const = 0;
  virtual bool isLocal() const = 0;
  // The track, or null while a remote publication is not subscribed.
  virtual std::shared_ptr<Track> track() const = 0;

 signals:
  void changed();
};

class LocalTrackPublication : public TrackPublication {
  Q_OBJECT
 public:
  bool isLocal() const override { return true; }
};

class RemoteTrackPublication : public TrackPublication {
  Q_OBJECT
 public:
  bool isLocal() const override { return false; }
  virtual bool isSubscribed() const = 0;
  // Whether the user wants the media: a disabled publication stays subscribed but receives
  // nothing.
  virtual bool isEnabled() const = 0;
  virtual QCoro::Task<void> enable() = 0;
  virtual QCoro::Task<void> disable() = 0;
  virtual VideoQuality videoQuality() const = 0;
  virtual QCoro::Task<void> setVideoQuality(VideoQuality quality) = 0;
};

// ---- participants -------------------------------------------------------------------------------

class Participant : public QObject {
  Q_OBJECT
 public:
  virtual QString sid() const = 0;  // server-assigned, unique in the room
  virtual QString identity() const = 0;
  virtual QString name() const = 0;
  virtual QString metadata() const = 0;  // as the server set it; may be empty
  virtual bool isLocal() const = 0;
  virtual double audioLevel() const = 0;  // the server's level, 0 to 1
  virtual bool isSpeaking() const = 0;
  virtual ConnectionQuality connectionQuality() const = 0;
  virtual ParticipantPermissions permissions() const = 0;
  // In the order they were published.
  virtual QList<std::shared_ptr<TrackPublication>> trackPublications() const = 0;

  QList<std::shared_ptr<TrackPublication>> audioTrackPublications() const;
  QList<std::shared_ptr<TrackPublication>> videoTrackPublications() const;
  // The first audio publication is muted, or there is none.
  bool isMuted() const;

 signals:
  // Any property or publication list change.
  void changed();
};

class LocalParticipant : public Participant {
  Q_OBJECT
 public:
  bool isLocal() const override { return true; }
  // The first enable publishes a microphone track with these options (else the room's default
  // capture options); later calls mute or unmute it.
  virtual QCoro::Task<void> setMicrophoneEnabled(
      bool enabled, std::optional<AudioCaptureOptions> options = std::nullopt) = 0;
  virtual bool isMicrophoneEnabled() const = 0;
  // Enabling publishes a screen-share video track (and its sound when the options ask for it)
  // under the room's current default video publish options; disabling unpublishes both.
  virtual QCoro::Task<void> setScreenShareEnabled(
      bool enabled, std::optional<ScreenShareCaptureOptions> options = std::nullopt) = 0;
  virtual bool isScreenShareEnabled() const = 0;
  virtual QCoro::Task<void> publishData(const QByteArray& payload,
                                        const DataPublishOptions& options) = 0;
};

class RemoteParticipant : public Participant {
  Q_OBJECT
 public:
  bool isLocal() const override { return false; }
};

// ---- the room -----------------------------------------------------------------------------------

class Room : public QObject, public std::enable_shared_from_this<Room> {
  Q_OBJECT
 public:
  // Throws LiveKitError (connectFailed, cancelled when a disconnect or dispose overtook it,
  // disposed). A connect that fails leaves the room disconnected with no participants.
  virtual QCoro::Task<void> connect(const QString& url, const QString& token) = 0;
  // Idempotent; never throws. Emits disconnected(clientInitiated) when a session was up.
  virtual QCoro::Task<void> disconnect() = 0;
  // Disconnects and releases everything the room holds; idempotent. Afterwards every operation
  // of the room, its participants and publications fails with LiveKitError::disposed.
  virtual QCoro::Task<void> dispose() = 0;
  virtual bool isDisposed() const = 0;

  virtual ConnectionState connectionState() const = 0;
  virtual QString name() const = 0;
  // Null until connected and again after a disconnect.
  virtual std::shared_ptr<LocalParticipant> localParticipant() const = 0;
  // In the order they joined; emptied by a disconnect.
  virtual QList<std::shared_ptr<RemoteParticipant>> remoteParticipants() const = 0;
  std::shared_ptr<RemoteParticipant> remoteParticipant(const QString& identity) const;
  // Identities named by the server's last active-speakers update.
  virtual QList<std::shared_ptr<Participant>> activeSpeakers() const = 0;

  virtual RoomOptions options() const = 0;
  // Takes effect for what is published afterwards (screen-share starts read the video options).
  virtual void setOptions(const RoomOptions& options) = 0;

  virtual QCoro::Task<void> selectAudioInput(const MediaDevice& device) = 0;
  virtual QCoro::Task<void> selectAudioOutput(const MediaDevice& device) = 0;
  virtual std::optional<MediaDevice> selectedAudioInput() const = 0;
  virtual std::optional<MediaDevice> selectedAudioOutput() const = 0;

  // WebRTC statistics of the engine's publisher and subscriber peer connections, in report
  // order; none when that connection does not exist. Throws when the engine fails to answer.
  virtual QCoro::Task<std::optional<QList<RtcStatsReport>>> publisherStats() = 0;
  virtual QCoro::Task<std::optional<QList<RtcStatsReport>>> subscriberStats() = 0;

 signals:
  // The room's change listener: any change of the room, its participants or publications.
  void changed();

  // Events, in the order a voice session registers them.
  void reconnecting();
  void reconnected();
  void disconnected(qorvel::livekit::DisconnectReason reason);
  void activeSpeakersChanged(const QList<std::shared_ptr<qorvel::livekit::Participant>>& speakers);
  void participantConnected(const std::shared_ptr<qorvel::livekit::RemoteParticipant>& participant);
  void participantDisconnected(
      const std::shared_ptr<qorvel::livekit::RemoteParticipant>& participant);
  void connectionQualityChanged(const std::shared_ptr<qorvel::livekit::Participant>& participant,
                                qorvel::livekit::ConnectionQuality quality);
  void dataReceived(const qorvel::livekit::DataPacket& packet);
  void trackSubscribed(const std::shared_ptr<qorvel::livekit::RemoteTrackPublication>& publication,
                       const std::shared_ptr<qorvel::livekit::RemoteParticipant>& participant);
  // Published and unpublished are emitted for remote and local publications alike
  // (participant->isLocal() tells them apart).
  void trackPublished(const std::shared_ptr<qorvel::livekit::TrackPublication>& publication,
                      const std::shared_ptr<qorvel::livekit::Participant>& participant);
  void trackUnpublished(const std::shared_ptr<qorvel::livekit::TrackPublication>& publication,
                        const std::shared_ptr<qorvel::livekit::Participant>& participant);
  void trackUnsubscribed(
      const std::shared_ptr<qorvel::livekit::RemoteTrackPublication>& publication,
      const std::shared_ptr<qorvel::livekit::RemoteParticipant>& participant);
  void trackMuted(const std::shared_ptr<qorvel::livekit::TrackPublication>& publication,
                  const std::shared_ptr<qorvel::livekit::Participant>& participant);
  void trackUnmuted(const std::shared_ptr<qorvel::livekit::TrackPublication>& publication,
                    const std::shared_ptr<qorvel::livekit::Participant>& participant);
  void participantMetadataChanged(const std::shared_ptr<qorvel::livekit::Participant>& participant);
  void participantPermissionsChanged(
      const std::shared_ptr<qorvel::livekit::Participant>& participant);
};

}  // namespace qorvel::livekit
