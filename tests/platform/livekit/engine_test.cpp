// LiveKit's own engine, without a server: loading, its audio path and a failing connect.

#include "platform/livekit/engine/engine_factory.h"
#include "platform/livekit/engine/ffi_audio.h"
#include "platform/livekit/engine/ffi_client.h"
#include "tests/support/await_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

using namespace qorvel::livekit;
using qorvel::testing::awaitTask;

namespace {

// Exercises the LiveKit engine without a server. It covers loading failures from a bad path, the
// environment or a non-library file, the client's load and dispose cycle, and a sine pushed
// through a local audio track and read back through a stream. It also covers a one-second burst of
// audio, connect failures against a closed port, and a connect cancelled by disconnect. The load
// tests must run before any test loads the engine, since FfiClient is then shared by the whole
// process. Threads are counted from the entries under /proc/self/task, which exist only on Linux.
int threadCount() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// Returns the code of the error thrown by createRoom and stores its message. If no error is
// thrown, it returns failed and leaves message untouched, so a room that wrongly succeeds fails
// the caller's check.
LiveKitError::Code createRoomFailure(const std::shared_ptr<MediaEngine>& engine, QString* message) {
  try {
    awaitTask(engine->createRoom(RoomOptions{}));
  } catch (const LiveKitError& e) {
    *message = e.message();
    return e.code();
  }
  return LiveKitError::Code::failed;
}

// These run before anything loads the engine into the process.
TEST(LiveKitEngineLoad, AMissingEngineGivesAClearErrorAndNothingElse) {
  const QString path = QStringLiteral("/nonexistent/livekit/engine.node");
  auto engine = createLiveKitEngine(
      {.enginePath = path, .connectTimeoutMs = {}, .joinRetries = {}, .desktopCapturer = {}});
  QString message;
  EXPECT_EQ(createRoomFailure(engine, &message), LiveKitError::Code::engineUnavailable);
  EXPECT_TRUE(message.contains(path)) << message.toStdString();
  // The message must begin with this fixed prefix and also name the path that was tried.
  EXPECT_TRUE(message.startsWith(QStringLiteral("无法加载语音引擎"))) << message.toStdString();
  // Device lists need no engine.
  EXPECT_NO_THROW(awaitTask(engine->audioInputDevices()));
  // A failed load leaves no client behind for later tests.
  EXPECT_FALSE(FfiClient::current());
}

TEST(LiveKitEngineLoad, TheEnvironmentNamesAnotherCopy) {
  const QString path = QStringLiteral("/nonexistent/other/copy.node");
  qputenv("QORVEL_LIVEKIT_ENGINE", path.toLocal8Bit());
  auto engine = createLiveKitEngine();
  QString message;
  const auto code = createRoomFailure(engine, &message);
  // The variable is cleared straight after the call, before any check, so later tests in the
  // process load the default engine.
  qunsetenv("QORVEL_LIVEKIT_ENGINE");
  EXPECT_EQ(code, LiveKitError::Code::engineUnavailable);
  EXPECT_TRUE(message.contains(path)) << message.toStdString();
}

TEST(LiveKitEngineLoad, AFileThatIsNoLibraryIsRefused) {
  // Once an engine is loaded in the process, a bad path can no longer be shown to fail, so the
  // test is skipped.
  if (FfiClient::current()) GTEST_SKIP() << "an engine is already loaded in this process";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("engine.node"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a library");
  f.close();
  QString message;
  const EngineConfig config{
      .enginePath = path, .connectTimeoutMs = {}, .joinRetries = {}, .desktopCapturer = {}};
  EXPECT_EQ(createRoomFailure(createLiveKitEngine(config), &message), LiveKitError::Code::engineUnavailable);
  EXPECT_TRUE(message.contains(path));
}

TEST(LiveKitEngine, InitialisesAndDisposes) {
  auto client = FfiClient::load();
  ASSERT_TRUE(client);
  EXPECT_GT(client->loadMilliseconds(), 0);
  EXPECT_EQ(FfiClient::load(), client);  // once per process
  { NativeAudioSource source(client, 48000, 1); }
  client->dispose();
  EXPECT_TRUE(client->isDisposed());
  // After dispose the client refuses new sources with a LiveKitError.
  EXPECT_THROW(NativeAudioSource(client, 48000, 1), LiveKitError);
}

TEST(LiveKitEngine, ALocalTracksAudioComesBackThroughAStream) {
  auto client = FfiClient::load();
  NativeAudioSource source(client, 48000, 1);
  NativeLocalAudioTrack track(client, source, QStringLiteral("sine"));
  EXPECT_FALSE(track.sid.isEmpty());
  std::mutex mutex;
  std::vector<qint16> received;
  int rate = 0;
  NativeAudioStream stream(client, track.handle->id(), 48000, 1,
                           [&](const qint16* s, int n, int channels, int sampleRate) {
                             std::lock_guard lock(mutex);
                             rate = sampleRate;
                             for (int i = 0; i < n; ++i) received.push_back(s[i * channels]);
                           });

  // 1.5 s of a 440 Hz sine at half scale, pushed in real time as a microphone would.
  constexpr double kFrequency = 440, kAmplitude = 0.5;
  // Each push is 480 samples, which is 10 ms at 48 kHz, so 150 pushes make 1.5 s or 72000 samples.
  // Phase runs on across frames through the index f*480+i. Sleeping until an absolute deadline
  // from start keeps delays from building up.
  std::thread pusher([&] {
    std::vector<qint16> frame(480);
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < 150; ++f) {
      for (int i = 0; i < 480; ++i)
        frame[i] = qint16(kAmplitude * 32767 *
                          std::sin(2 * std::numbers::pi * kFrequency * (f * 480 + i) / 48000.0));
      source.push(frame.data(), 480);
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (f + 1)));
    }
  });
  pusher.join();
  // Gives the last pushed audio time to come back through the stream.
  QTest::qWait(300);

  std::vector<qint16> tail;
  {
    std::lock_guard lock(mutex);
    ASSERT_GT(received.size(), 60000u) << "too little audio came back";
    // From 0.5 s to 1.2 s after the first frame: settled, and before the sine stops (the stream
    // goes on with silence).
    const auto first = std::find_if(received.begin(), received.end(), [](qint16 v) { return v != 0; });
    ASSERT_GT(received.end() - first, 60000);
    // Starting from the first non-zero sample, 24000 samples is 0.5 s and 57600 is 1.2 s. That
    // leaves 33600 samples, or 70 blocks of 480.
    tail.assign(first + 24000, first + 57600);
  }
  EXPECT_EQ(rate, 48000);
  // A loaded machine may let the pusher fall behind, and the stream then fills the gap with
  // silence: judge the level by the median 10 ms block that carries sound, and the pitch by the
  // median period between rising zero crossings.
  std::vector<double> blocks;
  for (size_t b = 0; b + 480 <= tail.size(); b += 480) {
    double sum = 0;
    for (size_t i = b; i < b + 480; ++i) sum += double(tail[i]) * tail[i];
    const double rms = std::sqrt(sum / 480) / 32767;
    // Blocks at or below 0.05 of full scale are taken as silence that filled a gap, and are left
    // out.
    if (rms > 0.05) blocks.push_back(rms);
  }
  std::vector<double> periods;
  long lastRise = -1;
  for (size_t i = 1; i < tail.size(); ++i)
    if (tail[i - 1] < 0 && tail[i] >= 0) {
      // A period is the distance between successive rising zero crossings. At 440 Hz that is
      // 48000/440 ≈ 109.1 samples, so the tail holds about 300 of them.
      if (lastRise >= 0) periods.push_back(double(long(i) - lastRise));
      lastRise = long(i);
    }
  ASSERT_GT(blocks.size(), 20u);
  ASSERT_GT(periods.size(), 100u);
  std::sort(blocks.begin(), blocks.end());
  std::sort(periods.begin(), periods.end());
  const double rms = blocks[blocks.size() / 2];
  EXPECT_NEAR(rms, kAmplitude / std::sqrt(2.0), 0.05) << "level changed on the way";
  const double frequency = 48000.0 / periods[periods.size() / 2];
  // A sine at half scale has an RMS of 0.5/√2 ≈ 0.354. A median period of 109 samples gives
  // 48000/109 ≈ 440.4 Hz, well within the 3% (13.2 Hz) allowed.
  EXPECT_NEAR(frequency, kFrequency, kFrequency * 0.03);
}

