#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace qorvel::network {

// How an exchange went, as far as the transport can tell.
enum class HttpFailure {
  none,         // no transport error; the status says the rest
  errorStatus,  // the server answered with a status the transport counts as an error
  timeout,      // the connect or the idle time-out passed, or the transport's own
  cancelled,    // aborted here, e.g. when the client went
  connection,   // refused, lost, not found, or the proxy failed
  other,
};

struct HttpRequest {
  QByteArray verb = "GET";
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers;
  // Sent exactly once: a connection lost before the reply is a failure, never sent again.
  std::optional<QByteArray> body;
};

struct HttpResult {
  std::optional<int> status;  // the server's, when it answered in time
  QByteArray body;            // only with a status
  HttpFailure failure = HttpFailure::none;
  QString errorString;
};

// One connection pool. Redirects are followed only within the request's origin, so headers
// such as a bearer token never travel to another host.
//
// Once sent, a request fails when its connection carries nothing either way for the idle
// time-out (a slow but moving transfer goes on); connecting has the connect time-out. Waiting
// for a free connection is neither.
class HttpClient {
 public:
  virtual ~HttpClient() = default;  // ends every exchange still running as cancelled

  virtual void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds idle) = 0;
  // Never throws.
  virtual QCoro::Task<HttpResult> exchange(HttpRequest request) = 0;
};

}  // namespace qorvel::network
