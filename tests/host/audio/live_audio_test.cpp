// The sidetone monitor and the microphone gain on real devices: a private PulseAudio server
// with microphones that play sines (a null sink each, recorded by a source of its own) and a
// speaker whose sound the test reads back.

#include "host/audio/mic_gain_capture_processing.h"
#include "host/audio/qt_sidetone_monitor.h"
#include "host/audio/sidetone_signal.h"
#include "platform/livekit/engine/audio_io.h"
#include "tests/support/await_task.h"
#include "tests/support/pulse_audio_service.h"

#include <QAudioSource>
#include <QHash>
#include <QMediaDevices>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace qorvel::host {
namespace {

using qorvel::testing::awaitTask;
using qorvel::testing::PulseAudioService;

constexpr int kWait = 15000;  // wide: CI is two loaded cores

// Reads what a sink plays, through the source that records it, on the main thread.
class SinkReader {
 public:
  // Picks the input device whose id equals sourceId, or stays not ok when none matches. Samples
  // arrive through readyRead on the main thread, so measurements only advance while the event loop
  // runs, as it does inside QTest::qWaitFor.
  explicit SinkReader(const QString& sourceId) {
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
      if (QString::fromUtf8(d.id()) == sourceId) device_ = d;
    if (device_.isNull()) return;
    format_ = device_.preferredFormat();
    source_ = std::make_unique<QAudioSource>(device_, format_);
    io_ = source_->start();
    if (io_) QObject::connect(io_, &QIODevice::readyRead, [this] { read(); });
  }
  // Qt's PulseAudio source, destroyed while running, still delivers a queued read on its
  // closed stream (and aborts in libpulse); stopped first, it drops it.
  ~SinkReader() {
    if (source_) source_->stop();
  }
  // False when the device was not found or the source failed to start.
  bool ok() const { return io_ != nullptr; }
  // RMS of the last 100 ms.
  double rms() const {
    // Zero before any samples have arrived.
    if (window_.empty()) return 0;
    double sum = 0;
    for (float s : window_) sum += double(s) * s;
    return std::sqrt(sum / double(window_.size()));
  }
  // Starts a new measurement of the loudest 100 ms.
  void resetPeak() {
    peak_ = 0;
    sinceReset_ = 0;
  }
  double peak() const { return peak_; }
  size_t samplesSinceReset() const { return sinceReset_; }
  int rate() const { return format_.sampleRate(); }

