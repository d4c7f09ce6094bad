#include "features/profile/voice_preferences.h"

#include "core/preferences/user_preferences_controller.h"
#include "features/room/voice_room_controller.h"

namespace qorvel {

QCoro::Task<void> updateVoicePreferences(state::Container& container, UserPreferences next) {
  container.notifier(userPreferencesProvider).update(next);
  if (container.read(voiceRoomProvider).status == VoiceConnectionStatus::idle) co_return;
  VoiceRoomController& room = container.notifier(voiceRoomProvider);
  co_await room.setOutputVolume(next.outputVolume);
  co_await room.setMicGain(next.micGain);
  co_await room.setAudioProcessing(next.noiseSuppressionMode, next.echoCancellation, next.autoGainControl);
  co_await room.setTransmissionMode(next.transmissionMode);
  co_await room.setSidetoneEnabled(next.sidetoneEnabled);
  co_await room.setSidetoneVolume(next.sidetoneVolume);
}

}  // namespace qorvel
