#pragma once

#include "core/models/channel.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace qorvel {

class VoiceRoomController;

// The voice room's moderation, password and share-volume operations that the members area and
// the room dialogs call, bound by the room page to the voice room controller. Moderation gives
// true on success and false after writing the server's message into the room's error.
struct RoomCalls {
  std::function<QCoro::Task<bool>(QString identity, bool muted)> muteMember;
  std::function<QCoro::Task<bool>(QString identity)> stopMemberScreenShare;
  std::function<QCoro::Task<bool>(QString identity)> removeMember;
  // The other voice channels of the room's community; throws when they cannot be loaded.
  std::function<QCoro::Task<QList<Channel>>()> moveDestinations;
  std::function<QCoro::Task<bool>(QString identity, QString destinationChannelId)> moveMember;
  std::function<QCoro::Task<bool>(QString password)> setChannelPassword;
  std::function<QCoro::Task<bool>()> removeChannelPassword;
  std::function<QCoro::Task<void>(double volume)> setScreenShareVolume;
};

// The room page's binding: each call goes to the voice room controller, which outlives the page.
RoomCalls roomCallsFor(VoiceRoomController& room);

}  // namespace qorvel
