/*
 * Carries mono audio between the Qt devices and the call. MicrophoneCapture opens a QAudioSource
 * on its own thread and cuts the arriving bytes into kFrameSamples blocks. Each block runs through
 * native processing, post-processing and gain, and is measured and handed to the listeners.
 * AudioPlayout keeps a ring per channel that push() fills; a QAudioSink on the playout thread
 * pulls through MixDevice, whose mix() sums the rings. The mixed output goes in blocks to
 * EchoReference, which passes it to the processing object that capture uses, as the echo to
 * cancel. BandAnalyzer runs an FFT over the latest samples to get log-spaced band levels.
 */
#include "platform/livekit/engine/audio_io.h"

#include "platform/livekit/engine/ffi_audio.h"
#include "platform/livekit/log_category.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>


namespace qorvel::livekit {

namespace {

// Source and sink share this format, so a byte count halved is a sample count.
QAudioFormat monoFormat() {
  QAudioFormat f;
  f.setSampleRate(kSampleRate);
  f.setChannelCount(1);
  f.setSampleFormat(QAudioFormat::Int16);
  return f;
}

// Runs fn on the thread that ctx lives on and waits for it.
template <typename Fn>
void runOn(QObject* ctx, Fn&& fn) {
  // On its own thread a blocking queued call would wait for itself forever, so the function runs
  // directly instead.
  if (ctx->thread() == QThread::currentThread())
    fn();
  else
    QMetaObject::invokeMethod(ctx, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
}

// The sink pulls from this; it mixes on demand.
class MixDevice : public QIODevice {
 public:
  explicit MixDevice(AudioPlayout* playout) : playout_(playout) {}
  // mix() writes every requested sample (silence where rings are short), so the sink always gets a
  // full read; an odd trailing byte of maxlen is left unread.
  qint64 readData(char* data, qint64 maxlen) override {
    const int samples = int(maxlen / 2);
    playout_->mix(reinterpret_cast<qint16*>(data), samples);
    return qint64(samples) * 2;
  }
  qint64 writeData(const char*, qint64) override { return -1; }
  // A constant answer tells the sink that data is always ready, because mixing happens on demand.
  qint64 bytesAvailable() const override { return 1 << 16; }
  bool isSequential() const override { return true; }

 private:
  AudioPlayout* playout_;
};

constexpr size_t kRingSamples = kSampleRate / 2;  // 500 ms per channel
// A backlog in a channel (frames that came before the sink pulled, a stalled sink, a stream a
// little faster than the device) would otherwise stay for the whole call as added delay: what
// stays queued beyond this through a whole second is dropped.
constexpr size_t kSlack = kSampleRate * 10 / 1000;

}  // namespace

// Empty id means the default; an id that matches no device gives a null device, which callers
// report as an error.
QAudioDevice findAudioInput(const QString& id) {
  if (id.isEmpty()) return QMediaDevices::defaultAudioInput();
  for (const QAudioDevice& d : QMediaDevices::audioInputs())
    if (QString::fromUtf8(d.id()) == id) return d;
  return {};
}

QAudioDevice findAudioOutput(const QString& id) {
  if (id.isEmpty()) return QMediaDevices::defaultAudioOutput();
  for (const QAudioDevice& d : QMediaDevices::audioOutputs())
    if (QString::fromUtf8(d.id()) == id) return d;
  return {};
}

// A full-scale square wave of -32768 gives exactly 1.0; the min keeps the result at most 1.
double rmsLevel(const qint16* samples, int count) {
  if (count <= 0) return 0;
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
  return std::min(1.0, std::sqrt(sum / count) / 32768.0);
}

// ---- echo reference -----------------------------------------------------------------------------

void EchoReference::setProcessing(NativeAudioProcessing* apm) {
  // The lock keeps a playout thread inside feed() from using a processing object that is being
  // detached.
  std::lock_guard lock(mutex_);
  apm_ = apm;
}

void EchoReference::feed(qint16* frame, int samples) {
  std::lock_guard lock(mutex_);
  if (!apm_) return;
  // A failing call loses only this block's reference, and the playout thread carries on mixing.
  try {
    apm_->processPlayback(frame, samples, kSampleRate, 1);
  } catch (const std::exception&) {
  }
}

// ---- capture ------------------------------------------------------------------------------------

MicrophoneCapture::MicrophoneCapture(std::shared_ptr<FfiClient> client,
                                     std::shared_ptr<EchoReference> echo)
    : client_(std::move(client)), echo_(std::move(echo)) {
  thread_.setObjectName(QStringLiteral("qorvel-capture"));
  thread_.start();
}

// The source is stopped and deleted on the capture thread while that thread still runs, and only
// then is the thread stopped.
MicrophoneCapture::~MicrophoneCapture() {
  stop();
  thread_.quit();
  thread_.wait();
}

QString MicrophoneCapture::start(const CaptureSettings& settings) {
  stop();
  const QAudioDevice device = findAudioInput(settings.deviceId);
  if (device.isNull())
    return settings.deviceId.isEmpty() ? QStringLiteral("没有可用的麦克风")
                                       : QStringLiteral("找不到麦克风：") + settings.deviceId;
  // Native processing is made only when a client exists and at least one feature is wanted; if
  // construction throws, apm_ stays null and capture runs unprocessed.
  if (client_ && (settings.echoCancellation || settings.noiseSuppression ||
                  settings.autoGainControl || settings.highPassFilter)) {
    try {
      apm_ = std::make_unique<NativeAudioProcessing>(
          client_, settings.echoCancellation, settings.autoGainControl, settings.highPassFilter,
          settings.noiseSuppression);
    } catch (const std::exception& e) {
      qCWarning(lcLiveKit) << "audio processing unavailable:" << e.what();
    }
  }
  // The playout side feeds its echo to the processor only while echo cancellation is on.
  if (echo_) echo_->setProcessing(settings.echoCancellation ? apm_.get() : nullptr);
  QString error;
  // A context object living on the capture thread owns the source there.
  auto* ctx = new QObject;
  ctx->moveToThread(&thread_);
  // runOn blocks until the lambda has run, so source_, io_ and error written there are visible
  // here afterwards.
  runOn(ctx, [&] {
    source_ = new QAudioSource(device, monoFormat(), ctx);
    // The buffer is four blocks of 16-bit samples.
    source_->setBufferSize(kFrameSamples * 2 * 4);
    io_ = source_->start();
    if (!io_ || source_->error() != QAudio::NoError) {
      error = QStringLiteral("无法打开麦克风：") + device.description();
      return;
    }
    QObject::connect(io_, &QIODevice::readyRead, ctx, [this] { onReadyRead(); });
  });
  // On failure everything start() set up is undone, leaving the same state as after stop().
  if (!error.isEmpty()) {
    runOn(ctx, [&] {
      source_->stop();  // a running source deleted still reads its closed stream once
      delete ctx;
    });
    source_ = nullptr;
    io_ = nullptr;
    if (echo_) echo_->setProcessing(nullptr);
    apm_.reset();
    return error;
  }
  running_ = true;
  return {};
}

void MicrophoneCapture::stop() {
  if (!source_) return;
  QObject* ctx = source_->parent();
  runOn(ctx, [&] {
    source_->stop();
    delete ctx;
  });
  source_ = nullptr;
  io_ = nullptr;
  running_ = false;
  level_.store(0);
  // The echo reference is detached before apm_ is destroyed, so feed(), which takes the same
  // mutex, never reaches a freed object.
  if (echo_) echo_->setProcessing(nullptr);
  apm_.reset();
  postProcessing_.end();
  // A partial block from the old stream would otherwise start the next stream.
  pending_.clear();
}

int MicrophoneCapture::addListener(FrameListener listener) {
  std::lock_guard lock(listenersMutex_);
  // Ids only grow, so a removed id is never handed out again; shared_ptr lets a listener already
  // copied out finish its call after it was removed.
  const int id = nextListener_++;
  listeners_[id] = std::make_shared<FrameListener>(std::move(listener));
  return id;
}

void MicrophoneCapture::removeListener(int id) {
  std::lock_guard lock(listenersMutex_);
  listeners_.erase(id);
}

void MicrophoneCapture::onReadyRead() {
  if (!io_) return;
  const QByteArray bytes = io_->readAll();
  const auto* in = reinterpret_cast<const qint16*>(bytes.constData());
  pending_.insert(pending_.end(), in, in + bytes.size() / 2);
  size_t offset = 0;
  // Whole blocks are processed in place inside pending_; the remainder waits for the next
  // readyRead. For example, 2.5 blocks of samples give two blocks now and keep half a block.
  while (pending_.size() - offset >= size_t(kFrameSamples)) {
    qint16* frame = pending_.data() + offset;
    offset += kFrameSamples;
    if (apm_) {
      try {
        apm_->processCapture(frame, kFrameSamples, kSampleRate, 1);
      } catch (const std::exception&) {
      }
    }
    postProcessing_.process(frame, kFrameSamples, 1, kSampleRate);
    // Mute zeroes the block; for example, a gain of 2 on 20000 gives 40000, which is clamped to
    // 32767.
    const double gain = muted_.load() ? 0.0 : gain_.load();
    if (gain != 1.0)
      for (int i = 0; i < kFrameSamples; ++i)
        frame[i] = qint16(std::clamp(frame[i] * gain, -32768.0, 32767.0));
    level_.store(rmsLevel(frame, kFrameSamples));
    // The listeners are copied under the lock and called outside it, so a listener may add or
    // remove listeners without deadlocking.
    std::vector<std::shared_ptr<FrameListener>> listeners;
    {
      std::lock_guard lock(listenersMutex_);
      for (auto& [id, l] : listeners_) listeners.push_back(l);
    }
    for (auto& l : listeners) (*l)(frame, kFrameSamples);
  }
  pending_.erase(pending_.begin(), pending_.begin() + offset);
}

// ---- playout ------------------------------------------------------------------------------------

AudioPlayout::AudioPlayout(std::shared_ptr<EchoReference> echo) : echo_(std::move(echo)) {
  thread_.setObjectName(QStringLiteral("qorvel-playout"));
  thread_.start();
}

AudioPlayout::~AudioPlayout() {
  stopSink();
  thread_.quit();
  thread_.wait();
}

int AudioPlayout::addChannel() {
  int id;
  {
    std::lock_guard lock(mutex_);
    id = nextChannel_++;
    channels_[id].ring.assign(kRingSamples, 0);
  }
  // This is called outside the lock because ensureRunning blocks on the playout thread, whose
  // mix() takes the same mutex.
  ensureRunning();
  return id;
}

void AudioPlayout::removeChannel(int id) {
  bool empty;
  {
    std::lock_guard lock(mutex_);
    channels_.erase(id);
    empty = channels_.empty();
  }
  // Stopping the sink also runs outside the lock, for the same reason as in addChannel.
  if (empty) stopSink();
}

void AudioPlayout::push(int id, const qint16* samples, int samplesPerChannel, int channels) {
  // A frame without channels carries no samples (and would divide by zero below).
  if (channels <= 0 || samplesPerChannel <= 0) return;
  std::lock_guard lock(mutex_);
  auto it = channels_.find(id);
  if (it == channels_.end()) return;
  Channel& c = it->second;
  double sum = 0;
  for (int i = 0; i < samplesPerChannel; ++i) {
    int v = 0;
    for (int ch = 0; ch < channels; ++ch) v += samples[i * channels + ch];
    // Channels are averaged: a stereo pair of 1000 and -3000 gives -1000.
    const qint16 mono = qint16(v / channels);
    sum += double(mono) * mono;
    if (c.size == c.ring.size()) {  // full: drop the oldest, keep latency bounded
      c.read = (c.read + 1) % c.ring.size();
      c.size -= 1;
    }
    // The write slot follows the last queued sample, wrapping around the ring.
    c.ring[(c.read + c.size) % c.ring.size()] = mono;
    c.size += 1;
  }
  // What never drained during the last second is standing delay: drop it, keeping a little.
  c.sincePrune += size_t(samplesPerChannel);
  if (c.sincePrune >= size_t(kSampleRate)) {
    // lowest is the smallest fill left after any mix in this second; SIZE_MAX means the sink never
    // pulled, so nothing is cut. If lowest was kSlack + 300, 300 samples are dropped from the
    // front.
    if (c.lowest != SIZE_MAX && c.lowest > kSlack) {
      const size_t cut = std::min(c.size, c.lowest - kSlack);
      c.read = (c.read + cut) % c.ring.size();
      c.size -= cut;
    }
    c.lowest = SIZE_MAX;
    c.sincePrune = 0;
  }
  // The level is measured on this frame's mono samples as they arrive, before volume or enabling
  // are applied.
  c.level = samplesPerChannel ? std::min(1.0, std::sqrt(sum / samplesPerChannel) / 32768.0) : 0;
}

void AudioPlayout::setChannelVolume(int id, double volume) {
  std::lock_guard lock(mutex_);
  if (auto it = channels_.find(id); it != channels_.end()) it->second.volume = volume;
}

double AudioPlayout::channelVolume(int id) const {
  std::lock_guard lock(mutex_);
  auto it = channels_.find(id);
  return it == channels_.end() ? 1.0 : it->second.volume;
}

double AudioPlayout::channelLevel(int id) const {
  std::lock_guard lock(mutex_);
  auto it = channels_.find(id);
  // A disabled channel reports silence even though its ring still fills.
  return it == channels_.end() || !it->second.enabled ? 0.0 : it->second.level;
}

void AudioPlayout::setChannelEnabled(int id, bool enabled) {
  std::lock_guard lock(mutex_);
  if (auto it = channels_.find(id); it != channels_.end()) it->second.enabled = enabled;
}

int AudioPlayout::channelCount() const {
  std::lock_guard lock(mutex_);
  return int(channels_.size());
}

void AudioPlayout::mix(qint16* out, int samples) {
  // Each channel adds what it has, up to samples; a short channel leaves the rest of its share
  // silent.
  std::vector<float> acc(samples, 0.f);
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, c] : channels_) {
      const int n = int(std::min<size_t>(c.size, samples));
      const float gain = c.enabled ? float(c.volume) : 0.f;
      for (int i = 0; i < n; ++i) acc[i] += c.ring[(c.read + i) % c.ring.size()] * gain;
      c.read = (c.read + n) % c.ring.size();
      c.size -= n;
      // Records the fill after each pull, which push() uses to find standing delay.
      c.lowest = std::min(c.lowest, c.size);
    }
  }
  // Channels summed together can pass the 16-bit range, so the mix saturates.
  for (int i = 0; i < samples; ++i) out[i] = qint16(std::clamp(acc[i], -32768.f, 32767.f));
  if (!echo_) return;
  echoPending_.insert(echoPending_.end(), out, out + samples);
  size_t offset = 0;
  // The echo reference is fed in kFrameSamples blocks, and any tail is kept for the next pull.
  while (echoPending_.size() - offset >= size_t(kFrameSamples)) {
    echo_->feed(echoPending_.data() + offset, kFrameSamples);
    offset += kFrameSamples;
  }
  echoPending_.erase(echoPending_.begin(), echoPending_.begin() + offset);
}

