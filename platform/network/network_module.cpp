/*
 * Exposes the lazily loaded network module. Each maker asks networkModule() for the shared table
 * and forwards to one of its factories, or returns null when loading failed. The load happens
 * once, inside programModule's function-local static, and its error string stays readable
 * afterwards.
 */
#include "platform/network/network_module.h"

#include "platform/modules/module_loader.h"
#include "platform/network/http_client.h"
#include "platform/network/image_fetcher.h"
#include "platform/network/socket_link.h"

namespace qorvel::network {
namespace {

Q_LOGGING_CATEGORY(lcNetworkModule, "qorvel.network")

const modules::LoadedTable<NetworkModuleTable>& loaded() {
  // QORVEL_NETWORK_MODULE_BUILT is the build's copy, tried after data/network beside the program.
  // A failure is logged once, under qorvel.network.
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

std::unique_ptr<HttpClient> makeHttpClient() {
  const NetworkModuleTable* module = networkModule();
  return module ? module->createHttpClient() : nullptr;
}

std::unique_ptr<ImageFetcher> makeImageFetcher() {
  const NetworkModuleTable* module = networkModule();
  return module ? module->createImageFetcher() : nullptr;
}

SocketLink* makeSocketLink(QObject* parent) {
  const NetworkModuleTable* module = networkModule();
  return module ? module->createSocketLink(parent) : nullptr;
}

}  // namespace qorvel::network
