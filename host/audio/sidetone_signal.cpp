/*
 * Converts between Qt audio byte layouts and a mono float queue for the sidetone monitor.
 * appendCaptured decodes interleaved frames, averages their channels and scales by volume.
 * renderFromQueue resamples from the queue into an output-length buffer and removes the samples it
 * consumed. writeFrames encodes each mono sample into every output channel, and trimQueue bounds
 * how far the queue can fall behind. Samples are moved with memcpy, so the byte buffers need no
 * particular alignment.
 */
#include "host/audio/sidetone_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qorvel::host::sidetone {

namespace {

template <typename T>
T load(const char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <typename T>
void put(char* p, T value) {
  std::memcpy(p, &value, sizeof value);
}

float readSample(const char* p, QAudioFormat::SampleFormat format) {
  switch (format) {
    case QAudioFormat::Float:
      return load<float>(p);
    case QAudioFormat::Int32:
      // Dividing by 2^31 maps the full Int32 range onto -1 up to just under 1.
      return float(double(load<std::int32_t>(p)) / 2147483648.0);
    case QAudioFormat::UInt8:
      // UInt8 is centred on 128: 0 maps to -1, 128 to 0 and 255 to about 0.992.
      return (float(load<std::uint8_t>(p)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16:
    // Any format not listed is read as Int16.
    default:
      return float(load<std::int16_t>(p)) * (1.0f / 32768.0f);
  }
}

void writeSample(char* p, float value, QAudioFormat::SampleFormat format) {
  // NaN becomes silence and other values are clamped, so the integer conversions below stay in
  // range.
  const float v = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
  switch (format) {
    case QAudioFormat::Float:
      return put<float>(p, v);
    case QAudioFormat::Int32:
      return put<std::int32_t>(p, std::int32_t(std::llrint(double(v) * 2147483647.0)));
    case QAudioFormat::UInt8:
      // For example, 1.0 gives 255, -1.0 gives 1 and 0 gives 128.
      return put<std::uint8_t>(p, std::uint8_t(std::lrintf(v * 127.0f) + 128));
    case QAudioFormat::Int16:
    default:
      return put<std::int16_t>(p, std::int16_t(std::lrintf(v * 32767.0f)));
  }
}

}  // namespace

void appendCaptured(std::vector<float>& queue, const char* data, int frames,
                    const QAudioFormat& format, float volume, bool silent) {
  if (frames <= 0) return;
  const size_t start = queue.size();
  // Zeros are appended first, so a silent or data-less call still advances the queue by frames
  // samples.
  queue.resize(start + size_t(frames), 0.0f);
  if (silent || !data || volume <= 0.0001f) return;
  const int channels = std::max(1, format.channelCount());
  const int bytesPerSample = std::max(1, format.bytesPerSample());
  const QAudioFormat::SampleFormat sampleFormat = format.sampleFormat();
  const char* p = data;
  for (int f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c, p += bytesPerSample) sum += readSample(p, sampleFormat);
    // For example, stereo samples 0.4 and 0.2 at volume 0.5 give 0.15.
    queue[start + size_t(f)] = sum / float(channels) * volume;
  }
}

bool renderFromQueue(std::vector<float>& queue, int captureRate, int outputRate, int available,
                     size_t limit, std::vector<float>& out) {
  if (available <= 0 || queue.empty() || captureRate <= 0 || outputRate <= 0) return false;
  const bool sameRate = captureRate == outputRate;
  const double ratio = double(captureRate) / double(outputRate);
  // Interpolation reads one sample past the last whole position: 480 frames from 44100 Hz to 48000
  // Hz need floor(441 + 1) = 442 samples.
  const size_t needed =
      sameRate ? size_t(available) : size_t(std::floor(double(available) * ratio + 1.0));
  if (queue.size() < needed && needed >= 2) return false;
  // Output positions beyond the end of the queue stay zero.
  out.assign(size_t(available), 0.0f);
  size_t consumed;
  if (sameRate) {
    consumed = std::min(queue.size(), size_t(available));
    std::copy_n(queue.begin(), consumed, out.begin());
  } else {
    for (int i = 0; i < available; ++i) {
      const double position = double(i) * ratio;
      const size_t k = size_t(std::floor(position));
      const float f = float(position - double(k));
      if (k + 1 < queue.size())
        out[size_t(i)] = (1.0f - f) * queue[k] + f * queue[k + 1];
      else if (k < queue.size())
        out[size_t(i)] = queue[k];
    }
    // Removes floor(available × ratio) samples, 441 in that example, so the last sample read
    // becomes the next pass's interpolation start.
    consumed = std::min(size_t(std::floor(double(available) * ratio)), queue.size());
  }
  queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(consumed));
  trimQueue(queue, limit);
  return true;
}

void trimQueue(std::vector<float>& queue, size_t limit) {
  // For example, with limit 9600 and 10000 samples queued, the oldest 5200 are dropped and the
  // newest 4800 remain.
  if (queue.size() > limit) queue.erase(queue.begin(), queue.end() - std::ptrdiff_t(limit / 2));
}

qsizetype writeFrames(char* out, const std::vector<float>& samples, const QAudioFormat& format) {
  const int channels = std::max(1, format.channelCount());
  const int bytesPerSample = std::max(1, format.bytesPerSample());
  const QAudioFormat::SampleFormat sampleFormat = format.sampleFormat();
  char* p = out;
  for (float s : samples)
    for (int c = 0; c < channels; ++c, p += bytesPerSample) writeSample(p, s, sampleFormat);
  // That is samples × channels × bytesPerSample bytes.
  return p - out;
}

}  // namespace qorvel::host::sidetone
