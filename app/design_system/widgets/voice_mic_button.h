#pragma once

#include <QToolButton>

namespace qorvel {

class SpeakingMicIcon;

// The voice controls' microphone toggle: the level glyph centred in a round button, on a
// faint error tint while the microphone is off.
class VoiceMicButton : public QToolButton {
 public:
  struct Look {
    int size;              // the button's side
    int glyph;             // the level glyph's side, centred
    qreal offTint;         // the tint's alpha while off
    qreal disabledOffTint; // the same while the button is disabled (0: none)
  };

  VoiceMicButton(const Look& look, QWidget* parent);

  SpeakingMicIcon* icon() const { return icon_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Look look_;
  SpeakingMicIcon* icon_;
};

}  // namespace qorvel
