#pragma once

#include "features/profile/settings_section.h"
#include "platform/state/state.h"

#include <QFrame>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;

namespace qorvel {

class AboutSection;
class AccountSection;
class AppearanceSection;
class ProfileSection;
class ScreenShareSection;
class SystemAudioSection;
class VoiceDefaultsSection;

// The settings page ("/settings" and "/settings/profile"): eight section cards in one
// scrolling list under the "设置" bar. It follows the sign-in state, the preferences, the
// theme mode, the installed version and the update check, so every control shows what is
// stored now.
class SettingsScreen : public QFrame {
  Q_OBJECT

 public:
  explicit SettingsScreen(state::Container& container, QWidget* parent = nullptr);
  ~SettingsScreen() override;

  QList<SettingsSection*> sections() const { return sections_; }
  ProfileSection* profile() const { return profile_; }
  AppearanceSection* appearance() const { return appearance_; }
  VoiceDefaultsSection* voice() const { return voice_; }
  ScreenShareSection* screenShare() const { return screenShare_; }
  SystemAudioSection* systemAudio() const { return systemAudio_; }
  AccountSection* account() const { return account_; }
  AboutSection* about() const { return about_; }

  // A page pushed over another: the bar's back button runs `back` (hidden while there is none).
  void setBackAction(std::function<void()> back);
  QAbstractButton* backButton() const;

 private:
  void render();

  SettingsContext context_;
  QAbstractButton* back_;
  std::function<void()> backAction_;
  std::vector<state::Subscription> subscriptions_;
  QList<SettingsSection*> sections_;
  ProfileSection* profile_;
  AppearanceSection* appearance_;
  VoiceDefaultsSection* voice_;
  ScreenShareSection* screenShare_;
  SystemAudioSection* systemAudio_;
  AccountSection* account_;
  AboutSection* about_;
};

}  // namespace qorvel