QString AudioPlayout::setOutputDevice(const QString& id) {
  // An empty id is accepted even when no default output exists; ensureRunning then just finds no
  // device.
  if (!findAudioOutput(id).isNull() || id.isEmpty()) {
    deviceId_ = id;
    const bool running = sink_ != nullptr;
    stopSink();
    // The sink is restarted on the new device if it was playing or if channels are waiting for it.
    if (running || channelCount() > 0) ensureRunning();
    return {};
  }
  return QStringLiteral("找不到输出设备：") + id;
}

QString AudioPlayout::outputDeviceId() const { return deviceId_; }

bool AudioPlayout::isPlaying() const { return sink_ != nullptr; }

void AudioPlayout::ensureRunning() {
  if (sink_) return;
  const QAudioDevice device = findAudioOutput(deviceId_);
  if (device.isNull()) return;  // no output: received audio is dropped, levels still work
  auto* ctx = new QObject;
  ctx->moveToThread(&thread_);
  runOn(ctx, [&] {
    sink_ = new QAudioSink(device, monoFormat(), ctx);
    // Six blocks of 16-bit samples are buffered.
    sink_->setBufferSize(kFrameSamples * 2 * 6);
    pull_ = new MixDevice(this);
    pull_->setParent(ctx);
    // Unbuffered: a buffered QIODevice reads 16 KiB ahead (170 ms of mixed audio held back).
    pull_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    sink_->start(pull_);
  });
}

