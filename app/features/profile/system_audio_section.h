#pragma once

#include "features/profile/settings_section.h"

#include <QCoroTask>

class QAbstractButton;

namespace qorvel {

// "系统音频": the system's lowering of other programs during calls, its help page and the
// system's sound settings.
class SystemAudioSection : public SettingsSection {
  Q_OBJECT

 public:
  explicit SystemAudioSection(SettingsContext& context, QWidget* parent = nullptr);

  QAbstractButton* helpButton() const { return help_; }
  QAbstractButton* disableDuckingButton() const { return disable_; }
  QAbstractButton* soundSettingsButton() const { return sound_; }

  QCoro::Task<void> disableDucking();

 private:
  QAbstractButton* help_;
  QAbstractButton* disable_;
  QAbstractButton* sound_;
};

// Opens a page of the web host in the browser; the outcome is not checked.
void openWebPage(state::Container& container, const QString& path);

}  // namespace qorvel
