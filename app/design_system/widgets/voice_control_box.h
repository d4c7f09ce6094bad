#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

class QGraphicsDropShadowEffect;

namespace qorvel {

class SpeakingMicIcon;

// The 52 x 52 round-cornered box of the room dock's microphone controls, holding a level
// microphone. Its colours and glow move to a new look over 140 ms.
class VoiceControlBox : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kEdge = 52;
  static constexpr int kIconSize = 24;

  struct Look {
    QColor background;
    QColor foreground;
    QColor glow;  // transparent: none
    qreal glowBlur = 0;
    bool operator==(const Look&) const = default;
  };

  explicit VoiceControlBox(QWidget* parent = nullptr);

  SpeakingMicIcon* icon() const { return icon_; }
  // The look the box shows once its change has run.
  const Look& look() const { return target_; }
  QString label() const { return toolTip(); }

  QSize sizeHint() const override { return {kEdge, kEdge}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  // The look for the current values and theme; called whenever either changes.
  virtual Look currentLook() const = 0;
  void refreshLook();
  void setLabel(const QString& label);

  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

 private:
  void showLook(const Look& look);

  SpeakingMicIcon* icon_;
  QGraphicsDropShadowEffect* shadow_;
  QVariantAnimation change_;
  Look from_;
  Look target_;
  Look shown_;
  bool first_ = true;
};

}  // namespace qorvel
