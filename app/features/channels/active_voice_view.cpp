/*
 * Reduces the voice room's state to the fields the active-voice card draws, maps each connection
 * status to its text, colour and whether the microphone and deafen buttons work, and starts those
 * two toggles without waiting for them.
 */
#include "features/channels/active_voice_view.h"

#include "base/async/detached.h"
#include "design_system/theme/app_theme.h"
#include "features/room/voice_room_controller.h"

namespace qorvel {

// Channels are compared by id and name only, so other changes to the channel do not redraw the
// card; two views without a channel compare equal here.
bool ActiveVoiceView::sameExceptLevel(const ActiveVoiceView& other) const {
  auto idOf = [](const std::optional<Channel>& c) { return c ? std::optional<QString>(c->id) : std::nullopt; };
  const QString name = channel ? channel->name : QString();
  const QString otherName = other.channel ? other.channel->name : QString();
  return idOf(channel) == idOf(other.channel) && name == otherName && status == other.status &&
         microphoneEnabled == other.microphoneEnabled && deafened == other.deafened && sharing == other.sharing;
}

ActiveVoiceView activeVoiceViewOf(const VoiceRoomState& room) {
  ActiveVoiceView view;
  view.channel = room.channel;
  view.status = room.status;
  view.microphoneEnabled = room.microphoneEnabled;
  view.deafened = room.deafened;
  view.sharing = room.screenSharing;
  view.localLevel = room.localAudioLevel;
  return view;
}

VoiceCardStatusLook voiceCardStatusLook(VoiceConnectionStatus status) {
  const AppTheme& theme = AppTheme::current();
  // Toggles are allowed only for connected and reconnecting; every other status shows an error or
  // warning colour with the buttons off.
  switch (status) {
    case VoiceConnectionStatus::idle:
      return {QStringLiteral("未连接语音"), theme.colors.error, false};
    case VoiceConnectionStatus::connecting:
      return {QStringLiteral("正在连接语音"), theme.semantic.warning, false};
    case VoiceConnectionStatus::connected:
      return {QStringLiteral("语音已连接"), theme.semantic.success, true};
    case VoiceConnectionStatus::reconnecting:
      return {QStringLiteral("网络波动，正在重连"), theme.semantic.warning, true};
    case VoiceConnectionStatus::disconnected:
      return {QStringLiteral("语音连接已断开"), theme.colors.error, false};
    case VoiceConnectionStatus::error:
      return {QStringLiteral("语音连接失败"), theme.colors.error, false};
  }
  // Reached only for a value outside the listed statuses: empty text, an invalid colour and
  // toggles off.
  return {};
}

void toggleVoiceMicrophone(state::Container& container) {
  // Detached: the card does not wait for the toggle; the new state comes back through the room
  // subscription.
  detached(container.notifier(voiceRoomProvider).toggleMicrophone(), "microphone from the voice card");
}

void toggleVoiceDeafen(state::Container& container) {
  detached(container.notifier(voiceRoomProvider).toggleDeafen(), "deafen from the voice card");
}

}  // namespace qorvel
