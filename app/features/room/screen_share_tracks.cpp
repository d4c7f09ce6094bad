#include "features/room/screen_share_tracks.h"

#include "platform/livekit/livekit.h"

namespace qorvel {

using livekit::TrackSource;

// Finds screen shares in a LiveKit room. The functions test a track source, tell whether a
// participant or any remote participant shows an unmuted share, and pick the track to display.
// Only video publications whose source is screenShare count for sharing and display;
// screenShareAudio is recognised only by isScreenShareSource.
bool isScreenShareSource(TrackSource source) {
  return source == TrackSource::screenShare || source == TrackSource::screenShareAudio;
}

bool hasUnmutedScreenShare(const livekit::Participant& participant) {
  for (const auto& pub : participant.videoTrackPublications()) {
    // A muted share publication counts as not sharing.
    if (pub->source() == TrackSource::screenShare && !pub->isMuted()) return true;
  }
  return false;
}

bool anyRemoteScreenShare(const livekit::Room& room) {
  for (const auto& participant : room.remoteParticipants()) {
    // Null participant entries are skipped.
    if (participant && hasUnmutedScreenShare(*participant)) return true;
  }
  return false;
}

std::shared_ptr<livekit::VideoTrack> findScreenShareTrack(const livekit::Room* room) {
  if (!room) return nullptr;
  if (const auto local = room->localParticipant()) {
    for (const auto& pub : local->videoTrackPublications()) {
      if (pub->source() != TrackSource::screenShare) continue;
      // Only a local video track counts. A publication without one is passed over and the search
      // continues.
      if (auto track = std::dynamic_pointer_cast<livekit::LocalVideoTrack>(pub->track()))
        return track;
    }
  }
  for (const auto& participant : room->remoteParticipants()) {
    if (!participant) continue;
    for (const auto& pub : participant->videoTrackPublications()) {
      if (pub->source() != TrackSource::screenShare) continue;
      // A publication with no video track attached yields null from the cast and is skipped.
      if (auto track = std::dynamic_pointer_cast<livekit::VideoTrack>(pub->track())) return track;
    }
  }
  return nullptr;
}

}  // namespace qorvel
