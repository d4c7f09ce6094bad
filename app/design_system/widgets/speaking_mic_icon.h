#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace qorvel {

// A microphone that fills from the bottom with the input level while it is on, and is
// crossed out while it is off. Setting a new level repaints this icon alone.
class SpeakingMicIcon : public QWidget {
  Q_OBJECT

 public:
  // Levels below this show an empty glyph.
  static constexpr double kSpeakingLevel = 0.14;

  SpeakingMicIcon(bool micOn, double level, qreal size, std::optional<QColor> color = std::nullopt,
                  QWidget* parent = nullptr);

  void setMicOn(bool micOn);
  void setLevel(double level);
  void setColor(std::optional<QColor> color);
  // Paints this colour behind the glyph and nothing under it, so that a level change
  // repaints the glyph alone and not the widget it sits on.
  void setOpaqueBackground(std::optional<QColor> color);

  bool micOn() const { return micOn_; }
  double level() const { return level_; }
  // The fill the glyph moves to, and the one it shows now.
  double targetFill() const;
  double shownFill() const { return shownFill_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* event) override;

 private:
  QColor baseColor() const;
  void moveFill();

  bool micOn_;
  double level_;
  qreal size_;
  std::optional<QColor> color_;
  std::optional<QColor> background_;
  double shownFill_ = 0;
  QVariantAnimation fill_;
};

}  // namespace qorvel
