#include "core/api/api_http.h"
#include "platform/json/bounded_json.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "core/api/api_error_text.h"
#include "core/api/one_shot_body.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace qorvel {

namespace {

struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

TransportFailure noReplyFailure(TransportFailure::Kind kind) {
  return TransportFailure(kind, std::nullopt, ApiException(kRequestFailedText));
}

TransportFailure::Kind failureKind(QNetworkReply::NetworkError error, bool timedOut,
                                   bool hasStatus) {
  if (timedOut) return TransportFailure::Kind::timeout;
  if (error == QNetworkReply::OperationCanceledError) return TransportFailure::Kind::cancelled;
  if (hasStatus) return TransportFailure::Kind::badStatus;
  if (error == QNetworkReply::TimeoutError) return TransportFailure::Kind::timeout;
  if (error >= QNetworkReply::ConnectionRefusedError &&
      error < QNetworkReply::OperationCanceledError)
    return TransportFailure::Kind::connection;
  if (error == QNetworkReply::TemporaryNetworkFailureError ||
      error == QNetworkReply::NetworkSessionFailedError ||
      (error >= QNetworkReply::ProxyConnectionRefusedError &&
       error <= QNetworkReply::ProxyTimeoutError))
    return TransportFailure::Kind::connection;
  return TransportFailure::Kind::other;
}

Json parseBody(const QByteArray& bytes) {
  Json body = boundedjson::parse<Json>(std::string_view(bytes.constData(), bytes.size()));
  return body.is_discarded() ? Json() : body;
}

// A server that echoes the request back must not put the token on the screen or in a log.
QString withoutToken(QString message, const std::optional<QString>& token) {
  if (token && !token->isEmpty()) message.replace(*token, QStringLiteral("***"));
  return message;
}

// Keeps a multipart header parameter from closing its quotes or the header.
QString headerSafe(QString text) {
  text.remove(QLatin1Char('"'));
  text.remove(QLatin1Char('\\'));
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  return text;
}

QByteArray imageContentType(const QString& fileName) {
  const QString lower = fileName.toLower();
  if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
    return "image/jpeg";
  if (lower.endsWith(QLatin1String(".gif"))) return "image/gif";
  if (lower.endsWith(QLatin1String(".png"))) return "image/png";
  if (lower.endsWith(QLatin1String(".webp"))) return "image/webp";
  return "application/octet-stream";
}

// Sends a request with a body exactly once: a connection lost before the reply
// is reported as a failure, never silently sent again.
QNetworkReply* sendOnce(QNetworkAccessManager& manager, QNetworkRequest request, const char* verb,
                        QByteArray body) {
  request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
  // Without this Qt keeps its own copy of the body to send again.
  request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  auto* once = new OneShotBody(std::move(body));
  QNetworkReply* reply = manager.sendCustomRequest(request, verb, once);
  once->setParent(reply);
  return reply;
}

}  // namespace

