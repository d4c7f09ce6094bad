/*
 * Tests SidetoneBridge against a scripted RecordingHost. A start sends a stop and then a start
 * with the device ids and volume, unless the same devices are already running, when only setVolume
 * goes. A start counts as running only when the host answers true, so any other answer makes the
 * next start go through in full. Calls are serialized: each waits for the host's reply to the
 * previous one.
 */
#include "core/native/sidetone_bridge.h"

#include "tests/support/await_task.h"
#include "tests/support/recording_host.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

using channels::MethodReply;

// The channel name and the recorded form of a stop call, which carries no arguments.
const QString kSidetone = QStringLiteral("zandrel/sidetone");
const QString kStop = QStringLiteral("zandrel/sidetone stop null");

// Builds the recorded form of a start call; the volume is passed as text, so 0.5 must be given as
// "0.5".
QString startCall(const QString& in, const QString& out, const char* volume) {
  return QStringLiteral(
             R"(zandrel/sidetone start {"inputDeviceId": "%1", "outputDeviceId": "%2", "volume": %3})")
      .arg(in, out, QLatin1String(volume));
}

// A plain function, not a capturing lambda: the frame must not refer to a
// temporary closure.
QCoro::Task<void> markDone(QCoro::Task<void> task, bool* done) {
  // The flag is set only after the task completes, so the test can see completion order without
  // awaiting.
  co_await std::move(task);
  *done = true;
}

class SidetoneBridgeTest : public ::testing::Test {
 protected:
  // Starts are answered true by default, so a start leaves the bridge running.
  SidetoneBridgeTest() {
    host.serve(kSidetone);
    host.script(kSidetone, "start", MethodReply::success(true));
  }

  channels::MessengerLink link;
  testing::RecordingHost host{link.host()};
  SidetoneBridge bridge{link.app()};
};

// The second start matches the running devices, so only setVolume with 0.25 is sent.
TEST_F(SidetoneBridgeTest, SameDevicesWhileRunningSendOnlyTheVolume) {
  testing::awaitTask(bridge.startSidetone(QString("mic"), QString("spk"), 0.5));
  testing::awaitTask(bridge.startSidetone(QString("mic"), QString("spk"), 0.25));
  EXPECT_EQ(host.calls, (QStringList{kStop, startCall("mic", "spk", "0.5"),
                                     R"(zandrel/sidetone setVolume {"volume": 0.25})"}));
  EXPECT_TRUE(bridge.running());
}

// A different input device forces a full stop and start.
TEST_F(SidetoneBridgeTest, OtherDevicesStopThenStart) {
  testing::awaitTask(bridge.startSidetone(QString("mic"), QString("spk"), 0.5));
  testing::awaitTask(bridge.startSidetone(QString("mic2"), QString("spk"), 0.5));
  EXPECT_EQ(host.calls, (QStringList{kStop, startCall("mic", "spk", "0.5"), kStop,
                                     startCall("mic2", "spk", "0.5")}));
}

// Absent ids go as empty strings, and a volume of 2.0 is clamped to 1.0, which lastVolume also
// reports.
TEST_F(SidetoneBridgeTest, MissingIdsAreSentEmptyAndTheVolumeIsClamped) {
  testing::awaitTask(bridge.startSidetone(std::nullopt, std::nullopt, 2.0));
  EXPECT_EQ(host.calls, (QStringList{kStop, startCall("", "", "1.0")}));
  EXPECT_DOUBLE_EQ(bridge.lastVolume(), 1.0);
}

// Each refusal, whether false, a null success or an error, leaves the bridge stopped, so the same
// devices next time send stop and start again rather than setVolume; the final stop resets state
// for the next round.
TEST_F(SidetoneBridgeTest, ARefusedStartIsNotRunningSoTheNextStartsAgain) {
  for (const MethodReply& refusal :
       {MethodReply::success(false), MethodReply::success(), MethodReply::error("x", "y")}) {
    host.calls.clear();
    host.script(kSidetone, "start", refusal);
    testing::awaitTask(bridge.startSidetone(QString("mic"), QString("spk"), 0.5));
    EXPECT_FALSE(bridge.running());
    host.script(kSidetone, "start", MethodReply::success(true));
    testing::awaitTask(bridge.startSidetone(QString("mic"), QString("spk"), 0.5));
    EXPECT_EQ(host.calls, (QStringList{kStop, startCall("mic", "spk", "0.5"), kStop,
                                       startCall("mic", "spk", "0.5")}));
    testing::awaitTask(bridge.stopSidetone());
  }
}

// With nothing serving the channel, start and stop complete without throwing and the bridge is not
// running.
TEST_F(SidetoneBridgeTest, AMissingHostNeverFails) {
  channels::MessengerLink bare;
  SidetoneBridge lonely(bare.app());
  testing::awaitTask(lonely.startSidetone(QString("mic"), QString("spk"), 0.5));
  testing::awaitTask(lonely.stopSidetone());
  EXPECT_FALSE(lonely.running());
}

// Replies are held until released one by one, showing that a stop queued behind a start is not
// sent until the start's reply arrives.
TEST_F(SidetoneBridgeTest, ACallStartsOnlyWhenThePreviousOneFinished) {
  host.holdReplies = true;
  bool firstDone = false;
  bool secondDone = false;
  auto first = markDone(bridge.startSidetone(QString("mic"), QString("spk"), 0.5), &firstDone);
  auto second = markDone(bridge.stopSidetone(), &secondDone);
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.held.size() == 1; }));
  EXPECT_EQ(host.calls, QStringList{kStop});
  // This releases the stop that every start sends first.
  host.releaseOne();  // the start's leading stop
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.held.size() == 1 && host.calls.size() == 2; }));
  EXPECT_EQ(host.calls.last(), startCall("mic", "spk", "0.5"));
  QCoreApplication::processEvents();
  EXPECT_EQ(host.calls.size(), 2);  // the queued stop waits for the start's reply
  host.releaseOne();
  // The start's reply finishes the first task and lets the queued stop go out, but the second task
  // waits for its own reply.
  ASSERT_TRUE(QTest::qWaitFor([&] { return firstDone && host.held.size() == 1; }));
  EXPECT_EQ(host.calls.last(), kStop);
  EXPECT_FALSE(secondDone);
  host.releaseOne();
  ASSERT_TRUE(QTest::qWaitFor([&] { return secondDone; }));
  EXPECT_FALSE(bridge.running());
}

}  // namespace
}  // namespace qorvel