void AudioPlayout::stopSink() {
  if (!sink_) return;
  // The sink's parent is the context made in ensureRunning; deleting it also deletes pull_.
  QObject* ctx = sink_->parent();
  runOn(ctx, [&] {
    sink_->stop();
    delete ctx;
  });
  sink_ = nullptr;
  pull_ = nullptr;
}

// ---- bands --------------------------------------------------------------------------------------

namespace {

// The FFT below needs a power of two.
constexpr size_t kFftSize = 1024;

// An in-place iterative radix-2 FFT. The first loop puts indices in bit-reversed order; for
// example, with n = 8, index 1 (001) swaps with 4 (100). Butterflies of growing length follow.
void fft(std::vector<std::complex<float>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    // The step between twiddle factors for a butterfly of this length.
    const float ang = -2 * std::numbers::pi_v<float> / float(len);
    const std::complex<float> wl(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      std::complex<float> w(1);
      for (size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

}  // namespace

// At least one band, so the divisions by count_ below are never by zero.
BandAnalyzer::BandAnalyzer(int bands, bool centered, bool smooth)
    : count_(std::max(1, bands)), centered_(centered), smooth_(smooth), window_(kFftSize, 0.f),
      bands_(size_t(count_), 0.0) {}

bool BandAnalyzer::add(const qint16* samples, int count) {
  for (int i = 0; i < count; ++i) {
    // window_ is circular and holds the latest kFftSize samples; the slot filled_ % kFftSize holds
    // the oldest.
    window_[filled_ % kFftSize] = samples[i] / 32768.f;
    filled_ += 1;
  }
  sinceLast_ += count;
  // Analysis waits for a full window and then runs at most once per 20 ms of samples.
  if (filled_ < kFftSize || sinceLast_ < kSampleRate / 50) return false;
  sinceLast_ = 0;
  std::vector<std::complex<float>> a(kFftSize);
  for (size_t i = 0; i < kFftSize; ++i) {
    const float hann = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * i / (kFftSize - 1));
    // Reading from filled_ onwards puts the samples oldest first, so the Hann window lines up with
    // time.
    a[i] = window_[(filled_ + i) % kFftSize] * hann;
  }
  fft(a);
  // Log-spaced bands from 100 Hz to 8 kHz; a full-scale sine reads 1.
  const double lo = 100, hi = 8000, binHz = double(kSampleRate) / kFftSize;
  std::vector<double> values(size_t(count_), 0.0);
  for (int b = 0; b < count_; ++b) {
    const double f0 = lo * std::pow(hi / lo, double(b) / count_);
    const double f1 = lo * std::pow(hi / lo, double(b + 1) / count_);
    // A band narrower than one bin still covers one bin.
    const size_t k0 = size_t(f0 / binHz), k1 = std::max(k0 + 1, size_t(f1 / binHz));
    float peak = 0;
    for (size_t k = k0; k < k1 && k < kFftSize / 2; ++k) peak = std::max(peak, std::abs(a[k]));
    // A full-scale sine gives an FFT peak of N/2, which the Hann window's mean of 0.5 halves to
    // N/4.
    values[size_t(b)] = std::min(1.0, peak / (kFftSize / 4.0));
  }
  if (centered_) {
    // Loudest (lowest) bands in the middle, spreading outwards.
    std::vector<double> c(size_t(count_), 0.0);
    const int mid = count_ / 2;
    for (int b = 0; b < count_; ++b) {
      // Offsets run 0, +1, -1, +2, -2 …; with five bands mid is 2, so bands 0 to 4 land in slots
      // 2, 3, 1, 4, 0.
      const int offset = (b + 1) / 2 * (b % 2 ? 1 : -1);
      c[size_t(std::clamp(mid + offset, 0, count_ - 1))] = values[size_t(b)];
    }
    values = c;
  }
  for (size_t b = 0; b < values.size(); ++b)
    bands_[b] = smooth_ ? bands_[b] * 0.6 + values[b] * 0.4 : values[b];
  return true;
}

}  // namespace qorvel::livekit
