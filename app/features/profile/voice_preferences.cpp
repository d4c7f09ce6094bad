#include "features/profile/voice_preferences.h"

#include "base/errors/errors.h"
#include "core/preferences/user_preferences_controller.h"
#include "features/room/voice_room_controller.h"
#include "features/room/voice_room_log.h"

namespace qorvel {

namespace {

// One room call; a failure is logged and the next call still runs.
QCoro::Task<void> tolerated(QCoro::Task<void> call, const char* what) {
  try {
    co_await std::move(call);
  } catch (...) {
    qCWarning(lcVoice) << "voice setting" << what << "failed:" << failureText(std::current_exception());
  }
}

// The voice values of the record that the room also stores.
UserPreferences::Changes voiceValuesOf(const UserPreferences& p) {
  UserPreferences::Changes c;
  c.outputVolume = p.outputVolume;
  c.screenShareVolume = p.screenShareVolume;
  c.micGain = p.micGain;
  c.noiseSuppressionMode = p.noiseSuppressionMode;
  c.echoCancellation = p.echoCancellation;
  c.autoGainControl = p.autoGainControl;
  c.sidetoneEnabled = p.sidetoneEnabled;
  c.sidetoneVolume = p.sidetoneVolume;
  c.transmissionMode = p.transmissionMode;
  return c;
}

}  // namespace

QCoro::Task<void> updateVoicePreferences(state::Container& container, UserPreferences next) {
  auto& preferences = container.notifier(userPreferencesProvider);
  preferences.update(next);
  if (container.read(voiceRoomProvider).status == VoiceConnectionStatus::idle) co_return;
  VoiceRoomController& room = container.notifier(voiceRoomProvider);
  co_await tolerated(room.setOutputVolume(next.outputVolume), "output volume");
  co_await tolerated(room.setScreenShareVolume(next.screenShareVolume), "share volume");
  co_await tolerated(room.setMicGain(next.micGain), "microphone gain");
  co_await tolerated(
      room.setAudioProcessing(next.noiseSuppressionMode, next.echoCancellation, next.autoGainControl),
      "audio processing");
  co_await tolerated(room.setTransmissionMode(next.transmissionMode), "transmission mode");
  co_await tolerated(room.setSidetoneEnabled(next.sidetoneEnabled), "sidetone");
  co_await tolerated(room.setSidetoneVolume(next.sidetoneVolume), "sidetone volume");
  // Each call stored the room's own audio record on its way, older values included: the
  // record ends as the page set it.
  preferences.update(preferences.state().copyWith(voiceValuesOf(next)));
}

}  // namespace qorvel
