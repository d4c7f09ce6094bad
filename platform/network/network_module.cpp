#include "platform/network/network_module.h"

#include "platform/modules/module_loader.h"

namespace qorvel::network {
namespace {

Q_LOGGING_CATEGORY(lcNetworkModule, "qorvel.network")

const modules::LoadedTable<NetworkModuleTable>& loaded() {
  return modules::programModule<NetworkModuleTable>("network", QORVEL_NETWORK_MODULE_BUILT,
                                                    kNetworkModuleEntryName, &lcNetworkModule);
}

}  // namespace

const NetworkModuleTable* networkModule() {
  return loaded().table;
}

QString networkModuleError() {
  return loaded().error;
}

}  // namespace qorvel::network
