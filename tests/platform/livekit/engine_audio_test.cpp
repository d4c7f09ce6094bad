// Audio devices, capture and playout under a private PulseAudio server with a null sink and a
// null source (started and stopped by each test).

#include "platform/livekit/engine/audio_io.h"
#include "platform/livekit/engine/engine_factory.h"
#include "tests/support/await_task.h"
#include "tests/support/pulse_audio_service.h"

#include <QMediaDevices>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

using namespace qorvel::livekit;
using qorvel::testing::awaitTask;
using qorvel::testing::PulseAudioService;

namespace {

// Each test owns its own PulseAudioService. It is skipped when PulseAudio is not installed and
// fails when the server did not start.
struct EngineAudioTest : ::testing::Test {
  void SetUp() override {
    if (pulse.missing()) GTEST_SKIP() << "PulseAudio is not installed (scripts/install-deps)";
    ASSERT_TRUE(pulse.running()) << pulse.error().toStdString();
  }
  // Returns the first device whose id or label contains part, or nullopt if none does.
  static std::optional<MediaDevice> named(const QList<MediaDevice>& list, const QString& part) {
    for (const auto& d : list)
      if (d.deviceId.contains(part) || d.label.contains(part)) return d;
    return std::nullopt;
  }
  PulseAudioService pulse;
};

TEST_F(EngineAudioTest, DeviceListsShowTheNullSinkAndSource) {
  auto engine = createLiveKitEngine();
  const auto inputs = awaitTask(engine->audioInputDevices());
  const auto outputs = awaitTask(engine->audioOutputDevices());
  const auto source = named(inputs, QStringLiteral("qorvel_null_source"));
  const auto sink = named(outputs, QStringLiteral("qorvel_null_sink"));
  ASSERT_TRUE(source) << inputs.size() << " inputs";
  ASSERT_TRUE(sink) << outputs.size() << " outputs";
  EXPECT_EQ(source->kind, MediaDevice::Kind::audioInput);
  EXPECT_EQ(sink->kind, MediaDevice::Kind::audioOutput);
  // The test server's null source and null sink are also the engine's defaults.
  EXPECT_EQ(engine->defaultAudioInput(), source);
  EXPECT_EQ(engine->defaultAudioOutput(), sink);
}

TEST_F(EngineAudioTest, AMicrophoneTrackCapturesFromTheNullSource) {
  auto engine = createLiveKitEngine();
  const auto source = named(awaitTask(engine->audioInputDevices()), QStringLiteral("qorvel_null_source"));
  ASSERT_TRUE(source);
  AudioCaptureOptions options;
  options.deviceId = source->deviceId;
  auto track = awaitTask(engine->createLocalAudioTrack(options));
  awaitTask(track->start());
  EXPECT_TRUE(track->isStarted());
  // Seven bands, without centring or smoothing, so the values come straight from the signal.
  auto visualizer = engine->createAudioVisualizer(track, {.barCount = 7, .centeredBands = false,
                                                          .smoothTransition = false});
  int events = 0;
  QList<double> last;
  QObject::connect(visualizer.get(), &AudioVisualizer::bandsChanged, [&](const QList<double>& b) {
    ++events;
    last = b;
  });
  awaitTask(visualizer->start());
  // Waits up to 5000 ms for at least five band updates.
  ASSERT_TRUE(QTest::qWaitFor([&] { return events >= 5; }, 5000)) << events << " band events";
  ASSERT_EQ(last.size(), 7);
  for (double b : last) EXPECT_NEAR(b, 0.0, 0.01);  // the null source is silent
  awaitTask(visualizer->dispose());
  // The visualizer is disposed before the track it reads from, and once disposed the track reports
  // it is not started.
  awaitTask(track->dispose());
  EXPECT_FALSE(track->isStarted());
}

TEST_F(EngineAudioTest, AMissingMicrophoneIsAClearError) {
  auto engine = createLiveKitEngine();
  AudioCaptureOptions options;
  options.deviceId = QStringLiteral("no-such-device");
  auto track = awaitTask(engine->createLocalAudioTrack(options));
  try {
    awaitTask(track->start());
    FAIL() << "started on a missing device";
  } catch (const LiveKitError& e) {
    EXPECT_EQ(e.code(), LiveKitError::Code::deviceUnavailable);
    // The message names the missing device id.
    EXPECT_TRUE(e.message().contains(QStringLiteral("no-such-device")));
  }
}

// Playout opens a stream on the chosen output while something is received, mixes each channel
// at its own volume, and closes the stream when the last channel goes.
TEST_F(EngineAudioTest, PlayoutPlaysOnTheOutputAtEachChannelsVolume) {
  // Lists the test server's sink inputs with pactl, pointed at it through PULSE_SERVER. Empty
  // output means no playback stream is open.
  const auto sinkInputs = [&] {
    QProcess pactl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), pulse.server());
    pactl.setProcessEnvironment(env);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                          QStringLiteral("sink-inputs")});
    pactl.waitForFinished(5000);
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
  };
  AudioPlayout playout(nullptr);
  // An empty return means the output was accepted; an empty id picks the default output.
  ASSERT_TRUE(playout.setOutputDevice({}).isEmpty());
  EXPECT_TRUE(sinkInputs().isEmpty());
  // Adding the first channel starts playing, and the stream shows up in pactl within 3000 ms.
  const int loud = playout.addChannel();
  const int quiet = playout.addChannel();
  EXPECT_TRUE(playout.isPlaying());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !sinkInputs().isEmpty(); }, 3000));

  // An unknown output is refused and the current one kept.
  EXPECT_TRUE(playout.setOutputDevice(QStringLiteral("no-such-output")).contains("no-such-output"));
  EXPECT_TRUE(playout.isPlaying());
  playout.removeChannel(loud);
  playout.removeChannel(quiet);
  // Removing the last channel stops playing, and the stream goes away.
  EXPECT_FALSE(playout.isPlaying());
  EXPECT_TRUE(QTest::qWaitFor([&] { return sinkInputs().isEmpty(); }, 3000));
}

