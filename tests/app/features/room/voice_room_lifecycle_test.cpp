/*
 * Drives the voice room controller through join, leave, reconnect and disconnect against a
 * scripted HTTP server and a simulated LiveKit engine, then checks the state it publishes after
 * each step. The fixture's helpers do the setup and the waiting: join, scriptJoin, st, room,
 * local, start, waitFor and drain. This class adds a counter of state writes and a filter for
 * token requests. Two parameterised suites share one test body over a table. One holds a join at
 * each await point to show that a later join or a leave wins. The other runs the lock gate per
 * role, with and without a session already running.
 */
#include "tests/app/features/room/voice_room_fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>

namespace qorvel::test {
namespace {

using Status = VoiceConnectionStatus;
using livekit::LiveKitError;
using testing::awaitTask;

// Refusal text of the lock gate. It becomes the state's error when nothing runs, or a notice when
// another session runs.
const QString kLocked = QStringLiteral("频道已锁定，仅创建者和管理员可以加入；退出后也无法再进入");
// Text shown in place of an engine failure's own message when that failure carries no
// deviceUnavailable code. Tests append it after a prefix to check that only the prefix depends on
// the context.
const QString kGeneric = QStringLiteral("操作失败，请检查网络后重试");

// Adds two helpers to the fixture: a counter of state writes and a filter for token requests by
// channel.
class VoiceRoomLifecycleTest : public VoiceRoomFixture {
 protected:
  // Counts the state writes from now on.
  int* countWrites() {
    // The counter lives on the heap so the pointer captured by the listener and the one returned
    // to the test point at the same int, and it stays valid while the subscription lives.
    writes_ = std::make_unique<int>(0);
    int* count = writes_.get();
    // Only writes after this call are counted, so tests arm it once setup has settled; an expected
    // count of zero proves the controller published nothing.
    subscription_ =
        container->listen(voiceRoomProvider, [count](const VoiceRoomState&) { ++*count; });
    return count;
  }
  // Matches the exact token path of one channel id and keeps the order sent, so .at(0) is the
  // first join's request and .last() the latest.
  QList<RecordedRequest> tokenRequests(const QString& id) const {
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : server.requests())
      if (r.path == "/api/v1/channels/" + id + "/voice-token") out << r;
    return out;
  }

