// The voice room on LiveKit's real engine: the controller joins the LiveKit test server with the
// credentials the fake REST server hands out, its microphone is a sine source of a private
// PulseAudio server, and a second room in the same process (bob) hears what it sends.

#include "platform/livekit/engine/engine_factory.h"
#include "platform/livekit/engine/ffi_client.h"
#include "platform/livekit/livekit.h"
#include "tests/app/features/room/voice_room_fixture.h"
#include "tests/support/livekit_test_server.h"
#include "tests/support/pulse_audio_service.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace qorvel::test {
namespace {

using testing::awaitTask;

const QString kChannel = QStringLiteral("v1");
const QString kRoom = QStringLiteral("voice-v1");
const QString kTone = QStringLiteral("alice_tone");
constexpr int kLong = 60000;  // bound of one join or leave on a loaded machine

// pactl against the test's PulseAudio server (bounded); its output, or none when it failed.
std::optional<QString> pactl(const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral("pactl"), args);
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished(1000);
    return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The capture streams open on the server now.
int sourceOutputs() {
  const auto out = pactl({QStringLiteral("list"), QStringLiteral("short"),
                          QStringLiteral("source-outputs")});
  return out ? int(out->split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) : -1;
}

std::string err(const VoiceRoomState& s) { return s.error.value_or(QString()).toStdString(); }

// Reads a level every 50 ms; true once the median of the last ten readings satisfies ok.
bool settles(const std::function<double()>& read, const std::function<bool(double)>& ok,
             double* median, int timeoutMs = 30000) {
  std::vector<double> last;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeoutMs) {
    last.push_back(read());
    if (last.size() > 10) last.erase(last.begin());
    if (last.size() == 10) {
      std::vector<double> sorted = last;
      std::nth_element(sorted.begin(), sorted.begin() + 5, sorted.end());
      *median = sorted[5];
      if (ok(*median)) return true;
    }
    QTest::qWait(50);
  }
  return false;
}

class VoiceRoomEngineTest : public VoiceRoomFixture {
 public:
  std::shared_ptr<livekit::MediaEngine> mediaEngine() override { return realEngine; }

  void SetUp() override {
    if (const auto reason = testing::LiveKitTestServer::unavailableReason())
      GTEST_SKIP() << reason->toStdString();
    // Before anything in this process opens an audio device.
    pulse = std::make_unique<testing::PulseAudioService>();
    if (pulse->missing()) GTEST_SKIP() << "PulseAudio is not installed";
    ASSERT_TRUE(pulse->running()) << pulse->error().toStdString();
    ASSERT_TRUE(pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                       QStringLiteral("source_name=") + kTone, QStringLiteral("rate=48000"),
                       QStringLiteral("frequency=440")}));
    // The tone is the only microphone: Qt 6.4 flags no PulseAudio device as the default and
    // takes the first it lists.
    ASSERT_TRUE(pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-source")}));
    const QString error = lk.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    VoiceRoomFixture::SetUp();
    // A steady tone passes unchanged: no processing that would fight it.
    updatePrefs([](UserPreferences::Changes& c) {
      c.noiseSuppressionMode = NoiseSuppressionMode::off;
      c.echoCancellation = false;
      c.autoGainControl = false;
    });
  }
  void TearDown() override {
    if (container) awaitTask(voice().leave(), kLong);
    if (bob) awaitTask(bob->dispose(), kLong);
    bob.reset();
    VoiceRoomFixture::TearDown();
    lk.stop();
  }

  // The join replies, with the test server's address and a token for alice.
  void scriptServerJoin(const QString& url) {
    const QByteArray path = "/api/v1/channels/" + kChannel.toUtf8();
    server.on("GET", path + "/messages", ScriptedReply::json({{"data", Json::array()}}));
    server.on("POST", path + "/voice-token",
              ScriptedReply::json(
                  {{"data",
                    {{"url", url.toStdString()},
                     {"token", lk.joinToken(kRoom, "alice", "alice").toStdString()}}}}));
  }
  void joinServer() {
    scriptServerJoin(lk.url());
    awaitTask(voice().connect(voiceChannel(kChannel)), kLong);
    ASSERT_EQ(st().status, VoiceConnectionStatus::connected) << err(st());
  }
  // Bob joins the same room and waits until he receives alice's microphone.
  void bobListens() {
    bob = awaitTask(realEngine->createRoom(livekit::RoomOptions{}), kLong);
    awaitTask(bob->connect(lk.url(), lk.joinToken(kRoom, "bob", "bob")), kLong);
    ASSERT_TRUE(waitFor(
        [&] {
          const auto alice = bob->remoteParticipant(QStringLiteral("alice"));
          return alice && !alice->audioTrackPublications().isEmpty() &&
                 alice->audioTrackPublications().first()->track();
        },
        30000))
        << "bob never received alice's microphone";
  }
  // What bob hears of alice, 0 to 1.
  double heardByBob() const {
    const auto alice = bob->remoteParticipant(QStringLiteral("alice"));
    return alice ? alice->audioLevel() : 0.0;
  }

  std::shared_ptr<livekit::MediaEngine> realEngine = livekit::createLiveKitEngine();
  std::unique_ptr<testing::PulseAudioService> pulse;
  testing::LiveKitTestServer lk;
  std::shared_ptr<livekit::Room> bob;
};

