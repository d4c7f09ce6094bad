/*
 * Runs the sidetone monitor across two threads. start() picks devices on the calling thread,
 * creates a worker thread, and polls the shared atomic state until the worker reports running or
 * failed. The worker opens a Qt audio source and sink, then loops, passing captured bytes through
 * the sidetone signal helpers into the sink. Stopping sets an atomic flag and then joins the
 * worker. A start counter lets a start that is still waiting see that a later start or stop has
 * replaced it. Logging is guarded by a mutex because both threads log.
 */
#include "host/audio/qt_sidetone_monitor.h"

#include "host/audio/sidetone_signal.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qorvel::host {

namespace {

// Both stream buffers are sized to this duration through bytesForDuration.
constexpr qint64 kBufferMicroseconds = 20000;
// The worker sleeps this long between passes, so one 20 ms buffer spans several passes.
constexpr unsigned long kPassMilliseconds = 5;

// NaN becomes 0 (silence); for example 1.7 becomes 1.0 and -0.2 becomes 0.0.
float clampVolume(double volume) {
  return float(std::clamp(std::isnan(volume) ? 0.0 : volume, 0.0, 1.0));
}

// The device with the id; the default of that direction when the id is empty or unknown.
QAudioDevice chooseDevice(const QList<QAudioDevice>& devices, const QAudioDevice& fallback,
                          const QString& id) {
  if (!id.isEmpty())
    for (const QAudioDevice& device : devices)
      if (QString::fromUtf8(device.id()) == id) return device;
  return fallback;
}

// Falls back to 48000 when the format reports no rate, so the queue limit and the rate ratio in
// run() never come from zero.
int rateOf(const QAudioFormat& format) {
  return format.sampleRate() > 0 ? format.sampleRate() : 48000;
}

}  // namespace

// As a function-local static it is destroyed at exit, and its destructor stops and joins any
// worker.
QtSidetoneMonitor& QtSidetoneMonitor::instance() {
  static QtSidetoneMonitor monitor;
  return monitor;
}

QtSidetoneMonitor::QtSidetoneMonitor(SidetoneStartWait wait) : wait_(wait) {}

// The worker is joined before the members it reads are destroyed.
QtSidetoneMonitor::~QtSidetoneMonitor() {
  stopRequested_.store(true);
  joinWorker();
}

void QtSidetoneMonitor::setEventLog(HostEventLog log) {
  std::lock_guard lock(logMutex_);
  log_ = std::move(log);
}

void QtSidetoneMonitor::logEvent(const QString& line) {
  std::lock_guard lock(logMutex_);
  if (log_) log_(line);
}

void QtSidetoneMonitor::joinWorker() {
  if (!thread_) return;
  thread_->wait();
  thread_.reset();
}

void QtSidetoneMonitor::setVolume(double volume) {
  volume_.exchange(clampVolume(volume));
}

void QtSidetoneMonitor::stop() {
  // Bumping the counter first makes a start that is still polling give up after its next sleep.
  ++starts_;
  stopRequested_.store(true);
  joinWorker();
  state_.store(kStopped);
  logEvent(QStringLiteral("sidetone_stopped"));
}

QCoro::Task<bool> QtSidetoneMonitor::start(QString inputDeviceId, QString outputDeviceId,
                                           double volume) {
  // Any previous worker is stopped and joined first, so only one worker exists at a time.
  stop();
  const quint64 thisStart = starts_;
  volume_.exchange(clampVolume(volume));
  // This is cleared only after the old worker is joined; clearing it earlier would let the old
  // loop keep running.
  stopRequested_.store(false);
  // The new worker moves this to kRunning, or threadMain sets kFailed if run() returns before
  // that.
  state_.store(kStopped);
  // Devices are looked up here, on the main thread, where Qt keeps its device lists.
  const QAudioDevice input =
      chooseDevice(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput(), inputDeviceId);
  const QAudioDevice output = chooseDevice(QMediaDevices::audioOutputs(),
                                           QMediaDevices::defaultAudioOutput(), outputDeviceId);
  try {
    // The lambda copies both devices, so the thread does not depend on locals of the coroutine
    // that suspends below.
    thread_.reset(QThread::create([this, input, output] { threadMain(input, output); }));
    thread_->setObjectName(QStringLiteral("qorvel-sidetone"));
    thread_->start();
  } catch (...) {
    thread_.reset();
    logEvent(QStringLiteral("sidetone_start_thread_failed"));
    state_.store(kFailed);
    co_return false;
  }
  // With the default 100 polls 20 ms apart, the worker gets about two seconds to reach kRunning.
  for (int poll = 0; poll < wait_.polls; ++poll) {
    const int state = state_.load();
    if (state == kRunning) {
      logEvent(QStringLiteral("sidetone_started"));
      co_return true;
    }
    // kFailed is stored only after run() has returned, so this join does not wait on a live loop.
    if (state < 0) {
      joinWorker();
      logEvent(QStringLiteral("sidetone_start_failed"));
      co_return false;
    }
    co_await QCoro::sleepFor(wait_.interval);
    // The newer call now owns any worker, so this start leaves it alone.
    if (starts_ != thisStart) co_return false;  // a later start or stop took over
  }
  logEvent(QStringLiteral("sidetone_start_timeout"));
  // The worker may still be setting up; stop() signals it and joins it before returning.
  stop();
  co_return false;
}

