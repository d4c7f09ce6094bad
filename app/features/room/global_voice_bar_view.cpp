/*
 * Turns a VoiceRoomState and the hide flag into the plain values the global voice bar draws. The
 * status text and tone are chosen from the connection status.
 */
#include "features/room/global_voice_bar_view.h"

#include <algorithm>

namespace qorvel {

namespace {

QString statusTextOf(VoiceConnectionStatus status) {
  switch (status) {
    case VoiceConnectionStatus::idle:
      return {};
    case VoiceConnectionStatus::connecting:
      return QStringLiteral("连接中");
    case VoiceConnectionStatus::connected:
      return QStringLiteral("语音已连接");
    case VoiceConnectionStatus::reconnecting:
      return QStringLiteral("重连中");
    case VoiceConnectionStatus::disconnected:
      return QStringLiteral("已断开");
    case VoiceConnectionStatus::error:
      return QStringLiteral("连接失败");
  }
  return {};
}

GlobalVoiceBarView::Tone toneOf(VoiceConnectionStatus status) {
  switch (status) {
    case VoiceConnectionStatus::connected:
      return GlobalVoiceBarView::Tone::success;
    case VoiceConnectionStatus::connecting:
    case VoiceConnectionStatus::reconnecting:
      return GlobalVoiceBarView::Tone::warning;
    // Idle, disconnected and error all take the error tone.
    default:
      return GlobalVoiceBarView::Tone::error;
  }
}

}  // namespace

bool GlobalVoiceBarView::sameExceptLevel(const GlobalVoiceBarView& other) const {
  // Channels are compared by id and name only, so other channel fields do not trigger a redraw.
  // tone and statusText are left out because both follow from status.
  const auto id = [](const std::optional<Channel>& c) { return c ? std::optional<QString>(c->id) : std::nullopt; };
  const auto name = [](const std::optional<Channel>& c) { return c ? c->name : QString(); };
  return shown == other.shown && id(channel) == id(other.channel) && name(channel) == name(other.channel) &&
         status == other.status && channelLine == other.channelLine && shareGlyph == other.shareGlyph &&
         microphoneOn == other.microphoneOn && deafened == other.deafened &&
         microphoneUsable == other.microphoneUsable && deafenUsable == other.deafenUsable;
}

GlobalVoiceBarView globalVoiceBarViewOf(const VoiceRoomState& room, bool hiddenByRoomPage) {
  GlobalVoiceBarView view;
  // The bar is shown only with a channel, a non-idle status and no page holding the hide flag.
  view.shown = room.channel.has_value() && room.status != VoiceConnectionStatus::idle && !hiddenByRoomPage;
  view.channel = room.channel;
  view.status = room.status;
  view.tone = toneOf(room.status);
  view.statusText = statusTextOf(room.status);
  view.shareGlyph = std::any_of(room.participants.begin(), room.participants.end(),
                                [](const ParticipantView& p) { return p.screenSharing; });
  // The share hint follows the room's own share or any participant's. shareGlyph follows
  // room.participants only, so a room share with no participant sharing adds the hint but keeps
  // the sound-wave glyph.
  const bool sharing = room.screenSharing || view.shareGlyph;
  view.channelLine = (room.channel ? room.channel->name : QString()) +
                     (sharing ? QStringLiteral(" · 正在共享屏幕") : QString());
  // The controls are usable only when connected or reconnecting, and the microphone also needs no
  // admin mute.
  const bool live = room.status == VoiceConnectionStatus::connected || room.status == VoiceConnectionStatus::reconnecting;
  view.microphoneOn = room.microphoneEnabled;
  view.deafened = room.deafened;
  view.microphoneUsable = live && !room.adminMuted;
  view.deafenUsable = live;
  view.level = room.localAudioLevel;
  return view;
}

}  // namespace qorvel
