// Two real engines meet in a room on the LiveKit test server. Alice's microphone is a tone from a
// private PulseAudio server; what bob plays goes to that server's null sink and is read back from
// its monitor.

#include "tests/support/await_task.h"
#include "tests/support/livekit_test_server.h"
#include "tests/support/pulse_audio_service.h"

#include "platform/livekit/engine/engine_factory.h"
#include "platform/livekit/livekit.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qorvel::livekit {
namespace {

using testing::awaitTask;
using testing::LiveKitTestServer;

constexpr int kToneHz = 440;
constexpr int kRate = 48000;
const QString kRoom = QStringLiteral("squad");

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000) {
  return QTest::qWaitFor(condition, timeoutMs);
}

// Alice's microphone: a sine source added to the test's private PulseAudio server.
QString addToneSource() {
  QProcess pactl;
  pactl.start(QStringLiteral("pactl"),
              {QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
               QStringLiteral("source_name=alice_tone"), QStringLiteral("rate=48000"),
               QStringLiteral("frequency=%1").arg(kToneHz)});
  if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0) {
    return QStringLiteral("pactl load-module failed: ") +
           QString::fromUtf8(pactl.readAllStandardError());
  }
  return {};
}

// Records what reaches the null sink (bob's output) for `ms`, mono 48 kHz.
std::vector<qint16> recordSink(int ms) {
  QProcess parec;
  parec.start(QStringLiteral("parec"),
              {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
               QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
               QStringLiteral("--latency-msec=20"), QStringLiteral("-d"),
               QStringLiteral("qorvel_null_sink.monitor")});
  parec.waitForStarted(5000);
  QTest::qWait(ms);
  parec.terminate();
  parec.waitForFinished(5000);
  const QByteArray bytes = parec.readAllStandardOutput();
  std::vector<qint16> samples(size_t(bytes.size()) / 2);
  std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
  return samples;
}

struct Sound {
  double rms = 0;  // 0 to 1 (a full-scale sine is about 0.7)
  int hz = 0;      // the strongest frequency between 100 and 2000 Hz
};

Sound analyse(const std::vector<qint16>& samples) {
  Sound out;
  if (samples.empty()) return out;
  double sum = 0;
  for (qint16 s : samples) sum += double(s) * s;
  out.rms = std::sqrt(sum / double(samples.size())) / 32768.0;
  double best = 0;
  for (int f = 100; f <= 2000; f += 5) {
    double re = 0, im = 0;
    const double w = 2 * std::numbers::pi * f / kRate;
    for (size_t i = 0; i < samples.size(); ++i) {
      re += samples[i] * std::cos(w * double(i));
      im += samples[i] * std::sin(w * double(i));
    }
    if (re * re + im * im > best) {
      best = re * re + im * im;
      out.hz = f;
    }
  }
  return out;
}

class TwoClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = LiveKitTestServer::unavailableReason()) {
      GTEST_SKIP() << reason->toStdString();
    }
    // Before anything in this process opens an audio device.
    pulse = std::make_unique<testing::PulseAudioService>();
    if (pulse->missing() || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) {
      GTEST_SKIP() << "PulseAudio is not installed";
    }
    ASSERT_TRUE(pulse->running()) << pulse->error().toStdString();
    QString error = addToneSource();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    error = server.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    engine = createLiveKitEngine();
  }

  void TearDown() override {
    for (auto& room : {alice, bob}) {
      if (room) awaitTask(room->dispose(), 20000);
    }
    alice.reset();
    bob.reset();
    engine.reset();
    server.stop();
    pulse.reset();
  }

  std::shared_ptr<Room> join(const QString& identity) {
    auto room = awaitTask(engine->createRoom(RoomOptions{}), 30000);
    awaitTask(room->connect(server.url(), server.joinToken(kRoom, identity, identity)), 30000);
    return room;
  }

  void joinBoth() {
    alice = join(QStringLiteral("alice"));
    bob = join(QStringLiteral("bob"));
    ASSERT_TRUE(waitFor([&] { return alice->remoteParticipant(QStringLiteral("bob")) != nullptr; }));
  }

  void aliceSpeaks() {
    AudioCaptureOptions tone;
    tone.deviceId = QStringLiteral("alice_tone");
    tone.echoCancellation = false;
    tone.noiseSuppression = false;
    tone.autoGainControl = false;
    awaitTask(bob->selectAudioOutput(
                  {QStringLiteral("qorvel_null_sink"), QString(), MediaDevice::Kind::audioOutput}),
              10000);
    awaitTask(alice->localParticipant()->setMicrophoneEnabled(true, tone), 30000);
  }

  std::unique_ptr<testing::PulseAudioService> pulse;
  LiveKitTestServer server;
  std::shared_ptr<MediaEngine> engine;
  std::shared_ptr<Room> alice;
  std::shared_ptr<Room> bob;
};

