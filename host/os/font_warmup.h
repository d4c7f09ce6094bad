#pragma once

#include <memory>

namespace qorvel::host {

// Reads the system's font configuration on a worker thread while the program starts, so
// that the first text laid out on the interface thread finds it loaded instead of parsing it
// there. The toolkit's own first use stays correct whether or not the worker is done.
// Destroying it waits for the worker.
class FontConfigurationWarmUp {
 public:
  FontConfigurationWarmUp();
  ~FontConfigurationWarmUp();
  FontConfigurationWarmUp(const FontConfigurationWarmUp&) = delete;
  FontConfigurationWarmUp& operator=(const FontConfigurationWarmUp&) = delete;

 private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace qorvel::host
