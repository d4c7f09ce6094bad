/*
 * Builds a RoomCalls in which each member forwards straight to the VoiceRoomController method of
 * the same name, moving string arguments through.
 */
#include "features/room/room_calls.h"

#include "features/room/voice_room_controller.h"

namespace qorvel {

RoomCalls roomCallsFor(VoiceRoomController& room) {
  RoomCalls calls;
  // Every lambda captures the controller by reference, so the bundle stays usable only while that
  // controller lives; nothing here checks it.
  calls.muteMember = [&room](QString identity, bool muted) { return room.muteMember(std::move(identity), muted); };
  calls.stopMemberScreenShare = [&room](QString identity) { return room.stopMemberScreenShare(std::move(identity)); };
  calls.removeMember = [&room](QString identity) { return room.removeMember(std::move(identity)); };
  calls.moveDestinations = [&room] { return room.moveDestinations(); };
  calls.moveMember = [&room](QString identity, QString destination) {
    return room.moveMember(std::move(identity), std::move(destination));
  };
  calls.setChannelPassword = [&room](QString password) { return room.setChannelPassword(std::move(password)); };
  calls.removeChannelPassword = [&room] { return room.removeChannelPassword(); };
  calls.setScreenShareVolume = [&room](double volume) { return room.setScreenShareVolume(volume); };
  return calls;
}

}  // namespace qorvel
