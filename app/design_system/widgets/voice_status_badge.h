#pragma once

#include "design_system/widgets/app_icons.h"

#include <QColor>
#include <QWidget>

namespace qorvel {

// The voice status square: the status colour, faint, behind a status glyph (sound wave,
// screen share). It takes no mouse input, so a tap on it is a tap on what holds it.
class VoiceStatusBadge : public QWidget {
 public:
  struct Look {
    int size;      // the square's side
    int glyph;     // the glyph's side, centred
    qreal radius;  // the corners
    qreal tint;    // the alpha of the status colour behind the glyph
  };

  VoiceStatusBadge(const Look& look, QWidget* parent);

  void set(AppIconKind icon, const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Look look_;
  AppIconKind icon_ = AppIconKind::soundWave;
  QColor color_;
};

}  // namespace qorvel
