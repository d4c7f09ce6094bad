#include "host/devices/host_devices_module.h"

#include "host/log_category.h"
#include "platform/modules/module_loader.h"

#include <QCoreApplication>
#include <QDir>

namespace qorvel::host {
namespace {

using Loaded = modules::LoadedTable<HostDevicesTable>;

const Loaded& loaded() {
  // Beside the program, else the build's copy. Never unloaded: the monitor's thread and the
  // hook's connection live in it.
  static const Loaded module = [] {
    Loaded m = modules::loadModuleTable<HostDevicesTable>(
        {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/host_devices")),
         QStringLiteral(QORVEL_HOST_DEVICES_MODULE_BUILT)},
        kHostDevicesEntryName);
    if (!m.table) qCWarning(lcHost).noquote() << "device module not loaded:" << m.error;
    return m;
  }();
  return module;
}

}  // namespace

const HostDevicesTable* hostDevices() {
  return loaded().table;
}

QString hostDevicesError() {
  return loaded().error;
}

}  // namespace qorvel::host
