// Two real engines meet in a room on the LiveKit test server. Alice's microphone is a null sink
// of a private PulseAudio server that a sine (or the test's own signal) plays into; what bob
// plays goes to that server's default null sink and is read back from its monitor.

#include "tests/support/await_task.h"
#include "tests/support/livekit_test_server.h"
#include "tests/support/pulse_audio_service.h"

#include "platform/livekit/engine/engine_factory.h"
#include "platform/livekit/livekit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <numbers>
#include <random>

#include <unistd.h>

namespace qorvel::livekit {
namespace {

using testing::awaitTask;
using testing::LiveKitTestServer;
using testing::PulseAudioService;

constexpr int kToneHz = 440;
constexpr int kRate = 48000;
constexpr int kBlock = kRate / 200;  // 5 ms
const QString kRoom = QStringLiteral("squad");
const QString kAliceMic = QStringLiteral("alice_mic");
const QString kBobOutput = QStringLiteral("qorvel_null_sink");

// Wraps QTest::qWaitFor, which keeps processing Qt events between polls, so the signal handlers
// the tests connect can still set their flags while a test waits; the result is true only if the
// condition held before the timeout.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000) {
  return QTest::qWaitFor(condition, timeoutMs);
}

// Steady-clock microseconds, read by both Recorders, so stamps taken on two different recorder
// threads can be compared; a difference of 250000 is 250 ms.
qint64 nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Dividing by 32768 puts full scale near 1. A half-scale sine of amplitude 16384 gives
// 16384/√2/32768 ≈ 0.354. The empty case returns 0 rather than dividing by zero.
double rms(const qint16* s, size_t n) {
  if (n == 0) return 0;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(n)) / 32768.0;
}

// The strongest frequency between 100 Hz and 2 kHz (Goertzel in 5 Hz steps).
int pitch(const qint16* s, size_t n) {
  double best = 0;
  int hz = 0;
  for (int f = 100; f <= 2000; f += 5) {
    // Goertzel coefficient 2·cos(2πf/rate); at f = 440 it is 2·cos(0.0576) ≈ 1.9967. There are 381
    // candidate frequencies, each run over the whole window.
    const double coeff = 2 * std::cos(2 * std::numbers::pi * f / kRate);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
      const double s0 = s[i] + coeff * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    // Power of the single bin at f, taken from the last two states of the recurrence.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // The comparison is strict, so a tie keeps the lower frequency, and an all-zero window never
    // beats 0 and returns hz = 0.
    if (power > best) {
      best = power;
      hz = f;
    }
  }
  return hz;
}

// What measure() reports; both fields stay 0 when the input is shorter than one 100 ms window.
struct Sound {
  double rms = 0;  // 0 to 1 (a half-scale sine reads about 0.35)
  int hz = 0;
};

// Level and pitch as the medians of 100 ms windows: a stretch the receiver's jitter buffer sped
// up, stretched or concealed under load moves one window, not the result.
Sound measure(const std::vector<qint16>& samples) {
  std::vector<double> levels;
  std::vector<int> pitches;
  // 4800 samples (100 ms). A trailing partial window is dropped, so 48000 samples give exactly 10
  // windows.
  constexpr size_t kWindow = kRate / 10;
  for (size_t i = 0; i + kWindow <= samples.size(); i += kWindow) {
    levels.push_back(rms(samples.data() + i, kWindow));
    pitches.push_back(pitch(samples.data() + i, kWindow));
  }
  if (levels.empty()) return {};
  std::sort(levels.begin(), levels.end());
  std::sort(pitches.begin(), pitches.end());
  // Levels and pitches are sorted separately, so the two medians may come from different windows.
  // With an even count, the upper middle is taken; for 10 windows that is index 5.
  return {levels[levels.size() / 2], pitches[pitches.size() / 2]};
}

