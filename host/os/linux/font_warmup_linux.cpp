#include "host/os/font_warmup.h"

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

namespace qorvel::host {

// Qt's font database calls FcInit at its first use; fontconfig keeps one configuration per
// process and settles concurrent loads itself, so a toolkit that gets there first only
// makes the worker's load a repeat.
struct FontConfigurationWarmUp::Worker {
  std::thread thread{[] { FcInit(); }};
};

FontConfigurationWarmUp::FontConfigurationWarmUp() = default;

FontConfigurationWarmUp::~FontConfigurationWarmUp() {
  if (worker_ && worker_->thread.joinable()) worker_->thread.join();
}

void FontConfigurationWarmUp::start() {
  if (worker_) return;
  try {
    worker_ = std::make_unique<Worker>();
  } catch (const std::system_error&) {
    // No thread to spare: the toolkit reads the configuration itself when it needs it.
  }
}

}  // namespace qorvel::host