TEST_F(VoiceRoomEngineTest, AClosedPortEndsInErrorWithNothingLeftAndALaterJoinWorks) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 closed = probe.serverPort();
  probe.close();
  scriptServerJoin(QStringLiteral("ws://127.0.0.1:%1").arg(closed));
  awaitTask(voice().connect(voiceChannel(kChannel)), kLong);
  EXPECT_EQ(st().status, VoiceConnectionStatus::error);
  EXPECT_EQ(st().error, QStringLiteral("操作失败，请检查网络后重试"));
  ASSERT_TRUE(st().channel);
  EXPECT_EQ(st().channel->id, kChannel);
  EXPECT_TRUE(st().participants.isEmpty());
  // The room is disposed: the engine holds no listener or pending request for it.
  const auto client = livekit::FfiClient::current();
  ASSERT_TRUE(client);
  EXPECT_TRUE(waitFor([&] { return client->roomListeners() == 0; }, 10000));
  EXPECT_EQ(client->pendingCallbacks(), 0);
  EXPECT_EQ(sourceOutputs(), 0);

  joinServer();
  EXPECT_FALSE(st().error);
  ASSERT_FALSE(st().participants.isEmpty());
  EXPECT_TRUE(st().participants.first().isLocal);
  EXPECT_EQ(st().participants.first().identity, QStringLiteral("alice"));
  EXPECT_TRUE(waitFor([&] { return st().microphoneEnabled; }, 10000));
}

// A share whose source cannot be captured here (the platform capturer of this run has no
// frames to give): the share ends as its source does, its claim goes back, and the room stays
// connected with its microphone.
TEST_F(VoiceRoomEngineTest, AShareWhoseSourceEndsGivesItsClaimBackAndKeepsTheRoom) {
  const QByteArray claim = "/api/v1/voice/channels/" + kChannel.toUtf8() + "/screen-share/claim";
  server.on("POST", claim, ScriptedReply::empty());
  server.on("DELETE", claim, ScriptedReply::empty());
  joinServer();
  ASSERT_TRUE(waitFor([&] { return st().microphoneEnabled; }, 10000));

  const ScreenShareArgs args{.desktopSourceId = QStringLiteral("screen:0")};
  awaitTask(voice().setScreenShare(args), kLong);
  ASSERT_TRUE(waitFor([&] { return !st().screenSharing; }, 10000));
  EXPECT_EQ(voice()._screenShareLeaseTimer(), nullptr);
  QStringList calls;
  const auto shareCalls = [&] {
    calls.clear();
    for (const RecordedRequest& r : server.requests())
      if (r.path.contains("/screen-share/")) calls << QString(r.verb) + " " + r.path;
    return calls.size() >= 2;
  };
  ASSERT_TRUE(waitFor(shareCalls, 10000));
  EXPECT_EQ(calls, (QStringList{"POST " + QString(claim), "DELETE " + QString(claim)}));
  EXPECT_EQ(st().status, VoiceConnectionStatus::connected);
  EXPECT_TRUE(st().microphoneEnabled);
}

