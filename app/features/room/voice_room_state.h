#pragma once

#include "core/models/channel.h"
#include "core/models/chat_message.h"
#include "core/preferences/setting_enums.h"
#include "features/room/participant_view.h"
#include "features/room/screen_share_modes.h"
#include "platform/livekit/types.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace qorvel {

enum class VoiceConnectionStatus { idle, connecting, connected, reconnecting, disconnected, error };

// What every screen reads about the one voice session. A new record is
// published on every change.
struct VoiceRoomState {
  std::optional<Channel> channel{};
  VoiceConnectionStatus status = VoiceConnectionStatus::idle;
  QList<ParticipantView> participants{};  // local first
  QList<ChatMessage> messages{};          // oldest first
  QList<livekit::MediaDevice> audioInputs{};
  QList<livekit::MediaDevice> audioOutputs{};
  std::optional<livekit::MediaDevice> selectedAudioInput{};
  std::optional<livekit::MediaDevice> selectedAudioOutput{};
  bool microphoneEnabled = false;
  bool screenSharing = false;
  QMap<QString, double> participantVolumes{};  // identity -> 0..2
  bool deafened = false;
  double outputVolume = 1.0;       // 0..1
  double screenShareVolume = 1.0;  // 0..1
  bool screenShareMuted = false;
  ScreenShareWatchMode screenShareWatchMode = ScreenShareWatchMode::idle;
  ScreenShareViewerQuality screenShareViewerQuality = ScreenShareViewerQuality::automatic;
  std::optional<ScreenShareQuality> publisherScreenShareQuality{};
  double micGain = 1.0;  // 0..2, clamped on every copy
  NoiseSuppressionMode noiseSuppressionMode = NoiseSuppressionMode::basic;
  bool echoCancellation = true;
  bool autoGainControl = true;
  bool sidetoneEnabled = false;
  double sidetoneVolume = 0.35;  // 0..1, clamped on every copy
  TransmissionMode transmissionMode = TransmissionMode::toggle;
  bool pttActive = false;
  bool adminMuted = false;
  bool microphoneTesting = false;
  double microphoneTestLevel = 0.0;
  double localAudioLevel = 0.0;
  std::optional<int> serverRttMs{};                // 0..9999
  std::optional<double> audioPacketLossPercent{};  // 0..100
  livekit::ConnectionQuality connectionQuality = livekit::ConnectionQuality::unknown;
  bool sending = false;
  std::optional<QString> error{};

  // A field not given keeps its value; only the error and the publisher's tier
  // can be dropped, by their flags (which win over a given value).
  struct Changes {
    std::optional<Channel> channel{};
    std::optional<VoiceConnectionStatus> status{};
    std::optional<QList<ParticipantView>> participants{};
    std::optional<QList<ChatMessage>> messages{};
    std::optional<QList<livekit::MediaDevice>> audioInputs{};
    std::optional<QList<livekit::MediaDevice>> audioOutputs{};
    std::optional<livekit::MediaDevice> selectedAudioInput{};
    std::optional<livekit::MediaDevice> selectedAudioOutput{};
    std::optional<bool> microphoneEnabled{};
    std::optional<bool> screenSharing{};
    std::optional<QMap<QString, double>> participantVolumes{};
    std::optional<bool> deafened{};
    std::optional<double> outputVolume{};
    std::optional<double> screenShareVolume{};
    std::optional<bool> screenShareMuted{};
    std::optional<ScreenShareWatchMode> screenShareWatchMode{};
    std::optional<ScreenShareViewerQuality> screenShareViewerQuality{};
    std::optional<ScreenShareQuality> publisherScreenShareQuality{};
    std::optional<double> micGain{};
    std::optional<NoiseSuppressionMode> noiseSuppressionMode{};
    std::optional<bool> echoCancellation{};
    std::optional<bool> autoGainControl{};
    std::optional<bool> sidetoneEnabled{};
    std::optional<double> sidetoneVolume{};
    std::optional<TransmissionMode> transmissionMode{};
    std::optional<bool> pttActive{};
    std::optional<bool> adminMuted{};
    std::optional<bool> microphoneTesting{};
    std::optional<double> microphoneTestLevel{};
    std::optional<double> localAudioLevel{};
    std::optional<int> serverRttMs{};
    std::optional<double> audioPacketLossPercent{};
    std::optional<livekit::ConnectionQuality> connectionQuality{};
    std::optional<bool> sending{};
    std::optional<QString> error{};
    bool clearError = false;
    bool clearPublisherScreenShareQuality = false;
  };

  VoiceRoomState copyWith(const Changes& changes) const;

  // The local user is heard now: the microphone is on and its level or the
  // local view says so.
  bool localSpeaking() const;

  // No room at all: idle, and no channel chosen.
  bool none() const { return status == VoiceConnectionStatus::idle && !channel; }
};

}  // namespace qorvel
