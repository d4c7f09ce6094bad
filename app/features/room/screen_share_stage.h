#pragma once

#include "platform/state/state.h"

#include <QCoroTask>
#include <QFrame>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QHBoxLayout;
class QVariantAnimation;

namespace qorvel {

namespace livekit {
class VideoTrack;
}

class AppButton;
class VoiceRoomController;
struct VoiceRoomState;

// Who shares, as the stage and the player name them: the first participant view (local first,
// in the room's order) whose share flag is set; active when anybody shares, the local user too.
std::optional<QString> screenShareSharerName(const VoiceRoomState& state);
bool screenShareActive(const VoiceRoomState& state);

// Looks for the share's picture while the reception starts: first switches an idle viewer to
// theater, then up to 30 looks 50 ms apart, and one last look; null when it never came.
QCoro::Task<std::shared_ptr<livekit::VideoTrack>> resolveScreenShareTrack(
    VoiceRoomController& voice);

// The card at the top of the members area while somebody shares: who, whether the user watches,
// and the buttons to watch in the viewer or in the small player.
class ScreenShareStage : public QFrame {
  Q_OBJECT
 public:
  explicit ScreenShareStage(state::Container& container, QWidget* parent = nullptr);
  ~ScreenShareStage() override;

  std::optional<QString> sharerName() const { return sharerName_; }
  bool active() const { return active_; }
  bool busy() const { return busy_; }
  QString titleText() const;
  QString subtitleText() const;
  // The buttons shown now, in order.
  QList<AppButton*> buttons() const;

  QCoro::Task<void> _openWatch();
  QCoro::Task<void> _openPip();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void render();
  void animateTo(bool shown);

  state::Container& container_;
  VoiceRoomController& voice_;
  state::Subscription subscription_;
  std::optional<QString> sharerName_;
  bool active_ = false;
  bool busy_ = false;
  bool shown_ = false;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QHBoxLayout* buttonRow_ = nullptr;
  AppButton* pipButton_ = nullptr;
  AppButton* watchButton_ = nullptr;
  AppButton* closePipButton_ = nullptr;
  AppButton* backButton_ = nullptr;
  QVariantAnimation* animation_ = nullptr;
  double progress_ = 0;  // 0 hidden, 1 shown
};

}  // namespace qorvel