// The gain is the track's volume on WebRTC's scale (2 is 5 there), applied to what the track
// sends; the speaking meter listens to exactly that.
TEST_F(VoiceRoomEngineTest, GainScalesTheLevelSent) {
  // Quiet enough that five times the tone stays below the meter's top.
  ASSERT_TRUE(pactl({QStringLiteral("set-source-volume"), kTone, QStringLiteral("0.08")}));
  joinServer();
  const auto sent = [&] { return st().localAudioLevel; };
  double base = 0;
  ASSERT_TRUE(settles(sent, [](double m) { return m > 0.02; }, &base)) << "no level: " << base;
  ASSERT_LT(base, 0.18) << "the tone is too loud to measure a raised gain";

  awaitTask(voice().setMicGain(0.5), kLong);
  EXPECT_DOUBLE_EQ(st().micGain, 0.5);
  double half = 0;
  EXPECT_TRUE(settles(sent, [&](double m) { return m > base * 0.3 && m < base * 0.7; }, &half))
      << "at gain 0.5 the level is " << half << ", at 1 " << base;

  awaitTask(voice().setMicGain(2.0), kLong);
  double raised = 0;
  EXPECT_TRUE(settles(sent, [&](double m) { return m > base * 3.5 && m < base * 6.5; }, &raised))
      << "at gain 2 the level is " << raised << ", at 1 " << base;
  std::cout << "levels sent: gain 1 " << base << ", 0.5 " << half << ", 2 " << raised << "\n";
}

// Through the server: bob hears alice's tone, louder with her gain, and silence once she mutes.
TEST_F(VoiceRoomEngineTest, BobHearsTheGainAndTheMute) {
  ASSERT_TRUE(pactl({QStringLiteral("set-source-volume"), kTone, QStringLiteral("0.08")}));
  joinServer();
  bobListens();
  double base = 0;
  ASSERT_TRUE(settles([&] { return heardByBob(); }, [](double m) { return m > 0.01; }, &base))
      << "bob hears nothing of the tone";
  ASSERT_LT(base, 0.18) << "the tone is too loud to measure a raised gain";

  awaitTask(voice().setMicGain(2.0), kLong);
  double raised = 0;
  // The server's level is not linear in amplitude (4.9 to 6.9 times here): louder is the point.
  EXPECT_TRUE(settles([&] { return heardByBob(); }, [&](double m) { return m > base * 2.5; }, &raised))
      << "at gain 2 bob hears " << raised << ", at 1 " << base;

  awaitTask(voice().toggleMicrophone(), kLong);
  EXPECT_FALSE(st().microphoneEnabled);
  double muted = 1;
  EXPECT_TRUE(settles([&] { return heardByBob(); }, [](double m) { return m < 0.003; }, &muted))
      << "muted, bob hears " << muted;
  std::cout << "levels heard: gain 1 " << base << ", 2 " << raised << ", muted " << muted << "\n";
}

