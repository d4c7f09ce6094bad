#pragma once

#include "base/json/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qorvel::network {
class HttpClient;
struct HttpRequest;
}  // namespace qorvel::network

namespace qorvel {

// A successful reply: a status from 200 to 299 and the body read as JSON
// (JSON null when the body is empty or not JSON).
struct ApiReply {
  int status = 0;
  Json body;
};

using QueryItems = QList<QPair<QString, QString>>;

// A text field of a multipart form.
struct FormField {
  QString name;
  QString value;
};

// One id or code as one percent-encoded path segment. A segment that is empty,
// "." or ".." could still change the path (HTTP stacks resolve dot segments), so
// it fails like a request without a reply.
QString pathSegment(const QString& id);

// The HTTP layer of the REST client: base address, headers, connect and idle
// time-outs, bearer token and the error hook that turns every failed request
// into a TransportFailure carrying the user-facing text.
//
// Qt keeps at most six connections per host and queues the rest, so a stalled
// request must not hold one for good: once sent, a request fails when its
// connection carries nothing either way for the idle time-out (a slow but
// moving transfer goes on). Waiting in the queue is not idling. Uploads, the
// only long transfers, go through a connection pool of their own, so they never
// keep the short calls waiting. Both pools come from the network module, loaded
// at the first request.
class ApiHttp {
 public:
  using TokenGetter = std::function<std::optional<QString>()>;
  using BanHandler = std::function<void(const QString&)>;
  static constexpr std::chrono::milliseconds kConnectTimeout{10'000};
  static constexpr std::chrono::milliseconds kIdleTimeout{30'000};

  // baseUrl is joined with each path as text, e.g. "https://host/api/v1" + "/me".
  ApiHttp(QString baseUrl, TokenGetter tokenGetter, BanHandler onBanned);
  ~ApiHttp();
  ApiHttp(const ApiHttp&) = delete;
  ApiHttp& operator=(const ApiHttp&) = delete;

  // path starts with "/" and has its ids already placed through pathSegment.
  // A body, when given, is sent as JSON.
  QCoro::Task<ApiReply> send(const char* verb, QString path,
                             std::optional<Json> body = std::nullopt, QueryItems query = {});
  // POST of a multipart form: the text fields, then the file part.
  // (Plain parameters, no aggregate: GCC 12 destroys an aggregate temporary
  // twice when it is an argument inside a co_await expression.)
  QCoro::Task<ApiReply> sendForm(QString path, QList<FormField> fields, QString fileField,
                                 QString fileName, QByteArray bytes);

  // Tests shorten them.
  void setConnectTimeout(std::chrono::milliseconds timeout);
  void setIdleTimeout(std::chrono::milliseconds timeout);
  const QString& baseUrl() const { return baseUrl_; }

 private:
  network::HttpRequest makeRequest(const QString& path, const QueryItems& query,
                                   const std::optional<QString>& token) const;
  network::HttpClient* client(std::unique_ptr<network::HttpClient>& pool);
  void applyTimeouts();
  QCoro::Task<ApiReply> exchange(std::unique_ptr<network::HttpClient>& pool,
                                 network::HttpRequest request, std::optional<QString> token);

  QString baseUrl_;
  TokenGetter tokenGetter_;
  BanHandler onBanned_;
  std::chrono::milliseconds connectTimeout_ = kConnectTimeout;
  std::chrono::milliseconds idleTimeout_ = kIdleTimeout;
  std::unique_ptr<network::HttpClient> calls_;
  std::unique_ptr<network::HttpClient> uploads_;
  bool closing_ = false;
};

}  // namespace qorvel
