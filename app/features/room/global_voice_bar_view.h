#pragma once

#include "core/models/channel.h"
#include "features/room/voice_room_state.h"

#include <QString>

#include <optional>

namespace qorvel {

// What the global voice bar shows of the voice room, apart from colours.
struct GlobalVoiceBarView {
  enum class Tone { success, warning, error };

  bool shown = false;
  std::optional<Channel> channel;
  VoiceConnectionStatus status = VoiceConnectionStatus::idle;
  Tone tone = Tone::error;
  QString statusText;
  QString channelLine;       // the name, and the sharing hint
  bool shareGlyph = false;   // a member's share is on the air
  bool microphoneOn = false;
  bool deafened = false;
  bool microphoneUsable = false;  // live and not muted by an admin
  bool deafenUsable = false;      // live
  double level = 0;

  // Everything but the level: a change here redraws the bar, the level only its microphone.
  bool sameExceptLevel(const GlobalVoiceBarView& other) const;
};

GlobalVoiceBarView globalVoiceBarViewOf(const VoiceRoomState& room, bool hiddenByRoomPage);

}  // namespace qorvel
