/*
 * Declares the Qt-backed HttpClient, which owns one network access manager and has connect and
 * idle time-outs that default to 10 and 30 seconds.
 */
#pragma once

#include "platform/network/http_client.h"

#include <memory>

class QNetworkAccessManager;

namespace qorvel::network {

class QtHttpClient : public HttpClient {
 public:
  QtHttpClient();
  ~QtHttpClient() override;

  void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds idle) override;
  QCoro::Task<HttpResult> exchange(HttpRequest request) override;

 private:
  std::unique_ptr<QNetworkAccessManager> manager_;
  std::chrono::milliseconds connectTimeout_{10'000};
  std::chrono::milliseconds idleTimeout_{30'000};
  // Set in the destructor; after that, exchange returns cancelled without sending anything.
  bool closing_ = false;
};

}  // namespace qorvel::network
