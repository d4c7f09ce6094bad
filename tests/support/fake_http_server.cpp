/*
 * Implements an in-process HTTP/1.1 server for tests, together with helpers that record requests
 * and script replies. Bytes from each accepted socket collect in a per-socket buffer.
 * processBuffer cuts one complete request (Content-Length or chunked body) into a RecordedRequest
 * and passes it to handle. handle takes a reply from nextReply (route script, then the queue, then
 * a 404) and sends it at once, after a delay, in timed pieces, or when releaseHeld runs. The
 * answering flag keeps each connection to one request at a time; later bytes wait in the buffer
 * until the reply finishes and keep-alive parsing resumes.
 */
#include "fake_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace qorvel::test {

namespace {

// Only the phrase in the status line depends on this; any status not listed still goes out with
// its numeric code and a generic phrase.
QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 422:
      return "Unprocessable Content";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// The value of one parameter of a header such as Content-Type or
// Content-Disposition (`name="x"` or `name=x`).
std::optional<QByteArray> headerParam(const QByteArray& value, const QByteArray& key) {
  for (QByteArray piece : value.split(';')) {
    piece = piece.trimmed();
    const int eq = piece.indexOf('=');
    // The whole parameter name is compared after lower-casing, so key must be lower-case, and
    // "filename=..." does not match the key "name".
    if (eq < 0 || piece.left(eq).trimmed().toLower() != key) continue;
    QByteArray v = piece.mid(eq + 1).trimmed();
    // Quotes are stripped only when they enclose the value: form-data; name="file" with key "name"
    // gives file.
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
    return v;
  }
  return std::nullopt;
}

// Parses a chunked body from the front of `data`; nullopt while incomplete.
// On success `consumed` is the number of bytes the body took.
std::optional<QByteArray> dechunk(const QByteArray& data, qsizetype& consumed) {
  QByteArray out;
  qsizetype pos = 0;
  for (;;) {
    // Each chunk starts with a hex size line. For "5\r\nhello\r\n0\r\n\r\n" the first line is "5",
    // pos becomes 3, and 10 bytes must be present.
    const qsizetype lineEnd = data.indexOf("\r\n", pos);
    if (lineEnd < 0) return std::nullopt;
    QByteArray sizeText = data.mid(pos, lineEnd - pos);
    // Chunk extensions after ';' are dropped before the hex size is read.
    if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0) sizeText.truncate(semi);
    bool ok = false;
    const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
    if (!ok) return std::nullopt;
    pos = lineEnd + 2;
    // In the example the "0" line ends at 11, so pos is 13, the next CRLF is at 13 == pos, and
    // consumed is 15, the full length of the body.
    if (size == 0) {
      // Skip trailers up to the empty line.
      const qsizetype end = data.indexOf("\r\n", pos);
      if (end < 0) return std::nullopt;
      if (end == pos) {
        consumed = end + 2;
        return out;
      }
      // When trailer lines follow the last chunk, the body ends at the blank line after them.
      const qsizetype trailersEnd = data.indexOf("\r\n\r\n", pos);
      if (trailersEnd < 0) return std::nullopt;
      consumed = trailersEnd + 4;
      return out;
    }
    // Waits until the chunk data and the two bytes after it are present; those two bytes are
    // skipped, not inspected.
    if (data.size() < pos + size + 2) return std::nullopt;
    out += data.mid(pos, size);
    pos += size + 2;
  }
}

}  // namespace

// ---- RecordedRequest ----

bool RecordedRequest::hasHeader(const QByteArray& name) const {
  // Header names are stored lower-cased, so lower-casing the lookup name makes the match
  // case-insensitive.
  const QByteArray key = name.toLower();
  for (const auto& [k, v] : headerList)
    if (k == key) return true;
  return false;
}

QByteArray RecordedRequest::header(const QByteArray& name) const {
  const QByteArray key = name.toLower();
  for (const auto& [k, v] : headerList)
    if (k == key) return v;
  return {};
}

bool RecordedRequest::hasQueryItem(const QString& key) const {
  for (const auto& [k, v] : queryItems)
    if (k == key) return true;
  return false;
}

QString RecordedRequest::queryItem(const QString& key) const {
  for (const auto& [k, v] : queryItems)
    if (k == key) return v;
  return {};
}

