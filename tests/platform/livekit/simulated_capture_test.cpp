// The simulated capturer's sessions: frames at the asked size, a removed source ends them, and
// a destroyed session calls nothing afterwards.
#include "platform/livekit/simulated/simulated_desktop_capturer.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace qorvel::livekit;

namespace {

// Checks sessions of the simulated desktop capturer. A shared Seen record is filled by the frame
// and end callbacks and read by the test under its mutex. start() opens a 64x36 capture that
// reports into Seen, and frames() and endings() read the counts under the lock. The tests check
// that frames keep coming until the source is removed, that an unknown source ends at once, and
// that a destroyed session is never called back. In each test the session is declared after seen,
// so it is destroyed first and its callbacks never outlive the record.
struct Seen {
  std::mutex mutex;
  int frames = 0;
  QSize size;
  qint64 lastTimestamp = 0;
  bool increasing = true;
  QStringList ended;
};

std::unique_ptr<CaptureSession> start(SimulatedDesktopCapturer& capturer, const QString& id,
                                      Seen& seen) {
  // Both callbacks hold seen by reference, so seen must outlive the returned session. Each
  // callback takes the lock, because the test reads the same fields.
  return capturer.startCapture(
      {id, QSize(64, 36), 100},
      [&seen](const CaptureFrame& f) {
        std::lock_guard lock(seen.mutex);
        ++seen.frames;
        seen.size = QSize(f.width, f.height);
        // Any timestamp not above the last one clears increasing. Because lastTimestamp starts at
        // 0, a first frame stamped 0 would also clear it.
        if (f.timestampUs <= seen.lastTimestamp) seen.increasing = false;
        seen.lastTimestamp = f.timestampUs;
      },
      [&seen](const QString& reason) {
        std::lock_guard lock(seen.mutex);
        seen.ended << reason;
      });
}

int frames(Seen& s) {
  std::lock_guard lock(s.mutex);
  return s.frames;
}
int endings(Seen& s) {
  std::lock_guard lock(s.mutex);
  return int(s.ended.size());
}

TEST(SimulatedCaptureTest, DeliversFramesUntilTheSourceIsRemoved) {
  SimulatedDesktopCapturer capturer;
  capturer.add({"screen:1", "屏幕 1", DesktopSourceType::screen, {}});
  Seen seen;
  auto session = start(capturer, "screen:1", seen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames(seen) >= 3; }, 5000));
  capturer.remove("screen:1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return endings(seen) == 1; }, 5000));
  const int atEnd = frames(seen);
  // Waiting 50 ms after the end shows that no frame arrives once the session has ended.
  QTest::qWait(50);
  std::lock_guard lock(seen.mutex);
  EXPECT_EQ(seen.frames, atEnd);
  EXPECT_EQ(seen.size, QSize(64, 36));
  EXPECT_TRUE(seen.increasing);
}

TEST(SimulatedCaptureTest, AnUnknownSourceEndsAtOnce) {
  SimulatedDesktopCapturer capturer;
  Seen seen;
  auto session = start(capturer, "window:9", seen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return endings(seen) == 1; }, 5000));
  EXPECT_EQ(frames(seen), 0);
}

TEST(SimulatedCaptureTest, ADestroyedSessionIsNotEndedByALaterRemoval) {
  SimulatedDesktopCapturer capturer;
  capturer.add({"screen:1", "屏幕 1", DesktopSourceType::screen, {}});
  Seen seen;
  auto session = start(capturer, "screen:1", seen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames(seen) >= 1; }, 5000));
  session.reset();
  // Resetting the session stops its capture at once, with no wait. A later removal of the source
  // then finds no session to end.
  EXPECT_EQ(capturer.runningCaptures(), 0);
  capturer.remove("screen:1");
  EXPECT_EQ(endings(seen), 0);
}

}  // namespace
