#pragma once

#include <memory>

namespace qorvel::host {

// Reads the system's font configuration on a worker thread, so that the first screen with
// text finds it loaded. Started once the window's first frame is out: earlier, the worker
// competes with the toolkit's own start for the processor and the page tables; then, the
// interface thread mostly waits for the keyring and the display server.
class FontConfigurationWarmUp {
 public:
  FontConfigurationWarmUp();
  ~FontConfigurationWarmUp();  // waits for the worker
  FontConfigurationWarmUp(const FontConfigurationWarmUp&) = delete;
  FontConfigurationWarmUp& operator=(const FontConfigurationWarmUp&) = delete;

  // The first call starts the worker; later ones do nothing.
  void start();

 private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace qorvel::host
