#pragma once

#include "design_system/widgets/app_icons.h"
#include "features/channels/active_voice_view.h"
#include "platform/state/state.h"

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace qorvel {

class AppIconButton;
class SpeakingMicIcon;
class VoiceStatusBadge;

// The user's current voice connection: status, channel, and the microphone,
// deafen and leave buttons. It follows the voice room by itself and hides while
// no room is joined; a change of the level alone repaints only its microphone.
// Compact: one row (the mobile bottom bar). Full: status above, buttons below.
class ActiveVoicePanel : public QFrame {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void(const Channel&)> open;
    std::function<void()> leave;
  };

  ActiveVoicePanel(state::Container& container, bool compact, Actions actions, QWidget* parent = nullptr);

  // Draws a view of the room (the panel calls it on every change of the room).
  void render(const ActiveVoiceView& view);
  const ActiveVoiceView& view() const { return view_; }
  QString statusText() const;
  QColor statusColor() const { return statusColor_; }
  QString channelText() const;
  AppIconKind statusIcon() const;
  QToolButton* microphoneButton() const { return mic_; }
  AppIconButton* deafenButton() const { return deafen_; }
  AppIconButton* leaveButton() const { return leave_; }
  SpeakingMicIcon* microphoneIcon() const { return micIcon_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  state::Container& container_;
  bool compact_;
  Actions actions_;
  ActiveVoiceView view_;
  QColor statusColor_;
  state::Subscription room_;
  VoiceStatusBadge* badge_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* channel_ = nullptr;
  QToolButton* mic_ = nullptr;
  SpeakingMicIcon* micIcon_ = nullptr;
  AppIconButton* deafen_ = nullptr;
  AppIconButton* leave_ = nullptr;
};

}  // namespace qorvel
