/*
 * Exercises the voice room controller's audio side against the simulated media engine and a
 * recording host. It covers the microphone and deafen toggles, member and output volumes,
 * microphone gain, audio processing, sidetone monitoring, device choice, stored preferences and
 * push-to-talk. Most tests join room 7 through the fixture and act through voice(). They then
 * check the controller state via st(), the stored preferences via prefs(), the engine's simulated
 * tracks, and the host calls recorded per channel. Key events reach the controller through a sink
 * on the host side of the push-to-talk event channel, which exists only while the controller
 * listens.
 */
#include "tests/app/features/room/voice_room_fixture.h"

#include "platform/channels/event_channel.h"

namespace qorvel::test {
namespace {

using Status = VoiceConnectionStatus;
using livekit::TrackKind;
using livekit::TrackSource;
using testing::awaitTask;

// The text expected after each error prefix when a scripted engine call fails with a reason such
// as "busy", "gone" or "device lost"; tests compare the whole prefixed string, so a change to it
// breaks every such check.
const QString kGeneric = QStringLiteral("操作失败，请检查网络后重试");

class VoiceRoomAudioTest : public VoiceRoomFixture {
 public:
  // Installs the host-side stream handler after the base set-up. The sink is stored when the
  // controller starts listening and dropped when it cancels, so sink.has_value() shows whether
  // anyone is listening for keys.
  void SetUp() override {
    VoiceRoomFixture::SetUp();
    hostEvents.setStreamHandler({
        .onListen = [this](const channels::Value&, channels::EventSink s) { sink = s; },
        .onCancel = [this](const channels::Value&) { sink.reset(); },
    });
  }
  // Removes the handler, which captures this, before the base teardown destroys the container, so
  // a cancel sent during that teardown finds no handler.
  void TearDown() override {
    hostEvents.setStreamHandler({});
    VoiceRoomFixture::TearDown();
  }
  // A key event from the host.
  void key(bool down, bool injected = false) {
    // An ASSERT in a void helper only returns from the helper; the calling test goes on running,
    // but the failure is still recorded.
    ASSERT_TRUE(sink.has_value());
    sink->success(channels::ValueMap{{"type", down ? "keyDown" : "keyUp"},
                                     {"virtualKey", 86},
                                     {"scanCode", 47},
                                     {"injected", injected}});
  }
  std::shared_ptr<livekit::SimulatedLocalAudioTrack> mic() { return local()->microphoneTrack(); }
  // Yields null when the publication has no track or its track is not a simulated remote audio
  // track, so callers dereference it only for subscribed audio publications.
  std::shared_ptr<livekit::SimulatedRemoteAudioTrack> remoteAudio(
      const std::shared_ptr<livekit::SimulatedRemoteTrackPublication>& pub) {
    return std::dynamic_pointer_cast<livekit::SimulatedRemoteAudioTrack>(pub->track());
  }
  // Returns the newest recorded call on the sidetone channel, or an empty string when there has
  // been none.
  QString lastSidetoneCall() const {
    const QStringList calls = hostCalls("zandrel/sidetone");
    return calls.isEmpty() ? QString() : calls.last();
  }
  // Recorded calls have the form "channel method arguments", so the second space-separated part is
  // the method; value(1) gives an empty string when there is no call at all.
  QString lastSidetoneMethod() const {
    const QStringList parts = lastSidetoneCall().split(' ');
    return parts.value(1);
  }