// Reads a PulseAudio source (mono 48 kHz) for as long as it lives, on a thread of its own so
// each 5 ms block is stamped with the steady clock as it arrives, whatever the test's thread
// is doing.
class Recorder {
 public:
  // Starts the thread before moving the worker onto it, because BlockingQueuedConnection needs a
  // running event loop on thread_. The constructor returns only once the lambda has run there, so
  // parec and its QProcess are created and owned on thread_.
  explicit Recorder(const QString& source) {
    thread_.start();
    worker_.moveToThread(&thread_);
    QMetaObject::invokeMethod(
        &worker_,
        [this, source] {
          process_ = new QProcess(&worker_);
          // Using worker_ as the context makes read() run on thread_, not on the test's thread,
          // even while the test thread is blocked.
          QObject::connect(process_, &QProcess::readyReadStandardOutput, &worker_,
                           [this] { read(); });
          // Raw mono s16le at 48 kHz with a 5 ms latency request keeps chunks small, so each
          // chunk's arrival time stays close to when its samples were heard.
          process_->start(QStringLiteral("parec"),
                          {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                           QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                           QStringLiteral("--latency-msec=5"), QStringLiteral("-d"), source});
          process_->waitForStarted(5000);
        },
        Qt::BlockingQueuedConnection);
  }
  // The QProcess lives on thread_, so it is stopped and deleted there, while thread_ still runs
  // its loop. terminate is tried first, with kill after 5 s. Only after that is the thread quit
  // and joined.
  ~Recorder() {
    QMetaObject::invokeMethod(
        &worker_,
        [this] {
          process_->terminate();
          if (!process_->waitForFinished(5000)) process_->kill();
          delete process_;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return samples_.size();
  }
  // Returns a copy of [from, to), with to clamped to what has been recorded; an empty or inverted
  // range gives an empty vector.
  std::vector<qint16> samples(size_t from = 0, size_t to = SIZE_MAX) const {
    std::lock_guard lock(mutex_);
    to = std::min(to, samples_.size());
    if (from >= to) return {};
    return {samples_.begin() + std::ptrdiff_t(from), samples_.begin() + std::ptrdiff_t(to)};
  }
  // The last `ms` recorded.
  std::vector<qint16> last(int ms) const {
    // For example, 500 ms gives 24000 samples. If fewer have been recorded, everything recorded so
    // far is returned.
    const size_t n = size_t(kRate) * size_t(ms) / 1000;
    const size_t end = size();
    return samples(end > n ? end - n : 0, end);
  }
  // Arrival time of each 5 ms block (its last sample), in microseconds.
  std::vector<qint64> stamps() const {
    std::lock_guard lock(mutex_);
    return stamps_;
  }
  // Waits until a sound louder than `level` arrives and lasts `settleMs`; returns the index
  // where it was first heard plus the settling, or SIZE_MAX.
  size_t waitForSound(double level, int settleMs, int timeoutMs) const {
    size_t heardAt = SIZE_MAX;
    // For example, 300 ms of settling is 14400 samples.
    const size_t settle = size_t(kRate) * size_t(settleMs) / 1000;
    waitFor([&] {
      // Each poll rescans a fresh copy from the start until the first loud block is found. After
      // that, heardAt stays fixed, and later polls only wait for enough samples after it.
      const auto all = samples();
      for (size_t i = 0; heardAt == SIZE_MAX && i + kBlock <= all.size(); i += kBlock)
        if (rms(all.data() + i, kBlock) > level) heardAt = i;
      return heardAt != SIZE_MAX && all.size() >= heardAt + settle;
    }, timeoutMs);
    // If the sound was found but the settling had not yet arrived when the timeout hit, the
    // returned index still includes the settling, so it may lie past size().
    return heardAt == SIZE_MAX ? SIZE_MAX : heardAt + settle;
  }

 private:
  // Runs on thread_. The time is read before taking the lock, so waiting on the lock does not
  // delay the stamp. Every 240-sample block this read completes gets that same stamp. For example,
  // with 200 samples held and 300 new ones, the total is 500, so blocks 0 and 1 are stamped now
  // and the third waits.
  void read() {
    const QByteArray bytes = process_->readAllStandardOutput();
    const qint64 at = nowUs();
    std::lock_guard lock(mutex_);
    // An odd trailing byte stays in pendingBytes_ for the next read, so samples never straddle two
    // reads misaligned.
    pendingBytes_.append(bytes);
    const qsizetype whole = pendingBytes_.size() / 2;
    const auto* in = reinterpret_cast<const qint16*>(pendingBytes_.constData());
    samples_.insert(samples_.end(), in, in + whole);
    pendingBytes_.remove(0, whole * 2);
    while ((stamps_.size() + 1) * kBlock <= samples_.size()) stamps_.push_back(at);
  }

  QThread thread_;
  QObject worker_;
  QProcess* process_ = nullptr;  // lives on thread_
  // mutable so the const accessors can lock. It guards pendingBytes_, samples_ and stamps_, which
  // read() writes on thread_ while the test's thread reads them.
  mutable std::mutex mutex_;
  QByteArray pendingBytes_;
  std::vector<qint16> samples_;
  // stamps_[b] belongs to block b (samples b·240 to b·240+239), so its size is always
  // samples_.size() / 240, rounded down.
  std::vector<qint64> stamps_;
};

// Onsets (block index) of the sounds louder than `level` that follow at least `quietBlocks`
// blocks of quiet.
std::vector<size_t> onsets(const std::vector<qint16>& samples, double level, int quietBlocks) {
  std::vector<size_t> out;
  // Starting at quietBlocks lets a sound already present in block 0 count as an onset.
  int quiet = quietBlocks;
  for (size_t b = 0; (b + 1) * kBlock <= samples.size(); ++b) {
    if (rms(samples.data() + b * kBlock, kBlock) > level) {
      // Only the first loud block after the quiet run is reported. With quietBlocks = 8 (40 ms), a
      // 30 ms burst yields one onset, and the gaps of at least 60 ms (12 blocks) let every burst
      // count. Block indices match Recorder::stamps() because both use kBlock.
      if (quiet >= quietBlocks) out.push_back(b);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return out;
}

// CPU time of each thread of this process, in clock ticks, by tid.
struct ThreadTime {
  QString name;
  qint64 ticks = 0;
};
// Reads /proc/self/task/<tid>/stat for each thread. A thread that ends between listing and opening
// is skipped.
std::map<int, ThreadTime> threadTimes() {
  std::map<int, ThreadTime> out;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // The thread name sits in parentheses and may itself contain spaces or ')'. Searching for the
    // last ')' and splitting only after it keeps the numeric fields in place.
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < 0) continue;
    // close + 2 skips ") ", so fields[0] is the state; a line with fewer than 13 fields after the
    // name is skipped.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13) continue;
    // After the name: state is field 3, utime and stime are fields 14 and 15.
    out[tid.toInt()] = {QString::fromUtf8(line.mid(open + 1, close - open - 1)),
                        fields[11].toLongLong() + fields[12].toLongLong()};
  }
  return out;
}

class TwoClientsTest : public ::testing::Test {
 protected:
  // Order matters. The test is skipped if the LiveKit test server is unavailable. Then the private
  // PulseAudio server comes up and alice's microphone sink is added, the LiveKit server is
  // started, and only then is the engine created.
  void SetUp() override {
    if (const auto reason = LiveKitTestServer::unavailableReason()) {
      GTEST_SKIP() << reason->toStdString();
    }
    // Before anything in this process opens an audio device.
    pulse = std::make_unique<PulseAudioService>();
    // parec is needed by every Recorder, so its absence skips the test like a missing PulseAudio
    // does.
    if (pulse->missing() || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) {
      GTEST_SKIP() << "PulseAudio is not installed";
    }
    ASSERT_TRUE(pulse->running()) << pulse->error().toStdString();
    QString error = pulse->addMicrophone(kAliceMic);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    error = server.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    engine = createLiveKitEngine();
  }

  // The reverse of SetUp: rooms are disposed (bounded at 20 s each) before the engine is dropped,
  // the server stopped, and PulseAudio torn down last. When SetUp skipped early, the rooms are
  // null and the loop does nothing.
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

  // Each step is bounded at 30 s. The room is created on the shared engine and connected with a
  // token for kRoom in which identity is passed twice.
  std::shared_ptr<Room> join(const QString& identity) {
    auto room = awaitTask(engine->createRoom(RoomOptions{}), 30000);
    awaitTask(room->connect(server.url(), server.joinToken(kRoom, identity, identity)), 30000);
    return room;
  }

  // Waits only for alice to see bob; each test waits separately for whatever it needs on bob's
  // side.
  void joinBoth() {
    alice = join(QStringLiteral("alice"));
    bob = join(QStringLiteral("bob"));
    ASSERT_TRUE(waitFor([&] { return alice->remoteParticipant(QStringLiteral("bob")) != nullptr; }));
  }

  // Alice publishes her microphone (a sine when hz > 0, else what the test plays into it) with
  // no processing; bob plays to the null sink.
  void aliceSpeaks(int hz = kToneHz) {
    // hz = 0 adds no sine, leaving the sink silent for the test to play into with pacat.
    if (hz > 0) {
      const QString error = pulse->addSine(kAliceMic, hz);
      ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    AudioCaptureOptions mic;
    mic.deviceId = PulseAudioService::microphoneOf(kAliceMic);
    // All three processing stages are off, so the level and pitch that bob receives are not
    // reshaped.
    mic.echoCancellation = false;
    mic.noiseSuppression = false;
    mic.autoGainControl = false;
    // Bob's output is switched to the null sink before alice publishes, so her audio is played
    // where its monitor can be recorded.
    awaitTask(bob->selectAudioOutput({kBobOutput, QString(), MediaDevice::Kind::audioOutput}),
              10000);
    awaitTask(alice->localParticipant()->setMicrophoneEnabled(true, mic), 30000);
  }

  // True when any speaker has identity who; an empty list gives false.
  static bool names(const QList<std::shared_ptr<Participant>>& speakers, const QString& who) {
    return std::any_of(speakers.begin(), speakers.end(),
                       [&](const auto& p) { return p->identity() == who; });
  }

  // Held by pointer so SetUp decides when the PulseAudio server starts; it is declared first, so
  // it is also destroyed last.
  std::unique_ptr<PulseAudioService> pulse;
  LiveKitTestServer server;
  std::shared_ptr<MediaEngine> engine;
  std::shared_ptr<Room> alice;
  std::shared_ptr<Room> bob;
};

TEST_F(TwoClientsTest, AlicesToneReachesBobAndHerMuteSilencesIt) {
  joinBoth();
  bool subscribed = false;
  // The listener is the connection context and is declared after the flags it writes. It is
  // destroyed first, so no handler can touch a dead local.
  QObject listener;
  QObject::connect(bob.get(), &Room::trackSubscribed, &listener,
                   [&](const auto&, const std::shared_ptr<RemoteParticipant>& p) {
                     // Plain assignment: a later subscription from another participant would set
                     // the flag back to false.
                     subscribed = p->identity() == QLatin1String("alice");
                   });
  // Recording starts before alice publishes, so the onset of her sound is captured.
  Recorder bobsOutput(PulseAudioService::monitorOf(kBobOutput));
  aliceSpeaks();
  ASSERT_TRUE(waitFor([&] { return subscribed; }, 20000));

  // Past the first 300 ms of sound, while the receiver's jitter buffer settles.
  const size_t from = bobsOutput.waitForSound(0.01, 300, 20000);
  ASSERT_NE(from, SIZE_MAX) << "bob never heard alice";
  // Waits for one second (48000 samples) past the settled index, then takes the medians of its ten
  // 100 ms windows.
  ASSERT_TRUE(waitFor([&] { return bobsOutput.size() >= from + kRate; }));
  const Sound heard = measure(bobsOutput.samples(from, from + kRate));
  // Half scale from the sine; the bounds leave room for the codec and concealment.
  EXPECT_GT(heard.rms, 0.15);
  EXPECT_LT(heard.rms, 0.6);
  // 20 Hz is four steps of pitch()'s 5 Hz grid.
  EXPECT_NEAR(heard.hz, kToneHz, 20);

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
  // The wait's result is not asserted; the EXPECT below reports the last measured level instead.
  // last(500) gives five windows, and the median is the third.
  waitFor([&] {
    silence = measure(bobsOutput.last(500));
    return silence.rms < 0.003;
  });
  EXPECT_LT(silence.rms, 0.003);
}

TEST_F(TwoClientsTest, ActiveSpeakersNameAliceWhileSheSends) {
  joinBoth();
  aliceSpeaks();
  EXPECT_TRUE(waitFor([&] { return names(bob->activeSpeakers(), QStringLiteral("alice")); },
                      20000))
      << "bob's active speakers never named alice";
  EXPECT_TRUE(waitFor([&] { return names(alice->activeSpeakers(), QStringLiteral("alice")); }))
      << "alice's active speakers never named her";
  // Bob sends nothing, so he must not appear in his own list.
  EXPECT_FALSE(names(bob->activeSpeakers(), QStringLiteral("bob")));
  const auto aliceSeenByBob = bob->remoteParticipant(QStringLiteral("alice"));
  ASSERT_TRUE(aliceSeenByBob);
  EXPECT_GT(aliceSeenByBob->audioLevel(), 0);

  awaitTask(alice->localParticipant()->setMicrophoneEnabled(false), 20000);
  EXPECT_TRUE(waitFor([&] { return !names(bob->activeSpeakers(), QStringLiteral("alice")); }))
      << "alice stayed an active speaker after her mute";
}

// Figures, not checks: alice's microphone to bob's speaker (the median over 100 short bursts),
// and the CPU this process spends with the microphone published against both joined and quiet.
TEST_F(TwoClientsTest, ReportsLatencyAndCpu) {
  joinBoth();
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  // Percent of one core per thread name since before. A thread new since then counts from zero,
  // one that has ended is missing, and threads sharing a name are summed. For example, 150 ticks
  // over 3 s at 100 ticks/s gives 50%.
  const auto cpuSince = [&](const std::map<int, ThreadTime>& before, double seconds) {
    std::map<QString, double> byName;
    double total = 0;
    for (const auto& [tid, t] : threadTimes()) {
      const auto it = before.find(tid);
      const double used = double(t.ticks - (it == before.end() ? 0 : it->second.ticks)) /
                          double(ticksPerSecond) / seconds * 100;
      byName[t.name] += used;
      total += used;
    }
    return std::make_pair(total, byName);
  };

  auto before = threadTimes();
  QElapsedTimer clock;
  clock.start();
  QTest::qWait(3000);
  // Three idle seconds with both rooms joined and nothing published serve as the baseline.
  const double quietCpu = cpuSince(before, clock.elapsed() / 1000.0).first;

  bool subscribed = false;
  QObject listener;
  // Any subscription counts here, whoever it comes from.
  QObject::connect(bob.get(), &Room::trackSubscribed, &listener, [&] { subscribed = true; });
  aliceSpeaks(0);
  ASSERT_TRUE(waitFor([&] { return subscribed; }, 20000));
  // The reference is read from the same sink alice captures.
  Recorder reference(PulseAudioService::monitorOf(kAliceMic));
  Recorder bobsOutput(PulseAudioService::monitorOf(kBobOutput));

  // 100 bursts of 30 ms at irregular gaps (60 to 160 ms), so one lag lines the two trains up.
  std::mt19937 random(7);
  std::vector<qint16> signal;
  for (int burst = 0; burst < 100; ++burst) {
    // 1440 samples (30 ms) of the tone at half scale per burst.
    for (int i = 0; i < kRate * 30 / 1000; ++i)
      signal.push_back(qint16(0.5 * 32767 * std::sin(2 * std::numbers::pi * kToneHz * i / kRate)));
    // The gap is 60 + (0 to 99) ms; a draw of 37 gives 97 ms, or 4656 samples. The fixed seed
    // makes the train the same on each run, about 14 s long.
    signal.insert(signal.end(), size_t(kRate) * (60 + random() % 100) / 1000, 0);
  }
  // A trailing second of silence keeps the player running, and with it the CPU window, past the
  // last burst.
  signal.insert(signal.end(), kRate, 0);
  QProcess player;
  player.start(QStringLiteral("pacat"),
               {QStringLiteral("--playback"), QStringLiteral("--raw"),
                QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10"),
                QStringLiteral("-d"), kAliceMic});
  ASSERT_TRUE(player.waitForStarted(5000));
  // The CPU baseline is reset just before writing, so publishedCpu covers playback only.
  before = threadTimes();
  clock.restart();
  player.write(reinterpret_cast<const char*>(signal.data()), qint64(signal.size() * 2));
  // Closing the write channel lets pacat exit once it has drained the signal, which is what the
  // wait below watches for.
  player.closeWriteChannel();
  const double seconds = double(signal.size()) / kRate;
  waitFor([&] { return player.state() == QProcess::NotRunning; }, int(seconds * 1000) + 20000);
  const auto [publishedCpu, threads] = cpuSince(before, clock.elapsed() / 1000.0);

  const auto refStamps = reference.stamps();
  const auto bobStamps = bobsOutput.stamps();
  // A threshold of 0.05 with 8 quiet blocks (40 ms) is below the 60 ms minimum gap, so each burst
  // should give one onset on each side.
  const auto sent = onsets(reference.samples(), 0.05, 8);
  const auto heard = onsets(bobsOutput.samples(), 0.05, 8);
  ASSERT_GE(sent.size(), 90u) << "the bursts did not reach alice's microphone";
  ASSERT_GE(heard.size(), 50u) << "too few bursts reached bob";
  // The lag that lines up most onsets, in 5 ms steps; then each burst's own lag near it.
  std::map<qint64, int> lags;
  // Every pair of sent and heard onsets votes for its time difference, in 5 ms bins within [0, 2
  // s). The irregular gaps make only the true lag collect most votes.
  for (size_t s : sent)
    for (size_t h : heard) {
      const qint64 d = bobStamps[h] - refStamps[s];
      if (d >= 0 && d < 2'000'000) ++lags[d / 5000];
    }
  ASSERT_FALSE(lags.empty());
  // max_element keeps the first maximum, so a tie picks the smallest lag, since the map is
  // ordered. The bin index times 5000 gives the start of the bin in microseconds.
  const qint64 mode =
      std::max_element(lags.begin(), lags.end(), [](auto a, auto b) { return a.second < b.second; })
          ->first * 5000;
  std::vector<double> latencies;
  // For each sent onset, the first heard onset within ±40 ms of the mode is taken. Sent onsets are
  // at least 90 ms apart, so one heard onset cannot match two of them.
  for (size_t s : sent)
    for (size_t h : heard) {
      const qint64 d = bobStamps[h] - refStamps[s];
      if (std::llabs(d - mode) <= 40'000) {
        latencies.push_back(double(d) / 1000);
        break;
      }
    }
  ASSERT_GE(latencies.size(), 50u);
  std::sort(latencies.begin(), latencies.end());
  // Index ⌊q·(n−1)⌋; with 80 latencies, at(0.5) is index 39 and at(0.9) is index 71.
  const auto at = [&](double q) { return latencies[size_t(q * double(latencies.size() - 1))]; };
  std::printf("two clients: latency from alice's microphone to bob's speaker over %zu bursts: "
              "median %.1f ms (10%% %.1f, 90%% %.1f)\n",
              latencies.size(), at(0.5), at(0.1), at(0.9));
  std::printf("two clients: CPU of this process (both clients, one engine): %.1f%% of a core "
              "with alice's microphone published and bob playing, %.1f%% both joined and quiet\n",
              publishedCpu, quietCpu);
  std::vector<std::pair<double, QString>> ranked;
  for (const auto& [name, used] : threads) ranked.emplace_back(used, name);
  // Reverse iterators sort in descending order of CPU, and only the eight busiest thread names are
  // printed.
  std::sort(ranked.rbegin(), ranked.rend());
  for (size_t i = 0; i < ranked.size() && i < 8; ++i)
    std::printf("  thread %-18s %.1f%%\n", ranked[i].second.toUtf8().constData(), ranked[i].first);
  // The figures also go into gtest's XML report as test properties.
  RecordProperty("latency_median_ms", std::to_string(at(0.5)));
  RecordProperty("cpu_published_percent", std::to_string(publishedCpu));
  RecordProperty("cpu_quiet_percent", std::to_string(quietCpu));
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
  // Bob is removed through the server's room service API, not by his own client, so his room must
  // report why it ended.
  const auto reply = server.roomService(QStringLiteral("RemoveParticipant"),
                                        {{"room", kRoom.toStdString()}, {"identity", "bob"}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  ASSERT_TRUE(waitFor([&] { return reason.has_value(); }));
  EXPECT_EQ(*reason, DisconnectReason::participantRemoved);
  // Alice's view of bob must drop too, and it may lag bob's own disconnect.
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

  // The room service takes the payload as base64, and bob must receive it decoded.
  const auto reply = server.roomService(
      QStringLiteral("SendData"),
      {{"room", kRoom.toStdString()},
       {"data", QByteArray("notice").toBase64().toStdString()},
       {"kind", "RELIABLE"},
       {"topic", "server"}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  ASSERT_TRUE(waitFor([&] { return received.size() == 2; }));
  EXPECT_EQ(received[1].payload, "notice");
  // A packet sent by the server carries no participant.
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

  // The test server cuts bob's connection. Bob must pass through reconnecting and then
  // reconnected, bounded at 30 s.
  const auto reply = server.control(QStringLiteral("DropConnection"),
                                    {{"room", kRoom.toStdString()}, {"identity", "bob"}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  ASSERT_TRUE(waitFor([&] { return reconnected; }, 30000));
  EXPECT_TRUE(reconnecting);
  EXPECT_EQ(bob->connectionState(), ConnectionState::connected);

  // Data sent after the reconnect must reach bob's new connection, which shows it carries traffic
  // and not just a connected state.
  awaitTask(alice->localParticipant()->publishData("still here", {}), 10000);
  ASSERT_TRUE(waitFor([&] { return !received.empty(); }));
  EXPECT_EQ(received[0].payload, "still here");
}

}  // namespace
}  // namespace qorvel::livekit
