// A screen share on the real engine through the LiveKit test server: alice publishes a moving
// test pattern, bob receives it at the layer he asks for, nothing while disabled, and the share
// ends as an unpublish whether alice stops, the server mutes it or the session ends.

#include "platform/livekit/engine/engine_factory.h"
#include "platform/livekit/livekit.h"
#include "tests/support/await_task.h"
#include "tests/support/livekit_test_server.h"
#include "tests/support/pattern_capturer.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace qorvel::livekit;
using qorvel::testing::awaitTask;
using qorvel::testing::LiveKitTestServer;
using qorvel::testing::PatternCapturer;

namespace {

// Runs a real screen share between two rooms on a LiveKit test server. SetUp starts the server,
// builds an engine whose desktop capturer is the fixture's single PatternCapturer, and connects
// alice and bob to the same room. Each test first calls share() to publish alice's 1280x720
// capture. It then watches the result from both sides: bob's remote publication found through
// bobsView(), and alice's own publications, signals and the capturer's running count. Every test
// except the first also covers a different way the share ends.
const QString kRoom = QStringLiteral("share");

// Checks the condition once before waiting, so a condition that already holds returns at once
// without running the event loop. Otherwise events are processed until it holds or ms (20 s by
// default) pass.
bool waitFor(const std::function<bool()>& condition, int ms = 20000) {
  return condition() || QTest::qWaitFor(condition, ms);
}

// Averages every 7th pixel in both directions, so a 1280x720 frame gives 183 by 103 samples.
// Near-white pixels are left out of the average. If every sample is skipped, the result is an
// invalid QColor.
QColor meanColour(const QImage& frame) {
  double r = 0, g = 0, b = 0;
  int n = 0;
  for (int y = 0; y < frame.height(); y += 7)
    for (int x = 0; x < frame.width(); x += 7) {
      const QColor c = frame.pixelColor(x, y);
      if (c.red() > 200 && c.green() > 200 && c.blue() > 200) continue;  // the bar
      r += c.red();
      g += c.green();
      b += c.blue();
      ++n;
    }
  return n ? QColor(int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n)))
           : QColor();
}

struct EngineScreenShareTest : ::testing::Test {
  void SetUp() override {
    // A missing test server skips every test rather than failing it.
    if (const auto reason = LiveKitTestServer::unavailableReason())
      GTEST_SKIP() << reason->toStdString();
    const QString error = server.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EngineConfig config;
    // The factory hands out the fixture's own capturer each time, so the tests can read its
    // running() count and end its captures.
    config.desktopCapturer = [c = capturer] { return c; };
    engine = createLiveKitEngine(config);
    RoomOptions options;
    // Alice's share is encoded at 3 Mbps and 30 fps and prefers to keep its resolution, so the
    // exact frame sizes checked below come from the chosen layer rather than from the encoder
    // scaling down.
    options.defaultVideoPublishOptions.screenShareEncoding = VideoEncoding{3'000'000, 30};
    options.defaultVideoPublishOptions.degradationPreference =
        DegradationPreference::maintainResolution;
    alice = awaitTask(engine->createRoom(options));
    bob = awaitTask(engine->createRoom(RoomOptions{}));
    awaitTask(alice->connect(server.url(), server.joinToken(kRoom, QStringLiteral("alice"))), 60000);
    awaitTask(bob->connect(server.url(), server.joinToken(kRoom, QStringLiteral("bob"))), 60000);
    ASSERT_EQ(alice->connectionState(), ConnectionState::connected);
    ASSERT_EQ(bob->connectionState(), ConnectionState::connected);
  }
  void TearDown() override {
    // SetUp may stop before a room exists, so each room is disposed only if it was created.
    if (bob) awaitTask(bob->dispose(), 60000);
    if (alice) awaitTask(alice->dispose(), 60000);
  }

  void share() {
    ScreenShareCaptureOptions capture;
    capture.params = VideoParameters{1280, 720, VideoEncoding{3'000'000, 30}};
    // The source id names the pattern source that the fixture's capturer serves.
    capture.sourceId = PatternCapturer::kSourceId;
    capture.maxFrameRate = 30;
    awaitTask(alice->localParticipant()->setScreenShareEnabled(true, capture), 60000);
    ASSERT_TRUE(alice->localParticipant()->isScreenShareEnabled());
  }
  // Returns null until bob knows alice and she has a screen-share video publication. The cast is
  // needed because videoTrackPublications() yields the base publication type.
  std::shared_ptr<RemoteTrackPublication> bobsView() {
    const auto a = bob->remoteParticipant(QStringLiteral("alice"));
    if (!a) return nullptr;
    for (const auto& pub : a->videoTrackPublications())
      if (pub->source() == TrackSource::screenShare)
        return std::dynamic_pointer_cast<RemoteTrackPublication>(pub);
    return nullptr;
  }

  LiveKitTestServer server;
  std::shared_ptr<PatternCapturer> capturer = std::make_shared<PatternCapturer>();
  std::shared_ptr<MediaEngine> engine;
  std::shared_ptr<Room> alice;
  std::shared_ptr<Room> bob;
};

