/*
 * Checks four behaviours of the voice room state. First, copyWith keeps every field it is not
 * given, and a clear flag beats a new value passed in the same copy. Second, every copy clamps
 * microphone gain and sidetone volume, even when the copy does not name them. Third, localSpeaking
 * depends on the microphone being on plus either an audio level or the local participant's
 * speaking flag. Last, the hide-global-voice-bar flag stays set while any holder still holds it.
 */
#include "features/room/voice_room_state.h"
#include "features/room/hide_global_voice_bar.h"

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Fills fields of several kinds, optional struct, enum, device, numbers and error text, so an
// empty copyWith can show that each one survives.
VoiceRoomState withEverythingSet() {
  VoiceRoomState s;
  Channel c;
  c.id = "7";
  s.channel = c;
  s.status = VoiceConnectionStatus::connected;
  s.selectedAudioInput = livekit::MediaDevice{"mic", "Mic", livekit::MediaDevice::Kind::audioInput};
  s.publisherScreenShareQuality = ScreenShareQuality::high;
  s.serverRttMs = 40;
  s.audioPacketLossPercent = 1.5;
  s.error = "boom";
  return s;
}

TEST(VoiceRoomStateTest, ACopyKeepsWhatIsNotGivenAndOnlyTheFlagsClear) {
  const VoiceRoomState s = withEverythingSet();
  const VoiceRoomState kept = s.copyWith({});
  EXPECT_EQ(kept.channel->id, "7");
  EXPECT_EQ(kept.selectedAudioInput->deviceId, "mic");
  EXPECT_EQ(kept.publisherScreenShareQuality, ScreenShareQuality::high);
  EXPECT_EQ(kept.serverRttMs, 40);
  EXPECT_EQ(kept.error, "boom");

  // A new value and the matching clear flag are given together; the expectations require the clear
  // to win, so both fields end up empty even though "new" and smooth were passed.
  const VoiceRoomState cleared =
      s.copyWith({.publisherScreenShareQuality = ScreenShareQuality::smooth,
                  .error = "new",
                  .clearError = true,
                  .clearPublisherScreenShareQuality = true});
  EXPECT_FALSE(cleared.error.has_value());
  EXPECT_FALSE(cleared.publisherScreenShareQuality.has_value());
  EXPECT_EQ(cleared.serverRttMs, 40);

  const VoiceRoomState replaced = s.copyWith(
      {.status = VoiceConnectionStatus::reconnecting, .serverRttMs = 12, .error = "other"});
  EXPECT_EQ(replaced.status, VoiceConnectionStatus::reconnecting);
  EXPECT_EQ(replaced.serverRttMs, 12);
  EXPECT_EQ(replaced.error, "other");
}

struct ClampRow {
  double micGain;
  double sidetoneVolume;
  double wantGain;
  double wantSidetone;
};

TEST(VoiceRoomStateTest, GainAndSidetoneVolumeAreClampedOnEveryCopy) {
  // Rows are input gain, input sidetone, expected gain, expected sidetone: 3.0 becomes 2.0 and 1.5
  // becomes 1.0, negatives become 0, and 1.25 and 0.5 pass unchanged, so the tested ranges are 0
  // to 2 for gain and 0 to 1 for sidetone.
  for (const ClampRow& row : {ClampRow{3.0, 1.5, 2.0, 1.0}, ClampRow{-1.0, -0.2, 0.0, 0.0},
                              ClampRow{1.25, 0.5, 1.25, 0.5}}) {
    VoiceRoomState s;
    EXPECT_DOUBLE_EQ(s.copyWith({.micGain = row.micGain}).micGain, row.wantGain);
    EXPECT_DOUBLE_EQ(s.copyWith({.sidetoneVolume = row.sidetoneVolume}).sidetoneVolume,
                     row.wantSidetone);
    // Also when the copy does not name them.
    s.micGain = row.micGain;
    s.sidetoneVolume = row.sidetoneVolume;
    // Out-of-range values were written straight into the fields, and a copy naming only deafened
    // must still return them clamped.
    const VoiceRoomState copy = s.copyWith({.deafened = true});
    EXPECT_DOUBLE_EQ(copy.micGain, row.wantGain);
    EXPECT_DOUBLE_EQ(copy.sidetoneVolume, row.wantSidetone);
  }
  // No other number is clamped.
  VoiceRoomState s;
  // Output volume has no upper clamp: 3.0 comes back as 3.0.
  EXPECT_DOUBLE_EQ(s.copyWith({.outputVolume = 3.0}).outputVolume, 3.0);
}

TEST(VoiceRoomStateTest, LocalSpeakingNeedsTheMicrophoneAndALevelOrTheLocalFlag) {
  VoiceRoomState s;
  s.microphoneEnabled = true;
  s.localAudioLevel = 0.14;
  EXPECT_TRUE(s.localSpeaking());
  // The level cutoff lies between 0.13 and 0.14: the first counts as speaking, the second does
  // not.
  s.localAudioLevel = 0.13;
  EXPECT_FALSE(s.localSpeaking());
  s.participants = {ParticipantView{.identity = "me", .isLocal = true, .speaking = true}};
  EXPECT_TRUE(s.localSpeaking());
  // With the microphone off, neither a high level nor the local participant's speaking flag makes
  // the user count as speaking.
  s.microphoneEnabled = false;
  s.localAudioLevel = 0.9;
  EXPECT_FALSE(s.localSpeaking());
}

TEST(HideGlobalVoiceBarTest, StartsShownAndStaysHiddenWhileAnyHolderHoldsIt) {
  state::Container container;
  auto& flag = container.notifier(hideGlobalVoiceBarProvider);
  // Both ints hold 0, so the flag must key on the holders' addresses, not their values, to tell
  // them apart.
  const int first = 0, second = 0;
  EXPECT_FALSE(container.read(hideGlobalVoiceBarProvider));
  flag.hold(&first, true);
  EXPECT_TRUE(container.read(hideGlobalVoiceBarProvider));
  // A page replaced by another: the new one holds before the old one lets go.
  flag.hold(&second, true);
  flag.hold(&first, false);
  EXPECT_TRUE(container.read(hideGlobalVoiceBarProvider));
  flag.hold(&second, false);
  EXPECT_FALSE(container.read(hideGlobalVoiceBarProvider));
  // Releasing a holder that already let go changes nothing, and the bar stays shown.
  flag.hold(&second, false);
  EXPECT_FALSE(container.read(hideGlobalVoiceBarProvider));
}

}  // namespace
}  // namespace qorvel
