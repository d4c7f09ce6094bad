#pragma once

#include "core/models/channel.h"
#include "design_system/widgets/app_connection_tone.h"
#include "features/room/voice_room_state.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

namespace qorvel {

struct AppColorScheme;

// What the room page derives from the voice state on every render, apart from the widgets.
namespace room_rules {

// The status line under the channel name.
QString statusText(VoiceConnectionStatus status);
AppConnectionTone statusTone(VoiceConnectionStatus status);
// Connecting, connected or reconnecting: the dock shows its controls.
bool isActive(VoiceConnectionStatus status);
// The round trip beside the speed glyph: "42ms", or "…ms" while unknown.
QString rttText(const VoiceRoomState& state);
// The colour of the round trip and its glyph, from round trip, loss and link quality.
QColor latencyColor(const VoiceRoomState& state, const AppColorScheme& colors);
// The channel the lock and password actions work on: the state's, else the page's.
const Channel& currentChannel(const VoiceRoomState& state, const Channel& pageChannel);
// The channel the page moves on to: the room's, once the room that was on the page's channel
// went on in another one (a moderator moved the user); none otherwise, so a join the lock gate
// refused, which leaves the old room in place, does not take the page over.
std::optional<Channel> movedToChannel(const VoiceRoomState& state, const Channel& pageChannel, bool wasOnPageChannel);
// Owners and admins of the current channel's community.
bool isManager(const VoiceRoomState& state, const Channel& pageChannel);
// The first participant sharing a screen.
std::optional<ParticipantView> sharer(const VoiceRoomState& state);
// The collapsed chat's badge: the count up to 99, then "99+"; empty for none.
QString chatBadgeText(qsizetype count);
// A chat message's time: local hours and minutes, "09:05".
QString chatTimeText(const QDateTime& createdAt);

}  // namespace room_rules

}  // namespace qorvel