QString pathSegment(const QString& id) {
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
    throw noReplyFailure(TransportFailure::Kind::other);
  return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

ApiHttp::ApiHttp(QString baseUrl, TokenGetter tokenGetter, BanHandler onBanned)
    : baseUrl_(std::move(baseUrl)),
      tokenGetter_(std::move(tokenGetter)),
      onBanned_(std::move(onBanned)),
      manager_(std::make_unique<QNetworkAccessManager>()),
      uploads_(std::make_unique<QNetworkAccessManager>()) {
  while (baseUrl_.endsWith(QLatin1Char('/'))) baseUrl_.chop(1);
  // Redirects are followed only within the API's own origin, so the bearer
  // token never travels to another host.
  manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
  uploads_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

ApiHttp::~ApiHttp() {
  // Deleting a manager deletes its replies without a finish, which would leave
  // their callers waiting for good: they end as cancelled instead.
  closing_ = true;
  for (QNetworkAccessManager* manager : {manager_.get(), uploads_.get()})
    for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) reply->abort();
}

QNetworkRequest ApiHttp::makeRequest(const QString& path, const QueryItems& query,
                                     const std::optional<QString>& token) const {
  // Joined as text: resolving "/me" against the base would drop "/api/v1".
  QByteArray address = (baseUrl_ + path).toUtf8();
  if (!query.isEmpty()) {
    QByteArray text;
    for (const auto& [key, value] : query) {
      if (!text.isEmpty()) text += '&';
      text += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    address += '?' + text;
  }
  QNetworkRequest request(QUrl::fromEncoded(address, QUrl::StrictMode));
  request.setRawHeader("Accept", "application/json");
  if (token && !token->isEmpty())
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
  return request;
}

QCoro::Task<ApiReply> ApiHttp::send(const char* verb, QString path, std::optional<Json> body,
                                    QueryItems query) {
  if (closing_) throw noReplyFailure(TransportFailure::Kind::cancelled);
  const std::optional<QString> token = tokenGetter_ ? tokenGetter_() : std::nullopt;
  QNetworkRequest request = makeRequest(path, query, token);
  QByteArray payload;
  if (body) {
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    payload = QByteArray::fromStdString(body->dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  QNetworkReply* reply = nullptr;
  if (qstrcmp(verb, "GET") == 0 && !body) {
    reply = manager_->get(request);
  } else {
    reply = sendOnce(*manager_, request, verb, std::move(payload));
  }
  co_return co_await finish(reply, token);
}

QCoro::Task<ApiReply> ApiHttp::sendForm(QString path, QList<FormField> fields, QString fileField,
                                        QString fileName, QByteArray bytes) {
  if (closing_) throw noReplyFailure(TransportFailure::Kind::cancelled);
  const std::optional<QString> token = tokenGetter_ ? tokenGetter_() : std::nullopt;
  QNetworkRequest request = makeRequest(path, {}, token);
  // Written out here rather than by QHttpMultiPart, whose body Qt would send
  // again by itself after a dropped connection.
  const QByteArray boundary = "qorvel-" + QUuid::createUuid().toByteArray(QUuid::Id128);
  QByteArray body;
  const auto appendPart = [&](const QByteArray& disposition, const QByteArray& contentType,
                              const QByteArray& content) {
    body += "--" + boundary + "\r\nContent-Disposition: " + disposition + "\r\n";
    if (!contentType.isEmpty()) body += "Content-Type: " + contentType + "\r\n";
    body += "\r\n" + content + "\r\n";
  };
  for (const FormField& field : fields)
    appendPart(QStringLiteral("form-data; name=\"%1\"").arg(headerSafe(field.name)).toUtf8(), {},
               field.value.toUtf8());
  appendPart(QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                 .arg(headerSafe(fileField), headerSafe(fileName))
                 .toUtf8(),
             imageContentType(fileName), bytes);
  body += "--" + boundary + "--\r\n";
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArray("multipart/form-data; boundary=\"" + boundary + "\""));
  QNetworkReply* reply = sendOnce(*uploads_, std::move(request), "POST", std::move(body));
  co_return co_await finish(reply, token);
}

QCoro::Task<ApiReply> ApiHttp::finish(QNetworkReply* rawReply, std::optional<QString> token) {
  const std::unique_ptr<QNetworkReply, DeleteLater> reply(rawReply);

  // The connect time-out runs from when a socket starts connecting until the
  // connection carries data either way. The idle time-out runs from then on and
  // starts again with every sign of progress; a request still queued for a
  // connection has neither.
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

  if (!rawReply->isFinished()) co_await rawReply;
  connectTimer.stop();
  idleTimer.stop();

  const QVariant statusAttribute = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const bool hasStatus = statusAttribute.isValid() && !timedOut;
  const int status = hasStatus ? statusAttribute.toInt() : 0;
  const QByteArray bytes = hasStatus ? rawReply->readAll() : QByteArray();
  const Json body = parseBody(bytes);
  const QNetworkReply::NetworkError error = rawReply->error();
  if (error == QNetworkReply::NoError && status >= 200 && status <= 299) {
    // A success whose body can't be read (not JSON, nested too deep, too large) is no
    // success: its record would be read as a blank one.
    if (body.is_null() && !bytes.trimmed().isEmpty() && bytes.trimmed() != "null")
      throw TransportFailure(TransportFailure::Kind::other, status,
                             ApiException(kRequestFailedText));
    co_return ApiReply{status, body};
  }

  const QString message =
      withoutToken(hasStatus ? _extractErrorMessage(body) : kRequestFailedText, token);
  if (hasStatus && status == 403 && message.contains(QStringLiteral("封禁")) && onBanned_) {
    guarded([&] { onBanned_(message); }, "api.onBanned");
  }
  throw TransportFailure(failureKind(error, timedOut, hasStatus),
                         hasStatus ? std::optional<int>(status) : std::nullopt,
                         ApiException(message));
}

}  // namespace qorvel
