#pragma once

#include "design_system/widgets/app_icons.h"

#include <QToolButton>

#include <functional>
#include <optional>

namespace qorvel {

// A round icon button drawn with one of the app's icons in a theme colour
// (the muted text colour unless given one); a tooltip names what it does.
// Without an action it is disabled and drawn in the disabled colour.
class AppIconButton : public QToolButton {
  Q_OBJECT

 public:
  AppIconButton(AppIconKind icon, QString tooltip, std::function<void()> onPressed,
                QWidget* parent = nullptr);

  void setIconKind(AppIconKind icon);
  AppIconKind iconKind() const { return icon_; }
  // A colour of its own (null: the muted text colour); an optional faint tint behind.
  void setIconColor(std::optional<QColor> color, bool tinted = false);
  void setOnPressed(std::function<void()> onPressed);
  void setIconSize(int size);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  AppIconKind icon_;
  std::optional<QColor> color_;
  bool tinted_ = false;
  int iconSize_ = 20;
  std::function<void()> onPressed_;
};

}  // namespace qorvel
