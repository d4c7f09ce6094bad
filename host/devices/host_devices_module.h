#pragma once

// The host's device module (data/host_devices.so beside the program) holds the pieces that need
// Qt Multimedia or XInput 2: the sidetone monitor and the system keyboard hook. The host loads
// it at the first sidetone start or push-to-talk install, so none of it is mapped at start.

#include "host/channels/host_event_log.h"

#include <QString>

#include <memory>

namespace qorvel::host {

class KeyboardHook;
class SidetoneMonitor;

// What the module gives; both sides are built together.
struct HostDevicesTable {
  // The module's one monitor, writing its events to log; it lives until the process ends.
  SidetoneMonitor* (*sidetoneMonitor)(const HostEventLog& log);
  std::unique_ptr<KeyboardHook> (*makeKeyboardHook)();
};

inline constexpr char kHostDevicesEntryName[] = "qorvel_host_devices";
using HostDevicesEntry = const HostDevicesTable* (*)();

// Loads the module at the first call (beside the program, else the build's copy) and keeps it
// for the process. Null when it cannot be loaded; hostDevicesError() then says why.
const HostDevicesTable* hostDevices();
QString hostDevicesError();

}  // namespace qorvel::host
