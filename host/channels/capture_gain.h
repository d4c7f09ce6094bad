#pragma once

namespace qorvel::host {

// The gain applied to captured microphone audio (1 = unchanged).
class CaptureGain {
 public:
  virtual ~CaptureGain() = default;
  // Gain is already clamped to 0..2.
  virtual void setGain(double gain) = 0;
};

}  // namespace qorvel::host
