/*
 * Creates the real keyboard hook lazily at install, and keeps the lost callback so that a hook
 * made later still receives it.
 */
#include "host/devices/deferred_keyboard_hook.h"

#include "host/devices/host_devices_module.h"
#include "host/os/system_keyboard_hook.h"

namespace qorvel::host {

DeferredKeyboardHook::DeferredKeyboardHook(Maker maker) : maker_(std::move(maker)) {
  if (!maker_) {
    // The default maker asks the device module's table each time it runs, and returns null when no
    // table is available.
    maker_ = []() -> std::unique_ptr<KeyboardHook> {
      const HostDevicesTable* devices = hostDevices();
      return devices ? devices->makeKeyboardHook() : nullptr;
    };
  }
}

DeferredKeyboardHook::~DeferredKeyboardHook() = default;

KeyboardHook::InstallResult DeferredKeyboardHook::install(KeyCallback onKey) {
  if (!hook_) {
    hook_ = maker_();
    if (hook_) hook_->setLostCallback(onLost_);
  }
  // hook_ stays null here, so the next install calls the maker again.
  if (!hook_) return {.installed = false, .errorCode = keyboard_hook_error::kNoDeviceModule};
  return hook_->install(std::move(onKey));
}

void DeferredKeyboardHook::setLostCallback(LostCallback onLost) {
  onLost_ = std::move(onLost);
  if (hook_) hook_->setLostCallback(onLost_);
}

void DeferredKeyboardHook::uninstall() {
  if (hook_) hook_->uninstall();
}

}  // namespace qorvel::host