Json RecordedRequest::json() const {
  // Parsing with exceptions turned off gives a discarded value for a body that is not JSON, so
  // tests can check the result without a try block.
  return Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

QList<MultipartPart> RecordedRequest::multipartParts() const {
  QList<MultipartPart> parts;
  const QByteArray type = header("content-type");
  if (!type.toLower().startsWith("multipart/form-data")) return parts;
  const auto boundary = headerParam(type, "boundary");
  if (!boundary || boundary->isEmpty()) return parts;
  // With the body "--B\r\n<headers>\r\n\r\nDATA\r\n--B--", the first delimiter is found at 0 and
  // pos moves to 3, just past it.
  const QByteArray delimiter = "--" + *boundary;
  qsizetype pos = body.indexOf(delimiter);
  while (pos >= 0) {
    pos += delimiter.size();
    // A delimiter followed by "--" is the closing one, so no further parts are read.
    if (body.mid(pos, 2) == "--") break;  // closing delimiter
    pos = body.indexOf("\r\n", pos);
    if (pos < 0) break;
    pos += 2;
    const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
    if (headEnd < 0) break;
    // The part's data runs up to the CRLF that comes before the next delimiter, so that CRLF is
    // not part of the data.
    const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
    if (next < 0) break;
    MultipartPart part;
    // Header lines are split on '\n', and trimming removes the '\r' before the colon search.
    for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
      const QByteArray l = line.trimmed();
      const int colon = l.indexOf(':');
      if (colon <= 0) continue;
      part.headers.insert(l.left(colon).trimmed().toLower(), l.mid(colon + 1).trimmed());
    }
    const QByteArray disposition = part.headers.value("content-disposition");
    part.name = QString::fromUtf8(headerParam(disposition, "name").value_or(QByteArray()));
    if (const auto file = headerParam(disposition, "filename"))
      part.fileName = QString::fromUtf8(*file);
    part.contentType = part.headers.value("content-type");
    part.data = body.mid(headEnd + 4, next - (headEnd + 4));
    parts.push_back(part);
    // Moves pos onto the next delimiter, past the CRLF, so the next iteration adds the delimiter
    // length again.
    pos = next + 2;
  }
  return parts;
}

std::optional<MultipartPart> RecordedRequest::part(const QString& name) const {
  for (const MultipartPart& p : multipartParts())
    if (p.name == name) return p;
  return std::nullopt;
}

// ---- ScriptedReply ----

ScriptedReply ScriptedReply::json(int status, const Json& body) {
  ScriptedReply r;
  r.status = status;
  // A Content-Type header is added, and replyHead appends Content-Length after it.
  r.body = QByteArray::fromStdString(body.dump());
  r.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
  return r;
}

ScriptedReply ScriptedReply::raw(int status, QByteArray body, QByteArray contentType) {
  ScriptedReply r;
  r.status = status;
  r.body = std::move(body);
  r.headers.append({QByteArray("Content-Type"), std::move(contentType)});
  return r;
}

ScriptedReply ScriptedReply::empty(int status) {
  ScriptedReply r;
  r.status = status;
  return r;
}

ScriptedReply ScriptedReply::dropped() {
  ScriptedReply r;
  r.drop = true;
  return r;
}

ScriptedReply ScriptedReply::withDelay(std::chrono::milliseconds d) const {
  ScriptedReply r = *this;
  r.delay = d;
  return r;
}

ScriptedReply ScriptedReply::held() const {
  ScriptedReply r = *this;
  r.hold = true;
  return r;
}

ScriptedReply ScriptedReply::withHeader(QByteArray name, QByteArray value) const {
  ScriptedReply r = *this;
  r.headers.append({std::move(name), std::move(value)});
  return r;
}

ScriptedReply ScriptedReply::inPieces(int count, std::chrono::milliseconds interval) const {
  ScriptedReply r = *this;
  // A count below 1 is raised to 1, so the division in handle never uses zero.
  r.pieces = std::max(1, count);
  r.pieceInterval = interval;
  return r;
}

ScriptedReply ScriptedReply::withoutLength() const {
  ScriptedReply r = *this;
  r.announceLength = false;
  return r;
}

// ---- FakeHttpServer ----

FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent) {
  // Port 0 lets the system choose a free port, which port() then reports.
  connect(&server_, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
  if (!server_.listen(QHostAddress::LocalHost, 0))
    qFatal("fake HTTP server: cannot listen on 127.0.0.1: %s", qPrintable(server_.errorString()));
}

FakeHttpServer::~FakeHttpServer() {
  // Disconnecting from this first keeps the disconnected handlers from editing sockets_ while the
  // loop walks its keys.
  for (QTcpSocket* socket : sockets_.keys()) {
    socket->disconnect(this);
    socket->abort();
  }
}

quint16 FakeHttpServer::port() const {
  return server_.serverPort();
}

QString FakeHttpServer::origin() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QUrl FakeHttpServer::url(const QString& path) const {
  return QUrl(origin() + path);
}

void FakeHttpServer::on(const QByteArray& verb, const QByteArray& rawPath, ScriptedReply reply) {
  // The verb is upper-cased, so on("get", ...) matches a GET request. The path is the raw path
  // without its query, so queries do not affect routing.
  auto& replies = routes_[{verb.toUpper(), rawPath}];
  // Any replies scripted earlier for this route are dropped, so only the new one is played.
  replies.clear();
  replies.push_back(std::move(reply));
}

void FakeHttpServer::thenOn(const QByteArray& verb, const QByteArray& rawPath,
                            ScriptedReply reply) {
  routes_[{verb.toUpper(), rawPath}].push_back(std::move(reply));
}

void FakeHttpServer::enqueue(ScriptedReply reply) {
  queue_.push_back(std::move(reply));
}

void FakeHttpServer::clearScript() {
  routes_.clear();
  queue_.clear();
}

void FakeHttpServer::releaseHeld() {
  // The list is swapped out before the loop, so replies held while the released answers run go
  // into the new held_ list. Entries whose socket is already gone are skipped.
  const auto held = std::exchange(held_, {});
  for (const auto& [socket, answer] : held)
    if (socket) answer();
}

const RecordedRequest& FakeHttpServer::lastRequest() const {
  // With no requests, the method returns a reference to a default-constructed request that stays
  // alive, so callers never get a dangling reference.
  static const RecordedRequest none;
  return requests_.isEmpty() ? none : requests_.constLast();
}

bool FakeHttpServer::waitForRequests(int count, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (requestCount() < count && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  return requestCount() >= count;
}

void FakeHttpServer::onNewConnection() {
  // Reads every pending connection, since one newConnection signal can stand for several.
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    ++connections_;
    sockets_.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
      sockets_[socket].buffer += socket->readAll();
      processBuffer(socket);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      sockets_.remove(socket);
      socket->deleteLater();
    });
  }
}

