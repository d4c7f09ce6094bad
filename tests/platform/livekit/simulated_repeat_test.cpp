// What the simulated room hands out survives being asked for again, and a
// room with a published microphone tears down cleanly.
#include "platform/livekit/simulated/simulated_engine.h"
#include "tests/support/await_task.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace qorvel::livekit;
using qorvel::testing::awaitTask;

namespace {

// Drives the simulated engine twice over with the same requests. It checks that device lists, the
// default output and the stats set on a room and its microphone track come back the same on each
// call. It then disposes a connected room that has a microphone and a screen share published,
// while the engine's control holds the disconnect step. Two wakes, a poke and then a release, are
// sent in the same turn, and the test checks that no room or local track is left alive.
TEST(SimulatedRepeatTest, ListsAndStatisticsAreTheSameEveryTime) {
  SimulatedEngine engine;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(awaitTask(engine.audioInputDevices()).size(), 1);
    EXPECT_EQ(awaitTask(engine.audioOutputDevices()).size(), 1);
    EXPECT_TRUE(engine.defaultAudioOutput().has_value());
  }
  // The cast relies on this engine creating SimulatedRoom objects.
  auto room = std::static_pointer_cast<SimulatedRoom>(awaitTask(engine.createRoom({})));
  awaitTask(room->connect("ws://127.0.0.1:7880", "token"));
  room->setPublisherStats(QList<RtcStatsReport>{{.id = "p", .type = "transport"}});
  awaitTask(room->simulatedLocalParticipant()->setMicrophoneEnabled(true));
  auto mic = room->simulatedLocalParticipant()->microphoneTrack();
  mic->setSenderStats({.packetsSent = 5});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(awaitTask(room->publisherStats())->size(), 1);
    EXPECT_EQ(awaitTask(mic->senderStats()).packetsSent, 5);
  }
}

TEST(SimulatedRepeatTest, DisconnectWithPublishedTracksAndTwoWakesInOneTurn) {
  SimulatedEngine engine;
  auto room = std::static_pointer_cast<SimulatedRoom>(awaitTask(engine.createRoom({})));
  awaitTask(room->connect("ws://127.0.0.1:7880", "token"));
  auto local = room->simulatedLocalParticipant();
  awaitTask(local->setMicrophoneEnabled(true));
  awaitTask(local->setScreenShareEnabled(true));
  engine.control().hold("disconnect");
  bool done = false;
  // Captureless, with its inputs passed as parameters, so they live in the coroutine frame rather
  // than in the temporary lambda that is destroyed at the end of the statement.
  [](std::shared_ptr<SimulatedRoom> r, bool* d) -> QCoro::Task<void> {
    co_await r->dispose();
    *d = true;
  }(room, &done);
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine.control().waiting("disconnect") == 1; }));
  // The poke and the release are sent back to back without returning to the event loop, so both
  // wakes land while the disconnect is still held.
  engine.control().poke();
  engine.control().release("disconnect");
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
  EXPECT_EQ(engine.liveRooms(), 0);
  EXPECT_EQ(engine.liveLocalTracks(), 0);
}

}  // namespace