 private:
  // Converts only whole frames, with gain 1.0. frameBytes is at least 1, so a format with no frame
  // size cannot divide by zero.
  void read() {
    const QByteArray bytes = io_->readAll();
    const int frameBytes = std::max(1, format_.bytesPerFrame());
    const size_t before = window_.size();
    sidetone::appendCaptured(window_, bytes.constData(), int(bytes.size() / frameBytes), format_,
                             1.0f);
    // Counted before trimming, so samplesSinceReset grows by every converted sample.
    sinceReset_ += window_.size() - before;
    // The window keeps sampleRate/10 samples, which is 4800 at 48 kHz or 100 ms.
    const size_t keep = size_t(format_.sampleRate() / 10);
    if (window_.size() > keep) window_.erase(window_.begin(), window_.end() - std::ptrdiff_t(keep));
    // The peak is only taken from a full window, so a partly filled window never counts.
    if (window_.size() == keep) peak_ = std::max(peak_, rms());
  }
  QAudioDevice device_;
  QAudioFormat format_;
  std::unique_ptr<QAudioSource> source_;
  QIODevice* io_ = nullptr;
  std::vector<float> window_;
  double peak_ = 0;
  size_t sinceReset_ = 0;
};

// One PulseAudioService serves the whole suite. why holds either the reason every test is skipped
// or a device setup error that fails SetUp.
class LiveAudioTest : public ::testing::Test {
 protected:
  // The devices go in before the process first lists its audio devices.
  static void SetUpTestSuite() {
    pulse = new PulseAudioService;
    // With no server, pulse stays null, and each test's SetUp skips with why.
    if (!pulse->running()) {
      why = pulse->missing() ? QStringLiteral("pulseaudio is not installed") : pulse->error();
      delete pulse;
      pulse = nullptr;
      return;
    }
    // Each call returns an empty string on success, and the last error kept fails SetUp. "mic" and
    // "spare" play sines at 440 and 660 Hz. "speaker" has no sine, so its source hears only what
    // is played to it.
    for (const QString& error :
         {pulse->addMicrophone(QStringLiteral("mic")), pulse->addSine(QStringLiteral("mic"), 440),
          pulse->addMicrophone(QStringLiteral("spare")),
          pulse->addSine(QStringLiteral("spare"), 660),
          pulse->addMicrophone(QStringLiteral("speaker"))}) {
      if (!error.isEmpty()) why = error;
    }
  }
  static void TearDownTestSuite() {
    delete pulse;
    pulse = nullptr;
  }
  void SetUp() override {
    if (!pulse) GTEST_SKIP() << "no PulseAudio for this test: " << why.toStdString();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    // Lines are appended under eventsMutex because takeEvents reads the same list.
    monitor.setEventLog([this](const QString& line) {
      std::lock_guard lock(eventsMutex);
      events << line;
    });
  }
  QStringList takeEvents() {
    std::lock_guard lock(eventsMutex);
    // Returns the lines logged so far and leaves the list empty.
    return std::exchange(events, {});
  }
  // Lines from the server, e.g. "modules".
  static QStringList listShort(const QString& what) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), what});
    // Waits up to 10 s and keeps the non-empty lines of output.
    pactl.waitForFinished(10000);
    return QString::fromUtf8(pactl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  }
  // Streams of clients ("source-outputs", "sink-inputs"), not the server's own modules'.
  static qsizetype clientStreams(const QString& what) {
    return listShort(what).filter(QStringLiteral("protocol-native")).size();
  }
  // The names of the devices ("sources", "sinks") that the clients' streams are on.
  static QStringList streamDevices(const QString& streams, const QString& devices) {
    // Maps each device's index (the first tab field) to its name (the second). A stream line's
    // second field is the index of its device, so "12\t3\t..." resolves to names["3"].
    QHash<QString, QString> names;
    for (const QString& line : listShort(devices))
      names.insert(line.section(u'\t', 0, 0), line.section(u'\t', 1, 1));
    QStringList on;
    for (const QString& line : listShort(streams).filter(QStringLiteral("protocol-native")))
      on << names.value(line.section(u'\t', 1, 1));
    return on;
  }
  // Waits for a silent 100 ms, then checks that the next half second stays silent.
  static void expectSilence(SinkReader& speaker) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return speaker.rms() < 0.01; }, kWait)) << speaker.rms();
    speaker.resetPeak();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return speaker.samplesSinceReset() >= size_t(speaker.rate() / 2); }, kWait));
    EXPECT_LT(speaker.peak(), 0.01);
  }

  static inline PulseAudioService* pulse = nullptr;
  static inline QString why;
  std::mutex eventsMutex;
  QStringList events;
  QtSidetoneMonitor monitor;
};

const QString kStopped = QStringLiteral("sidetone_stopped");
const QString kRunning = QStringLiteral("sidetone_loop_running");
const QString kStarted = QStringLiteral("sidetone_started");

