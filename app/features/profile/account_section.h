/*
 * Declares the account section. `changingPassword` mirrors the flag that `setChanging` sets while
 * the password request is in flight. The two coroutines are public, so they can be awaited
 * directly as well as started by their buttons.
 */
#pragma once

#include "features/profile/settings_section.h"

#include <QCoroTask>

class QAbstractButton;

namespace qorvel {

class AppButton;
class AppTextField;

// "账号": the password change and signing out.
class AccountSection : public SettingsSection {
  Q_OBJECT

 public:
  explicit AccountSection(SettingsContext& context, QWidget* parent = nullptr);
  void render() override;

  AppTextField* currentPassword() const { return current_; }
  AppTextField* newPassword() const { return next_; }
  AppTextField* confirmPassword() const { return confirm_; }
  AppButton* changeButton() const { return change_; }
  QAbstractButton* signOutButton() const { return signOut_; }
  bool changingPassword() const { return changing_; }

  QCoro::Task<void> changePassword();
  QCoro::Task<void> confirmSignOut();

 private:
  // Sets `changing_` and locks or unlocks the three fields and the change button together.
  void setChanging(bool changing);

  AppTextField* current_;
  AppTextField* next_;
  AppTextField* confirm_;
  AppButton* change_;
  QAbstractButton* signOut_;
  bool changing_ = false;
};

}  // namespace qorvel
