#include "features/profile/voice_preferences.h"

#include "tests/app/features/room/voice_room_fixture.h"

namespace qorvel {
namespace {

using testing::awaitTask;

class VoicePreferencesTest : public test::VoiceRoomFixture {
 protected:
  UserPreferences changed(const UserPreferences::Changes& changes) { return prefs().copyWith(changes); }
};

TEST_F(VoicePreferencesTest, WithoutARoomTheRecordIsOnlyStored) {
  awaitTask(updateVoicePreferences(*container, changed({.micGain = 1.5, .sidetoneEnabled = true})));
  EXPECT_DOUBLE_EQ(prefs().micGain, 1.5);
  EXPECT_TRUE(prefs().sidetoneEnabled);
  EXPECT_EQ(st().status, VoiceConnectionStatus::idle);
  EXPECT_TRUE(hostCalls("zandrel/mic_gain").isEmpty());
  EXPECT_TRUE(hostCalls("zandrel/sidetone").isEmpty());
}

TEST_F(VoicePreferencesTest, AnOpenRoomTakesEveryVoiceValueOfTheRecord) {
  updatePrefs([](UserPreferences::Changes& c) { c.autoGainControl = false; });
  join("7");
  // One value changes; the room is handed all of them.
  awaitTask(updateVoicePreferences(*container, changed({.outputVolume = 0.3, .micGain = 0.5,
                                                        .echoCancellation = false, .sidetoneVolume = 0.8,
                                                        .transmissionMode = TransmissionMode::pushToTalk})));
  EXPECT_DOUBLE_EQ(prefs().outputVolume, 0.3);
  EXPECT_DOUBLE_EQ(st().outputVolume, 0.3);
  EXPECT_DOUBLE_EQ(st().micGain, 0.5);
  EXPECT_DOUBLE_EQ(st().sidetoneVolume, 0.8);
  EXPECT_EQ(st().transmissionMode, TransmissionMode::pushToTalk);
  EXPECT_FALSE(st().echoCancellation);
  EXPECT_EQ(hostCalls("zandrel/mic_gain").last(), R"(zandrel/mic_gain setGain {"gain": 0.5})");
}

// The share volume reaches an open room too, and the record ends as the page set it: the
// room's calls store its own, older values on the way, and one of them may fail.
TEST_F(VoicePreferencesTest, TheShareVolumeReachesTheRoomAndTheRecordEndsAsSet) {
  join("7");
  awaitTask(updateVoicePreferences(*container, changed({.screenShareVolume = 0.4})));
  EXPECT_DOUBLE_EQ(st().screenShareVolume, 0.4);
  EXPECT_DOUBLE_EQ(prefs().screenShareVolume, 0.4);

  // Push-to-talk cannot start its key hook: the calls after it still run, and the record
  // keeps what the page chose.
  host.script("app/windows_ptt/methods", "start", channels::MethodReply::error("FAILED", "no hook"));
  awaitTask(updateVoicePreferences(*container, changed({.screenShareVolume = 0.7,
                                                        .sidetoneVolume = 0.6,
                                                        .transmissionMode = TransmissionMode::pushToTalk})));
  EXPECT_DOUBLE_EQ(st().screenShareVolume, 0.7);
  EXPECT_DOUBLE_EQ(st().sidetoneVolume, 0.6);
  EXPECT_DOUBLE_EQ(prefs().screenShareVolume, 0.7);
  EXPECT_DOUBLE_EQ(prefs().sidetoneVolume, 0.6);
  EXPECT_EQ(prefs().transmissionMode, TransmissionMode::pushToTalk);
}

TEST_F(VoicePreferencesTest, ARoomStillConnectingIsHandedTheValuesToo) {
  scriptJoin("7", /*holdToken=*/true);
  auto connected = start(voice().connect(voiceChannel("7")));
  ASSERT_TRUE(waitFor([&] { return st().status == VoiceConnectionStatus::connecting; }));
  awaitTask(updateVoicePreferences(*container, changed({.outputVolume = 0.25})));
  EXPECT_DOUBLE_EQ(st().outputVolume, 0.25);
  server.releaseHeld();
  ASSERT_TRUE(waitFor([&] { return *connected; }));
}

}  // namespace
}  // namespace qorvel