TEST_F(VoiceRoomEngineTest, TheSpeakingMeterReadsTheToneAsSpeakingAndSilenceAsNot) {
  joinServer();
  ASSERT_TRUE(waitFor([&] { return st().localSpeaking(); }, 30000))
      << "local level " << st().localAudioLevel;
  EXPECT_GE(st().localAudioLevel, 0.14);
  ASSERT_FALSE(st().participants.isEmpty());
  EXPECT_TRUE(waitFor([&] { return st().participants.first().speaking; }, 5000));

  ASSERT_TRUE(pactl({QStringLiteral("set-source-mute"), kTone, QStringLiteral("1")}));
  EXPECT_TRUE(waitFor([&] { return st().localAudioLevel == 0.0; }, 30000))
      << "local level " << st().localAudioLevel;
  EXPECT_FALSE(st().localSpeaking());
  EXPECT_TRUE(st().microphoneEnabled);
  ASSERT_FALSE(st().participants.isEmpty());
  EXPECT_FALSE(st().participants.first().speaking);

  // And it rises again when the tone comes back.
  ASSERT_TRUE(pactl({QStringLiteral("set-source-mute"), kTone, QStringLiteral("0")}));
  EXPECT_TRUE(waitFor([&] { return st().localSpeaking(); }, 30000));
}

TEST_F(VoiceRoomEngineTest, TheMicrophoneTestOpensOneCaptureAndClosesIt) {
  const auto first = start(voice().startMicrophoneTest());
  const auto second = start(voice().startMicrophoneTest());
  ASSERT_TRUE(waitFor([&] { return *first && *second; }, kLong));
  ASSERT_TRUE(st().microphoneTesting) << err(st());
  EXPECT_FALSE(st().error);
  EXPECT_TRUE(waitFor([&] { return sourceOutputs() == 1; }, 10000))
      << sourceOutputs() << " capture streams";
  EXPECT_TRUE(waitFor([&] { return st().microphoneTestLevel >= 0.14; }, 30000))
      << "test level " << st().microphoneTestLevel;
  EXPECT_EQ(sourceOutputs(), 1);

  awaitTask(voice().stopMicrophoneTest(), kLong);
  EXPECT_FALSE(st().microphoneTesting);
  EXPECT_EQ(st().microphoneTestLevel, 0.0);
  EXPECT_TRUE(waitFor([&] { return sourceOutputs() == 0; }, 10000))
      << sourceOutputs() << " capture streams left";
}

TEST_F(VoiceRoomEngineTest, InARoomTheTestTakesOverFromTheMeterAndHandsItBack) {
  joinServer();
  ASSERT_TRUE(waitFor([&] { return st().localSpeaking(); }, 30000));
  awaitTask(voice().startMicrophoneTest(), kLong);
  ASSERT_TRUE(st().microphoneTesting) << err(st());
  EXPECT_TRUE(waitFor([&] { return st().microphoneTestLevel >= 0.14; }, 30000));
  // The room's microphone keeps sending beside the test's own capture.
  EXPECT_TRUE(waitFor([&] { return sourceOutputs() == 2; }, 10000));

  awaitTask(voice().stopMicrophoneTest(), kLong);
  EXPECT_TRUE(waitFor([&] { return sourceOutputs() == 1; }, 10000));
  EXPECT_TRUE(waitFor([&] { return st().localSpeaking(); }, 30000))
      << "the meter did not resume; local level " << st().localAudioLevel;
}

TEST_F(VoiceRoomEngineTest, AMicrophoneTestWithoutAMicrophoneReportsItAndLeavesNothing) {
  // No input at all: the sink goes too, or its monitor would serve as one.
  for (const char* module : {"module-sine-source", "module-null-sink"})
    ASSERT_TRUE(pactl({QStringLiteral("unload-module"), QString::fromLatin1(module)}));
  awaitTask(voice().startMicrophoneTest(), kLong);
  EXPECT_FALSE(st().microphoneTesting);
  EXPECT_TRUE(st().error && st().error->startsWith(QStringLiteral("麦克风测试启动失败："))) << err(st());
  EXPECT_EQ(sourceOutputs(), 0);
}

}  // namespace
}  // namespace qorvel::test
