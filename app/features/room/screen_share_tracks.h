#pragma once

#include <memory>

namespace qorvel {

namespace livekit {
class Participant;
class Room;
class VideoTrack;
enum class TrackSource;
}  // namespace livekit

// A screen share's picture or its sound.
bool isScreenShareSource(livekit::TrackSource source);

// The participant shows its screen now: an unmuted screen-share video publication.
bool hasUnmutedScreenShare(const livekit::Participant& participant);

// Any remote participant of the room shows its screen now.
bool anyRemoteScreenShare(const livekit::Room& room);

// The share picture to show: the local user's own share first, else the first remote
// participant's subscribed one, in the room's order; null without a room or a share.
std::shared_ptr<livekit::VideoTrack> findScreenShareTrack(const livekit::Room* room);

}  // namespace qorvel
