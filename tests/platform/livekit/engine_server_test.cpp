// The real engine against the LiveKit test server (tests/support/livekit-server): two rooms in
// one process meet, see each other, and exchange data with the transport's sender.

#include "platform/livekit/engine/engine_factory.h"
#include "platform/livekit/engine/ffi_client.h"
#include "tests/support/await_task.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

using namespace qorvel::livekit;
using qorvel::testing::awaitTask;

namespace {

// Starts a LiveKit test server through the scripts in this directory, then has two rooms of one
// engine join it. The test checks that each room sees the other, that a reliable data packet
// arrives with its topic and sender, and that disposing both rooms leaves the client with no
// listeners or pending callbacks. The secret, environment, port and pid are shared between SetUp,
// token(), url() and TearDown.
const QString kServerDir = QStringLiteral(QORVEL_SOURCE_DIR "/tests/support/livekit-server");

struct EngineServerTest : ::testing::Test {
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
      GTEST_SKIP() << "node is not installed";
    // Each fixture gets a fresh random secret. The same environment is passed to start.sh and to
    // token.js, so the server and the tokens agree on it.
    env.insert(QStringLiteral("LIVEKIT_TEST_API_SECRET"), secret);
    QProcess start;
    start.setProcessEnvironment(env);
    start.start(kServerDir + QStringLiteral("/start.sh"), {QStringLiteral("devkey")});
    ASSERT_TRUE(start.waitForFinished(120000));
    // start.sh must print exactly two space-separated fields: the port, then the server's pid. For
    // example, "7881 12345" gives port 7881 and pid 12345.
    const QStringList parts =
        QString::fromUtf8(start.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
    ASSERT_EQ(parts.size(), 2);
    port = parts[0].toInt();
    pid = parts[1].toLongLong();
  }
  void TearDown() override {
    // The pid is only set once SetUp has fully succeeded, so a skipped or failed start stops
    // nothing.
    if (pid > 0) QProcess::execute(kServerDir + QStringLiteral("/stop.sh"), {QString::number(pid)});
  }
  QString token(const QString& identity) {
    QProcess node;
    node.setProcessEnvironment(env);
    node.start(QStringLiteral("node"), {kServerDir + QStringLiteral("/token.js"),
                                        QStringLiteral("devkey"), QStringLiteral("room1"), identity,
                                        identity + QStringLiteral(" name")});
    // If node does not finish within 20 s, whatever it printed so far is returned, possibly an
    // empty token.
    node.waitForFinished(20000);
    return QString::fromUtf8(node.readAllStandardOutput()).trimmed();
  }
  QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(port); }

  QString secret = QUuid::createUuid().toString(QUuid::WithoutBraces);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  int port = 0;
  qint64 pid = 0;
};

TEST_F(EngineServerTest, TwoRoomsMeetAndExchangeData) {
  auto engine = createLiveKitEngine();
  auto alice = awaitTask(engine->createRoom(RoomOptions{}));
  auto bob = awaitTask(engine->createRoom(RoomOptions{}));
  awaitTask(alice->connect(url(), token(QStringLiteral("alice"))), 20000);
  ASSERT_EQ(alice->connectionState(), ConnectionState::connected);
  ASSERT_TRUE(alice->localParticipant());
  EXPECT_EQ(alice->localParticipant()->identity(), QStringLiteral("alice"));

  std::shared_ptr<RemoteParticipant> joined;
  QList<DataPacket> packets;
  // The handlers are connected after alice joins but before bob does, so bob's arrival is caught.
  QObject::connect(alice.get(), &Room::participantConnected,
                   [&](const std::shared_ptr<RemoteParticipant>& p) { joined = p; });
  QObject::connect(alice.get(), &Room::dataReceived,
                   [&](const DataPacket& p) { packets.append(p); });
  awaitTask(bob->connect(url(), token(QStringLiteral("bob"))), 20000);
  ASSERT_EQ(bob->remoteParticipants().size(), 1);
  EXPECT_EQ(bob->remoteParticipants().first()->identity(), QStringLiteral("alice"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return joined != nullptr; }, 5000));
  EXPECT_EQ(joined->identity(), QStringLiteral("bob"));
  EXPECT_EQ(joined->name(), QStringLiteral("bob name"));

  awaitTask(bob->localParticipant()->publishData(
      R"({"type":"screen_share_quality","quality":null})",
      {.reliable = true, .topic = QStringLiteral("screen_share")}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !packets.isEmpty(); }, 5000));
  EXPECT_EQ(packets.first().topic, QStringLiteral("screen_share"));
  ASSERT_TRUE(packets.first().participant);
  EXPECT_EQ(packets.first().participant->identity(), QStringLiteral("bob"));

  QSignalSpy left(alice.get(), &Room::participantDisconnected);
  awaitTask(bob->dispose());
  // wait() returns false if the signal came before it started, so an already-recorded disconnect
  // also counts.
  EXPECT_TRUE(left.wait(5000) || left.count() > 0);
  awaitTask(alice->dispose());
  EXPECT_EQ(FfiClient::current()->roomListeners(), 0);
  EXPECT_EQ(FfiClient::current()->pendingCallbacks(), 0);
}

}  // namespace