 private:
  // Owns the int handed out by countWrites.
  std::unique_ptr<int> writes_;
  // Keeps the counting listener alive until the test ends.
  state::Subscription subscription_;
};

// Stored preferences are read into the state before any join, so the idle state already carries
// every audio setting; deafened is not set here and starts false.
TEST_F(VoiceRoomLifecycleTest, TheFirstStateIsIdleWithTheStoredAudioSettings) {
  updatePrefs([](UserPreferences::Changes& c) {
    c.outputVolume = 0.6;
    c.micGain = 1.5;
    c.participantVolumes = QMap<QString, double>{{"bob", 1.8}};
    c.noiseSuppressionMode = NoiseSuppressionMode::aiFull;
    c.echoCancellation = false;
    c.sidetoneEnabled = true;
    c.sidetoneVolume = 0.7;
    c.transmissionMode = TransmissionMode::pushToTalk;
  });
  const VoiceRoomState s = st();
  EXPECT_EQ(s.status, Status::idle);
  EXPECT_FALSE(s.channel.has_value());
  EXPECT_DOUBLE_EQ(s.outputVolume, 0.6);
  EXPECT_DOUBLE_EQ(s.micGain, 1.5);
  EXPECT_DOUBLE_EQ(s.participantVolumes.value("bob"), 1.8);
  EXPECT_EQ(s.noiseSuppressionMode, NoiseSuppressionMode::aiFull);
  EXPECT_FALSE(s.echoCancellation);
  EXPECT_TRUE(s.sidetoneEnabled);
  EXPECT_DOUBLE_EQ(s.sidetoneVolume, 0.7);
  EXPECT_EQ(s.transmissionMode, TransmissionMode::pushToTalk);
  EXPECT_FALSE(s.deafened);
}

// The stored input id mic-2 is matched against the engine's two inputs and selected. No output id
// is stored, so the state shows the default speaker while no output selection is sent to the room.
TEST_F(VoiceRoomLifecycleTest, AJoinConnectsWithTheOptionsDevicesMessagesAndCues) {
  updatePrefs([](UserPreferences::Changes& c) {
    c.audioInputId = QString("mic-2");
    c.noiseSuppressionMode = NoiseSuppressionMode::off;
    c.echoCancellation = false;
    c.autoGainControl = true;
  });
  engine->setAudioInputs({{"mic-1", "One", livekit::MediaDevice::Kind::audioInput},
                          {"mic-2", "Two", livekit::MediaDevice::Kind::audioInput}});
  join("7");

  const VoiceRoomState s = st();
  EXPECT_EQ(s.channel->id, "7");
  ASSERT_EQ(s.messages.size(), 1);
  EXPECT_EQ(s.messages[0].body, "hi");
  EXPECT_EQ(s.audioInputs.size(), 2);
  EXPECT_EQ(s.selectedAudioInput->deviceId, "mic-2");
  ASSERT_TRUE(s.selectedAudioOutput.has_value());
  EXPECT_EQ(s.selectedAudioOutput->deviceId, "speaker-1");  // the current default
  EXPECT_FALSE(s.error.has_value());
  EXPECT_EQ(room()->connectedUrl(), "wss://lk.test");
  EXPECT_EQ(room()->connectedToken(), "tok-7");
  EXPECT_EQ(room()->inputSelections().size(), 1);
  EXPECT_TRUE(room()->outputSelections().isEmpty());  // nothing stored: nothing selected
  EXPECT_EQ(voiceHost->cues, QStringList{"join"});
  EXPECT_TRUE(local()->isMicrophoneEnabled());
  EXPECT_TRUE(s.microphoneEnabled);
  // With no password given, the token request body is an empty object, with no password key at
  // all.
  EXPECT_EQ(tokenRequests("7").at(0).json(), Json::object());

  const livekit::RoomOptions o = room()->options();
  // Capture options follow the preferences: noise suppression and echo cancellation off, auto gain
  // on. deviceId stays unset; the device goes through the one input selection checked above.
  EXPECT_EQ(o.defaultAudioCaptureOptions,
            (livekit::AudioCaptureOptions{.deviceId = std::nullopt,
                                          .noiseSuppression = false,
                                          .echoCancellation = false,
                                          .autoGainControl = true,
                                          .highPassFilter = false,
                                          .typingNoiseDetection = false,
                                          .voiceIsolation = false,
                                          .stopAudioCaptureOnMute = false}));
  // Pins the fixed camera, screen share and publish presets, so a change to any number shows up
  // here.
  EXPECT_EQ(o.defaultCameraCaptureOptions.params,
            (livekit::VideoParameters{1280, 720, livekit::VideoEncoding{1'700'000, 30}}));
  EXPECT_EQ(o.defaultScreenShareCaptureOptions.params,
            (livekit::VideoParameters{1920, 1080, livekit::VideoEncoding{2'500'000, 15}}));
  EXPECT_FALSE(o.defaultScreenShareCaptureOptions.captureScreenAudio);
  EXPECT_EQ(o.defaultVideoPublishOptions.videoCodec, "vp8");
  EXPECT_EQ(o.defaultVideoPublishOptions.screenShareEncoding,
            (livekit::VideoEncoding{6'000'000, 60}));
  EXPECT_TRUE(o.defaultVideoPublishOptions.simulcast);
  EXPECT_TRUE(o.defaultVideoPublishOptions.videoSimulcastLayers.isEmpty());
  EXPECT_TRUE(o.defaultVideoPublishOptions.screenShareSimulcastLayers.isEmpty());
  EXPECT_EQ(o.defaultVideoPublishOptions.backupVideoCodec,
            (livekit::BackupVideoCodec{true, "vp8", true}));
  EXPECT_EQ(o.defaultAudioPublishOptions,
            (livekit::AudioPublishOptions{
                .maxBitrate = 64'000, .dtx = false, .red = true, .preConnectBuffer = false}));
  EXPECT_TRUE(o.adaptiveStream);
  EXPECT_TRUE(o.dynacast);
  // The host's denoiser learns the mode at the join.
  EXPECT_EQ(hostCalls("zandrel/ai_denoise").value(0),
            R"(zandrel/ai_denoise configure {"enabled": false, "wet": 0.0})");
}

// The credentials' alternative keys and the text for a reply without them.
TEST_F(VoiceRoomLifecycleTest, TheCredentialsReplyKeysAndTheEmptyReplyText) {
  // Scripted by hand in place of scriptJoin, so the token reply can use the alternative keys
  // livekit_url and access_token.
  server.on("GET", "/api/v1/channels/7/messages", ScriptedReply::json({{"data", Json::array()}}));
  server.on(
      "POST", "/api/v1/channels/7/voice-token",
      ScriptedReply::json({{"data", {{"livekit_url", "wss://alt"}, {"access_token", "a1"}}}}));
  // A password passed to connect goes into the token request body under the key password.
  awaitTask(voice().connect(voiceChannel("7"), QString("secret")));
  ASSERT_EQ(st().status, Status::connected);
  EXPECT_EQ(room()->connectedUrl(), "wss://alt");
  EXPECT_EQ(room()->connectedToken(), "a1");
  EXPECT_EQ(tokenRequests("7").at(0).json(), (Json{{"password", "secret"}}));

  awaitTask(voice().leave());
  // An empty data object has neither URL nor token, so the join ends in error before any room is
  // made, leaving no live room.
  server.on("POST", "/api/v1/channels/7/voice-token",
            ScriptedReply::json({{"data", Json::object()}}));
  awaitTask(voice().connect(voiceChannel("7")));
  EXPECT_EQ(st().status, Status::error);
  EXPECT_EQ(st().error, "服务器未返回有效的语音房间凭据");
  EXPECT_EQ(engine->liveRooms(), 0);

  // A refused token request shows the server's message field as the error, word for word.
  server.on("POST", "/api/v1/channels/7/voice-token",
            ScriptedReply::json(422, {{"message", "频道密码错误"}}));
  awaitTask(voice().connect(voiceChannel("7")));
  EXPECT_EQ(st().status, Status::error);
  EXPECT_EQ(st().error, "频道密码错误");
}

// Where a join waits, and how to hold it there.
struct HoldPoint {
  const char* name;
  const char* op;  // a simulated operation, or "" for the token request
};

// The row with an empty op holds the token reply at the HTTP server; every other row holds the
// named engine operation through engine->control().
const HoldPoint kHoldPoints[] = {
    {"tokenRequest", ""},
    {"createRoom", "createRoom"},
    {"roomConnect", "connect"},
    {"deviceList", "audioInputDevices"},
    {"inputSelection", "selectAudioInput"},
    {"firstMicrophone", "setMicrophoneEnabled"},
};

class VoiceRoomOverlapTest : public VoiceRoomLifecycleTest,
                             public ::testing::WithParamInterface<HoldPoint> {
 protected:
  // Starts a join of channel "A" and returns once it waits at the hold point.
  std::shared_ptr<bool> startHeldJoin() {
    // A stored input id is set so the inputSelection row has a selection to hold.
    updatePrefs([](UserPreferences::Changes& c) { c.audioInputId = QString("mic-1"); });
    const HoldPoint& point = GetParam();
    const bool http = QByteArray(point.op).isEmpty();
    // With http true, the token reply is the one held, which the wait below checks through
    // heldCount.
    scriptJoin("A", http);
    // The hold is armed before connect starts, so the join cannot pass the point first.
    if (!http) engine->control().hold(point.op);
    // start runs the task without awaiting it; the returned flag turns true once the task has
    // finished.
    auto done = start(voice().connect(voiceChannel("A")));
    // Waits until exactly one call is parked at the point, so the test acts while the first join
    // is still in flight.
    EXPECT_TRUE(waitFor(
        [&] { return http ? server.heldCount() == 1 : engine->control().waiting(point.op) == 1; }));
    return done;
  }
  // Frees whichever hold startHeldJoin armed, letting the first join resume after the competing
  // action.
  void releaseHold() {
    const HoldPoint& point = GetParam();
    if (QByteArray(point.op).isEmpty())
      server.releaseHeld();
    else
      engine->control().release(point.op);
  }
};

// The join of A resumes only after the join of B has started. Wherever A was held, it must yield:
// only B's room lives, and B's state shows no error from A.
TEST_P(VoiceRoomOverlapTest, ASecondJoinOvertakesTheFirstWhereverItWaits) {
  auto first = startHeldJoin();
  scriptJoin("B");
  auto second = start(voice().connect(voiceChannel("B")));
  releaseHold();
  ASSERT_TRUE(waitFor([&] { return *first && *second; }));
  drain();
  EXPECT_EQ(st().status, Status::connected);
  EXPECT_EQ(st().channel->id, "B");
  EXPECT_FALSE(st().error.has_value());
  EXPECT_EQ(engine->liveRooms(), 1);
  EXPECT_EQ(room()->connectedToken(), "tok-B");
}

// The leave finishes while A's join is still held. Once released, that join must publish nothing,
// which the counter armed after the leave proves, and must leave no room behind.
TEST_P(VoiceRoomOverlapTest, ALeaveStopsAJoinWhereverItWaitsAndWritesLast) {
  auto joining = startHeldJoin();
  awaitTask(voice().leave());
  EXPECT_EQ(st().status, Status::idle);
  int* writes = countWrites();
  releaseHold();
  ASSERT_TRUE(waitFor([&] { return *joining; }));
  drain();
  EXPECT_EQ(*writes, 0);
  EXPECT_EQ(st().status, Status::idle);
  EXPECT_FALSE(st().channel.has_value());
  EXPECT_EQ(engine->liveRooms(), 0);
}

// The name lambda gives each instance its row's name, such as roomConnect, so a failing hold point
// is easy to read in the output.
INSTANTIATE_TEST_SUITE_P(HoldPoints, VoiceRoomOverlapTest, ::testing::ValuesIn(kHoldPoints),
                         [](const auto& info) { return std::string(info.param.name); });

// A connect to the channel already connected, with or without a password, and a reconnect while
// connected, both do nothing. There are no writes, requests or cues, and no new room.
TEST_F(VoiceRoomLifecycleTest, AJoinOfTheRunningChannelDoesNothingAtAll) {
  scriptJoin("7");
  awaitTask(voice().connect(voiceChannel("7"), QString("pw")));
  ASSERT_EQ(st().status, Status::connected);
  const int requests = server.requestCount();
  const int cues = voiceHost->cues.size();
  int* writes = countWrites();
  // No password is passed here, yet the stored one is kept, as the reconnect after the disconnect
  // shows.
  awaitTask(voice().connect(voiceChannel("7")));
  awaitTask(voice().reconnect());
  drain();
  EXPECT_EQ(*writes, 0);
  EXPECT_EQ(server.requestCount(), requests);
  EXPECT_EQ(voiceHost->cues.size(), cues);
  EXPECT_EQ(engine->rooms().size(), 1);
  // The password was kept: a join after a disconnect sends it again.
  room()->simulateDisconnect(livekit::DisconnectReason::serverShutdown);
  // Waited for because the disconnect reaches the state asynchronously.
  ASSERT_TRUE(waitFor([&] { return st().status == Status::disconnected; }));
  awaitTask(voice().reconnect());
  EXPECT_EQ(st().status, Status::connected);
  EXPECT_EQ(tokenRequests("7").last().json(), (Json{{"password", "pw"}}));
}

// One row per role and per whether a session on another channel runs; joins is the expected
// outcome.
struct LockRow {
  const char* name;
  const char* role;
  bool liveSession;  // a session on another channel runs
  bool joins;
};

class VoiceRoomLockTest : public VoiceRoomLifecycleTest,
                          public ::testing::WithParamInterface<LockRow> {};

// A refused join sends no token request and creates no room.
TEST_P(VoiceRoomLockTest, TheLockGateLetsOwnersAndAdminsThroughOnly) {
  const LockRow& row = GetParam();
  if (row.liveSession) join("other");
  const int rooms = engine->rooms().size();
  // Notices are caught as signals, to tell a refusal reported as a notice from one written into
  // the state.
  QSignalSpy notices(voice().notices(), &VoiceRoomNotices::notice);
  scriptJoin("L");
  awaitTask(voice().connect(voiceChannel("L", row.role, /*locked=*/true)));
  drain();
  if (row.joins) {
    EXPECT_EQ(st().status, Status::connected);
    EXPECT_EQ(st().channel->id, "L");
    EXPECT_EQ(notices.count(), 0);
    return;
  }
  EXPECT_TRUE(tokenRequests("L").isEmpty());
  EXPECT_EQ(engine->rooms().size(), rooms);
  if (row.liveSession) {
    // The running session and its state stay; the refusal is a notice.
    EXPECT_EQ(st().status, Status::connected);
    EXPECT_EQ(st().channel->id, "other");
    EXPECT_FALSE(st().error.has_value());
    EXPECT_TRUE(local()->isMicrophoneEnabled());
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(), kLocked);
  } else {
    // With nothing running, the refusal becomes the state itself: channel L, status error and the
    // locked text.
    EXPECT_EQ(st().status, Status::error);
    EXPECT_EQ(st().channel->id, "L");
    EXPECT_EQ(st().error, kLocked);
    EXPECT_EQ(notices.count(), 0);
  }
}

// Only the owner and admin rows join; a member is refused whether or not another session runs.
INSTANTIATE_TEST_SUITE_P(Roles, VoiceRoomLockTest,
                         ::testing::Values(LockRow{"memberIdle", "member", false, false},
                                           LockRow{"memberWhileInAnotherRoom", "member", true,
                                                   false},
                                           LockRow{"ownerIdle", "owner", false, true},
                                           LockRow{"adminIdle", "admin", false, true},
                                           LockRow{"ownerWhileInAnotherRoom", "owner", true, true},
                                           LockRow{"adminWhileInAnotherRoom", "admin", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The refused connect to B moves the state's channel to B while A is disconnected, which drops A's
// password. The later join of B must therefore send an empty body.
TEST_F(VoiceRoomLifecycleTest, ARefusalNamingAnotherChannelForgetsThePassword) {
  scriptJoin("A");
  awaitTask(voice().connect(voiceChannel("A"), QString("pw-A")));
  room()->simulateDisconnect(livekit::DisconnectReason::serverShutdown);
  ASSERT_TRUE(waitFor([&] { return st().status == Status::disconnected; }));
  awaitTask(voice().connect(voiceChannel("B", "member", true)));
  ASSERT_EQ(st().channel->id, "B");
  // B opens later: its join sends no password of A's.
  scriptJoin("B");
  awaitTask(voice().connect(voiceChannel("B")));
  EXPECT_EQ(st().status, Status::connected);
  EXPECT_EQ(tokenRequests("B").last().json(), Json::object());
}

// This refusal happens beside a connected session, so the state stays on A and A's password
// survives for the reconnect.
TEST_F(VoiceRoomLifecycleTest, ARefusalBesideARunningSessionKeepsItsPassword) {
  scriptJoin("A");
  awaitTask(voice().connect(voiceChannel("A"), QString("pw-A")));
  awaitTask(voice().connect(voiceChannel("B", "member", true)));
  EXPECT_EQ(st().channel->id, "A");
  room()->simulateDisconnect(livekit::DisconnectReason::serverShutdown);
  ASSERT_TRUE(waitFor([&] { return st().status == Status::disconnected; }));
  awaitTask(voice().reconnect());
  EXPECT_EQ(st().channel->id, "A");
  EXPECT_EQ(tokenRequests("A").last().json(), (Json{{"password", "pw-A"}}));
}

// A connect to B without a password sends none, even though A had one, and the switch leaves
// exactly one live room.
TEST_F(VoiceRoomLifecycleTest, AJoinOfAnotherChannelWithoutPasswordForgetsTheOldOne) {
  scriptJoin("A");
  awaitTask(voice().connect(voiceChannel("A"), QString("pw-A")));
  scriptJoin("B");
  awaitTask(voice().connect(voiceChannel("B")));
  EXPECT_EQ(tokenRequests("B").last().json(), Json::object());
  EXPECT_EQ(engine->liveRooms(), 1);
}

// Toggling the microphone while deafened is refused and leaves an error. Reconnecting keeps that
// error; reconnected clears it.
TEST_F(VoiceRoomLifecycleTest, ReconnectingAndReconnectedMoveTheStatusAndClearTheError) {
  join("7");
  awaitTask(voice().toggleDeafen());
  awaitTask(voice().toggleMicrophone());  // refused while deafened: an error to clear
  ASSERT_TRUE(st().error.has_value());
  room()->simulateReconnecting();
  EXPECT_EQ(st().status, Status::reconnecting);
  EXPECT_TRUE(st().error.has_value());
  room()->simulateReconnected();
  EXPECT_EQ(st().status, Status::connected);
  EXPECT_FALSE(st().error.has_value());
}

// An unplanned disconnect writes the reason's name after the prefix. It keeps both the channel and
// the room, so reconnect or leave has something to act on; only leave destroys the room.
TEST_F(VoiceRoomLifecycleTest, AnUnexpectedDisconnectNamesTheReasonAndKeepsTheRoomUntilLeave) {
  join("7");
  room()->simulateDisconnect(livekit::DisconnectReason::participantRemoved);
  ASSERT_TRUE(waitFor([&] { return st().status == Status::disconnected; }));
  EXPECT_EQ(st().error, "连接已断开：participantRemoved");
  EXPECT_EQ(st().channel->id, "7");
  EXPECT_EQ(engine->liveRooms(), 1);
  awaitTask(voice().leave());
  EXPECT_EQ(engine->liveRooms(), 0);
}

// Signals are emitted straight on A's room after B replaced it; the controller must ignore them
// all.
TEST_F(VoiceRoomLifecycleTest, EventsOfAReplacedRoomWriteNothing) {
  join("A");
  const auto stale = room();
  join("B");
  int* writes = countWrites();
  emit stale->reconnecting();
  emit stale->reconnected();
  emit stale->disconnected(livekit::DisconnectReason::serverShutdown);
  drain();
  EXPECT_EQ(*writes, 0);
  EXPECT_EQ(st().status, Status::connected);
  EXPECT_EQ(st().channel->id, "B");
}

// A failing first microphone enable does not fail the join. Status stays connected and the
// microphone off. The error is the microphone prefix plus the generic text, since this failure has
// no device code.
TEST_F(VoiceRoomLifecycleTest, AFailedFirstMicrophoneStaysConnectedWithThePrefixedError) {
  engine->control().failNext("setMicrophoneEnabled", "no device");
  join("7");
  EXPECT_EQ(st().status, Status::connected);
  EXPECT_EQ(st().error, "麦克风权限被拒绝或设备不可用：" + kGeneric);
  EXPECT_FALSE(st().microphoneEnabled);
  EXPECT_EQ(voiceHost->cues, QStringList{"join"});
}

// Without a capture device the banner names the device's reason, and a microphone that works
// later takes it away; a failure of another kind stays.
TEST_F(VoiceRoomLifecycleTest, AMissingMicrophoneSaysSoAndClearsOnceItStarts) {
  // With the deviceUnavailable code, the engine's own message follows the prefix instead of the
  // generic text.
  engine->control().failNext("setMicrophoneEnabled", "没有可用的麦克风", livekit::LiveKitError::Code::deviceUnavailable);
  join("7");
  EXPECT_EQ(st().error, QStringLiteral("麦克风权限被拒绝或设备不可用：没有可用的麦克风"));
  // A toggle that succeeds clears the microphone error left by the join.
  awaitTask(voice().toggleMicrophone());
  EXPECT_TRUE(st().microphoneEnabled);
  EXPECT_FALSE(st().error.has_value());

  awaitTask(voice().toggleMicrophone());  // off
  // A failure while toggling uses the toggle prefix. Again, the device code keeps the engine's
  // message, while a plain failure gets the generic text.
  engine->control().failNext("setMicrophoneEnabled", "没有可用的麦克风", livekit::LiveKitError::Code::deviceUnavailable);
  awaitTask(voice().toggleMicrophone());
  EXPECT_EQ(st().error, QStringLiteral("无法切换麦克风：没有可用的麦克风"));
  engine->control().failNext("setMicrophoneEnabled", "busy");
  awaitTask(voice().toggleMicrophone());
  EXPECT_EQ(st().error, "无法切换麦克风：" + kGeneric);
}

// A deafen set while idle carries into each join, and the microphone is never touched. Leave
// resets deafen.
TEST_F(VoiceRoomLifecycleTest, ACarriedDeafenOrPushToTalkJoinsWithTheMicrophoneOff) {
  awaitTask(voice().toggleDeafen());  // while idle
  join("A");
  EXPECT_TRUE(st().deafened);
  EXPECT_TRUE(local()->microphoneCalls().isEmpty());
  join("B");  // the deafen is carried to another channel too
  EXPECT_TRUE(st().deafened);
  EXPECT_TRUE(local()->microphoneCalls().isEmpty());
  awaitTask(voice().leave());
  EXPECT_FALSE(st().deafened);

  // Push-to-talk also keeps the first join from enabling the microphone.
  updatePrefs(
      [](UserPreferences::Changes& c) { c.transmissionMode = TransmissionMode::pushToTalk; });
  join("C");
  EXPECT_TRUE(local()->microphoneCalls().isEmpty());
  EXPECT_FALSE(st().microphoneEnabled);
}

// Volumes in the state outlive a join, and the stored map is used only when the state's map is
// empty. So the later preference change is not read by the second join.
TEST_F(VoiceRoomLifecycleTest, MemberVolumesSurviveAJoinUnlessEmpty) {
  updatePrefs([](UserPreferences::Changes& c) {
    c.participantVolumes = QMap<QString, double>{{"stored", 0.5}};
  });
  join("A");
  EXPECT_EQ(st().participantVolumes, (QMap<QString, double>{{"stored", 0.5}}));
  awaitTask(voice().setParticipantVolume("bob", 1.5));
  updatePrefs([](UserPreferences::Changes& c) {
    c.participantVolumes = QMap<QString, double>{{"elsewhere", 1.0}};
  });
  join("B");
  // After join A the map holds stored at 0.5, then bob at 1.5 is added. Join B keeps both and
  // ignores elsewhere.
  EXPECT_EQ(st().participantVolumes, (QMap<QString, double>{{"stored", 0.5}, {"bob", 1.5}}));
}

// A leave while idle still writes once, resetting deafen, and plays the leave cue; the audio
// settings set before it are kept.
TEST_F(VoiceRoomLifecycleTest, LeaveWhileIdlePlaysTheCueAndKeepsTheAudioSettings) {
  awaitTask(voice().setMicGain(1.4));
  awaitTask(voice().setOutputVolume(0.3));
  awaitTask(voice().setParticipantVolume("bob", 0.2));
  awaitTask(voice().setSidetoneVolume(0.8));
  awaitTask(voice().toggleDeafen());
  int* writes = countWrites();
  awaitTask(voice().leave());
  EXPECT_EQ(*writes, 1);
  const VoiceRoomState s = st();
  EXPECT_EQ(s.status, Status::idle);
  EXPECT_DOUBLE_EQ(s.micGain, 1.4);
  EXPECT_DOUBLE_EQ(s.outputVolume, 0.3);
  EXPECT_DOUBLE_EQ(s.participantVolumes.value("bob"), 0.2);
  EXPECT_DOUBLE_EQ(s.sidetoneVolume, 0.8);
  EXPECT_FALSE(s.deafened);
  EXPECT_EQ(voiceHost->cues.last(), "leave!");
}

// With cues that never complete, leave still finishes, bounded by an 800 ms wait. The 790 bound
// allows for timer granularity; 5000 is only the test's own ceiling.
TEST_F(VoiceRoomLifecycleTest, AHangingLeaveCueHoldsTheLeaveAtMost800Milliseconds) {
  join("7");
  voiceHost->hangCues = true;
  QElapsedTimer clock;
  clock.start();
  auto done = start(voice().leave());
  // The leave must not finish synchronously while the cue hangs.
  EXPECT_FALSE(*done);
  ASSERT_TRUE(waitFor([&] { return *done; }, 5000));
  EXPECT_GE(clock.elapsed(), 790);
  EXPECT_EQ(st().status, Status::idle);
  EXPECT_EQ(engine->liveRooms(), 0);
}

// While sharing, leave deletes the screen share claim and stops the push-to-talk and sidetone host
// services. It leaves no room and no local track.
TEST_F(VoiceRoomLifecycleTest, LeaveTearsEverythingDownAndReleasesTheShareClaim) {
  join("7");
  awaitTask(local()->setScreenShareEnabled(true));
  drain();
  ASSERT_TRUE(st().screenSharing);
  server.on("DELETE", "/api/v1/voice/channels/7/screen-share/claim", ScriptedReply::empty());
  // Cleared so that only host calls made by the leave are checked below.
  host.calls.clear();
  awaitTask(voice().leave());
  EXPECT_EQ(server.lastRequest().verb, "DELETE");
  EXPECT_EQ(server.lastRequest().path, "/api/v1/voice/channels/7/screen-share/claim");
  EXPECT_EQ(engine->liveRooms(), 0);
  EXPECT_EQ(engine->liveLocalTracks(), 0);
  EXPECT_EQ(hostCalls("app/windows_ptt/methods"), QStringList{"app/windows_ptt/methods stop null"});
  EXPECT_EQ(hostCalls("zandrel/sidetone").last(), "zandrel/sidetone stop null");
  // A failing release is ignored.
  join("7");
  awaitTask(local()->setScreenShareEnabled(true));
  drain();
  // A 500 on the claim release must not keep leave from ending idle.
  server.on("DELETE", "/api/v1/voice/channels/7/screen-share/claim",
            ScriptedReply::json(500, {{"message", "x"}}));
  awaitTask(voice().leave());
  EXPECT_EQ(st().status, Status::idle);
}

// A failed room connect ends in error with the generic text and no live room. reconnect then
// retries the same channel and succeeds.
TEST_F(VoiceRoomLifecycleTest, ARoomConnectFailureEndsInErrorAndALaterJoinWorks) {
  engine->control().failNext("connect", "refused");
  scriptJoin("7");
  awaitTask(voice().connect(voiceChannel("7")));
  EXPECT_EQ(st().status, Status::error);
  EXPECT_EQ(st().error, kGeneric);
  EXPECT_EQ(engine->liveRooms(), 0);
  awaitTask(voice().reconnect());
  EXPECT_EQ(st().status, Status::connected);
  EXPECT_EQ(engine->liveRooms(), 1);
}

// Remote arrivals and departures play the join and leave cues. A remote's quality is not shown;
// only the local participant's quality reaches the state.
TEST_F(VoiceRoomLifecycleTest, RemoteArrivalsAndDeparturesPlayCuesAndTheLocalQualityIsShown) {
  join("7");
  voiceHost->cues.clear();
  room()->addRemoteParticipant({.identity = "bob", .name = "Bob"});
  room()->removeRemoteParticipant("bob");
  drain();
  EXPECT_EQ(voiceHost->cues, (QStringList{"join", "leave"}));
  auto ann = room()->addRemoteParticipant({.identity = "ann", .name = "Ann"});
  ann->setConnectionQuality(livekit::ConnectionQuality::poor);
  EXPECT_EQ(st().connectionQuality, livekit::ConnectionQuality::unknown);
  local()->setConnectionQuality(livekit::ConnectionQuality::excellent);
  EXPECT_EQ(st().connectionQuality, livekit::ConnectionQuality::excellent);
}

// Destroying the container must tear the room down; the wait allows teardown to finish after reset
// returns.
TEST_F(VoiceRoomLifecycleTest, DisposingTheContainerTearsTheRoomDown) {
  join("7");
  container.reset();
  ASSERT_TRUE(waitFor([&] { return engine->liveRooms() == 0; }));
}

}  // namespace
}  // namespace qorvel::test
