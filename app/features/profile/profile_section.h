#pragma once

#include "features/profile/settings_section.h"

#include <QCoroTask>

class QAbstractButton;

namespace qorvel {

class AppAvatar;
class AppButton;
class AppTextField;

// "个人资料": the avatar (tap to change it), the user name and its save button.
class ProfileSection : public SettingsSection {
  Q_OBJECT

 public:
  explicit ProfileSection(SettingsContext& context, QWidget* parent = nullptr);
  void render() override;

  QAbstractButton* avatarButton() const { return avatarButton_; }
  AppAvatar* avatar() const { return avatar_; }
  AppTextField* nicknameField() const { return nickname_; }
  AppButton* saveButton() const { return save_; }

  QCoro::Task<void> saveNickname();
  QCoro::Task<void> pickAvatar();

 private:
  QAbstractButton* avatarButton_;
  AppAvatar* avatar_;
  AppTextField* nickname_;
  AppButton* save_;
};

}  // namespace qorvel
