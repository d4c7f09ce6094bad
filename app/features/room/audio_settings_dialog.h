#pragma once

#include "core/preferences/setting_enums.h"
#include "features/room/room_calls.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QToolButton;

namespace qorvel {

class AppSegmentedControl;
class LabeledVolumeSlider;
struct VoiceRoomState;

// The body of the room's audio settings: volumes, the microphone test, the transmission mode
// and its key, audio processing, sidetone and help against ducking. It edits its own copies of
// the values it was opened with and sends each change to the voice room at once; only the
// microphone test follows the live room.
class AudioSettingsPanel : public QWidget {
  Q_OBJECT

 public:
  AudioSettingsPanel(state::Container& container, RoomCalls calls, const VoiceRoomState& opened,
                     QWidget* parent = nullptr);

  // The stored values for the push-to-talk keys, in the drop-down's order.
  static const QStringList& pttKeys();
  // The line under the noise-suppression drop-down.
  static QString noiseModeDescription(NoiseSuppressionMode mode);

  LabeledVolumeSlider* slider(const QString& label) const;
  AppSegmentedControl* transmissionSwitch() const { return transmission_; }
  QComboBox* pttKeyBox() const { return pttKey_; }
  QComboBox* noiseBox() const { return noise_; }
  QLabel* noiseDescription() const { return noiseNote_; }
  QCheckBox* echoSwitch() const { return echo_; }
  QCheckBox* autoGainSwitch() const { return autoGain_; }
  QCheckBox* sidetoneSwitch() const { return sidetone_; }
  QToolButton* testButton() const { return test_; }
  QProgressBar* testLevel() const { return level_; }
  QWidget* duckingButton() const { return ducking_; }
  QWidget* soundSettingsButton() const { return soundSettings_; }
  QWidget* helpButton() const { return help_; }
  // Whether the key row and the sidetone volume are there (shown with the dialog).
  bool showsPttKey() const;
  bool showsSidetoneVolume() const;

 private:
  void renderTest(const VoiceRoomState& state);
  void sendProcessing();
  void disableDucking();
  void openHelp();

  state::Container& container_;
  RoomCalls calls_;
  TransmissionMode mode_;
  QString pttKeyCopy_;
  NoiseSuppressionMode noiseCopy_;
  bool echoCopy_;
  bool autoGainCopy_;
  bool sidetoneCopy_;
  state::Subscription room_;
  QList<LabeledVolumeSlider*> sliders_;
  QToolButton* test_ = nullptr;
  QProgressBar* level_ = nullptr;
  AppSegmentedControl* transmission_ = nullptr;
  QWidget* pttRow_ = nullptr;
  QComboBox* pttKey_ = nullptr;
  QComboBox* noise_ = nullptr;
  QLabel* noiseNote_ = nullptr;
  QCheckBox* echo_ = nullptr;
  QCheckBox* autoGain_ = nullptr;
  QCheckBox* sidetone_ = nullptr;
  LabeledVolumeSlider* sidetoneVolume_ = nullptr;
  QWidget* ducking_ = nullptr;
  QWidget* soundSettings_ = nullptr;
  QWidget* help_ = nullptr;
};

// Opens the audio settings over the room page with the room's state of this moment; however
// it closes, the microphone test is stopped before this returns.
QCoro::Task<void> showAudioSettings(QWidget* page, state::Container& container, RoomCalls calls,
                                    VoiceRoomState opened);

}  // namespace qorvel
