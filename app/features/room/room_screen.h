#pragma once

#include "core/models/channel.h"
#include "features/room/voice_room_controller.h"
#include "platform/state/state.h"

#include <QLabel>
#include <QWidget>

namespace qorvel {

// Placeholder until the room page is built.
class RoomScreen : public QLabel {
  Q_OBJECT

 public:
  RoomScreen(state::Container& container, Channel channel, QWidget* parent = nullptr)
      : QLabel(channel.name, parent),
        channel_(std::move(channel)),
        voiceRoom_(container.notifier(voiceRoomProvider)) {
    setObjectName(QStringLiteral("RoomScreen"));
    setAlignment(Qt::AlignCenter);
  }
  const Channel& channel() const { return channel_; }
  VoiceRoomController& voiceRoom() const { return voiceRoom_; }

 private:
  Channel channel_;
  VoiceRoomController& voiceRoom_;
};

}  // namespace qorvel
