#pragma once

#include "host/channels/capture_gain.h"
#include "host/channels/host_event_log.h"
#include "platform/livekit/capture_processing.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace qorvel::host {

// The microphone gain, applied to every captured block as the process's capture
// post-processor. Installed at the first gain other than 1 and kept for the rest of the run
// (at 1 it passes the samples through).
class MicGainCaptureProcessing final : public CaptureGain, public livekit::CaptureProcessing {
 public:
  using Install = std::function<void(livekit::CaptureProcessing*)>;

  // The process's one instance, on the process's capture chain.
  static MicGainCaptureProcessing& instance();

  explicit MicGainCaptureProcessing(Install install = livekit::setCapturePostProcessing);

  void setEventLog(HostEventLog log);
  // Clamped to 0..2; from the UI thread.
  void setGain(double gain) override;
  float gain() const { return gain_.load(); }
  bool installed() const;

  void initialize(int, int) override {}
  void process(int bands, int frames, int size, float* buffer) override;
  void reset(int) override {}
  void release() override {}

 private:
  void ensureInstalled();
  void logEvent(const QString& line);

  Install install_;
  mutable std::mutex mutex_;  // the install and the log
  HostEventLog log_;
  bool installed_ = false;
  std::atomic<float> gain_{1.0f};
};

}  // namespace qorvel::host
