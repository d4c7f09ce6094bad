#pragma once

#include "base/json/json.h"
#include "core/preferences/setting_enums.h"

#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qorvel {

// A stored record with a value of the wrong type; the whole record is discarded.
class PreferencesFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Everything the user chooses, kept as one record. Deliberately without
// equality: every update counts as a change for its watchers.
struct UserPreferences {
  ThemeMode themeMode = ThemeMode::dark;
  std::optional<QString> audioInputId;
  std::optional<QString> audioOutputId;
  double outputVolume = 1.0;
  double screenShareVolume = 1.0;
  double micGain = 1.0;
  QMap<QString, double> participantVolumes;
  NoiseSuppressionMode noiseSuppressionMode = NoiseSuppressionMode::basic;
  bool echoCancellation = true;
  bool autoGainControl = true;
  bool sidetoneEnabled = false;
  double sidetoneVolume = 0.35;
  TransmissionMode transmissionMode = TransmissionMode::toggle;
  QString pttKey = QStringLiteral("KeyV");
  bool pttControlModifier = false;
  QString screenShareQuality = QStringLiteral("standard");
  bool screenShareAudio = false;
  bool closeHidesToTray = false;
  bool shareActivityStatus = true;
  bool voiceOverlayEnabled = true;
  VoiceOverlaySize voiceOverlaySize = VoiceOverlaySize::medium;
  VoiceOverlayPosition voiceOverlayPosition = VoiceOverlayPosition::leftCenter;
  double voiceOverlayOpacity = 0.4;
  std::optional<QString> lastCommunityId;
  std::optional<QString> lastChannelId;

  // Absent fields keep the current value (so a device id cannot be reset to
  // null here). pttControlModifier has no replacement on purpose.
  struct Changes {
    std::optional<ThemeMode> themeMode{};
    std::optional<QString> audioInputId{};
    std::optional<QString> audioOutputId{};
    std::optional<double> outputVolume{};
    std::optional<double> screenShareVolume{};
    std::optional<double> micGain{};
    std::optional<QMap<QString, double>> participantVolumes{};
    std::optional<NoiseSuppressionMode> noiseSuppressionMode{};
    std::optional<bool> echoCancellation{};
    std::optional<bool> autoGainControl{};
    std::optional<bool> sidetoneEnabled{};
    std::optional<double> sidetoneVolume{};
    std::optional<TransmissionMode> transmissionMode{};
    std::optional<QString> pttKey{};
    std::optional<QString> screenShareQuality{};
    std::optional<bool> screenShareAudio{};
    std::optional<bool> closeHidesToTray{};
    std::optional<bool> shareActivityStatus{};
    std::optional<bool> voiceOverlayEnabled{};
    std::optional<VoiceOverlaySize> voiceOverlaySize{};
    std::optional<VoiceOverlayPosition> voiceOverlayPosition{};
    std::optional<double> voiceOverlayOpacity{};
    std::optional<QString> lastCommunityId{};
    std::optional<QString> lastChannelId{};
    bool clearLastCommunity = false;  // wins over lastCommunityId
    bool clearLastChannel = false;    // wins over lastChannelId
  };

  // Volumes are clamped to their ranges, kept ones included.
  UserPreferences copyWith(const Changes& changes) const;

  // The stored form: all 26 keys in their fixed order.
  Json toJson() const;

  // Reads a stored object; throws PreferencesFormatError on the type errors
  // that discard a record. Out-of-range numbers are clamped, unknown names and
  // wrongly typed tolerant keys fall back to their defaults.
  static UserPreferences fromJson(const Json& object);
};

}  // namespace qorvel
