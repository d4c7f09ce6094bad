#pragma once

#include "features/room/room_calls.h"
#include "features/room/voice_room_controller.h"

#include <QStringList>

#include <optional>
#include <stdexcept>

namespace qorvel::test {

// Room calls that record what they were asked and answer as told; a refusal writes its text
// into the room's error, as the controller does.
class FakeRoomCalls {
 public:
  explicit FakeRoomCalls(VoiceRoomController& room) : room_(room) {}

  RoomCalls bind() {
    RoomCalls calls;
    calls.muteMember = [this](QString id, bool muted) -> QCoro::Task<bool> {
      co_return answer(QStringLiteral("mute %1 %2").arg(id, muted ? "on" : "off"));
    };
    calls.stopMemberScreenShare = [this](QString id) -> QCoro::Task<bool> { co_return answer("stop-share " + id); };
    calls.removeMember = [this](QString id) -> QCoro::Task<bool> { co_return answer("remove " + id); };
    calls.moveDestinations = [this]() -> QCoro::Task<QList<Channel>> {
      log << QStringLiteral("destinations");
      // An empty optional stands for a channel list that cannot be loaded; an empty list is a
      // successful load with no channels.
      if (!destinations) throw std::runtime_error("channel list");
      co_return *destinations;
    };
    calls.moveMember = [this](QString id, QString to) -> QCoro::Task<bool> { co_return answer("move " + id + " " + to); };
    calls.setChannelPassword = [this](QString password) -> QCoro::Task<bool> {
      co_return answer("password [" + password + "]");
    };
    calls.removeChannelPassword = [this]() -> QCoro::Task<bool> { co_return answer("remove password"); };
    calls.setScreenShareVolume = [this](double volume) -> QCoro::Task<void> {
      log << QStringLiteral("share volume %1").arg(volume);
      co_return;
    };
    return calls;
  }

  QStringList log;
  bool result = true;
  std::optional<QString> error;
  std::optional<QList<Channel>> destinations = QList<Channel>{};

 private:
  bool answer(const QString& call) {
    log << call;
    // Without an `error`, a refusal leaves the room's existing error untouched.
    if (!result && error) room_.setState(room_.state().copyWith({.error = error}));
    return result;
  }
  VoiceRoomController& room_;
};

}  // namespace qorvel::test
