#pragma once

#include "core/models/channel.h"
#include "features/room/participant_view.h"
#include "features/room/room_calls.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace qorvel {

class AppLoadingState;
class VoiceMembersGrid;
struct VoiceRoomState;

// The members area of the room page: the share stage, the heading with the member count and
// the grid of members; a tap on a member opens the member sheet, whose moderation actions are
// confirmed here before they are sent. While the room connects it shows only a spinner.
class RoomContent : public QWidget {
  Q_OBJECT

 public:
  // `pageChannel` stands in for the room's channel while the room has none (the manager rule).
  RoomContent(state::Container& container, Channel pageChannel, RoomCalls calls, QWidget* parent = nullptr);

  // The share stage goes above the heading (taken over).
  void setStage(QWidget* stage);
  QWidget* stage() const { return stage_; }

  bool canManage() const { return canManage_; }
  QString viewerRole() const;
  QString headingText() const;
  VoiceMembersGrid* grid() const { return grid_; }
  bool showsSpinner() const;

  // The sheet's actions: confirmed moderation, or the move dialog.
  QCoro::Task<void> manageParticipant(ParticipantView participant, QString key);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  void updateColumns();
  void openSheet(const ParticipantView& member);
  QCoro::Task<void> showMoveDialog(ParticipantView participant);

  state::Container& container_;
  Channel pageChannel_;
  RoomCalls calls_;
  bool canManage_ = false;
  state::Subscription room_;
  QStackedLayout* pages_ = nullptr;
  AppLoadingState* joining_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* stage_ = nullptr;
  QLabel* heading_ = nullptr;
  VoiceMembersGrid* grid_ = nullptr;
};

}  // namespace qorvel
