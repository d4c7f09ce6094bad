/*
 * Converts the voice room's state into the VoicePresence the channel list reads. It copies the
 * room's channel id and status flags and maps each participant into a VoiceMemberView.
 */
#include "features/channels/voice_presence.h"

#include "features/room/voice_room_controller.h"

#include <algorithm>

namespace qorvel {

bool VoicePresence::joinedHere(const Channel& channel) const {
  // A text channel with the same id never counts as joined.
  return channel.type == QStringLiteral("voice") && active && channelId == channel.id;
}

bool VoicePresence::connectedHere(const QString& id) const {
  return active && !failed && channelId == id;
}

bool VoicePresence::anyoneSharing() const {
  return std::any_of(participants.cbegin(), participants.cend(),
                     [](const VoiceMemberView& m) { return m.screenSharing; });
}

VoicePresence voicePresenceOf(const VoiceRoomState& state) {
  VoicePresence presence;
  // With no channel the result is inactive and empty, even if the state lists participants.
  if (!state.channel) return presence;
  presence.channelId = state.channel->id;
  // Any status but idle counts as active, including error, so failed is set alongside active.
  presence.active = state.status != VoiceConnectionStatus::idle;
  presence.failed = state.status == VoiceConnectionStatus::error;
  presence.participants.reserve(state.participants.size());
  for (const ParticipantView& p : state.participants) {
    presence.participants.append({.identity = p.identity,
                                  .name = p.name,
                                  .isLocal = p.isLocal,
                                  .speaking = p.speaking,
                                  .muted = p.muted,
                                  .screenSharing = p.screenSharing,
                                  .audioLevel = p.audioLevel,
                                  .avatarUrl = p.avatarUrl});
  }
  return presence;
}

}  // namespace qorvel
