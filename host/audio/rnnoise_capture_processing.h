#pragma once

#include "host/channels/denoise_processor.h"
#include "host/channels/host_event_log.h"
#include "platform/livekit/capture_processing.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qorvel::host {

// A neural denoiser working on frames of 480 samples (10 ms at 48 kHz) on the 16-bit scale.
class FrameDenoiser {
 public:
  static constexpr int kFrameSamples = 480;
  virtual ~FrameDenoiser() = default;
  virtual void processFrame(float* out, const float* in) = 0;
};

// The denoiser as a capture post-processor, mixing denoised and original sound by the wet
// amount. It is configured but kept disabled and never installed: configuring it is
// acknowledged and logged and leaves the sound as it is. Without a denoiser (the factory makes
// none) it has no state and passes every block through.
class RnnoiseCaptureProcessing final : public DenoiseProcessor, public livekit::CaptureProcessing {
 public:
  // Makes a denoiser state; null when none can be made.
  using DenoiserFactory = std::function<std::unique_ptr<FrameDenoiser>()>;

  static RnnoiseCaptureProcessing& instance();

  explicit RnnoiseCaptureProcessing(DenoiserFactory factory = {});

  void setEventLog(HostEventLog log);
  // Clamped to 0..1.
  void setWet(double wet) override;
  // Always stores false; logs whether enabling was asked for.
  void setEnabled(bool enabled) override;
  bool enabled() const { return enabled_.load(); }
  float wet() const { return wet_.load(); }
  int sampleRate() const;
  int channels() const;

  void initialize(int sampleRateHz, int channels) override;
  void process(int bands, int frames, int size, float* buffer) override;
  void reset(int sampleRateHz) override;
  void release() override;

  // One block of a single channel; the caller holds no lock. Exposed for tests.
  void processSamples(float* samples, int count);
  bool hasDenoiser() const;

 private:
  void resetState();  // with mutex_ held
  void processLocked(float* samples, int count);

  DenoiserFactory factory_;
  std::mutex logMutex_;
  HostEventLog log_;
  std::atomic<bool> enabled_{false};
  std::atomic<float> wet_{1.0f};
  mutable std::mutex mutex_;
  int sampleRate_ = 0;
  int channels_ = 1;
  std::unique_ptr<FrameDenoiser> denoiser_;
  std::vector<float> input_;
  std::vector<float> output_;
  std::array<float, FrameDenoiser::kFrameSamples> frameIn_{};
  std::array<float, FrameDenoiser::kFrameSamples> frameOut_{};
};

}  // namespace qorvel::host
