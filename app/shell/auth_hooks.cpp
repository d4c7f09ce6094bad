/*
 * Supplies the sign-in hooks: before a ban signs the user out, the voice room is left, and after a
 * sign-in the sound cues are unlocked.
 */
#include "shell/auth_hooks.h"

#include "features/room/voice_cues.h"
#include "features/room/voice_room_controller.h"

namespace qorvel {

namespace {

QCoro::Task<void> leaveVoiceRoom(state::Container& container) {
  co_await container.notifier(voiceRoomProvider).leave();
}

QCoro::Task<void> unlockCues() {
  co_await VoiceCues::unlock();
}

}  // namespace

AuthHooks shellAuthHooks() {
  return AuthHooks{.beforeBanSignOut = leaveVoiceRoom, .afterSignIn = unlockCues};
}

}  // namespace qorvel
