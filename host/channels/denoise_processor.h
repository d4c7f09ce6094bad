#pragma once

namespace qorvel::host {

// The neural denoiser's settings. Either call may throw; the channel then
// answers its own error.
class DenoiseProcessor {
 public:
  virtual ~DenoiseProcessor() = default;
  // Share of denoised signal, already clamped to 0..1.
  virtual void setWet(double wet) = 0;
  virtual void setEnabled(bool enabled) = 0;
};

}  // namespace qorvel::host
