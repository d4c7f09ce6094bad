/*
 * Checks the simulated LiveKit engine through its room, participant, track and visualiser
 * interfaces. It covers the behaviour callers rely on and the bookkeeping the simulation exposes
 * to tests. Each test gets a fresh SimulatedEngine from the fixture. Rooms are created through it
 * and downcast to SimulatedRoom to reach the injection hooks. The engine's live and running
 * counters show whether dispose released what was created. Its control() object scripts one-shot
 * failures and holds on named calls, so a test can inspect state while an async call is still
 * pending. Calls are finished with awaitTask, or run as detached coroutines when the test must act
 * during them.
 */
#include "platform/livekit/simulated/simulated_engine.h"
#include "tests/support/await_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace qorvel::livekit;
using qorvel::testing::awaitTask;

namespace {

struct SimulatedRoomTest : ::testing::Test {
  std::shared_ptr<SimulatedEngine> engine = std::make_shared<SimulatedEngine>();

  // static_pointer_cast does no runtime check, so these tests rely on the simulated engine's
  // createRoom yielding a SimulatedRoom.
  std::shared_ptr<SimulatedRoom> makeRoom() {
    auto room = awaitTask(engine->createRoom(RoomOptions{}));
    return std::static_pointer_cast<SimulatedRoom>(room);
  }
  // Waits for connect to finish, so the room is already connected when returned; tests that need
  // the connecting state start from makeRoom instead.
  std::shared_ptr<SimulatedRoom> connectedRoom() {
    auto room = makeRoom();
    awaitTask(room->connect(QStringLiteral("ws://127.0.0.1:7880"), QStringLiteral("token")));
    return room;
  }
};

TEST_F(SimulatedRoomTest, ConnectDisconnectDisposeAreIdempotentAndCounted) {
  auto room = connectedRoom();
  // The spy is attached after connecting, so it counts only signals caused by the disconnects
  // below.
  QSignalSpy disconnected(room.get(), &Room::disconnected);
  ASSERT_EQ(room->connectionState(), ConnectionState::connected);
  ASSERT_TRUE(room->localParticipant());
  EXPECT_EQ(engine->liveRooms(), 1);

  awaitTask(room->disconnect());
  // A second disconnect on an already disconnected room must emit nothing, which keeps the spy at
  // exactly one.
  awaitTask(room->disconnect());
  ASSERT_EQ(disconnected.count(), 1);
  EXPECT_EQ(disconnected.at(0).at(0).value<DisconnectReason>(), DisconnectReason::clientInitiated);
  EXPECT_FALSE(room->localParticipant());

  awaitTask(room->dispose());
  // liveRooms must go from 1 to 0 once; a repeated dispose must not count the room twice.
  awaitTask(room->dispose());
  EXPECT_EQ(engine->liveRooms(), 0);
  // A disposed room refuses to connect again rather than reviving.
  EXPECT_THROW(awaitTask(room->connect(QStringLiteral("ws://x"), QStringLiteral("t"))),
               LiveKitError);
}

TEST_F(SimulatedRoomTest, ConnectOvertakenByDisconnectFailsAndLeavesNothing) {
  auto room = makeRoom();
  // The hold parks every connect call inside the engine, keeping the room in the connecting state
  // until release or cancellation.
  engine->control().hold(QStringLiteral("connect"));
  bool failed = false;
  LiveKitError::Code code{};
  // The coroutine runs at once up to the held connect, which is why waiting() is already 1 on the
  // next line. It is never awaited, so it reports its outcome through the two pointers to locals,
  // which outlive it because the test waits for failed.
  [](std::shared_ptr<Room> r, bool* failed, LiveKitError::Code* code) -> QCoro::Task<void> {
    try {
      co_await r->connect(QStringLiteral("ws://127.0.0.1:1"), QStringLiteral("t"));
    } catch (const LiveKitError& e) {
      *failed = true;
      *code = e.code();
    }
  }(room, &failed, &code);
  ASSERT_EQ(engine->control().waiting(QStringLiteral("connect")), 1);
  EXPECT_EQ(room->connectionState(), ConnectionState::connecting);

  // Disconnecting while connect is held must cancel the pending connect rather than wait for it.
  awaitTask(room->disconnect());
  ASSERT_TRUE(QTest::qWaitFor([&] { return failed; }, 1000));
  EXPECT_EQ(code, LiveKitError::Code::cancelled);
  EXPECT_EQ(room->connectionState(), ConnectionState::disconnected);
  EXPECT_FALSE(room->localParticipant());
  // Releasing the hold later must not revive the abandoned connect.
  engine->control().release(QStringLiteral("connect"));
  // Gives the released call a chance to run on the event loop before checking that the state did
  // not change.
  QTest::qWait(10);
  EXPECT_EQ(room->connectionState(), ConnectionState::disconnected);
  awaitTask(room->dispose());
  EXPECT_EQ(engine->liveRooms(), 0);
}

TEST_F(SimulatedRoomTest, ScriptedFailuresAndHolds) {
  auto room = makeRoom();
  // The scripted failure carries its message into the thrown LiveKitError, checked below as
  // "refused".
  engine->control().failNext(QStringLiteral("connect"), QStringLiteral("refused"));
  try {
    awaitTask(room->connect(QStringLiteral("ws://x"), QStringLiteral("t")));
    FAIL() << "connect should have failed";
  } catch (const LiveKitError& e) {
    EXPECT_EQ(e.code(), LiveKitError::Code::connectFailed);
    EXPECT_EQ(e.message(), QStringLiteral("refused"));
  }
  EXPECT_EQ(room->connectionState(), ConnectionState::disconnected);
  // The failure was for one call only.
  awaitTask(room->connect(QStringLiteral("ws://x"), QStringLiteral("t")));
  // Both calls count, the failed one included, so callCount is 2.
  EXPECT_EQ(engine->control().callCount(QStringLiteral("connect")), 2);

  engine->control().hold(QStringLiteral("selectAudioInput"));
  const MediaDevice mic{QStringLiteral("mic-2"), QStringLiteral("USB"),
                        MediaDevice::Kind::audioInput};
  // The task is created here but held, so selectedAudioInput stays empty until release.
  auto pending = room->selectAudioInput(mic);
  bool done = false;
  // Wraps the held task so completion becomes an observable flag.
  [](QCoro::Task<void> t, bool* done) -> QCoro::Task<void> {
    co_await std::move(t);
    *done = true;
  }(std::move(pending), &done);
  // A short spin of the event loop proves the held call does not finish by itself.
  QTest::qWait(5);
  EXPECT_FALSE(done);
  EXPECT_FALSE(room->selectedAudioInput());
  engine->control().release(QStringLiteral("selectAudioInput"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 1000));
  EXPECT_EQ(room->selectedAudioInput(), mic);
}

TEST_F(SimulatedRoomTest, MicrophoneIsPublishedOnceThenMutedAndUnmuted) {
  auto room = connectedRoom();
  auto local = room->simulatedLocalParticipant();
  QSignalSpy published(room.get(), &Room::trackPublished);
  QSignalSpy changed(room.get(), &Room::changed);
  AudioCaptureOptions options;
  options.echoCancellation = false;

  // The first enable publishes a new track with the given capture options; later enables reuse it.
  awaitTask(local->setMicrophoneEnabled(true, options));
  ASSERT_EQ(published.count(), 1);
  EXPECT_TRUE(local->isMicrophoneEnabled());
  EXPECT_FALSE(local->isMuted());
  auto track = local->microphoneTrack();
  ASSERT_TRUE(track);
  EXPECT_EQ(track->captureOptions(), options);
  EXPECT_GT(changed.count(), 0);

  awaitTask(local->setMicrophoneEnabled(false));
  // Disabling and re-enabling keeps the same track and publishes nothing new, so published stays
  // 1. Each call is still recorded, giving three microphoneCalls with the disable at index 1.
  awaitTask(local->setMicrophoneEnabled(true));
  EXPECT_EQ(published.count(), 1);
  EXPECT_EQ(local->microphoneTrack(), track);
  ASSERT_EQ(local->microphoneCalls().size(), 3);
  EXPECT_FALSE(local->microphoneCalls().at(1).enabled);
  EXPECT_EQ(engine->liveLocalTracks(), 1);

  // A server that takes the right to publish the microphone away refuses the next enable.
  awaitTask(local->setMicrophoneEnabled(false));
  // Permissions now allow only screen share, so the following microphone enable must throw.
  local->setPermissions({.canPublishSources = {TrackSource::screenShare}});
  EXPECT_THROW(awaitTask(local->setMicrophoneEnabled(true)), LiveKitError);

  awaitTask(room->dispose());
  // Disposing the room also releases the participant's microphone track, taking liveLocalTracks
  // from 1 to 0.
  EXPECT_EQ(engine->liveLocalTracks(), 0);
}

TEST_F(SimulatedRoomTest, DataPacketsCarryTheTransportSender) {
  auto room = connectedRoom();
  room->addRemoteParticipant({.identity = QStringLiteral("alice"), .name = QStringLiteral("A")});
  QList<DataPacket> packets;
  QObject::connect(room.get(), &Room::dataReceived,
                   [&](const DataPacket& p) { packets.append(p); });

  // With no sender identity, the packet arrives with a null participant.
  room->injectData(R"({"type":"voice_move"})", QStringLiteral("voice_moderation"));
  room->injectData("{}", QStringLiteral("screen_share"), QStringLiteral("alice"));
  // An identity that is not a remote participant of the room drops the packet, so three injections
  // yield two packets.
  room->injectData("{}", QStringLiteral("screen_share"), QStringLiteral("nobody"));

  ASSERT_EQ(packets.size(), 2);
  EXPECT_EQ(packets[0].participant, nullptr);
  EXPECT_EQ(packets[0].topic, QStringLiteral("voice_moderation"));
  ASSERT_TRUE(packets[1].participant);
  EXPECT_EQ(packets[1].participant->identity(), QStringLiteral("alice"));

  auto local = room->simulatedLocalParticipant();
  // Outgoing data is recorded in sentData with its options, so the topic can be checked.
  awaitTask(local->publishData("x", {.reliable = true, .topic = QStringLiteral("screen_share")}));
  ASSERT_EQ(local->sentData().size(), 1);
  EXPECT_EQ(local->sentData().at(0).options.topic, QStringLiteral("screen_share"));
}

TEST_F(SimulatedRoomTest, RemoteParticipantsTracksAndRuntimeChanges) {
  auto room = connectedRoom();
  QStringList events;
  QObject::connect(room.get(), &Room::participantConnected, [&] { events << "connected"; });
  QObject::connect(room.get(), &Room::trackPublished, [&] { events << "published"; });
  QObject::connect(room.get(), &Room::trackSubscribed, [&] { events << "subscribed"; });
  QObject::connect(room.get(), &Room::participantPermissionsChanged,
                   [&] { events << "permissions"; });
  QObject::connect(room.get(), &Room::trackUnpublished, [&] { events << "unpublished"; });
  QObject::connect(room.get(), &Room::participantDisconnected, [&] { events << "disconnected"; });

  auto bob = room->addRemoteParticipant({.identity = QStringLiteral("bob")});
  auto mic = bob->publishTrack(TrackKind::audio, TrackSource::microphone);
  // With these two false arguments no trackSubscribed fires and isSubscribed stays false. That is
  // why the expected events show "subscribed" only after the microphone.
  auto share = bob->publishTrack(TrackKind::video, TrackSource::screenShare, false, false);
  EXPECT_EQ(events, (QStringList{"connected", "published", "subscribed", "published"}));
  EXPECT_FALSE(share->isSubscribed());
  ASSERT_EQ(room->remoteParticipant(QStringLiteral("bob")), bob);
  EXPECT_EQ(bob->trackPublications().size(), 2);
  EXPECT_EQ(bob->trackPublications().first(), mic);

  // dynamic_pointer_cast checks that an audio publication carries a RemoteAudioTrack; ASSERT stops
  // the test otherwise.
  auto track = std::dynamic_pointer_cast<RemoteAudioTrack>(mic->track());
  ASSERT_TRUE(track);
  // A volume above 1.0 is accepted and read back unchanged.
  awaitTask(track->setVolume(2.5));
  EXPECT_DOUBLE_EQ(track->volume(), 2.5);
  awaitTask(mic->disable());
  EXPECT_FALSE(mic->isEnabled());
  awaitTask(mic->enable());
  EXPECT_TRUE(mic->isEnabled());

  QSignalSpy changed(room.get(), &Room::changed);
  bob->setMetadata(QStringLiteral(R"({"nickname":"B"})"));
  bob->setAudioLevel(0.5, true);
  bob->setTrackMuted(mic, true);
  EXPECT_TRUE(bob->isMuted());
  // Metadata, audio level and mute each emit changed once, for a count of 3.
  EXPECT_EQ(changed.count(), 3);

  events.clear();
  bob->setPermissions({.canPublish = false});
  room->removeRemoteParticipant(QStringLiteral("bob"));
  // Removing a participant unpublishes each of its two tracks before reporting the disconnect.
  EXPECT_EQ(events, (QStringList{"permissions", "unpublished", "unpublished", "disconnected"}));
  EXPECT_TRUE(room->remoteParticipants().isEmpty());
}

TEST_F(SimulatedRoomTest, StandaloneTrackAndVisualiserAreCountedUntilDisposed) {
  auto track = awaitTask(engine->createLocalAudioTrack(AudioCaptureOptions{}));
  awaitTask(track->start());
  // Only two bands are emitted below despite barCount 12, and they reach the signal exactly as
  // given.
  auto visualizer = engine->createAudioVisualizer(track, {.barCount = 12});
  QList<double> seen;
  QObject::connect(visualizer.get(), &AudioVisualizer::bandsChanged,
                   [&](const QList<double>& b) { seen = b; });
  awaitTask(visualizer->start());
  EXPECT_EQ(engine->runningVisualizers(), 1);
  engine->lastVisualizer()->emitBands({0.1, 0.7});
  EXPECT_EQ(seen, (QList<double>{0.1, 0.7}));
  EXPECT_EQ(engine->liveLocalTracks(), 1);
  EXPECT_EQ(engine->liveVisualizers(), 1);

  awaitTask(visualizer->stop());
  awaitTask(visualizer->dispose());
  awaitTask(track->stop());
  awaitTask(track->dispose());
  // Stop and dispose of both objects bring all three engine counters back to 0.
  EXPECT_EQ(engine->runningVisualizers(), 0);
  EXPECT_EQ(engine->liveVisualizers(), 0);
  EXPECT_EQ(engine->liveLocalTracks(), 0);
}

TEST_F(SimulatedRoomTest, ServerDisconnectReportsItsReason) {
  auto room = connectedRoom();
  QSignalSpy reconnecting(room.get(), &Room::reconnecting);
  QSignalSpy disconnected(room.get(), &Room::disconnected);
  // The room passes through reconnecting before the server-side disconnect, which must still
  // report exactly one disconnected signal with the server's reason.
  room->simulateReconnecting();
  EXPECT_EQ(room->connectionState(), ConnectionState::reconnecting);
  room->simulateDisconnect(DisconnectReason::participantRemoved);
  ASSERT_EQ(disconnected.count(), 1);
  EXPECT_EQ(disconnectReasonName(disconnected.at(0).at(0).value<DisconnectReason>()),
            QStringLiteral("participantRemoved"));
  EXPECT_EQ(reconnecting.count(), 1);
}

}  // namespace
