/*
 * Turns the voice room state into what the overlay shows and keeps one VoiceOverlaySync fed with
 * it. The provider builds the sync from the host messenger and the API URL, then subscribes it to
 * preference changes and room changes. Each room change passes through voiceOverlayRoomFrom before
 * it reaches the sync.
 */
#include "features/room/voice_overlay_feed.h"

#include "base/config/app_config.h"
#include "core/native/host_messenger.h"
#include "core/preferences/user_preferences_controller.h"
#include "features/room/voice_room_controller.h"

namespace qorvel {

VoiceOverlayRoom voiceOverlayRoomFrom(const VoiceRoomState& state) {
  VoiceOverlayRoom room;
  // Only a connected or reconnecting room is active. Any other status yields an inactive room with
  // no members.
  room.active = state.status == VoiceConnectionStatus::connected ||
                state.status == VoiceConnectionStatus::reconnecting;
  if (!room.active) return room;
  room.members.reserve(state.participants.size());
  for (const ParticipantView& view : state.participants) {
    room.members.append({.name = view.name,
                         .speaking = view.speaking,
                         .muted = view.muted,
                         .avatarUrl = view.avatarUrl.value_or(QString())});
  }
  return room;
}

const state::Provider<std::shared_ptr<VoiceOverlaySync>> voiceOverlaySyncProvider(
    [](state::Ref& ref) {
      auto sync = std::make_shared<VoiceOverlaySync>(ref.read(hostMessengerProvider),
                                                     AppConfig::apiUrl());
      // The listeners hold only a weak pointer, so they never keep the sync alive; once it is gone
      // they do nothing.
      std::weak_ptr<VoiceOverlaySync> weak = sync;
      ref.listen(
          userPreferencesProvider,
          [weak](const UserPreferences& next) {
            if (const auto live = weak.lock()) live->preferencesChanged(next);
          },
          true);
      ref.listen(
          voiceRoomProvider,
          [weak](const VoiceRoomState& next) {
            if (const auto live = weak.lock()) live->roomChanged(voiceOverlayRoomFrom(next));
          },
          true);
      return sync;
    });

}  // namespace qorvel
