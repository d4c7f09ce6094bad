/*
 * Built into the network module, this hands the loader a constant table whose three factories make
 * the Qt-based HTTP client, image fetcher and socket link.
 */
#include "platform/network/network_module.h"
#include "platform/network_qt/qt_http_client.h"
#include "platform/network_qt/qt_image_fetcher.h"
#include "platform/network_qt/qt_socket_link.h"

#include <QtGlobal>

namespace {

using namespace qorvel::network;

std::unique_ptr<HttpClient> createHttpClient() {
  return std::make_unique<QtHttpClient>();
}

std::unique_ptr<ImageFetcher> createImageFetcher() {
  return std::make_unique<QtImageFetcher>();
}

SocketLink* createSocketLink(QObject* parent) {
  // Returned raw: the parent, when one is given, owns the link; otherwise the caller does.
  return new QtSocketLink(parent);
}

constexpr NetworkModuleTable kTable{createHttpClient, createImageFetcher, createSocketLink};

}  // namespace

// The module's one entry point; it is called once, at the first use.
extern "C" Q_DECL_EXPORT const NetworkModuleTable* qorvel_network_module() {
  return &kTable;
}