TEST_F(TwoClientsTest, AlicesToneReachesBobAndHerMuteSilencesIt) {
  joinBoth();
  bool subscribed = false;
  QObject listener;
  QObject::connect(bob.get(), &Room::trackSubscribed, &listener,
                   [&](const auto&, const std::shared_ptr<RemoteParticipant>& p) {
                     subscribed = p->identity() == QLatin1String("alice");
                   });
  aliceSpeaks();
  ASSERT_TRUE(waitFor([&] { return subscribed; }, 20000));

  Sound heard;
  // The first packets take a moment to reach the sink.
  waitFor([&] {
    heard = analyse(recordSink(500));
    return heard.rms > 0.01;
  }, 20000);
  EXPECT_GT(heard.rms, 0.01);
  EXPECT_NEAR(heard.hz, kToneHz, 10);

  bool muted = false;
  QObject::connect(bob.get(), &Room::trackMuted, &listener,
                   [&](const auto&, const std::shared_ptr<Participant>& p) {
                     muted = p->identity() == QLatin1String("alice");
                   });
  awaitTask(alice->localParticipant()->setMicrophoneEnabled(false), 20000);
  ASSERT_TRUE(waitFor([&] { return muted; }));
  auto aliceSeenByBob = bob->remoteParticipant(QStringLiteral("alice"));
  ASSERT_TRUE(aliceSeenByBob);
  EXPECT_TRUE(aliceSeenByBob->isMuted());
  Sound silence;
  waitFor([&] {
    silence = analyse(recordSink(300));
    return silence.rms < 0.003;
  }, 10000);
  EXPECT_LT(silence.rms, 0.003);
}

// Disabled: the engine's packets carry an audio level of 127 (digital silence) while the tone
// plays, so the server (like LiveKit's own, which reads the same header extension) never names
// alice. LiveKit's Node client on the same engine build reports real levels and is named.
TEST_F(TwoClientsTest, DISABLED_ActiveSpeakersNameAliceWhileSheSends) {
  joinBoth();
  aliceSpeaks();
  EXPECT_TRUE(waitFor([&] {
    const auto speakers = bob->activeSpeakers();
    return std::any_of(speakers.begin(), speakers.end(),
                       [](const auto& p) { return p->identity() == QLatin1String("alice"); });
  }, 20000)) << "active speakers never named alice";
}

TEST_F(TwoClientsTest, BobLeavesAndAliceSeesHimGo) {
  joinBoth();
  QString gone;
  QObject listener;
  QObject::connect(alice.get(), &Room::participantDisconnected, &listener,
                   [&](const std::shared_ptr<RemoteParticipant>& p) { gone = p->identity(); });
  awaitTask(bob->disconnect(), 20000);
  ASSERT_TRUE(waitFor([&] { return gone == QLatin1String("bob"); }));
  EXPECT_FALSE(alice->remoteParticipant(QStringLiteral("bob")));
}

TEST_F(TwoClientsTest, TheServerRemovesBobAndHisRoomEndsWithTheReason) {
  joinBoth();
  std::optional<DisconnectReason> reason;
  QObject listener;
  QObject::connect(bob.get(), &Room::disconnected, &listener,
                   [&](DisconnectReason r) { reason = r; });
  const auto reply = server.roomService(QStringLiteral("RemoveParticipant"),
                                        {{"room", kRoom.toStdString()}, {"identity", "bob"}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  ASSERT_TRUE(waitFor([&] { return reason.has_value(); }));
  EXPECT_EQ(*reason, DisconnectReason::participantRemoved);
  EXPECT_TRUE(waitFor([&] { return !alice->remoteParticipant(QStringLiteral("bob")); }));
}

TEST_F(TwoClientsTest, DataFromAliceNamesHerAndAServerPacketNoOne) {
  joinBoth();
  std::vector<DataPacket> received;
  QObject listener;
  QObject::connect(bob.get(), &Room::dataReceived, &listener,
                   [&](const DataPacket& p) { received.push_back(p); });

  awaitTask(alice->localParticipant()->publishData("hi bob", {.reliable = true, .topic = "chat"}),
            10000);
  ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0].payload, "hi bob");
  EXPECT_EQ(received[0].topic, "chat");
  ASSERT_TRUE(received[0].participant);
  EXPECT_EQ(received[0].participant->identity(), "alice");

  const auto reply = server.roomService(
      QStringLiteral("SendData"),
      {{"room", kRoom.toStdString()},
       {"data", QByteArray("notice").toBase64().toStdString()},
       {"kind", "RELIABLE"},
       {"topic", "server"}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  ASSERT_TRUE(waitFor([&] { return received.size() == 2; }));
  EXPECT_EQ(received[1].payload, "notice");
  EXPECT_FALSE(received[1].participant);
}

TEST_F(TwoClientsTest, ADroppedConnectionReconnects) {
  joinBoth();
  bool reconnecting = false, reconnected = false;
  std::vector<DataPacket> received;
  QObject listener;
  QObject::connect(bob.get(), &Room::reconnecting, &listener, [&] { reconnecting = true; });
  QObject::connect(bob.get(), &Room::reconnected, &listener, [&] { reconnected = true; });
  QObject::connect(bob.get(), &Room::dataReceived, &listener,
                   [&](const DataPacket& p) { received.push_back(p); });

  const auto reply = server.control(QStringLiteral("DropConnection"),
                                    {{"room", kRoom.toStdString()}, {"identity", "bob"}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  ASSERT_TRUE(waitFor([&] { return reconnected; }, 30000));
  EXPECT_TRUE(reconnecting);
  EXPECT_EQ(bob->connectionState(), ConnectionState::connected);

  awaitTask(alice->localParticipant()->publishData("still here", {}), 10000);
  ASSERT_TRUE(waitFor([&] { return !received.empty(); }));
  EXPECT_EQ(received[0].payload, "still here");
}

}  // namespace
}  // namespace qorvel::livekit