void QtSidetoneMonitor::threadMain(const QAudioDevice& input, const QAudioDevice& output) {
  run(input, output);
  int expected = kStopped;
  state_.compare_exchange_strong(expected, kFailed);  // set-up failed before running
}

void QtSidetoneMonitor::run(const QAudioDevice& input, const QAudioDevice& output) {
  // Each early return leaves the state at kStopped, which threadMain then turns into kFailed.
  if (input.isNull()) return logEvent(QStringLiteral("sidetone_capture_device_failed"));
  if (output.isNull()) return logEvent(QStringLiteral("sidetone_render_device_failed"));
  const QAudioFormat captureFormat = input.preferredFormat();
  const QAudioFormat renderFormat = output.preferredFormat();
  if (!captureFormat.isValid() || !renderFormat.isValid())
    return logEvent(QStringLiteral("sidetone_mix_format_failed"));

  QAudioSource source(input, captureFormat);
  source.setBufferSize(captureFormat.bytesForDuration(kBufferMicroseconds));
  QIODevice* capture = source.start();
  if (!capture || source.error() != QAudio::NoError)
    return logEvent(QStringLiteral("sidetone_capture_init_failed"));
  QAudioSink sink(output, renderFormat);
  sink.setBufferSize(renderFormat.bytesForDuration(kBufferMicroseconds));
  QIODevice* render = sink.start();
  if (!render || sink.error() != QAudio::NoError) {
    source.stop();
    return logEvent(QStringLiteral("sidetone_render_init_failed"));
  }
  // At least 1, so the remainders and divisions below never use zero.
  const int captureFrameBytes = std::max(1, captureFormat.bytesPerFrame());
  const int renderFrameBytes = std::max(1, renderFormat.bytesPerFrame());
  // Playback starts from a full silent buffer.
  const qint64 silentBytes = std::min<qint64>(sink.bufferSize(), sink.bytesFree());
  // Rounded down to whole frames so the sink never gets a partial frame.
  if (silentBytes > 0)
    render->write(QByteArray(int(silentBytes - silentBytes % renderFrameBytes), 0));

  // Logged before the state changes, so it comes before the start's own line.
  logEvent(QStringLiteral("sidetone_loop_running"));
  state_.store(kRunning);

  const int rc = rateOf(captureFormat);
  const int rr = rateOf(renderFormat);
  // At 48000 Hz the limit is 9600 samples; trimming then keeps the newest 4800.
  const size_t limit = size_t(rc / 5);  // 200 ms
  std::vector<float> queue;
  // Reserves the limit plus rc/10 (4800 at 48000 Hz) up front for the samples appended between
  // trims.
  queue.reserve(limit + size_t(rc / 10));
  QByteArray captured;
  std::vector<float> out;
  QByteArray rendered;
  while (!stopRequested_.load()) {
    QThread::msleep(kPassMilliseconds);
    QCoreApplication::processEvents();  // the streams' own notifications on this thread
    // A stream stopped under us (the sound server lost) has closed its device and freed its
    // handle: touch neither again; the monitor stays silent until stopped.
    if (source.state() == QAudio::StoppedState || sink.state() == QAudio::StoppedState) continue;
    // Capture: a device that is gone reads nothing, and the monitor stays silent.
    const qint64 readable = source.bytesAvailable();
    if (readable >= captureFrameBytes) {
      // Only whole frames are read: 1000 readable bytes with 6-byte frames reads 996, and the rest
      // waits for the next pass.
      captured.resize(qsizetype(readable - readable % captureFrameBytes));
      const qint64 got = capture->read(captured.data(), captured.size());
      if (got > 0)
        sidetone::appendCaptured(queue, captured.constData(), int(got / captureFrameBytes),
                                 captureFormat, volume_.load());
      // Trimmed after each read so rendering starts from at most the limit.
      sidetone::trimQueue(queue, limit);
    }
    // Render what fits into the output's free space.
    const int available = int(sink.bytesFree() / renderFrameBytes);
    // False when too little is queued for the free space; nothing is written this pass.
    if (!sidetone::renderFromQueue(queue, rc, rr, available, limit, out)) continue;
    // out holds one mono sample per output frame, and writeFrames fills every channel, so exactly
    // this many bytes are used.
    rendered.resize(qsizetype(out.size()) * renderFrameBytes);
    sidetone::writeFrames(rendered.data(), out, renderFormat);
    render->write(rendered);
  }
  // Both streams are stopped on this thread before they are destroyed at the end of the scope.
  sink.stop();
  source.stop();
}

}  // namespace qorvel::host
