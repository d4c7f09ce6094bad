/*
 * Both accessors read the same record through loaded(), which asks the module loader for the
 * host_devices module by its entry name, so the table and its error come from one load.
 */
#include "host/devices/host_devices_module.h"

#include "host/log_category.h"
#include "platform/modules/module_loader.h"

namespace qorvel::host {
namespace {

const modules::LoadedTable<HostDevicesTable>& loaded() {
  return modules::programModule<HostDevicesTable>("host_devices", QORVEL_HOST_DEVICES_MODULE_BUILT,
                                                  kHostDevicesEntryName, &lcHost);
}

}  // namespace

const HostDevicesTable* hostDevices() {
  return loaded().table;
}

QString hostDevicesError() {
  return loaded().error;
}

}  // namespace qorvel::host
