#pragma once

#include "host/audio/rnnoise_capture_processing.h"

#include <memory>

namespace qorvel::host {

// An RNNoise denoiser state with its built-in model; null when one can't be made.
std::unique_ptr<FrameDenoiser> makeRnnoiseDenoiser();

}  // namespace qorvel::host
