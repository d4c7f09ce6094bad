#include "host/os/font_warmup.h"

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

namespace qorvel::host {

// Qt's font database calls FcInit at its first use; fontconfig keeps one configuration per
// process and settles concurrent loads itself, so a late worker only repeats work.
struct FontConfigurationWarmUp::Worker {
  std::thread thread{[] { FcInit(); }};
};

FontConfigurationWarmUp::FontConfigurationWarmUp() {
  try {
    worker_ = std::make_unique<Worker>();
  } catch (const std::system_error&) {
    // No thread to spare: the toolkit reads the configuration itself when it needs it.
  }
}

FontConfigurationWarmUp::~FontConfigurationWarmUp() {
  if (worker_ && worker_->thread.joinable()) worker_->thread.join();
}

}  // namespace qorvel::host