// A device that hands over a second of audio at once (a large fragment, a stalled capture
// thread): the engine takes one capture at a time, so the source must pace the burst in rather
// than lose all but the first few frames to refusals.
TEST(LiveKitEngine, ABurstOfFramesIsPacedInWhole) {
  auto client = FfiClient::load();
  NativeAudioSource source(client, 48000, 1);
  NativeLocalAudioTrack track(client, source, QStringLiteral("burst"));
  std::mutex mutex;
  int loudBlocks = 0;
  std::vector<qint16> block;
  NativeAudioStream stream(client, track.handle->id(), 48000, 1,
                           [&](const qint16* s, int n, int channels, int) {
                             std::lock_guard lock(mutex);
                             for (int i = 0; i < n; ++i) {
                               block.push_back(s[i * channels]);
                               // Samples are gathered into 480-sample blocks counted from the
                               // stream's own start, not from the pushed frames. A block is
                               // counted as loud when its RMS exceeds 0.1 of full scale.
                               if (block.size() < 480) continue;
                               double sum = 0;
                               for (qint16 v : block) sum += double(v) * v;
                               if (std::sqrt(sum / 480) / 32767 > 0.1) ++loudBlocks;
                               block.clear();
                             }
                           });

  std::vector<qint16> frame(480);
  // All 100 frames, one second of audio, are pushed back to back without pausing.
  for (int f = 0; f < 100; ++f) {
    for (int i = 0; i < 480; ++i)
      frame[i] = qint16(0.5 * 32767 * std::sin(2 * std::numbers::pi * 440 * (f * 480 + i) / 48000.0));
    source.push(frame.data(), 480);
  }
  const auto loud = [&] {
    std::lock_guard lock(mutex);
    return loudBlocks;
  };
  (void)QTest::qWaitFor([&] { return loud() >= 95; }, 15000);  // judged just below
  // Up to five quiet blocks are tolerated, for example a block that straddles the start of the
  // sound.
  EXPECT_GE(loud(), 95) << "of the 100 frames pushed at once";
  EXPECT_EQ(source.droppedSamples(), 0u);
}

