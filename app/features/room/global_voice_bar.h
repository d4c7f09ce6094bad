#pragma once

#include "features/room/global_voice_bar_view.h"
#include "platform/state/state.h"

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;
class QToolButton;

namespace qorvel {

class AppIconButton;
class ElidedLabel;
class SpeakingMicIcon;
class VoiceStatusBadge;

// The bar under every routed page while a voice room is open: its status, channel and a
// sharing hint, with the microphone, deafen and leave buttons. A tap elsewhere on it opens
// the room page. It is hidden while no room is open and while the room page is shown.
class GlobalVoiceBar : public QWidget {
  Q_OBJECT

 public:
  explicit GlobalVoiceBar(state::Container& container, QWidget* parent = nullptr);

  const GlobalVoiceBarView& view() const { return view_; }
  QString statusText() const;
  QString channelText() const;
  // The status colour the bar moves to.
  QColor statusColor() const { return statusTarget_; }
  bool showsShareGlyph() const { return view_.shareGlyph; }
  QToolButton* microphoneButton() const { return mic_; }
  SpeakingMicIcon* microphoneIcon() const { return micIcon_; }
  AppIconButton* deafenButton() const { return deafen_; }
  AppIconButton* leaveButton() const { return leave_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void render(const GlobalVoiceBarView& view);
  void applyStatusColor(const QColor& color);
  QColor toneColor(GlobalVoiceBarView::Tone tone) const;
  void openRoom();

  state::Container& container_;
  GlobalVoiceBarView view_;
  bool drawn_ = false;
  state::Subscription room_;
  state::Subscription hidden_;
  QVariantAnimation statusChange_;
  QColor statusShown_;
  QColor statusTarget_;
  VoiceStatusBadge* tile_ = nullptr;
  QLabel* status_ = nullptr;
  ElidedLabel* channel_ = nullptr;
  QToolButton* mic_ = nullptr;
  SpeakingMicIcon* micIcon_ = nullptr;
  AppIconButton* deafen_ = nullptr;
  AppIconButton* leave_ = nullptr;
};

}  // namespace qorvel