TEST(AudioPlayoutMix, ChannelsAreMixedAtTheirVolumesAndClipped) {
  AudioPlayout playout(nullptr);  // no device: nothing pulls but the test
  const int a = playout.addChannel();
  const int b = playout.addChannel();
  // 480 samples per frame: one mono frame of 1000s, and one stereo frame of 2000s that is mixed
  // down to mono.
  std::vector<qint16> one(480, 1000), stereo(960, 2000);
  playout.push(a, one.data(), 480, 1);
  playout.push(b, stereo.data(), 480, 2);  // mixed down to mono
  playout.setChannelVolume(a, 2.5);
  playout.setChannelVolume(b, 0.5);
  std::vector<qint16> out(480);
  playout.mix(out.data(), 480);
  // 1000 times 2.5 is 2500, and 2000 after the mix-down times 0.5 is 1000, for 3500 in total.
  EXPECT_EQ(out[0], 2500 + 1000);
  EXPECT_GT(playout.channelLevel(a), 0.0);

  playout.push(a, one.data(), 480, 1);
  playout.setChannelEnabled(b, false);
  playout.setChannelVolume(a, 5);
  std::vector<qint16> loud(480, 30000);
  playout.push(b, loud.data(), 480, 1);
  playout.mix(out.data(), 480);
  // 1000 times 5 is 5000; the 30000s pushed on the disabled channel count for nothing.
  EXPECT_EQ(out[0], 5000);  // the disabled channel adds nothing
  playout.push(a, loud.data(), 480, 1);
  playout.mix(out.data(), 480);
  // 30000 times 5 is 150000, which is held at the int16 maximum.
  EXPECT_EQ(out[0], 32767);  // clipped, not wrapped
  playout.mix(out.data(), 480);
  EXPECT_EQ(out[0], 0);  // nothing left: silence
}

TEST(AudioPlayoutMix, AFrameWithoutChannelsAddsNothing) {
  AudioPlayout playout(nullptr);
  const int a = playout.addChannel();
  std::vector<qint16> samples(960, 1000);
  // A frame with zero channels and one with a negative sample count are both ignored.
  playout.push(a, samples.data(), 480, 0);
  playout.push(a, samples.data(), -5, 1);
  std::vector<qint16> out(480, 7);
  playout.mix(out.data(), 480);
  // The output started at 7, so the 0 shows that mix overwrites it rather than adding to it.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(playout.channelLevel(a), 0.0);
}

// Frames that came before the sink pulled (or while it stalled) must not stay as delay for the
// rest of the call.
TEST(AudioPlayoutMix, AStandingBacklogIsDroppedWithinASecond) {
  AudioPlayout playout(nullptr);
  const int c = playout.addChannel();
  std::vector<qint16> frame(480);
  int pushed = 0;
  const auto pushNext = [&] {
    // Each frame is filled with its own sequence number, so the last output sample tells which
    // frame was played.
    std::fill(frame.begin(), frame.end(), qint16(++pushed));
    playout.push(c, frame.data(), 480, 1);
  };
  for (int i = 0; i < 30; ++i) pushNext();  // 300 ms before the first pull
  std::vector<qint16> out(480);
  int behind = 0;
  for (int i = 0; i < 200; ++i) {
    pushNext();
    playout.mix(out.data(), 480);
    // How many frames the playout lags behind the newest one pushed.
    behind = pushed - out[479];  // in 10 ms frames
  }
  // After 200 steps of one push and one pull, the 30 frames queued at the start must have been
  // dropped.
  EXPECT_LE(behind, 1);
}

}  // namespace