// A sine at half scale has an RMS of about 0.35.
TEST_F(LiveAudioTest, TheMicrophoneReachesTheChosenOutputAtItsVolume) {
  SinkReader speaker(QStringLiteral("speaker_input"));
  ASSERT_TRUE(speaker.ok());
  ASSERT_TRUE(awaitTask(
      monitor.start(QStringLiteral("spare_input"), QStringLiteral("speaker"), 1.0), kWait));
  EXPECT_EQ(monitor.state(), QtSidetoneMonitor::kRunning);
  EXPECT_TRUE(QTest::qWaitFor([&] { return speaker.rms() > 0.25; }, kWait)) << speaker.rms();

  monitor.setVolume(0.0);  // silence, still running
  expectSilence(speaker);
  EXPECT_EQ(monitor.state(), QtSidetoneMonitor::kRunning);
  monitor.setVolume(0.5);
  EXPECT_TRUE(QTest::qWaitFor([&] { return speaker.rms() > 0.12 && speaker.rms() < 0.25; }, kWait))
      << speaker.rms();
  monitor.setVolume(2.0);
  EXPECT_FLOAT_EQ(monitor.volume(), 1.0f);
  monitor.setVolume(-1.0);
  EXPECT_FLOAT_EQ(monitor.volume(), 0.0f);

  monitor.stop();
  EXPECT_FALSE(monitor.hasWorker());
  EXPECT_EQ(monitor.state(), QtSidetoneMonitor::kStopped);
  EXPECT_EQ(takeEvents(), (QStringList{kStopped, kRunning, kStarted, kStopped}));
  expectSilence(speaker);
}

TEST_F(LiveAudioTest, EmptyOrUnknownIdsUseTheDefaultDevice) {
  const QString defaultInput = QString::fromUtf8(QMediaDevices::defaultAudioInput().id());
  const QString defaultOutput = QString::fromUtf8(QMediaDevices::defaultAudioOutput().id());
  // If the defaults equalled the chosen devices, the rows could not tell a fallback from a match.
  ASSERT_NE(defaultInput, QStringLiteral("spare_input"));
  ASSERT_NE(defaultOutput, QStringLiteral("speaker"));
  struct Row {
    QString input, output, wantInput, wantOutput;
  };
  for (const Row& row :
       {Row{{}, QStringLiteral("speaker"), defaultInput, QStringLiteral("speaker")},
        Row{QStringLiteral("no-such-microphone"), {}, defaultInput, defaultOutput},
        Row{QStringLiteral("spare_input"), QStringLiteral("no-such-output"),
            QStringLiteral("spare_input"), defaultOutput}}) {
    ASSERT_TRUE(awaitTask(monitor.start(row.input, row.output, 1.0), kWait));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // The devices are checked on the server itself, by the names of the devices the client
          // streams sit on.
          return streamDevices("source-outputs", "sources") == QStringList{row.wantInput} &&
                 streamDevices("sink-inputs", "sinks") == QStringList{row.wantOutput};
        },
        kWait))
        << row.input.toStdString() << " " << row.output.toStdString() << ": "
        << streamDevices("source-outputs", "sources").join(u',').toStdString() << " "
        << streamDevices("sink-inputs", "sinks").join(u',').toStdString();
  }
  monitor.stop();
}

// The second start replaces the first: the events show a stop between the two starts, and the
// server holds one capture stream and one playback stream. After stop() no capture stream is left.
TEST_F(LiveAudioTest, AStartWhileRunningLeavesOneMonitor) {
  ASSERT_TRUE(awaitTask(monitor.start({}, {}, 0.5), kWait));
  ASSERT_TRUE(awaitTask(monitor.start(QStringLiteral("spare_input"), {}, 0.8), kWait));
  EXPECT_FLOAT_EQ(monitor.volume(), 0.8f);
  // One capture stream and one playback stream on the server.
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return clientStreams("source-outputs") == 1 && clientStreams("sink-inputs") == 1; },
      kWait))
      << listShort("source-outputs").join(u'|').toStdString();
  monitor.stop();
  EXPECT_TRUE(QTest::qWaitFor([] { return clientStreams("source-outputs") == 0; }, kWait));
  EXPECT_EQ(takeEvents(),
            (QStringList{kStopped, kRunning, kStarted, kStopped, kRunning, kStarted, kStopped}));
}

