/*
 * Wraps a frame denoiser as a capture post-processor. process() hands each block to
 * processSamples(), which creates a denoiser through the factory when none exists and feeds it
 * 480-sample frames. The denoised and original samples are blended by the wet amount. Blocks that
 * are not exactly one frame go through the input_ and output_ queues, so their processed output
 * lags the input. setEnabled() always stores false, so process() returns at once. initialize() and
 * reset() rebuild the state guarded by mutex_.
 */
#include "host/audio/rnnoise_capture_processing.h"

#include "host/audio/rnnoise_denoiser.h"

#include <algorithm>
#include <cmath>

namespace qorvel::host {

namespace {
constexpr int kFrame = FrameDenoiser::kFrameSamples;
// Capture samples lie in -1..1, but the denoiser works on the 16-bit scale, so samples are
// multiplied by this going in and divided coming out.
constexpr float kScale = 32768.0f;
}  // namespace

RnnoiseCaptureProcessing& RnnoiseCaptureProcessing::instance() {
  // Allocated on the heap and never deleted, so it outlives static destruction.
  static auto* processing = new RnnoiseCaptureProcessing(&makeRnnoiseDenoiser);
  return *processing;
}

RnnoiseCaptureProcessing::RnnoiseCaptureProcessing(DenoiserFactory factory)
    : factory_(std::move(factory)) {}

void RnnoiseCaptureProcessing::setEventLog(HostEventLog log) {
  std::lock_guard lock(logMutex_);
  log_ = std::move(log);
}

void RnnoiseCaptureProcessing::setWet(double wet) {
  wet_.exchange(float(std::clamp(std::isnan(wet) ? 1.0 : wet, 0.0, 1.0)));
}

void RnnoiseCaptureProcessing::setEnabled(bool enabled) {
  // The denoiser stays off: nothing installs it into the capture.
  enabled_.exchange(false);
  std::lock_guard lock(logMutex_);
  if (log_)
    log_(enabled ? QStringLiteral("rnnoise_skipped_hook_disabled")
                 : QStringLiteral("rnnoise_disabled_hook_disabled"));
}

int RnnoiseCaptureProcessing::sampleRate() const {
  std::lock_guard lock(mutex_);
  return sampleRate_;
}

int RnnoiseCaptureProcessing::channels() const {
  std::lock_guard lock(mutex_);
  return channels_;
}

bool RnnoiseCaptureProcessing::hasDenoiser() const {
  std::lock_guard lock(mutex_);
  return denoiser_ != nullptr;
}

void RnnoiseCaptureProcessing::initialize(int sampleRateHz, int channels) {
  std::lock_guard lock(mutex_);
  sampleRate_ = sampleRateHz;
  // Any value below 2, including 0 and negatives, becomes 1.
  channels_ = channels < 2 ? 1 : channels;
  resetState();
}

void RnnoiseCaptureProcessing::reset(int sampleRateHz) {
  std::lock_guard lock(mutex_);
  sampleRate_ = sampleRateHz;
  resetState();
}

void RnnoiseCaptureProcessing::release() {
  std::lock_guard lock(mutex_);
  denoiser_.reset();
  input_.clear();
  output_.clear();
}

void RnnoiseCaptureProcessing::resetState() {
  denoiser_.reset();
  input_.clear();
  output_.clear();
  frameIn_.fill(0.0f);
  frameOut_.fill(0.0f);
  // Without a factory, denoiser_ stays null and every block passes through unchanged.
  if (factory_) denoiser_ = factory_();
}

void RnnoiseCaptureProcessing::process(int, int frames, int size, float* buffer) {
  if (!enabled_.load() || !buffer || frames <= 0) return;
  // size caps the count only when it is between 1 and frames: with frames 480, size 0 gives 480
  // and size 160 gives 160.
  const int count = (size >= 1 && size < frames) ? size : frames;
  processSamples(buffer, count);
}

void RnnoiseCaptureProcessing::processSamples(float* samples, int count) {
  if (!samples || count <= 0) return;
  std::lock_guard lock(mutex_);
  // After release() or a factory that returned null there is no denoiser, so each block tries to
  // create one again.
  if (!denoiser_) resetState();
  if (!denoiser_) return;
  processLocked(samples, count);
}

void RnnoiseCaptureProcessing::processLocked(float* x, int count) {
  const float w = wet_.load();
  // At a wet amount near 0 the output would equal the input, so the denoiser is skipped and the
  // queues are left untouched.
  if (w <= 0.001f) return;
  // An exact frame with nothing queued is processed in place, without passing through the queues.
  if (count == kFrame && input_.empty() && output_.empty()) {
    for (int i = 0; i < kFrame; ++i) frameIn_[size_t(i)] = x[i] * kScale;
    denoiser_->processFrame(frameOut_.data(), frameIn_.data());
    for (int i = 0; i < kFrame; ++i) x[i] = frameOut_[size_t(i)] / kScale * w + x[i] * (1 - w);
    return;
  }
  input_.insert(input_.end(), x, x + count);
  size_t taken = 0;
  while (input_.size() - taken >= size_t(kFrame)) {
    for (int i = 0; i < kFrame; ++i) frameIn_[size_t(i)] = input_[taken + size_t(i)] * kScale;
    taken += kFrame;
    denoiser_->processFrame(frameOut_.data(), frameIn_.data());
    for (int i = 0; i < kFrame; ++i)
      output_.push_back(frameIn_[size_t(i)] / kScale * (1 - w) + frameOut_[size_t(i)] / kScale * w);
  }
  input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(taken));
  // Samples with no processed output yet keep their own values.
  const size_t ready = std::min(output_.size(), size_t(count));
  std::copy_n(output_.begin(), ready, x);
  output_.erase(output_.begin(), output_.begin() + std::ptrdiff_t(ready));
}

}  // namespace qorvel::host
