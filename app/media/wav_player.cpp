/*
 * Parses RIFF/WAVE bytes into a Qt audio format plus whole-frame samples, and plays one such sound
 * at a time on the default output. play stops any current sound, parses, and feeds the samples
 * from an in-memory buffer to a new QAudioSink. _onStateChanged watches that sink for a drain or a
 * failure and tears it down, and only on a drain emits completed, which the constructor routes to
 * the handler set with setCompletedHandler.
 */
#include "media/wav_player.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <QtEndian>

namespace qorvel {
namespace {

quint32 le32(const char* p) {
  return qFromLittleEndian<quint32>(p);
}
quint16 le16(const char* p) {
  return qFromLittleEndian<quint16>(p);
}

// Only these four tag and width pairs are accepted; any other, such as 24-bit PCM, returns nullopt
// and makes parseWav fail.
std::optional<QAudioFormat::SampleFormat> sampleFormatFor(quint16 tag, quint16 bits) {
  constexpr quint16 kPcm = 1;
  constexpr quint16 kFloat = 3;
  if (tag == kPcm && bits == 8) return QAudioFormat::UInt8;
  if (tag == kPcm && bits == 16) return QAudioFormat::Int16;
  if (tag == kPcm && bits == 32) return QAudioFormat::Int32;
  if (tag == kFloat && bits == 32) return QAudioFormat::Float;
  return std::nullopt;
}

}  // namespace

std::optional<WavSound> parseWav(const QByteArray& bytes) {
  // A file needs at least the 12-byte RIFF header with the WAVE form type at offset 8; chunks
  // start right after it.
  if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
    return std::nullopt;
  std::optional<QAudioFormat> format;
  qsizetype at = 12;
  // Each chunk is an 8-byte header, a four-byte id and a little-endian size, then its body; the
  // walk stops when a whole header no longer fits.
  while (at + 8 <= bytes.size()) {
    const char* chunk = bytes.constData() + at;
    const QByteArray id(chunk, 4);
    const qint64 size = le32(chunk + 4);
    const qsizetype body = at + 8;
    if (size > bytes.size() - body) {
      // A truncated data chunk still plays what is there; anything else is broken.
      if (id != "data" || !format) return std::nullopt;
    }
    if (id == "fmt ") {
      // The fields read sit at offsets 0 (format tag), 2 (channels), 4 (rate) and 14 (bits), so a
      // fmt body under 16 bytes is refused. Channels must be 1 to 8 and the rate 1 to 384000.
      if (size < 16) return std::nullopt;
      const char* f = bytes.constData() + body;
      const quint16 channels = le16(f + 2);
      const quint32 rate = le32(f + 4);
      const auto sampleFormat = sampleFormatFor(le16(f), le16(f + 14));
      if (!sampleFormat || channels == 0 || channels > 8 || rate == 0 || rate > 384000)
        return std::nullopt;
      QAudioFormat parsed;
      parsed.setSampleRate(static_cast<int>(rate));
      parsed.setChannelCount(channels);
      parsed.setSampleFormat(*sampleFormat);
      format = parsed;
    } else if (id == "data") {
      // The data chunk must follow fmt; the first data chunk ends the parse.
      if (!format) return std::nullopt;
      // mid returns only the bytes that exist, so a truncated data chunk yields fewer samples.
      QByteArray samples = bytes.mid(body, static_cast<qsizetype>(size));
      const int frame = format->bytesPerFrame();
      // A partial trailing frame is dropped: with 16-bit stereo a frame is 4 bytes, so 1003 bytes
      // become 1000.
      samples.truncate(samples.size() - samples.size() % frame);
      return WavSound{*format, std::move(samples)};
    }
    // A chunk of odd size has one pad byte: size 5 puts the next header at body + 6.
    at = body + static_cast<qsizetype>(size) + (size & 1);  // chunks are word aligned
  }
  return std::nullopt;
}

WavPlayer::WavPlayer(QObject* parent) : QObject(parent) {
  connect(this, &WavPlayer::completed, this, [this] {
    if (completedHandler_) completedHandler_();
  });
}

WavPlayer::~WavPlayer() {
  stop();
}

void WavPlayer::setCompletedHandler(std::function<void()> handler) {
  completedHandler_ = std::move(handler);
}

void WavPlayer::setVolume(double volume) {
  // Kept for later sinks and applied at once to one that is playing; 1.5 becomes 1.0.
  volume_ = qBound(0.0, volume, 1.0);
  if (sink_) sink_->setVolume(volume_);
}

bool WavPlayer::play(const QByteArray& wav) {
  stop();
  std::optional<WavSound> sound = parseWav(wav);
  // A sound that parses but has no whole frame is refused like a broken file.
  if (!sound || sound->samples.isEmpty()) return false;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return false;
  samples_ = std::move(sound->samples);
  // The buffer reads samples_, which the player owns, so the data stays valid while the sink reads
  // it.
  buffer_.setData(samples_);
  buffer_.open(QIODevice::ReadOnly);
  sink_ = std::make_unique<QAudioSink>(device, sound->format);
  sink_->setVolume(volume_);
  connect(sink_.get(), &QAudioSink::stateChanged, this, &WavPlayer::_onStateChanged);
  sink_->start(&buffer_);
  // A sink that fails at start and is already stopped is torn down at once, and play reports
  // false.
  if (sink_ && sink_->error() != QAudio::NoError && sink_->state() == QAudio::StoppedState) {
    stop();
    return false;
  }
  return true;
}

void WavPlayer::stop() {
  if (!sink_) return;
  // Cut before the sink goes, so its state change is not taken for an end.
  std::unique_ptr<QAudioSink> sink = std::move(sink_);
  sink->disconnect(this);
  sink->stop();
  sink.reset();
  buffer_.close();
}

void WavPlayer::_onStateChanged() {
  if (!sink_) return;
  const QAudio::State state = sink_->state();
  // Only an idle sink whose buffer is fully read counts as finished; a stop with an error counts
  // as failed and is cleaned up the same way, but emits nothing.
  const bool drained = state == QAudio::IdleState && buffer_.atEnd();
  const bool failed = state == QAudio::StoppedState && sink_->error() != QAudio::NoError;
  if (!drained && !failed) return;
  // Stopped at once so it reads no more, deleted later: not inside its own signal.
  QAudioSink* sink = sink_.release();
  sink->disconnect(this);
  sink->stop();
  sink->deleteLater();
  buffer_.close();
  if (drained) emit completed();
}

}  // namespace qorvel
