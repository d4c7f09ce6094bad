#include "host/audio/qt_sidetone_monitor.h"
#include "host/devices/host_devices_module.h"
#include "host/os/system_keyboard_hook.h"

#include <QtGlobal>

namespace qorvel::host {
namespace {

SidetoneMonitor* sidetoneMonitor(const HostEventLog& log) {
  QtSidetoneMonitor& monitor = QtSidetoneMonitor::instance();
  monitor.setEventLog(log);
  return &monitor;
}

std::unique_ptr<KeyboardHook> makeKeyboardHook() {
  return makeSystemKeyboardHook();
}

constexpr HostDevicesTable kTable{sidetoneMonitor, makeKeyboardHook};

}  // namespace
}  // namespace qorvel::host

// The module's one entry point; the host calls it once, at its first use.
extern "C" Q_DECL_EXPORT const qorvel::host::HostDevicesTable* qorvel_host_devices() {
  return &qorvel::host::kTable;
}
