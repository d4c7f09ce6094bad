#pragma once

#include "design_system/widgets/voice_control_box.h"

#include <functional>

namespace qorvel {

// The room dock's microphone toggle in open-microphone mode: the level microphone in a box
// that is red while the microphone is off. Without a tap action it is disabled (and still
// names why in its tooltip).
class SpeakingMicControlButton : public VoiceControlBox {
  Q_OBJECT

 public:
  explicit SpeakingMicControlButton(QWidget* parent = nullptr);

  void setMicOn(bool micOn);
  void setLevel(double level);
  void setLabel(const QString& label) { VoiceControlBox::setLabel(label); }
  void setOnTap(std::function<void()> onTap);

  bool micOn() const { return micOn_; }
  double level() const { return level_; }
  bool tappable() const { return static_cast<bool>(onTap_); }

 protected:
  Look currentLook() const override;
  bool hitButton(const QPoint& pos) const override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool micOn_ = false;
  double level_ = 0;
  std::function<void()> onTap_;
};

}  // namespace qorvel
