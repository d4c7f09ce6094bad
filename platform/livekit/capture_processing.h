#pragma once

// The process's one post-processor of captured microphone audio. The host installs it; every
// microphone capture runs it on each 10 ms block after WebRTC's own processing (echo
// cancellation, gain control, noise suppression) and before the track's volume, the level
// meter and the encoder. The application library exports these functions, so inside the host
// program its capture binds to the host's copy and sees what the host installed.

#include <QtGlobal>

#include <vector>

namespace qorvel::livekit {

class CaptureProcessing {
 public:
  // All on the capture thread, except release() after a capture's thread has stopped.
  virtual void initialize(int sampleRateHz, int channels) = 0;
  // buffer holds size floats on -1..1 (frames per channel, interleaved), changed in place.
  // Out-of-range results are saturated by the caller.
  virtual void process(int bands, int frames, int size, float* buffer) = 0;
  virtual void reset(int sampleRateHz) = 0;
  virtual void release() = 0;

 protected:
  // An installed processor is never destroyed through this interface.
  ~CaptureProcessing() = default;
};

// Replaces any earlier processor (null: none). It must live until the process exits.
void setCapturePostProcessing(CaptureProcessing* processing);
CaptureProcessing* capturePostProcessing();

// One capture stream's use of the installed processor: initialises it before the stream's first
// block (again when another processor is installed or the format changes) and releases it at the
// stream's end. Not thread-safe: one capture thread at a time.
class CapturePostProcessingStage {
 public:
  CapturePostProcessingStage() = default;
  ~CapturePostProcessingStage() { end(); }
  CapturePostProcessingStage(const CapturePostProcessingStage&) = delete;
  CapturePostProcessingStage& operator=(const CapturePostProcessingStage&) = delete;

  // In place on frames * channels interleaved samples; nothing when no processor is installed.
  void process(qint16* samples, int frames, int channels, int sampleRateHz);
  void end();

 private:
  CaptureProcessing* current_ = nullptr;
  int sampleRate_ = 0;
  int channels_ = 0;
  std::vector<float> scratch_;
};

}  // namespace qorvel::livekit