TEST(LiveKitEngine, AConnectToAClosedPortFailsInTimeAndLeavesNothing) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  // Binding to port 0 lets the system choose a free port. Closing the listener then leaves that
  // port with nothing listening on it.
  const quint16 port = probe.serverPort();
  probe.close();
  const QString url = QStringLiteral("ws://127.0.0.1:%1").arg(port);

  auto engine = createLiveKitEngine();
  // Each attempt uses its own room. It times the failed connect and checks that the room is left
  // disconnected, with no local participant, before it is disposed.
  const auto attempt = [&](qint64* elapsedMs) {
    auto room = awaitTask(engine->createRoom(RoomOptions{}));
    QElapsedTimer timer;
    timer.start();
    LiveKitError::Code code = LiveKitError::Code::failed;
    try {
      awaitTask(room->connect(url, QStringLiteral("token")), 30000);
      ADD_FAILURE() << "connect succeeded";
    } catch (const LiveKitError& e) {
      code = e.code();
    }
    *elapsedMs = timer.elapsed();
    EXPECT_EQ(room->connectionState(), ConnectionState::disconnected);
    EXPECT_FALSE(room->localParticipant());
    awaitTask(room->dispose());
    return code;
  };
  qint64 first = 0, second = 0;
  // The first attempt starts the engine's long-lived threads; the second must add none.
  EXPECT_EQ(attempt(&first), LiveKitError::Code::connectFailed);
  QTest::qWait(500);
  // The baseline is taken after the first attempt and a short settle, so only threads added by the
  // second attempt are counted against it.
  const int baseline = threadCount();
  EXPECT_EQ(attempt(&second), LiveKitError::Code::connectFailed);
  EXPECT_LT(second, 15000);
  auto client = FfiClient::current();
  ASSERT_TRUE(client);
  EXPECT_EQ(client->pendingCallbacks(), 0);
  EXPECT_EQ(client->roomListeners(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount() <= baseline; }, 5000))
      << threadCount() << " threads, " << baseline << " before";
  std::cout << "closed-port connect failed after " << first << " ms, then " << second << " ms\n";
}

TEST(LiveKitEngine, ADisconnectDuringAConnectCancelsIt) {
  // A port that accepts and never answers keeps the connect pending.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  auto engine = createLiveKitEngine();
  auto room = awaitTask(engine->createRoom(RoomOptions{}));
  bool done = false;
  LiveKitError::Code code{};
  // The coroutine takes its inputs as parameters because those are copied into the coroutine
  // frame. Captures of a lambda would live only as long as the temporary lambda object, which is
  // destroyed at the end of this statement.
  [](std::shared_ptr<Room> r, QString url, bool* done, LiveKitError::Code* code) -> QCoro::Task<void> {
    try {
      co_await r->connect(url, QStringLiteral("token"));
    } catch (const LiveKitError& e) {
      *code = e.code();
    }
    *done = true;
  }(room, QStringLiteral("ws://127.0.0.1:%1").arg(silent.serverPort()), &done, &code);
  // After 200 ms against a port that never answers, the connect must still be pending for the
  // cancel to mean anything.
  QTest::qWait(200);
  ASSERT_FALSE(done);
  awaitTask(room->disconnect());
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 1000));
  EXPECT_EQ(code, LiveKitError::Code::cancelled);
  EXPECT_EQ(room->connectionState(), ConnectionState::disconnected);
  awaitTask(room->dispose());
  EXPECT_EQ(FfiClient::current()->pendingCallbacks(), 0);
}

}  // namespace
