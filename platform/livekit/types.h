#pragma once

// Value types of the media-room interface: enumerations, options, devices, data packets,
// statistics and the one exception type. No QObject here; see room.h and media_engine.h.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace qorvel::livekit {

Q_NAMESPACE

enum class TrackKind { audio, video };
Q_ENUM_NS(TrackKind)

enum class TrackSource { unknown, camera, microphone, screenShare, screenShareAudio };
Q_ENUM_NS(TrackSource)

// The protocol's lower-case names: "camera", "microphone", "screen_share", "screen_share_audio",
// "unknown".
QString trackSourceName(TrackSource source);

enum class ConnectionState { disconnected, connecting, connected, reconnecting };
Q_ENUM_NS(ConnectionState)

enum class ConnectionQuality { unknown, poor, good, excellent, lost };
Q_ENUM_NS(ConnectionQuality)

enum class VideoQuality { low, medium, high };
Q_ENUM_NS(VideoQuality)

// Why a room ended, as the server or the client engine reports it.
enum class DisconnectReason {
  unknown,
  clientInitiated,
  duplicateIdentity,
  serverShutdown,
  participantRemoved,
  roomDeleted,
  stateMismatch,
  joinFailure,
  migration,
  signalClose,
  roomClosed,
  userUnavailable,
  userRejected,
  sipTrunkFailure,
  connectionTimeout,
  mediaFailure,
};
Q_ENUM_NS(DisconnectReason)

// The reason's name as code spells it ("participantRemoved").
QString disconnectReasonName(DisconnectReason reason);

enum class DegradationPreference { balanced, maintainFramerate, maintainResolution, disabled };
Q_ENUM_NS(DegradationPreference)

struct AudioCaptureOptions {
  std::optional<QString> deviceId{};  // none: the selected or default input
  bool noiseSuppression = true;
  bool echoCancellation = true;
  bool autoGainControl = true;
  bool highPassFilter = false;
  bool typingNoiseDetection = false;
  bool voiceIsolation = false;
  bool stopAudioCaptureOnMute = true;
  bool operator==(const AudioCaptureOptions&) const = default;
};

struct VideoEncoding {
  int maxBitrate = 0;  // bit/s
  double maxFramerate = 0;
  bool operator==(const VideoEncoding&) const = default;
};

struct VideoParameters {
  int width = 0;
  int height = 0;
  std::optional<VideoEncoding> encoding{};
  bool operator==(const VideoParameters&) const = default;
};

enum class CameraPosition { front, back };

struct CameraCaptureOptions {
  VideoParameters params{1280, 720, VideoEncoding{1'700'000, 30}};
  CameraPosition position = CameraPosition::front;
  bool operator==(const CameraCaptureOptions&) const = default;
};

struct ScreenShareCaptureOptions {
  VideoParameters params{1920, 1080, VideoEncoding{2'500'000, 15}};
  std::optional<QString> sourceId{};  // the desktop capturer's id of a screen or window
  std::optional<double> maxFrameRate{};
  bool captureScreenAudio = false;
  bool operator==(const ScreenShareCaptureOptions&) const = default;
};

struct BackupVideoCodec {
  bool enabled = true;
  QString codec = QStringLiteral("vp8");
  bool simulcast = true;
  bool operator==(const BackupVideoCodec&) const = default;
};

struct VideoPublishOptions {
  QString videoCodec = QStringLiteral("vp8");
  std::optional<VideoEncoding> videoEncoding{};
  std::optional<VideoEncoding> screenShareEncoding{};
  bool simulcast = true;
  QList<VideoParameters> videoSimulcastLayers{};        // empty: the engine's defaults
  QList<VideoParameters> screenShareSimulcastLayers{};  // lowest first; empty: defaults
  std::optional<BackupVideoCodec> backupVideoCodec = BackupVideoCodec{};
  std::optional<DegradationPreference> degradationPreference{};
  bool operator==(const VideoPublishOptions&) const = default;
};

struct AudioPublishOptions {
  int maxBitrate = 32'000;  // bit/s
  bool dtx = true;
  bool red = true;
  bool preConnectBuffer = false;
  bool operator==(const AudioPublishOptions&) const = default;
};

struct RoomOptions {
  AudioCaptureOptions defaultAudioCaptureOptions{};
  CameraCaptureOptions defaultCameraCaptureOptions{};
  ScreenShareCaptureOptions defaultScreenShareCaptureOptions{};
  VideoPublishOptions defaultVideoPublishOptions{};
  AudioPublishOptions defaultAudioPublishOptions{};
  bool adaptiveStream = false;
  bool dynacast = false;
  bool operator==(const RoomOptions&) const = default;
};

struct ParticipantPermissions {
  bool canSubscribe = true;
  bool canPublish = true;
  bool canPublishData = true;
  QList<TrackSource> canPublishSources{};  // empty: every source
  bool hidden = false;
  bool operator==(const ParticipantPermissions&) const = default;
};

// An audio device as the media client lists it. The id is what settings store.
struct MediaDevice {
  enum class Kind { audioInput, audioOutput };
  QString deviceId{};
  QString label{};
  Kind kind = Kind::audioInput;
  bool operator==(const MediaDevice&) const = default;
};

class RemoteParticipant;

struct DataPublishOptions {
  bool reliable = true;
  QString topic{};
  QStringList destinationIdentities{};  // empty: everybody in the room
};

// A received data packet. The sender is the participant the transport names; it is null for
// packets the server itself sent, and is never read from the payload.
struct DataPacket {
  QByteArray payload{};
  QString topic{};
  bool reliable = true;
  std::shared_ptr<RemoteParticipant> participant{};
};

// One WebRTC statistics report as the browser API names it: "type" is "candidate-pair",
// "transport", "remote-inbound-rtp", "outbound-rtp", ...; values keep their W3C member names
// ("currentRoundTripTime", "roundTripTime", "selected", "nominated", "state", ...).
struct RtcStatsReport {
  QString id{};
  QString type{};
  double timestamp = 0;
  QVariantMap values{};
};

struct AudioSenderStats {
  std::optional<qint64> packetsSent{};
  std::optional<qint64> packetsLost{};
  std::optional<double> roundTripTime{};  // seconds
};

// One simulcast layer of a local video track.
struct VideoSenderStats {
  QString rid{};
  std::optional<double> roundTripTime{};  // seconds
  std::optional<qint64> packetsSent{};
  std::optional<qint64> packetsLost{};
};

struct AudioVisualizerOptions {
  int barCount = 7;
  bool centeredBands = true;
  bool smoothTransition = true;
};

// Every failure of the media layer. The message is readable as it stands; code() lets callers
// tell the kinds apart (engineUnavailable is the one a person must be told about).
class LiveKitError : public std::runtime_error {
 public:
  enum class Code {
    failed,             // the engine or the server refused the operation
    engineUnavailable,  // the client engine could not be loaded
    connectFailed,      // no connection to the server (refused, unreachable, bad token)
    cancelled,          // overtaken: disconnect or dispose during the operation
    disposed,           // the object was disposed before the call
    notConnected,       // needs a connected room
    deviceUnavailable,  // no such audio device, or the device failed to open
    timeout,
    unsupported,
  };
  LiveKitError(Code code, const QString& message)
      : std::runtime_error(message.toStdString()), code_(code), message_(message) {}
  Code code() const noexcept { return code_; }
  const QString& message() const noexcept { return message_; }

 private:
  Code code_{};
  QString message_{};
};

}  // namespace qorvel::livekit

Q_DECLARE_METATYPE(qorvel::livekit::DataPacket)
Q_DECLARE_METATYPE(qorvel::livekit::MediaDevice)
