/*
 * Builds the next VoiceRoomState from the current one and a Changes record, and tells whether the
 * local user is speaking. copyWith copies the whole record, overwrites each field that Changes
 * gives, then applies the two clear flags after the given values so a clear wins, and last clamps
 * micGain and sidetoneVolume whether or not they were given.
 */
#include "features/room/voice_room_state.h"

#include <algorithm>

namespace qorvel {

namespace {

// Plain fields: an empty given leaves the field as it was, so a Changes with only status set
// alters nothing else.
template <typename T>
void take(T& field, const std::optional<T>& given) {
  if (given) field = *given;
}

// Optional fields: a given value replaces the whole optional, but an empty given cannot reset it;
// only error and publisherScreenShareQuality can be emptied, by their flags below.
template <typename T>
void take(std::optional<T>& field, const std::optional<T>& given) {
  if (given) field = given;
}

}  // namespace

VoiceRoomState VoiceRoomState::copyWith(const Changes& c) const {
  VoiceRoomState next = *this;
  take(next.channel, c.channel);
  take(next.status, c.status);
  take(next.participants, c.participants);
  take(next.messages, c.messages);
  take(next.audioInputs, c.audioInputs);
  take(next.audioOutputs, c.audioOutputs);
  take(next.selectedAudioInput, c.selectedAudioInput);
  take(next.selectedAudioOutput, c.selectedAudioOutput);
  take(next.microphoneEnabled, c.microphoneEnabled);
  take(next.screenSharing, c.screenSharing);
  take(next.participantVolumes, c.participantVolumes);
  take(next.deafened, c.deafened);
  take(next.outputVolume, c.outputVolume);
  take(next.screenShareVolume, c.screenShareVolume);
  take(next.screenShareMuted, c.screenShareMuted);
  take(next.screenShareWatchMode, c.screenShareWatchMode);
  take(next.screenShareViewerQuality, c.screenShareViewerQuality);
  take(next.publisherScreenShareQuality, c.publisherScreenShareQuality);
  take(next.micGain, c.micGain);
  take(next.noiseSuppressionMode, c.noiseSuppressionMode);
  take(next.echoCancellation, c.echoCancellation);
  take(next.autoGainControl, c.autoGainControl);
  take(next.sidetoneEnabled, c.sidetoneEnabled);
  take(next.sidetoneVolume, c.sidetoneVolume);
  take(next.transmissionMode, c.transmissionMode);
  take(next.pttActive, c.pttActive);
  take(next.adminMuted, c.adminMuted);
  take(next.microphoneTesting, c.microphoneTesting);
  take(next.microphoneTestLevel, c.microphoneTestLevel);
  take(next.localAudioLevel, c.localAudioLevel);
  take(next.serverRttMs, c.serverRttMs);
  take(next.audioPacketLossPercent, c.audioPacketLossPercent);
  take(next.connectionQuality, c.connectionQuality);
  take(next.sending, c.sending);
  take(next.error, c.error);
  // Runs after the takes, so a Changes with both error set and clearError true ends with no error.
  if (c.clearError) next.error.reset();
  if (c.clearPublisherScreenShareQuality) next.publisherScreenShareQuality.reset();
  // Also when not given: a record built from outside values never carries
  // them out of range.
  next.micGain = std::clamp(next.micGain, 0.0, 2.0);
  // Example: micGain 3.0 becomes 2.0 and sidetoneVolume 1.4 becomes 1.0; -0.2 becomes 0.0 for
  // either.
  next.sidetoneVolume = std::clamp(next.sidetoneVolume, 0.0, 1.0);
  return next;
}

// A microphone that is off is never speaking. A level of 0.14 or more, for example 0.2, answers
// true without looking at the views; below it, the first view marked local decides, and with no
// local view the answer is false.
bool VoiceRoomState::localSpeaking() const {
  if (!microphoneEnabled) return false;
  if (localAudioLevel >= 0.14) return true;
  for (const ParticipantView& view : participants) {
    if (view.isLocal) return view.speaking;
  }
  return false;
}

}  // namespace qorvel