void FakeHttpServer::processBuffer(QTcpSocket* socket) {
  auto it = sockets_.find(socket);
  // While a reply is still in progress on this socket, new bytes stay in the buffer. finishReply
  // calls this again once the reply ends.
  if (it == sockets_.end() || it->answering) return;
  QByteArray& buffer = it->buffer;
  const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
  // The request head is incomplete until the blank line arrives.
  if (headEnd < 0) return;

  RecordedRequest request;
  const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
  // The request line is split on spaces into verb, target and version; a missing field becomes
  // empty.
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  request.verb = requestLine.value(0);
  const QByteArray target = requestLine.value(1);
  const QByteArray version = requestLine.value(2);
  const qsizetype question = target.indexOf('?');
  request.rawPath = question < 0 ? target : target.left(question);
  request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
  // Percent-decoding is applied only to the path, and rawPath keeps the bytes as they were sent.
  request.path = QUrl::fromPercentEncoding(request.rawPath);
  for (const auto& [k, v] :
       QUrlQuery(QString::fromLatin1(request.rawQuery)).queryItems(QUrl::FullyDecoded))
    request.queryItems.append({k, v});
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const int colon = line.indexOf(':');
    if (colon <= 0) continue;
    request.headerList.append(
        {line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
  }

  const qsizetype bodyStart = headEnd + 4;
  qsizetype consumed = bodyStart;
  if (request.header("transfer-encoding").toLower().contains("chunked")) {
    qsizetype used = 0;
    const auto body = dechunk(buffer.mid(bodyStart), used);
    // Returning leaves the buffer untouched, so parsing starts over from the head when more bytes
    // arrive.
    if (!body) return;  // wait for the rest
    request.body = *body;
    consumed = bodyStart + used;
  } else {
    // A missing or unparsable Content-Length reads as 0, which means an empty body.
    const qsizetype length = request.header("content-length").toLongLong();
    if (buffer.size() < bodyStart + length) return;
    request.body = buffer.mid(bodyStart, length);
    consumed = bodyStart + length;
  }
  // Only this request's bytes are removed, so a pipelined request after it stays buffered.
  buffer.remove(0, consumed);

  const QByteArray connection = request.header("connection").toLower();
  const bool keepAlive =
      version == "HTTP/1.0" ? connection.contains("keep-alive") : !connection.contains("close");
  handle(socket, std::move(request), keepAlive);
}

ScriptedReply FakeHttpServer::nextReply(const RecordedRequest& request) {
  auto route = routes_.find({request.verb.toUpper(), request.rawPath});
  if (route != routes_.end() && !route->second.empty()) {
    ScriptedReply reply = route->second.front();
    if (route->second.size() > 1) route->second.pop_front();
    return reply;
  }
  if (!queue_.empty()) {
    ScriptedReply reply = std::move(queue_.front());
    queue_.pop_front();
    return reply;
  }
  return ScriptedReply::json(404, Json{{"message", "no scripted reply"}});
}

void FakeHttpServer::handle(QTcpSocket* socket, RecordedRequest request, bool keepAlive) {
  // The reply is chosen before the request is recorded, so a requestReceived handler that changes
  // the script only affects later requests.
  const ScriptedReply reply = nextReply(request);
  requests_.append(request);
  // answering is set before the signal is emitted, so any processBuffer call during the emit
  // returns without parsing.
  sockets_[socket].answering = true;
  emit requestReceived(requests_.constLast());
  // A hanging reply leaves answering set, so no later request on this connection is ever parsed.
  if (reply.hang) return;

  // Without a length the body ends with the connection.
  const bool keep = keepAlive && reply.announceLength;
  // On keep-alive this clears answering and parses any request already buffered. Otherwise it
  // closes the connection, which also marks the end of a body sent without a length.
  auto finishReply = [this, socket, keep] {
    if (!keep) {
      socket->disconnectFromHost();
      return;
    }
    auto it = sockets_.find(socket);
    if (it == sockets_.end()) return;
    it->answering = false;
    processBuffer(socket);
  };
  auto answer = [socket, reply, keep, finishReply] {
    if (reply.drop) {
      socket->abort();
      return;
    }
    // The piece size is rounded down. For a 10-byte body in 3 pieces, size is 3: the head goes
    // with bytes 0-2, then bytes 3-5, then the last piece takes bytes 6-9.
    const qsizetype size = reply.body.size() / reply.pieces;
    socket->write(replyHead(reply, keep) + (reply.pieces > 1 ? reply.body.left(size) : reply.body));
    socket->flush();
    if (reply.pieces <= 1) {
      finishReply();
      return;
    }
    // The timer is a child of the socket, so it is destroyed along with the socket.
    auto* timer = new QTimer(socket);
    timer->setInterval(reply.pieceInterval);
    auto sent = std::make_shared<int>(1);
    QObject::connect(timer, &QTimer::timeout, socket, [=] {
      const int piece = (*sent)++;
      const bool last = piece == reply.pieces - 1;
      // Passing -1 for the last piece sends everything left, which covers the remainder after the
      // rounded-down division.
      socket->write(reply.body.mid(piece * size, last ? -1 : size));
      socket->flush();
      if (!last) return;
      timer->deleteLater();
      timer->stop();
      finishReply();
    });
    timer->start();
  };
  if (reply.hold)
    held_.append({QPointer<QTcpSocket>(socket), answer});
  else if (reply.delay.count() > 0)
    QTimer::singleShot(reply.delay, socket, answer);
  else
    answer();
}

QByteArray FakeHttpServer::replyHead(const ScriptedReply& reply, bool keepAlive) {
  QByteArray out =
      "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
  // Scripted headers are written in order before Content-Length, so withoutLength leaves only the
  // Content-Length a test scripted itself, if any.
  for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
  if (reply.announceLength)
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  // The Connection header matches the keep decision made in handle, so the client expects the
  // connection to close when the body has no length.
  out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  out += "\r\n";
  return out;
}

}  // namespace qorvel::test
