#pragma once

#include "core/models/channel.h"
#include "platform/state/state.h"

#include <QWidget>

class QLabel;

namespace qorvel {

class VoiceRoomController;
struct VoiceRoomState;

// The page of one voice channel, for now its name and connection state. Opening it joins the
// channel; closing it leaves the session running.
class RoomScreen : public QWidget {
  Q_OBJECT

 public:
  RoomScreen(state::Container& container, Channel channel, QWidget* parent = nullptr);
  ~RoomScreen() override;

  const Channel& channel() const { return channel_; }
  VoiceRoomController& voiceRoom() const { return voiceRoom_; }

  // The status line under the channel name.
  static QString statusText(const VoiceRoomState& state);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();

  state::Container& container_;
  Channel channel_;
  VoiceRoomController& voiceRoom_;
  state::Subscription roomSubscription_;
  QLabel* status_ = nullptr;
  QLabel* error_ = nullptr;
  bool joined_ = false;
};

}  // namespace qorvel
