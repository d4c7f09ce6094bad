#pragma once

#include "features/profile/settings_section.h"

class QComboBox;
class QLabel;

namespace qorvel {

class SegmentedChoice;
class SliderRow;
class SwitchRow;

// The WebRTC library that the noise-suppression help line names: the media engine pinned
// in third_party/livekit-engine/package.json.
inline constexpr char kWebRtcLibraryText[] = "LiveKit rtc-ffi 0.12.73";

// "语音默认": volumes, gain, audio processing, sidetone and the transmission mode. Each change
// is stored and, with a voice room open, applied to it at once.
class VoiceDefaultsSection : public SettingsSection {
  Q_OBJECT

 public:
  explicit VoiceDefaultsSection(SettingsContext& context, QWidget* parent = nullptr);
  void render() override;

  SliderRow* outputVolume() const { return output_; }
  SliderRow* screenShareVolume() const { return shareVolume_; }
  SliderRow* micGain() const { return micGain_; }
  QComboBox* noiseSuppression() const { return noise_; }
  QLabel* noiseHelp() const { return noiseHelp_; }
  SwitchRow* echoCancellation() const { return echo_; }
  SwitchRow* autoGain() const { return autoGain_; }
  SwitchRow* sidetone() const { return sidetone_; }
  SliderRow* sidetoneVolume() const { return sidetoneVolume_; }
  SegmentedChoice* transmission() const { return transmission_; }
  QWidget* pttControls() const { return pttControls_; }
  QComboBox* pttKey() const { return pttKey_; }

 private:
  SliderRow* output_;
  SliderRow* shareVolume_;
  SliderRow* micGain_;
  QComboBox* noise_;
  QLabel* noiseHelp_;
  SwitchRow* echo_;
  SwitchRow* autoGain_;
  SwitchRow* sidetone_;
  SliderRow* sidetoneVolume_;
  SegmentedChoice* transmission_;
  QWidget* pttControls_;
  QComboBox* pttKey_;
};

}  // namespace qorvel
