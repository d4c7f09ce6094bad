#include "host/audio/mic_gain_capture_processing.h"

#include <algorithm>
#include <cmath>

namespace qorvel::host {

namespace {
constexpr float kUnityTolerance = 0.001f;
}  // namespace

MicGainCaptureProcessing& MicGainCaptureProcessing::instance() {
  // Never destroyed: the capture thread may still hold it while the process exits.
  static auto* processing = new MicGainCaptureProcessing;
  return *processing;
}

MicGainCaptureProcessing::MicGainCaptureProcessing(Install install)
    : install_(std::move(install)) {}

void MicGainCaptureProcessing::setEventLog(HostEventLog log) {
  std::lock_guard lock(mutex_);
  log_ = std::move(log);
}

void MicGainCaptureProcessing::logEvent(const QString& line) {
  if (log_) log_(line);
}

bool MicGainCaptureProcessing::installed() const {
  std::lock_guard lock(mutex_);
  return installed_;
}

void MicGainCaptureProcessing::setGain(double gain) {
  const float stored = float(std::clamp(std::isnan(gain) ? 1.0 : gain, 0.0, 2.0));
  gain_.exchange(stored);
  if (std::fabs(stored - 1.0f) > kUnityTolerance) ensureInstalled();
}

void MicGainCaptureProcessing::ensureInstalled() {
  std::lock_guard lock(mutex_);
  if (installed_) return;
  try {
    install_(this);
  } catch (...) {
    // Not installed: the next gain other than 1 tries again.
    logEvent(QStringLiteral("mic_gain_post_processing_install_failed"));
    return;
  }
  installed_ = true;
  logEvent(QStringLiteral("mic_gain_post_processing_installed"));
}

void MicGainCaptureProcessing::process(int, int frames, int size, float* buffer) {
  if (!buffer || frames <= 0 || size <= 0) return;
  const float gain = gain_.load(std::memory_order_relaxed);
  if (std::fabs(gain - 1.0f) < kUnityTolerance) return;
  // No clipping here: the capture saturates when it converts back to integers.
  const int count = std::min(frames, size);
  for (int i = 0; i < count; ++i) buffer[i] *= gain;
}

}  // namespace qorvel::host
