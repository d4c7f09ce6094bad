#pragma once

#include "design_system/widgets/app_icons.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QGraphicsDropShadowEffect;
class QVariantAnimation;

namespace qorvel {

// One round-cornered button of the room's dock: a glyph on a coloured box. Danger wins over
// active; without an action it is disabled and grey whatever its flags. Its label is the
// tooltip and what screen readers announce.
class RoomControlButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kSize = 52;

  RoomControlButton(AppIconKind icon, QString label, std::function<void()> onPressed,
                    QWidget* parent = nullptr);

  void setIconKind(AppIconKind icon);
  void setLabel(const QString& label);
  void setOnPressed(std::function<void()> onPressed);
  void setActive(bool active);
  void setDanger(bool danger);

  AppIconKind iconKind() const { return icon_; }
  QString label() const { return toolTip(); }
  bool active() const { return active_; }
  bool danger() const { return danger_; }
  // The colours it is settling on: box and glyph.
  QColor targetBackground() const;
  QColor targetForeground() const;
  bool glowing() const;

  QSize sizeHint() const override { return {kSize, kSize}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

 private:
  void restyle();
  double fadeProgress() const;

  AppIconKind icon_;
  std::function<void()> onPressed_;
  bool active_ = false;
  bool danger_ = false;
  QColor background_;
  QColor foreground_;
  QColor fromBackground_;
  QColor fromForeground_;
  QVariantAnimation* fade_ = nullptr;
  QGraphicsDropShadowEffect* glow_ = nullptr;
};

}  // namespace qorvel
