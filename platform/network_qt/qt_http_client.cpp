#include "platform/network_qt/qt_http_client.h"

#include "platform/network_qt/held_reply.h"
#include "platform/network_qt/one_shot_body.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace qorvel::network {
namespace {

HttpFailure failureOf(QNetworkReply::NetworkError error, bool hasStatus) {
  if (error == QNetworkReply::NoError) return HttpFailure::none;
  if (error == QNetworkReply::OperationCanceledError) return HttpFailure::cancelled;
  if (hasStatus) return HttpFailure::errorStatus;
  if (error == QNetworkReply::TimeoutError) return HttpFailure::timeout;
  if (error >= QNetworkReply::ConnectionRefusedError &&
      error < QNetworkReply::OperationCanceledError)
    return HttpFailure::connection;
  if (error == QNetworkReply::TemporaryNetworkFailureError ||
      error == QNetworkReply::NetworkSessionFailedError ||
      (error >= QNetworkReply::ProxyConnectionRefusedError &&
       error <= QNetworkReply::ProxyTimeoutError))
    return HttpFailure::connection;
  return HttpFailure::other;
}

// A body goes out exactly once: a connection lost before the reply is reported as a failure,
// never silently sent again.
QNetworkReply* sendOnce(QNetworkAccessManager& manager, QNetworkRequest request,
                        const QByteArray& verb, QByteArray body) {
  request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
  // Without this Qt keeps its own copy of the body to send again.
  request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  auto* once = new OneShotBody(std::move(body));
  QNetworkReply* reply = manager.sendCustomRequest(request, verb, once);
  once->setParent(reply);
  return reply;
}

}  // namespace

QtHttpClient::QtHttpClient() : manager_(std::make_unique<QNetworkAccessManager>()) {
  manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QtHttpClient::~QtHttpClient() {
  // Exchanges still running end as cancelled for their callers.
  closing_ = true;
  abortReplies(*manager_);
}

void QtHttpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds idle) {
  connectTimeout_ = connect;
  idleTimeout_ = idle;
}

QCoro::Task<HttpResult> QtHttpClient::exchange(HttpRequest request) {
  if (closing_) co_return HttpResult{std::nullopt, {}, HttpFailure::cancelled, {}};
  QNetworkRequest qtRequest(request.url);
  for (const auto& [name, value] : request.headers) qtRequest.setRawHeader(name, value);
  QNetworkReply* rawReply = nullptr;
  if (request.verb == "GET" && !request.body) {
    rawReply = manager_->get(qtRequest);
  } else {
    rawReply = sendOnce(*manager_, qtRequest, request.verb, request.body.value_or(QByteArray()));
  }
  const HeldReply reply(rawReply);

  // The connect time-out runs from when a socket starts connecting until the connection
  // carries data either way. The idle time-out runs from then on and starts again with every
  // sign of progress; a request still queued for a connection has neither.
  bool timedOut = false;
  const auto expire = [&timedOut, rawReply] {
    timedOut = true;
    rawReply->abort();
  };
  QTimer connectTimer;
  connectTimer.setSingleShot(true);
  connectTimer.setInterval(connectTimeout_);
  QObject::connect(&connectTimer, &QTimer::timeout, rawReply, expire);
  QTimer idleTimer;
  idleTimer.setSingleShot(true);
  idleTimer.setInterval(idleTimeout_);
  QObject::connect(&idleTimer, &QTimer::timeout, rawReply, expire);
  const auto progressed = [&connectTimer, &idleTimer] {
    connectTimer.stop();
    idleTimer.start();
  };
  QObject::connect(rawReply, &QNetworkReply::socketStartedConnecting, &connectTimer, [&] {
    idleTimer.stop();
    connectTimer.start();
  });
  for (auto signal : {&QNetworkReply::requestSent, &QNetworkReply::encrypted,
                      &QNetworkReply::metaDataChanged})
    QObject::connect(rawReply, signal, &idleTimer, progressed);
  QObject::connect(rawReply, &QNetworkReply::redirected, &idleTimer, progressed);
  QObject::connect(rawReply, &QIODevice::readyRead, &idleTimer, progressed);
  QObject::connect(rawReply, &QNetworkReply::downloadProgress, &idleTimer, progressed);
  QObject::connect(rawReply, &QNetworkReply::uploadProgress, &idleTimer,
                   [progressed](qint64 sent, qint64) {
                     if (sent > 0) progressed();
                   });

  // Awaited on the reply itself, which wakes straight from its finish, also the one the abort
  // in the destructor gives; only locals are used from here on.
  if (!rawReply->isFinished()) co_await rawReply;
  connectTimer.stop();
  idleTimer.stop();

  HttpResult result;
  result.errorString = rawReply->errorString();
  if (timedOut) {
    result.failure = HttpFailure::timeout;
    co_return result;
  }
  const QVariant status = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid()) {
    result.status = status.toInt();
    result.body = rawReply->readAll();
  }
  result.failure = failureOf(rawReply->error(), result.status.has_value());
  co_return result;
}

}  // namespace qorvel::network
