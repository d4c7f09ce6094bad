#include "host/os/font_warmup.h"

#include <gtest/gtest.h>

namespace qorvel::host {
namespace {

// A worker left running when the warm-up goes would end the process at exit.
TEST(FontConfigurationWarmUp, StartsOneWorkerAndWaitsForIt) {
  { const FontConfigurationWarmUp neverStarted; }
  FontConfigurationWarmUp warmUp;
  warmUp.start();
  warmUp.start();
}

}  // namespace
}  // namespace qorvel::host
