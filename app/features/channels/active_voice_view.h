#pragma once

#include "core/models/channel.h"
#include "features/room/voice_room_state.h"
#include "platform/state/state.h"

#include <QColor>
#include <QString>

#include <optional>

namespace qorvel {

// What the active-voice card reads from the voice room.
struct ActiveVoiceView {
  std::optional<Channel> channel;
  VoiceConnectionStatus status = VoiceConnectionStatus::idle;
  bool microphoneEnabled = false;
  bool deafened = false;
  bool sharing = false;
  double localLevel = 0;

  // The card stands while the room has a channel and is not idle.
  bool shown() const { return channel.has_value() && status != VoiceConnectionStatus::idle; }
  // Everything but the level: a change here redraws the card, the level only its microphone.
  bool sameExceptLevel(const ActiveVoiceView& other) const;
};

ActiveVoiceView activeVoiceViewOf(const VoiceRoomState& room);

// Text, colour and whether the microphone and deafen buttons work, by status.
struct VoiceCardStatusLook {
  QString text;
  QColor color;
  bool togglesEnabled = false;
};
VoiceCardStatusLook voiceCardStatusLook(VoiceConnectionStatus status);

// The voice room's toggles the card runs.
void toggleVoiceMicrophone(state::Container& container);
void toggleVoiceDeafen(state::Container& container);

}  // namespace qorvel
