#pragma once

// The network module (data/network.so beside the program) holds everything that needs Qt
// Network or Qt WebSockets. It is loaded at the first request, picture or socket, so none of
// those libraries is mapped at start.

#include <QObject>
#include <QString>

#include <memory>

namespace qorvel::network {

class HttpClient;
class ImageFetcher;
class SocketLink;

// What the module gives; both sides are built together.
struct NetworkModuleTable {
  std::unique_ptr<HttpClient> (*createHttpClient)();
  std::unique_ptr<ImageFetcher> (*createImageFetcher)();
  SocketLink* (*createSocketLink)(QObject* parent);
};

inline constexpr char kNetworkModuleEntryName[] = "qorvel_network_module";

// Loads the module at the first call (beside the program, else the build's copy) and keeps it
// for the process. Null when it cannot be loaded; networkModuleError() then says why.
const NetworkModuleTable* networkModule();
QString networkModuleError();

// Made by the module; null when it cannot be loaded.
std::unique_ptr<HttpClient> makeHttpClient();
std::unique_ptr<ImageFetcher> makeImageFetcher();
SocketLink* makeSocketLink(QObject* parent);

}  // namespace qorvel::network
