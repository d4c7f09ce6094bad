/*
 * Declares the about section. Its widgets are exposed through accessors. `checkUpdate` is public,
 * so it can be awaited directly as well as started from the check button. `linkButton` returns
 * null when no link row has the given title.
 */
#pragma once

#include "features/profile/settings_section.h"

#include <QCoroTask>

class QAbstractButton;
class QLabel;

namespace qorvel {

// "关于与更新": the installed version, the update check and the web pages.
class AboutSection : public SettingsSection {
  Q_OBJECT

 public:
  explicit AboutSection(SettingsContext& context, QWidget* parent = nullptr);
  void render() override;

  QLabel* versionText() const { return version_; }
  QLabel* updateText() const { return update_; }
  QAbstractButton* checkButton() const { return check_; }
  QAbstractButton* linkButton(const QString& title) const;

  QCoro::Task<void> checkUpdate();

 private:
  // Both labels are created by the constructor through `aboutRow`, and only `render` writes their
  // text.
  QLabel* version_;
  QLabel* update_;
  QAbstractButton* check_;
};

}  // namespace qorvel
