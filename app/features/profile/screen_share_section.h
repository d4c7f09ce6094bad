#pragma once

#include "features/profile/settings_section.h"

class QComboBox;
class QLabel;

namespace qorvel {

class SwitchRow;

// "屏幕共享默认": the default quality (original tiers only for users allowed them) and
// whether a share starts with the system's sound.
class ScreenShareSection : public SettingsSection {
  Q_OBJECT

 public:
  explicit ScreenShareSection(SettingsContext& context, QWidget* parent = nullptr);
  void render() override;

  QComboBox* quality() const { return quality_; }
  QLabel* originalNote() const { return originalNote_; }
  SwitchRow* shareAudio() const { return audio_; }

 private:
  QComboBox* quality_;
  QLabel* originalNote_;
  SwitchRow* audio_;
  bool originalAllowed_ = false;
};

}  // namespace qorvel
