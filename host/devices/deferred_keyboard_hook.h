#pragma once

#include "host/channels/keyboard_hook.h"

#include <functional>
#include <memory>

namespace qorvel::host {

// A keyboard hook whose real one is made at the first install (from the device module unless
// a maker is given). With no real one, the install fails with kNoDeviceModule and the next
// install asks again.
class DeferredKeyboardHook final : public KeyboardHook {
 public:
  using Maker = std::function<std::unique_ptr<KeyboardHook>()>;
  explicit DeferredKeyboardHook(Maker maker = {});
  ~DeferredKeyboardHook() override;

  InstallResult install(KeyCallback onKey) override;
  void setLostCallback(LostCallback onLost) override;
  void uninstall() override;

 private:
  Maker maker_;
  LostCallback onLost_;
  std::unique_ptr<KeyboardHook> hook_;
};

}  // namespace qorvel::host