  // Host end of the push-to-talk event channel; the controller listens on the app end of the same
  // link.
  channels::EventChannel hostEvents{link.host(), "app/windows_ptt/events"};
  std::optional<channels::EventSink> sink;
};

// ---- toggles ------------------------------------------------------------------------------------

TEST_F(VoiceRoomAudioTest, TheMicrophoneToggleRefusesWithTheMatchingText) {
  // Covers three refusal cases in turn: deafened, admin-muted and push-to-talk. Each case checks
  // both the error text and that the microphone stays closed.
  join("7");
  ASSERT_TRUE(st().microphoneEnabled);
  awaitTask(voice().toggleMicrophone());
  EXPECT_FALSE(st().microphoneEnabled);
  EXPECT_EQ(voiceHost->cues.last(), "micOff");

  // Deafened: switching on is refused.
  awaitTask(voice().toggleDeafen());
  awaitTask(voice().toggleMicrophone());
  EXPECT_EQ(st().error, "请先关闭闭音，再开启麦克风");
  EXPECT_FALSE(st().microphoneEnabled);
  awaitTask(voice().toggleDeafen());
  EXPECT_FALSE(st().error.has_value());
  EXPECT_FALSE(st().microphoneEnabled);  // undeafening never reopens it

  awaitTask(voice().toggleMicrophone());
  EXPECT_TRUE(st().microphoneEnabled);
  EXPECT_EQ(voiceHost->cues.last(), "micOn");
  // Admin-muted: switching off is allowed, on is refused.
  local()->setPermissions({.canPublishSources = {TrackSource::screenShare}});
  EXPECT_TRUE(st().adminMuted);
  awaitTask(voice().toggleMicrophone());
  EXPECT_FALSE(st().microphoneEnabled);
  awaitTask(voice().toggleMicrophone());
  EXPECT_EQ(st().error, "你已被管理员静音，暂时不能开启麦克风");
  EXPECT_FALSE(st().microphoneEnabled);

  // Empty permissions lift the admin mute. The microphone is still off here, and push-to-talk then
  // refuses the toggle in both directions.
  local()->setPermissions({});
  awaitTask(voice().setTransmissionMode(TransmissionMode::pushToTalk));
  // Two toggles in a row, so that neither an on nor an off request gets past push-to-talk mode.
  for (int i = 0; i < 2; ++i) {
    awaitTask(voice().toggleMicrophone());
    EXPECT_EQ(st().error, "当前为按键说话模式，请按住设定按键发言");
  }
  EXPECT_FALSE(st().microphoneEnabled);
}

TEST_F(VoiceRoomAudioTest, AFailedMicrophoneSwitchIsReportedWithItsPrefix) {
  join("7");
  // Only the next setMicrophoneEnabled call fails. The toggle reports the switch prefix plus the
  // generic text, and the state keeps the microphone on as it was.
  engine->control().failNext("setMicrophoneEnabled", "busy");
  awaitTask(voice().toggleMicrophone());
  EXPECT_EQ(st().error, "无法切换麦克风：" + kGeneric);
  EXPECT_TRUE(st().microphoneEnabled);
}

TEST_F(VoiceRoomAudioTest, DeafenDisablesEveryRemoteTrackAndRestoresEachOnesVolume) {
  join("7");
  // Ann publishes a microphone track and a screen-share audio track. Deafen must silence both, but
  // undeafening must re-enable only the tracks that were enabled before.
  auto bob = room()->addRemoteParticipant({.identity = "bob", .name = "Bob"});
  auto ann = room()->addRemoteParticipant({.identity = "ann", .name = "Ann"});
  auto bobVoice = bob->publishTrack(TrackKind::audio, TrackSource::microphone);
  auto annVoice = ann->publishTrack(TrackKind::audio, TrackSource::microphone);
  auto annShare = ann->publishTrack(TrackKind::audio, TrackSource::screenShareAudio);
  // Lets the subscriptions of the three publications reach the controller before volumes are set.
  drain();
  awaitTask(voice().setParticipantVolume("bob", 2.0));
  awaitTask(voice().setParticipantVolume("ann", 0.5));
  // The expected track volumes fit g itself for a gain g up to one, and 1 + 4×(g − 1) above one.
  // For example, 2.0 gives 5.0, and 1.5 in the next test gives 3.0.
  EXPECT_DOUBLE_EQ(remoteAudio(bobVoice)->volume(), 5.0);  // 2 x 1 on WebRTC's scale
  EXPECT_DOUBLE_EQ(remoteAudio(annVoice)->volume(), 0.5);
  EXPECT_FALSE(annShare->isEnabled());  // not watching the share

  awaitTask(voice().toggleDeafen());
  EXPECT_TRUE(st().deafened);
  EXPECT_FALSE(st().microphoneEnabled);
  EXPECT_FALSE(bobVoice->isEnabled());
  EXPECT_FALSE(annVoice->isEnabled());
  EXPECT_FALSE(annShare->isEnabled());
  EXPECT_EQ(voiceHost->cues.last(), "deafenOn");

  awaitTask(voice().toggleDeafen());
  EXPECT_TRUE(bobVoice->isEnabled());
  EXPECT_TRUE(annVoice->isEnabled());
  EXPECT_FALSE(annShare->isEnabled());
  EXPECT_DOUBLE_EQ(remoteAudio(bobVoice)->volume(), 5.0);
  EXPECT_DOUBLE_EQ(remoteAudio(annVoice)->volume(), 0.5);
  EXPECT_EQ(voiceHost->cues.last(), "deafenOff");

  // The output volume scales every member volume: at 0.0 both tracks go to 0.0 whatever their
  // member gain.
  awaitTask(voice().setOutputVolume(0.0));
  EXPECT_DOUBLE_EQ(remoteAudio(bobVoice)->volume(), 0.0);
  EXPECT_DOUBLE_EQ(remoteAudio(annVoice)->volume(), 0.0);
}

TEST_F(VoiceRoomAudioTest, AMemberVolumeReachesEveryOneOfTheirPublicationsAndIsKeptForAbsentOnes) {
  join("7");
  auto bob = room()->addRemoteParticipant({.identity = "bob", .name = "Bob"});
  auto first = bob->publishTrack(TrackKind::audio, TrackSource::microphone);
  // Bob's second track has an unknown source. The member volume still reaches it, so the volume is
  // set on every audio publication of the member, not only the microphone.
  auto second = bob->publishTrack(TrackKind::audio, TrackSource::unknown);
  drain();
  awaitTask(voice().setParticipantVolume("bob", 1.5));
  EXPECT_DOUBLE_EQ(remoteAudio(first)->volume(), 3.0);
  EXPECT_DOUBLE_EQ(remoteAudio(second)->volume(), 3.0);
  // Bob's entry is read from the second position of the participant list.
  EXPECT_DOUBLE_EQ(st().participants.value(1).volume, 1.5);
  // A member not in the room still gets a stored volume. The value 9.0 is stored as 2.0, so member
  // volumes are capped at 2.
  awaitTask(voice().setParticipantVolume("nobody", 9.0));
  EXPECT_DOUBLE_EQ(prefs().participantVolumes.value("nobody"), 2.0);
  EXPECT_DOUBLE_EQ(prefs().participantVolumes.value("bob"), 1.5);
  // A track subscribed later gets the chosen volume too.
  auto third = bob->publishTrack(TrackKind::audio, TrackSource::unknown);
  drain();
  EXPECT_DOUBLE_EQ(remoteAudio(third)->volume(), 3.0);

  // Setting a member volume goes through the track's enable call. When that call fails, the
  // member-volume prefix plus the generic text is reported.
  engine->control().failNext("enable", "gone");
  awaitTask(voice().setParticipantVolume("bob", 1.0));
  EXPECT_EQ(st().error, "无法调节成员音量：" + kGeneric);
}

// ---- gain, processing and capture ---------------------------------------------------------------

TEST_F(VoiceRoomAudioTest, GainIsClampedAndAppliedByTheHostAndTheTrack) {
  // Automatic gain is switched off first, so these gain changes do not also trigger the capture
  // restart tested further down.
  updatePrefs([](UserPreferences::Changes& c) { c.autoGainControl = false; });
  join("7");
  // Each row holds the requested gain, the clamped gain kept in state and preferences, the
  // expected track volume and the exact host call. For example, 3.0 is clamped to 2.0, sent to the
  // host as 2.0, and the track plays at 5.0.
  struct Row {
    double given, gain, trackVolume;
    const char* hostCall;
  };
  for (const Row& row : {Row{3.0, 2.0, 5.0, R"(zandrel/mic_gain setGain {"gain": 2.0})"},
                         Row{-1.0, 0.0, 0.0, R"(zandrel/mic_gain setGain {"gain": 0.0})"},
                         Row{0.5, 0.5, 0.5, R"(zandrel/mic_gain setGain {"gain": 0.5})"}}) {
    awaitTask(voice().setMicGain(row.given));
    EXPECT_DOUBLE_EQ(st().micGain, row.gain);
    EXPECT_DOUBLE_EQ(prefs().micGain, row.gain);
    EXPECT_EQ(hostCalls("zandrel/mic_gain").last(), row.hostCall);
    EXPECT_DOUBLE_EQ(mic()->volume(), row.trackVolume);
  }
  // Voice isolation is switched off on the track with each gain.
  const QVariantMap strip{{"advanced", QVariantList{QVariantMap{{"voiceIsolation", false}}}}};
  // Only the newest applied constraint set is compared, after the loop, and it must turn voice
  // isolation off.
  EXPECT_EQ(mic()->appliedConstraints().last(), strip);

  // Sidetone and output volumes are clamped to the range 0 to 1, unlike the microphone gain, which
  // goes up to 2.
  awaitTask(voice().setSidetoneVolume(1.5));
  EXPECT_DOUBLE_EQ(st().sidetoneVolume, 1.0);
  awaitTask(voice().setSidetoneVolume(-0.5));
  EXPECT_DOUBLE_EQ(st().sidetoneVolume, 0.0);
  awaitTask(voice().setOutputVolume(4.0));
  EXPECT_DOUBLE_EQ(st().outputVolume, 1.0);
}

// A host whose capture applies the gain answers true: the track then stays at 1, so the gain
// is applied once.
TEST_F(VoiceRoomAudioTest, AGainTheHostAppliesLeavesTheTrackAtOne) {
  updatePrefs([](UserPreferences::Changes& c) { c.autoGainControl = false; });
  join("7");
  // With the host answering true to setGain, the gain is sent to the host once and the track
  // volume stays at 1.0, rather than the 5.0 a gain of 2.0 gives otherwise.
  host.script("zandrel/mic_gain", "setGain", channels::MethodReply::success(true));
  awaitTask(voice().setMicGain(2.0));
  EXPECT_EQ(hostCalls("zandrel/mic_gain").last(), R"(zandrel/mic_gain setGain {"gain": 2.0})");
  EXPECT_DOUBLE_EQ(mic()->volume(), 1.0);
}

TEST_F(VoiceRoomAudioTest, GainAboveOneTakesOverFromAutomaticGainAndRestartsTheCapture) {
  join("7");
  ASSERT_TRUE(st().autoGainControl);
  // A gain above one turns automatic gain off in both state and preferences. It also restarts the
  // microphone capture once, so the new capture options take effect.
  awaitTask(voice().setMicGain(1.2));
  EXPECT_FALSE(st().autoGainControl);
  EXPECT_FALSE(prefs().autoGainControl);
  EXPECT_DOUBLE_EQ(prefs().micGain, 1.2);
  EXPECT_EQ(mic()->restartCount(), 1);
  EXPECT_FALSE(mic()->captureOptions().autoGainControl);
  // Already off: no further restart.
  awaitTask(voice().setMicGain(1.8));
  EXPECT_EQ(mic()->restartCount(), 1);
}

TEST_F(VoiceRoomAudioTest, TheCaptureRestartWaitsWhileTheScreenIsShared) {
  join("7");
  // Starts a screen share so that capture restarts are put off. Calls to the host's denoise
  // channel still go out at once.
  awaitTask(local()->setScreenShareEnabled(true));
  drain();
  ASSERT_TRUE(st().screenSharing);
  awaitTask(voice().setAudioProcessing(NoiseSuppressionMode::off, false, false));
  EXPECT_EQ(mic()->restartCount(), 0);
  // The new options are in place for the deferred restart.
  EXPECT_FALSE(mic()->captureOptions().noiseSuppression);
  EXPECT_FALSE(mic()->captureOptions().echoCancellation);
  // Noise suppression off is sent to the host's denoise channel as disabled with a wet level of
  // 0.0.
  EXPECT_EQ(hostCalls("zandrel/ai_denoise").last().toStdString(),
            R"(zandrel/ai_denoise configure {"enabled": false, "wet": 0.0})");

  local()->unpublishScreenShare();
  drain();
  // With the share gone, the next processing change restarts the capture at once. Only one restart
  // has happened, so the earlier change was not replayed on its own.
  awaitTask(voice().setAudioProcessing(NoiseSuppressionMode::aiSoft, true, false));
  EXPECT_EQ(mic()->restartCount(), 1);
  EXPECT_TRUE(mic()->captureOptions().noiseSuppression);
  // Only the start of the call is compared, because the wet level for the soft AI mode is written
  // as 0.55 and may carry more digits after it.
  EXPECT_TRUE(hostCalls("zandrel/ai_denoise")
                  .last()
                  .startsWith(R"(zandrel/ai_denoise configure {"enabled": true, "wet": 0.55)"));
  EXPECT_EQ(prefs().noiseSuppressionMode, NoiseSuppressionMode::aiSoft);

  // A failed track restart is reported with the audio-processing prefix.
  engine->control().failNext("trackRestart", "device lost");
  awaitTask(voice().setAudioProcessing(NoiseSuppressionMode::basic, true, true));
  EXPECT_EQ(st().error, "无法应用音频处理设置：" + kGeneric);
}

TEST_F(VoiceRoomAudioTest, WithSidetoneTheCaptureRunsWithoutEchoCancellation) {
  join("7");
  EXPECT_TRUE(mic()->captureOptions().echoCancellation);
  // Turning sidetone on restarts the capture once with echo cancellation off, and it is saved in
  // preferences. Turning it off brings echo cancellation back.
  awaitTask(voice().setSidetoneEnabled(true));
  EXPECT_FALSE(mic()->captureOptions().echoCancellation);
  EXPECT_EQ(mic()->restartCount(), 1);
  EXPECT_TRUE(prefs().sidetoneEnabled);
  awaitTask(voice().setSidetoneEnabled(false));
  EXPECT_TRUE(mic()->captureOptions().echoCancellation);
}

// ---- sidetone -----------------------------------------------------------------------------------

struct SidetoneRow {
  // Used as the test's name suffix by the name generator at the end of the instantiation.
  const char* name;
  std::function<void(VoiceRoomAudioTest&)> change;  // from a state where monitoring runs
};

class VoiceRoomSidetoneTest : public VoiceRoomAudioTest,
                              public ::testing::WithParamInterface<SidetoneRow> {};

// Starts from a running sidetone monitor, using the stored output device, sidetone on and volume
// 0.5. The row's change breaks one condition, and the newest sidetone call must then be stop.
TEST_P(VoiceRoomSidetoneTest, MonitoringStopsWhenAnyConditionFails) {
  updatePrefs([](UserPreferences::Changes& c) {
    c.audioOutputId = QString("speaker-1");
    c.sidetoneEnabled = true;
    c.sidetoneVolume = 0.5;
  });
  join("7");
  // Running: started once, then only volume updates.
  EXPECT_TRUE(
      hostCalls("zandrel/sidetone")
          .contains(
              R"(zandrel/sidetone start {"inputDeviceId": "mic-1", "outputDeviceId": "speaker-1", "volume": 0.5})"));
  // Guards against a monitor that was already stopped, so the stop checked at the end can only
  // come from the row's change.
  ASSERT_NE(lastSidetoneMethod().toStdString(), "stop");
  GetParam().change(*this);
  drain();
  EXPECT_EQ(lastSidetoneMethod().toStdString(), "stop");
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, VoiceRoomSidetoneTest,
    ::testing::Values(
        SidetoneRow{"disabled", [](auto& t) { awaitTask(t.voice().setSidetoneEnabled(false)); }},
        SidetoneRow{"microphoneOff", [](auto& t) { awaitTask(t.voice().toggleMicrophone()); }},
        SidetoneRow{"deafened", [](auto& t) { awaitTask(t.voice().toggleDeafen()); }},
        SidetoneRow{"sharingTheScreen",
                    [](auto& t) { awaitTask(t.local()->setScreenShareEnabled(true)); }},
        SidetoneRow{"reconnecting",
                    [](auto& t) {
                      // After the simulated change, the row calls _syncRoom itself, so the final
                      // check does not depend on an event from the room.
                      t.room()->simulateReconnecting();
                      t.voice()._syncRoom();
                    }},
        SidetoneRow{"trackMuted",
                    [](auto& t) {
                      awaitTask(t.mic()->mute());
                      t.voice()._syncRoom();
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoiceRoomAudioTest, ASidetoneVolumeChangeOnTheSameDevicesSendsOnlyTheVolume) {
  updatePrefs([](UserPreferences::Changes& c) { c.sidetoneEnabled = true; });
  join("7");
  // The devices have not changed, so only setVolume is sent, with no new start call.
  awaitTask(voice().setSidetoneVolume(0.75));
  EXPECT_EQ(lastSidetoneCall().toStdString(), R"(zandrel/sidetone setVolume {"volume": 0.75})");
}

// ---- devices ------------------------------------------------------------------------------------

TEST_F(VoiceRoomAudioTest, DeviceChoicesAreStoredAndFailuresReported) {
  const livekit::MediaDevice mic2{"mic-2", "Two", livekit::MediaDevice::Kind::audioInput};
  const livekit::MediaDevice out2{"out-2", "Out", livekit::MediaDevice::Kind::audioOutput};
  // Without a joined room, the selection is dropped entirely and nothing is stored.
  awaitTask(voice().selectAudioInput(mic2));  // no room: nothing
  EXPECT_FALSE(prefs().audioInputId.has_value());
  join("7");
  awaitTask(voice().selectAudioInput(mic2));
  EXPECT_EQ(st().selectedAudioInput, mic2);
  EXPECT_EQ(prefs().audioInputId, "mic-2");
  awaitTask(voice().selectAudioOutput(out2));
  EXPECT_EQ(st().selectedAudioOutput, out2);
  EXPECT_EQ(prefs().audioOutputId, "out-2");

  const livekit::MediaDevice mic3{"mic-3", "Three", livekit::MediaDevice::Kind::audioInput};
  // A failed input switch reports its own text without the generic suffix. The state and stored id
  // stay at mic-2.
  engine->control().failNext("selectAudioInput");
  awaitTask(voice().selectAudioInput(mic3));
  EXPECT_EQ(st().error, "无法切换输入设备");
  EXPECT_EQ(st().selectedAudioInput, mic2);
  EXPECT_EQ(prefs().audioInputId, "mic-2");
  engine->control().failNext("selectAudioOutput");
  awaitTask(voice().selectAudioOutput(out2));
  EXPECT_EQ(st().error, "无法切换输出设备");
}

TEST_F(VoiceRoomAudioTest, TheMicrophoneReopensOnTheChosenInputEveryTime) {
  join("7");
  // Built at run time so the id's text lives on the heap and is shared by every copy.
  const livekit::MediaDevice mic2{QString::fromUtf8(QByteArray("mic-") + "2"), "Two",
                                  livekit::MediaDevice::Kind::audioInput};
  awaitTask(voice().selectAudioInput(mic2));
  // Six off-and-on round trips. After each one, the reopened microphone must still report mic-2 as
  // its selected input.
  for (int i = 0; i < 6; ++i) {
    awaitTask(voice().toggleMicrophone());
    awaitTask(voice().toggleMicrophone());
    ASSERT_TRUE(st().microphoneEnabled);
    ASSERT_TRUE(st().selectedAudioInput.has_value());
    ASSERT_EQ(st().selectedAudioInput->deviceId, "mic-2");
  }
  EXPECT_EQ(prefs().audioInputId, "mic-2");
}

// ---- preferences --------------------------------------------------------------------------------

TEST_F(VoiceRoomAudioTest, EverySetterStoresTheAudioSettingsButNeverDeafenOrAPress) {
  join("7");
  // Each setter below saves its value to preferences. The processing call also stores echo
  // cancellation as off, from its third argument.
  awaitTask(voice().setOutputVolume(0.4));
  awaitTask(voice().setParticipantVolume("bob", 1.25));
  awaitTask(voice().setSidetoneVolume(0.6));
  awaitTask(voice().setAudioProcessing(NoiseSuppressionMode::aiFull, false, false));
  UserPreferences p = prefs();
  EXPECT_DOUBLE_EQ(p.outputVolume, 0.4);
  EXPECT_DOUBLE_EQ(p.participantVolumes.value("bob"), 1.25);
  EXPECT_DOUBLE_EQ(p.sidetoneVolume, 0.6);
  EXPECT_EQ(p.noiseSuppressionMode, NoiseSuppressionMode::aiFull);
  EXPECT_FALSE(p.echoCancellation);

  // Deafening and presses leave the stored record alone.
  const Json before = prefs().toJson();
  awaitTask(voice().toggleDeafen());
  awaitTask(voice().toggleDeafen());
  awaitTask(voice().setTransmissionMode(TransmissionMode::pushToTalk));
  const Json afterMode = prefs().toJson();
  EXPECT_EQ(prefs().transmissionMode, TransmissionMode::pushToTalk);
  awaitTask(voice().setPttActive(true));
  awaitTask(voice().setPttActive(false));
  EXPECT_EQ(prefs().toJson(), afterMode);
  Json expected = before;
  expected["transmission_mode"] = "pushToTalk";
  EXPECT_EQ(afterMode, expected);
}

// ---- push-to-talk -------------------------------------------------------------------------------

TEST(VoiceRoomKeysTest, KeyNamesMapToVirtualKeys) {
  // Single letters A to Z map to the codes shown, and Space maps to 32. Every other name falls
  // back to 86, the same code as KeyV, including F1, a lowercase name, two letters and the empty
  // name.
  const std::pair<const char*, int> rows[] = {{"Space", 32}, {"KeyA", 65},  {"KeyQ", 81},
                                              {"KeyV", 86},  {"KeyZ", 90},  {"F1", 86},
                                              {"keya", 86},  {"KeyAB", 86}, {"", 86}};
  for (const auto& [name, code] : rows)
    EXPECT_EQ(VoiceRoomController::_virtualKeyFor(name), code) << name;
}

TEST_F(VoiceRoomAudioTest, PushToTalkModeClosesTheMicrophoneAndInstallsTheKeyHook) {
  join("7");
  ASSERT_TRUE(st().microphoneEnabled);
  // Clears earlier calls so the comparison below sees exactly the calls made by the mode switch.
  host.calls.clear();
  awaitTask(voice().setTransmissionMode(TransmissionMode::pushToTalk));
  EXPECT_FALSE(st().microphoneEnabled);
  EXPECT_FALSE(st().pttActive);
  // Switching to push-to-talk first stops any hook and then starts it with the stored key's code.
  // With no key set, that is the fallback 86.
  EXPECT_EQ(hostCalls("app/windows_ptt/methods"),
            (QStringList{"app/windows_ptt/methods stop null",
                         R"(app/windows_ptt/methods start {"virtualKey": 86})"}));
  drain();
  key(true);
  // Key events travel over the event channel, so the microphone opens asynchronously and the test
  // waits instead of checking at once.
  ASSERT_TRUE(waitFor([&] { return st().microphoneEnabled; }));
  EXPECT_TRUE(st().pttActive);
  key(false);
  ASSERT_TRUE(waitFor([&] { return !st().microphoneEnabled; }));
  EXPECT_FALSE(st().pttActive);
  // Injected keys never open the microphone.
  key(true, /*injected=*/true);
  drain();
  EXPECT_FALSE(st().microphoneEnabled);

  host.calls.clear();
  // Changing the key restarts the hook with the new code, 32 for Space, and saves the key name.
  awaitTask(voice().setPttKey("Space"));
  EXPECT_EQ(prefs().pttKey, "Space");
  EXPECT_EQ(hostCalls("app/windows_ptt/methods").last(),
            R"(app/windows_ptt/methods start {"virtualKey": 32})");

  // Leaving push-to-talk stops the hook and keeps the microphone closed.
  awaitTask(voice().setTransmissionMode(TransmissionMode::toggle));
  EXPECT_FALSE(st().microphoneEnabled);
  EXPECT_EQ(hostCalls("app/windows_ptt/methods").last(), "app/windows_ptt/methods stop null");
}

TEST_F(VoiceRoomAudioTest, AHostWithoutTheKeyHookLeavesTheSessionConnectedWithoutKeys) {
  // The host answers false to start, meaning no key hook is available. The join still connects,
  // but the controller never listens on the event channel.
  host.script("app/windows_ptt/methods", "start", channels::MethodReply::success(false));
  updatePrefs(
      [](UserPreferences::Changes& c) { c.transmissionMode = TransmissionMode::pushToTalk; });
  join("7");
  EXPECT_EQ(st().status, Status::connected);
  drain();
  EXPECT_FALSE(sink.has_value());  // nobody listens to the keys
  // The hold-to-talk button still works.
  awaitTask(voice().setPttActive(true));
  EXPECT_TRUE(st().microphoneEnabled);
}

struct PttRow {
  const char* name;
  // The expected final state, which must match both the engine's microphone and the controller's
  // pttActive.
  QList<bool> presses;  // in arrival order, all while the first opening is held
  bool open;
};

class VoiceRoomPttOrderTest : public VoiceRoomAudioTest,
                              public ::testing::WithParamInterface<PttRow> {};

// The first press blocks in the engine while the rest arrive. Only one call may be waiting at the
// engine, and after release the microphone ends in the state of the last press in the row.
TEST_P(VoiceRoomPttOrderTest, PressesAndReleasesApplyInOrderAndTheLastDecides) {
  updatePrefs(
      [](UserPreferences::Changes& c) { c.transmissionMode = TransmissionMode::pushToTalk; });
  join("7");
  engine->control().hold("setMicrophoneEnabled");
  // start() runs each press in the background, because awaiting one would block on the held engine
  // call.
  for (const bool press : GetParam().presses) start(voice().setPttActive(press));
  // Only one held engine call may be waiting, so later presses are queued or merged by the
  // controller rather than sent alongside it.
  ASSERT_TRUE(waitFor([&] { return engine->control().waiting("setMicrophoneEnabled") == 1; }));
  engine->control().release("setMicrophoneEnabled");
  ASSERT_TRUE(waitFor([&] { return local()->isMicrophoneEnabled() == GetParam().open; }));
  drain();
  EXPECT_EQ(st().microphoneEnabled, GetParam().open);
  EXPECT_EQ(st().pttActive, GetParam().open);
}

INSTANTIATE_TEST_SUITE_P(Sequences, VoiceRoomPttOrderTest,
                         ::testing::Values(PttRow{"tap", {true, false}, false},
                                           PttRow{"pressReleasePress", {true, false, true}, true},
                                           PttRow{"doublePress", {true, true}, true},
                                           PttRow{"pressRelease2", {true, false, false}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoiceRoomAudioTest, AReleaseClosesTheMicrophoneWhateverTheStatus) {
  updatePrefs(
      [](UserPreferences::Changes& c) { c.transmissionMode = TransmissionMode::pushToTalk; });
  join("7");
  awaitTask(voice().setPttActive(true));
  ASSERT_TRUE(st().microphoneEnabled);
  // A reconnecting room makes presses be ignored, while a release still closes the microphone.
  room()->simulateReconnecting();
  ASSERT_EQ(st().status, Status::reconnecting);
  awaitTask(voice().setPttActive(true));  // a press needs a connected room
  awaitTask(voice().setPttActive(false));
  EXPECT_FALSE(local()->isMicrophoneEnabled());
  EXPECT_FALSE(st().pttActive);
}

TEST_F(VoiceRoomAudioTest, APressIsRefusedWhileDeafenedOrMutedAndAFailureIsReported) {
  updatePrefs(
      [](UserPreferences::Changes& c) { c.transmissionMode = TransmissionMode::pushToTalk; });
  join("7");
  awaitTask(voice().toggleDeafen());
  // While deafened, a press leaves the microphone closed.
  awaitTask(voice().setPttActive(true));
  EXPECT_FALSE(local()->isMicrophoneEnabled());
  awaitTask(voice().toggleDeafen());
  // A failed press clears pttActive and reports the push-to-talk prefix with the generic text. The
  // next successful press sets pttActive again and clears the error.
  engine->control().failNext("setMicrophoneEnabled", "busy");
  awaitTask(voice().setPttActive(true));
  EXPECT_FALSE(st().pttActive);
  EXPECT_EQ(st().error, "按键说话失败：" + kGeneric);
  awaitTask(voice().setPttActive(true));
  EXPECT_TRUE(st().pttActive);
  EXPECT_FALSE(st().error.has_value());
}

}  // namespace
}  // namespace qorvel::test