TEST_F(EngineScreenShareTest, BobReceivesThePatternAtTheLayerHeAsksForAndNothingWhileDisabled) {
  share();
  ASSERT_TRUE(waitFor([&] { return bobsView() && bobsView()->track(); }));
  const auto pub = bobsView();
  EXPECT_EQ(pub->kind(), TrackKind::video);
  const auto track = std::dynamic_pointer_cast<VideoTrack>(pub->track());
  ASSERT_TRUE(track);
  int frames = 0;
  QObject context;
  // The connection is tied to context, so it is dropped when context is destroyed at the end of
  // the test. That happens before frames goes out of scope.
  QObject::connect(track.get(), &VideoTrack::frameChanged, &context, [&] { ++frames; });

  // The first full-size frame can take longer to arrive than later layer switches, hence the 30 s
  // limit.
  ASSERT_TRUE(waitFor([&] { return track->latestFrame().size() == QSize(1280, 720); }, 30000))
      << track->latestFrame().width() << "x" << track->latestFrame().height();
  const QColor seen = meanColour(track->latestFrame());
  EXPECT_NEAR(seen.red(), PatternCapturer::kColour.red(), 24) << seen.name().toStdString();
  EXPECT_NEAR(seen.green(), PatternCapturer::kColour.green(), 24) << seen.name().toStdString();
  EXPECT_NEAR(seen.blue(), PatternCapturer::kColour.blue(), 24) << seen.name().toStdString();

  // The engine's own low layer: half the size.
  awaitTask(pub->setVideoQuality(VideoQuality::low));
  EXPECT_TRUE(waitFor([&] { return track->latestFrame().size() == QSize(640, 360); }));
  awaitTask(pub->setVideoQuality(VideoQuality::high));
  EXPECT_TRUE(waitFor([&] { return track->latestFrame().size() == QSize(1280, 720); }));

  awaitTask(pub->disable());
  // The first 500 ms let frames already in flight arrive. Over the next second at most one further
  // frame is allowed before the disabled track counts as idle.
  QTest::qWait(500);
  const int idleFrom = frames;
  QTest::qWait(1000);
  EXPECT_LE(frames - idleFrom, 1);
  const int before = frames;
  awaitTask(pub->enable());
  EXPECT_TRUE(waitFor([&] { return frames > before; }, 5000));

  // The sharer's own preview shows the pattern too.
  const auto own = alice->localParticipant()->videoTrackPublications();
  // Alice publishes only the screen share, so exactly one video publication is expected.
  ASSERT_EQ(own.size(), 1);
  const auto preview = std::dynamic_pointer_cast<LocalVideoTrack>(own.first()->track());
  ASSERT_TRUE(preview);
  EXPECT_TRUE(waitFor([&] { return preview->latestFrame().size() == QSize(1280, 720); }));
}

TEST_F(EngineScreenShareTest, StoppingUnpublishesFreesTheCaptureAndBobSeesItGo) {
  share();
  ASSERT_TRUE(waitFor([&] { return bobsView() != nullptr; }));
  QSignalSpy localGone(alice.get(), &Room::trackUnpublished);
  QSignalSpy remoteGone(bob.get(), &Room::trackUnpublished);
  awaitTask(alice->localParticipant()->setScreenShareEnabled(false), 60000);
  // The unpublish is counted right after the await, so it has been reported by the time
  // setScreenShareEnabled(false) completes.
  EXPECT_EQ(localGone.count(), 1);
  EXPECT_FALSE(alice->localParticipant()->isScreenShareEnabled());
  EXPECT_TRUE(alice->localParticipant()->videoTrackPublications().isEmpty());
  EXPECT_EQ(capturer->running(), 0);
  EXPECT_TRUE(waitFor([&] { return bobsView() == nullptr; }));
  // The wait gives a late second unpublish time to arrive before the count is checked again.
  QTest::qWait(300);
  EXPECT_EQ(localGone.count(), 1) << "reported twice";
}

TEST_F(EngineScreenShareTest, AServerMuteReachesTheShareAndASourceThatGoesEndsIt) {
  share();
  // The server knows the track once bob is told of it.
  ASSERT_TRUE(waitFor([&] { return bobsView() != nullptr; }));
  const auto own = alice->localParticipant()->videoTrackPublications();
  ASSERT_EQ(own.size(), 1);
  QSignalSpy muted(alice.get(), &Room::trackMuted);
  // The server's room service mutes alice's published share by its sid. A 200 status means the
  // request was accepted.
  ASSERT_EQ(server.roomService(QStringLiteral("MutePublishedTrack"),
                               {{"room", kRoom.toStdString()},
                                {"identity", "alice"},
                                {"trackSid", own.first()->sid().toStdString()},
                                {"muted", true}})
                .status,
            200);
  EXPECT_TRUE(waitFor([&] { return muted.count() > 0; }));
  EXPECT_TRUE(own.first()->isMuted());
  // A muted share no longer reports as enabled, even though its publication is still listed.
  EXPECT_FALSE(alice->localParticipant()->isScreenShareEnabled());

  // The capture ends (a closed window): the share is unpublished.
  QSignalSpy gone(alice.get(), &Room::trackUnpublished);
  capturer->endAll(QStringLiteral("window closed"));
  EXPECT_TRUE(waitFor([&] { return gone.count() == 1; }));
  EXPECT_TRUE(alice->localParticipant()->videoTrackPublications().isEmpty());
  EXPECT_EQ(capturer->running(), 0);
}

TEST_F(EngineScreenShareTest, ASessionThatEndsReportsItsShareUnpublished) {
  share();
  QSignalSpy gone(alice.get(), &Room::trackUnpublished);
  QSignalSpy ended(alice.get(), &Room::disconnected);
  ASSERT_EQ(server.roomService(QStringLiteral("RemoveParticipant"),
                               {{"room", kRoom.toStdString()}, {"identity", "alice"}})
                .status,
            200);
  EXPECT_TRUE(waitFor([&] { return ended.count() > 0; }, 30000));
  // By the time disconnected has been seen, the share's unpublish has been reported exactly once
  // and the capture has been stopped.
  EXPECT_EQ(gone.count(), 1);
  EXPECT_EQ(capturer->running(), 0);
}

}  // namespace
