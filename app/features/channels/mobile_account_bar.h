#pragma once

#include "features/channels/clickable_row.h"
#include "platform/state/state.h"

class QLabel;

namespace qorvel {

class AppAvatar;
class AppIconButton;

// The mobile layout's bar at the bottom: the user, "账号与设置" and a settings
// button; a click anywhere opens the profile settings.
class MobileAccountBar : public ClickableRow {
  Q_OBJECT

 public:
  MobileAccountBar(state::Container& container, std::function<void()> onOpen, QWidget* parent = nullptr);
  QString nickname() const;
  AppIconButton* settingsButton() const { return settings_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void render();

  state::Container& container_;
  state::Subscription auth_;
  AppAvatar* avatar_;
  QLabel* nickname_;
  AppIconButton* settings_;
};

}  // namespace qorvel
