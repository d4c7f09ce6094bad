/*
 * Sends JSON and multipart requests to a base URL and turns each result into an ApiReply or a
 * thrown TransportFailure. Each send reads the token afresh, adds it as a bearer header and
 * removes it again from any error text. Requests go through one of two lazily created pools,
 * calls_ for JSON and uploads_ for forms, which share the timeouts held here. exchange() accepts
 * only a transport success with a 2xx status and a readable body. Any other outcome throws with a
 * user-facing message, and a 403 whose message mentions a ban also reaches the ban handler. Once
 * the destructor sets closing_, new sends throw as cancelled.
 */
#include "core/api/api_http.h"
#include "platform/json/bounded_json.h"

#include "base/async/detached.h"
#include "base/errors/errors.h"
#include "base/logging/log_categories.h"
#include "core/api/api_error_text.h"
#include "platform/network/http_client.h"
#include "platform/network/network_module.h"

#include <QUrl>
#include <QUuid>

namespace qorvel {

namespace {

// Carries no status code and only the generic failure text, for failures where there is no reply
// to read.
TransportFailure noReplyFailure(TransportFailure::Kind kind) {
  return TransportFailure(kind, std::nullopt, ApiException(kRequestFailedText));
}

// Timeout and cancellation win even when a status exists. Any other failure that has a status
// counts as badStatus. Only a failure without a status is split into connection or other.
TransportFailure::Kind failureKind(network::HttpFailure failure, bool hasStatus) {
  using network::HttpFailure;
  if (failure == HttpFailure::timeout) return TransportFailure::Kind::timeout;
  if (failure == HttpFailure::cancelled) return TransportFailure::Kind::cancelled;
  if (hasStatus) return TransportFailure::Kind::badStatus;
  if (failure == HttpFailure::connection) return TransportFailure::Kind::connection;
  return TransportFailure::Kind::other;
}

Json parseBody(const QByteArray& bytes) {
  Json body = boundedjson::parse<Json>(std::string_view(bytes.constData(), bytes.size()));
  // A body that fails to parse becomes JSON null, which exchange() then tells apart from a real
  // "null".
  return body.is_discarded() ? Json() : body;
}

// A server that echoes the request back must not put the token on the screen or in a log.
QString withoutToken(QString message, const std::optional<QString>& token) {
  // Replaces every occurrence of the token. An empty token is skipped, since replacing "" would
  // alter the whole message.
  if (token && !token->isEmpty()) message.replace(*token, QStringLiteral("***"));
  return message;
}

// Keeps a multipart header parameter from closing its quotes or the header.
QString headerSafe(QString text) {
  // For example, a file name a"b\r\n.png becomes ab.png.
  text.remove(QLatin1Char('"'));
  text.remove(QLatin1Char('\\'));
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  return text;
}

QByteArray imageContentType(const QString& fileName) {
  // The extension match ignores case, so "PHOTO.JPEG" gives image/jpeg. An unknown extension gives
  // application/octet-stream.
  const QString lower = fileName.toLower();
  if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
    return "image/jpeg";
  if (lower.endsWith(QLatin1String(".gif"))) return "image/gif";
  if (lower.endsWith(QLatin1String(".png"))) return "image/png";
  if (lower.endsWith(QLatin1String(".webp"))) return "image/webp";
  return "application/octet-stream";
}

}  // namespace

QString pathSegment(const QString& id) {
  // These ids would address a different path once joined, so they throw before any request is
  // sent.
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
    throw noReplyFailure(TransportFailure::Kind::other);
  // The slash is encoded too. For example, "a/b" becomes "a%2Fb" and stays a single segment.
  return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

ApiHttp::ApiHttp(QString baseUrl, TokenGetter tokenGetter, BanHandler onBanned)
    : baseUrl_(std::move(baseUrl)),
      tokenGetter_(std::move(tokenGetter)),
      onBanned_(std::move(onBanned)) {
  while (baseUrl_.endsWith(QLatin1Char('/'))) baseUrl_.chop(1);
}

ApiHttp::~ApiHttp() {
  // The pools' going ends their requests as cancelled, so no caller waits for good; while
  // the rest of this object still stands.
  closing_ = true;
  calls_.reset();
  uploads_.reset();
}

void ApiHttp::setConnectTimeout(std::chrono::milliseconds timeout) {
  connectTimeout_ = timeout;
  // Existing pools pick up the new value immediately. A pool created later gets it when client()
  // builds it.
  applyTimeouts();
}

void ApiHttp::setIdleTimeout(std::chrono::milliseconds timeout) {
  idleTimeout_ = timeout;
  applyTimeouts();
}

void ApiHttp::applyTimeouts() {
  for (network::HttpClient* pool : {calls_.get(), uploads_.get()})
    if (pool) pool->setTimeouts(connectTimeout_, idleTimeout_);
}

// Creates the pool on first use. It can still return null when no HTTP client can be made, and
// exchange() handles that case.
network::HttpClient* ApiHttp::client(std::unique_ptr<network::HttpClient>& pool) {
  if (!pool) {
    // The client follows redirects only within the API's own origin, so the bearer token
    // never travels to another host.
    pool = network::makeHttpClient();
    if (pool) pool->setTimeouts(connectTimeout_, idleTimeout_);
  }
  return pool.get();
}

network::HttpRequest ApiHttp::makeRequest(const QString& path, const QueryItems& query,
                                          const std::optional<QString>& token) const {
  // Joined as text: resolving "/me" against the base would drop "/api/v1".
  QByteArray address = (baseUrl_ + path).toUtf8();
  // Each key and value is percent-encoded and joined with "&". For example, limit 50 and cursor "a
  // b" give "?limit=50&cursor=a%20b".
  if (!query.isEmpty()) {
    QByteArray text;
    for (const auto& [key, value] : query) {
      if (!text.isEmpty()) text += '&';
      text += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    address += '?' + text;
  }
  network::HttpRequest request;
  request.url = QUrl::fromEncoded(address, QUrl::StrictMode);
  request.headers.emplaceBack("Accept", "application/json");
  // The Authorization header is added only when a non-empty token exists.
  if (token && !token->isEmpty())
    request.headers.emplaceBack("Authorization", "Bearer " + token->toUtf8());
  return request;
}

QCoro::Task<ApiReply> ApiHttp::send(const char* verb, QString path, std::optional<Json> body,
                                    QueryItems query) {
  if (closing_) throw noReplyFailure(TransportFailure::Kind::cancelled);
  // The token is read once per request, so the same value is sent and later scrubbed from the
  // error message.
  const std::optional<QString> token = tokenGetter_ ? tokenGetter_() : std::nullopt;
  network::HttpRequest request = makeRequest(path, query, token);
  request.verb = verb;
  if (body) {
    request.headers.emplaceBack("Content-Type", "application/json");
    // Invalid UTF-8 in any string is replaced during dump, so serialising the body does not throw.
    request.body =
        QByteArray::fromStdString(body->dump(-1, ' ', false, Json::error_handler_t::replace));
  } else if (qstrcmp(verb, "GET") != 0) {
    request.body = QByteArray();
  }
  co_return co_await exchange(calls_, std::move(request), token);
}

QCoro::Task<ApiReply> ApiHttp::sendForm(QString path, QList<FormField> fields, QString fileField,
                                        QString fileName, QByteArray bytes) {
  if (closing_) throw noReplyFailure(TransportFailure::Kind::cancelled);
  const std::optional<QString> token = tokenGetter_ ? tokenGetter_() : std::nullopt;
  network::HttpRequest request = makeRequest(path, {}, token);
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
  // Plain fields come first and the file part comes last. Their names pass through headerSafe,
  // while field values are written as given.
  for (const FormField& field : fields)
    appendPart(QStringLiteral("form-data; name=\"%1\"").arg(headerSafe(field.name)).toUtf8(), {},
               field.value.toUtf8());
  appendPart(QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                 .arg(headerSafe(fileField), headerSafe(fileName))
                 .toUtf8(),
             imageContentType(fileName), bytes);
  // The closing delimiter ends the multipart body.
  body += "--" + boundary + "--\r\n";
  request.verb = "POST";
  request.headers.emplaceBack("Content-Type", "multipart/form-data; boundary=\"" + boundary + "\"");
  request.body = std::move(body);
  co_return co_await exchange(uploads_, std::move(request), token);
}

QCoro::Task<ApiReply> ApiHttp::exchange(std::unique_ptr<network::HttpClient>& pool,
                                        network::HttpRequest request,
                                        std::optional<QString> token) {
  network::HttpClient* http = client(pool);
  if (!http) {
    qCWarning(lcApi).noquote() << "no network:" << network::networkModuleError();
    throw noReplyFailure(TransportFailure::Kind::other);
  }
  const network::HttpResult reply = co_await http->exchange(std::move(request));
  const bool hasStatus = reply.status.has_value();
  const int status = reply.status.value_or(0);
  const Json body = parseBody(reply.body);
  // Success needs both no transport failure and a status from 200 through 299.
  if (reply.failure == network::HttpFailure::none && status >= 200 && status <= 299) {
    // A success whose body can't be read (not JSON, nested too deep, too large) is no
    // success: its record would be read as a blank one.
    if (body.is_null() && !reply.body.trimmed().isEmpty() && reply.body.trimmed() != "null")
      throw TransportFailure(TransportFailure::Kind::other, status,
                             ApiException(kRequestFailedText));
    co_return ApiReply{status, body};
  }

  const QString message =
      withoutToken(hasStatus ? _extractErrorMessage(body) : kRequestFailedText, token);
  // The ban handler runs only for a 403 whose message contains the ban marker. The request still
  // throws afterwards.
  if (hasStatus && status == 403 && message.contains(QStringLiteral("封禁")) && onBanned_) {
    guarded([&] { onBanned_(message); }, "api.onBanned");
  }
  // The status is attached only when the reply had one.
  throw TransportFailure(failureKind(reply.failure, hasStatus),
                         hasStatus ? std::optional<int>(status) : std::nullopt,
                         ApiException(message));
}

}  // namespace qorvel