TEST_F(LiveAudioTest, AMicrophoneRemovedWhileRunningLeavesTheMonitorSilentButRunning) {
  SinkReader speaker(QStringLiteral("speaker_input"));
  ASSERT_TRUE(speaker.ok());
  ASSERT_TRUE(awaitTask(
      monitor.start(QStringLiteral("spare_input"), QStringLiteral("speaker"), 1.0), kWait));
  ASSERT_TRUE(QTest::qWaitFor([&] { return speaker.rms() > 0.25; }, kWait)) << speaker.rms();
  QString module;
  // Finds the module whose arguments name spare_input; its index is the first tab field.
  for (const QString& line : listShort("modules"))
    if (line.contains(QStringLiteral("source_name=spare_input")))
      module = line.section(u'\t', 0, 0);
  ASSERT_FALSE(module.isEmpty());
  // pactl returning an empty string means the unload succeeded.
  ASSERT_EQ(pulse->pactl({QStringLiteral("unload-module"), module}), QString());
  expectSilence(speaker);
  EXPECT_EQ(monitor.state(), QtSidetoneMonitor::kRunning);
  monitor.stop();
  EXPECT_EQ(takeEvents(), (QStringList{kStopped, kRunning, kStarted, kStopped}));
}

TEST_F(LiveAudioTest, AStartThatDoesNotRunInTimeIsStopped) {
  // With no polls the start cannot see the worker running, so it reports failure and stops again.
  QtSidetoneMonitor impatient({.polls = 0});
  QStringList lines;
  std::mutex mutex;
  impatient.setEventLog([&](const QString& line) {
    std::lock_guard lock(mutex);
    lines << line;
  });
  EXPECT_FALSE(awaitTask(impatient.start({}, {}, 0.35), kWait));
  EXPECT_FALSE(impatient.hasWorker());
  EXPECT_EQ(impatient.state(), QtSidetoneMonitor::kStopped);
  std::lock_guard lock(mutex);
  // Once a possible running line is removed, the log must read stop, timeout, stop.
  lines.removeAll(kRunning);  // the worker may have got that far
  EXPECT_EQ(lines, (QStringList{kStopped, QStringLiteral("sidetone_start_timeout"), kStopped}));
}

TEST(QtSidetoneMonitor, StopWhenNothingRunsIsHarmlessAndLogged) {
  QtSidetoneMonitor monitor;
  QStringList lines;
  monitor.setEventLog([&](const QString& line) { lines << line; });
  // Two stops with nothing running each log one event and leave the state stopped.
  monitor.stop();
  monitor.stop();
  EXPECT_EQ(lines, (QStringList{kStopped, kStopped}));
  EXPECT_EQ(monitor.state(), QtSidetoneMonitor::kStopped);
}

// The host's gain acts on what the voice engine's microphone capture hands on.
TEST_F(LiveAudioTest, TheHostsGainScalesTheCapturedMicrophone) {
  MicGainCaptureProcessing gain;  // installs itself on the process's capture chain
  livekit::MicrophoneCapture capture(nullptr, nullptr);
  std::atomic<double> level{0};
  capture.addListener(
      [&](const qint16* frame, int samples) { level.store(livekit::rmsLevel(frame, samples)); });
  ASSERT_EQ(capture.start({.deviceId = QStringLiteral("mic_input"),
                           .echoCancellation = false,
                           .noiseSuppression = false,
                           .autoGainControl = false}),
            QString());
  // Waits until the captured RMS is within 0.03 of want.
  const auto near = [&](double want) {
    return QTest::qWaitFor([&] { return std::abs(level.load() - want) < 0.03; }, kWait);
  };
  // A half-scale sine has an RMS of about 0.354. Gain 0.5 gives 0.177, gain 2.0 gives 0.707, the
  // RMS of a full-scale sine, and gain 0 gives silence.
  EXPECT_TRUE(near(0.354)) << level.load();
  gain.setGain(0.5);
  EXPECT_TRUE(near(0.177)) << level.load();
  gain.setGain(2.0);
  EXPECT_TRUE(near(0.707)) << level.load();  // full scale
  gain.setGain(0.0);
  EXPECT_TRUE(near(0.0)) << level.load();
  capture.stop();
  // Clears the process-wide pointer before gain is destroyed.
  livekit::setCapturePostProcessing(nullptr);
}

}  // namespace
}  // namespace qorvel::host
