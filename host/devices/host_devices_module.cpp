#include "host/devices/host_devices_module.h"

#include "host/log_category.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

namespace qorvel::host {
namespace {

struct LoadedModule {
  const HostDevicesTable* table = nullptr;
  QString error;
};

LoadedModule load() {
  // Never unloaded: the monitor's thread and the hook's connection live in it.
  static QLibrary library;
  const QStringList candidates = {
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/host_devices")),
      QStringLiteral(QORVEL_HOST_DEVICES_MODULE_BUILT)};
  QStringList errors;
  for (const QString& path : candidates) {
    library.setFileName(path);
    if (!library.load()) {
      errors << library.errorString();
      continue;
    }
    const auto entry = reinterpret_cast<HostDevicesEntry>(library.resolve(kHostDevicesEntryName));
    if (const HostDevicesTable* table = entry ? entry() : nullptr) return {table, {}};
    errors << library.errorString();
    library.unload();
  }
  return {nullptr, errors.join(QStringLiteral("; "))};
}

const LoadedModule& loaded() {
  static const LoadedModule module = [] {
    LoadedModule m = load();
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
