/*
 * Holds the process-wide post-processor in an atomic pointer and adapts it to blocks of 16-bit
 * samples. On each block, CapturePostProcessingStage::process reads the pointer and initialises
 * again when the processor, the rate or the channel count changed. It then converts the block to
 * floats on -1..1, runs the processor in place and converts back with saturation.
 */
#include "platform/livekit/capture_processing.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace qorvel::livekit {

namespace {
std::atomic<CaptureProcessing*> installed{nullptr};
}  // namespace

void setCapturePostProcessing(CaptureProcessing* processing) {
  installed.store(processing);
}

CaptureProcessing* capturePostProcessing() {
  return installed.load();
}

void CapturePostProcessingStage::process(qint16* samples, int frames, int channels,
                                         int sampleRateHz) {
  CaptureProcessing* processing = capturePostProcessing();
  // Any change first ends the previous use, so each initialize is matched by one release; an
  // uninstalled (null) processor just ends it.
  if (processing != current_ || sampleRateHz != sampleRate_ || channels != channels_) {
    end();
    current_ = processing;
    sampleRate_ = sampleRateHz;
    channels_ = channels;
    if (current_) current_->initialize(sampleRateHz, channels);
  }
  if (!current_ || !samples || frames <= 0 || channels <= 0) return;
  const int size = frames * channels;
  scratch_.resize(size_t(size));
  for (int i = 0; i < size; ++i) scratch_[size_t(i)] = float(samples[i]) / 32768.0f;
  current_->process(1, frames, size, scratch_.data());
  for (int i = 0; i < size; ++i) {
    // NaN has no integer value for lrintf, so it becomes silence; 1.0 scales to 32768, one past
    // qint16's range, which the clamp turns into 32767.
    const float value = std::isnan(scratch_[size_t(i)]) ? 0.0f : scratch_[size_t(i)];
    const float scaled = std::clamp(value * 32768.0f, -32768.0f, 32767.0f);
    samples[i] = qint16(std::lrintf(scaled));
  }
}

void CapturePostProcessingStage::end() {
  if (current_) current_->release();
  current_ = nullptr;
  sampleRate_ = 0;
  channels_ = 0;
}

}  // namespace qorvel::livekit
