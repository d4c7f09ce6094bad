#pragma once

#include "design_system/widgets/voice_control_box.h"

#include <functional>

namespace qorvel {

// The room dock's push-to-talk button: holding it down opens the microphone. It lights up
// while held or while the user is heard; a button that is not enabled (admin-muted) shows
// the crossed-out microphone and ignores the pointer.
class HoldToTalkButton : public VoiceControlBox {
  Q_OBJECT

 public:
  explicit HoldToTalkButton(QWidget* parent = nullptr);

  void setPressed(bool pressed);
  void setSpeaking(bool speaking);
  void setLevel(double level);
  void setTalkEnabled(bool enabled);
  void setOnChanged(std::function<void(bool)> onChanged) { onChanged_ = std::move(onChanged); }

  bool talkPressed() const { return pressed_; }
  bool talkEnabled() const { return enabled_; }
  bool active() const { return enabled_ && (pressed_ || speaking_); }
  // The level the microphone glyph is given.
  double iconLevel() const;

 protected:
  Look currentLook() const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void refresh();
  void endHold();

  bool pressed_ = false;
  bool speaking_ = false;
  double level_ = 0;
  bool enabled_ = false;
  // A press this button reported: its release is always reported too, also when the
  // button was disabled in between, so the microphone never stays held open.
  bool holding_ = false;
  std::function<void(bool)> onChanged_;
};

}  // namespace qorvel
