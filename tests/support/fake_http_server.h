#pragma once

#include "base/json/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>

class QTcpSocket;

namespace qorvel::test {

// One part of a multipart/form-data body.
struct MultipartPart {
  QHash<QByteArray, QByteArray> headers;  // names lower-case
  QString name;
  std::optional<QString> fileName;
  QByteArray contentType;
  QByteArray data;
};

// One request as it arrived on the wire.
struct RecordedRequest {
  QByteArray verb;
  QByteArray rawPath;                         // as sent, still percent-encoded, without the query
  QString path;                               // rawPath percent-decoded
  QByteArray rawQuery;                        // as sent, without the "?"
  QList<QPair<QString, QString>> queryItems;  // decoded, in order
  QList<QPair<QByteArray, QByteArray>> headerList;  // names lower-case, in order
  QByteArray body;                                  // de-chunked

  bool hasHeader(const QByteArray& name) const;
  // The first header with this name (any case); empty when absent.
  QByteArray header(const QByteArray& name) const;
  bool hasQueryItem(const QString& key) const;
  QString queryItem(const QString& key) const;
  // The body parsed as JSON; a discarded value when it is not JSON.
  Json json() const;
  // The parts of a multipart/form-data body; empty for any other body.
  QList<MultipartPart> multipartParts() const;
  std::optional<MultipartPart> part(const QString& name) const;
};

// What the server answers to one request.
struct ScriptedReply {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  std::chrono::milliseconds delay{0};  // wait before answering
  bool drop = false;                   // close the connection without any reply
  bool hang = false;                   // never answer (until the server goes)
  bool hold = false;                   // answer only when releaseHeld() is called
  // The body sent in this many equal pieces (the last takes the rest), the
  // first with the head, each next one `pieceInterval` later.
  int pieces = 1;
  std::chrono::milliseconds pieceInterval{0};
  bool announceLength = true;  // else no Content-Length: the body ends with the connection

  static ScriptedReply json(int status, const Json& body);
  static ScriptedReply json(const Json& body) { return json(200, body); }
  static ScriptedReply raw(int status, QByteArray body, QByteArray contentType = "text/plain");
  static ScriptedReply empty(int status = 204);
  static ScriptedReply dropped();
  ScriptedReply withDelay(std::chrono::milliseconds d) const;
  // The same reply, kept back until the test calls FakeHttpServer::releaseHeld().
  ScriptedReply held() const;
  ScriptedReply withHeader(QByteArray name, QByteArray value) const;
  // The same body trickled in `count` pieces, `interval` apart.
  ScriptedReply inPieces(int count, std::chrono::milliseconds interval) const;
  // The same reply without a Content-Length (or with only the one among its headers).
  ScriptedReply withoutLength() const;
};

// An HTTP/1.1 server on 127.0.0.1 (random port) inside the test process. It
// records every request and plays scripted replies: first a reply scripted for
// the request's verb and raw path, else the next reply queued in order, else
// 404 {"message": "no scripted reply"}. Replies scripted per route stay until
// replaced; several queued for the same route are played in turn, the last one repeating.
class FakeHttpServer : public QObject {
  Q_OBJECT

 public:
  explicit FakeHttpServer(QObject* parent = nullptr);
  ~FakeHttpServer() override;

  quint16 port() const;
  // "http://127.0.0.1:<port>"
  QString origin() const;
  // origin() followed by path, e.g. url("/api/v1").
  QUrl url(const QString& path = {}) const;

  // Answers every request for this verb and raw path (e.g. "/api/v1/me").
  void on(const QByteArray& verb, const QByteArray& rawPath, ScriptedReply reply);
  // Adds one more reply for this route, played after the ones before it.
  void thenOn(const QByteArray& verb, const QByteArray& rawPath, ScriptedReply reply);
  // Queues a reply for the next request that has no scripted route.
  void enqueue(ScriptedReply reply);
  void clearScript();
  // Replies scripted with held() that wait for release, and sending them all.
  int heldCount() const { return int(held_.size()); }
  void releaseHeld();

  const QList<RecordedRequest>& requests() const { return requests_; }
  int requestCount() const { return int(requests_.size()); }
  const RecordedRequest& lastRequest() const;
  void clearRequests() { requests_.clear(); }
  // Spins the event loop until `count` requests have arrived or the time is up.
  bool waitForRequests(int count, int timeoutMs = 5000);
  // Connections the server accepted so far (keep-alive reuses one).
  int connectionCount() const { return connections_; }

 signals:
  void requestReceived(const qorvel::test::RecordedRequest& request);

 private:
  void onNewConnection();
  void handle(QTcpSocket* socket, RecordedRequest request, bool keepAlive);
  ScriptedReply nextReply(const RecordedRequest& request);
  static QByteArray replyHead(const ScriptedReply& reply, bool keepAlive);

  QTcpServer server_;
  QList<RecordedRequest> requests_;
  std::map<std::pair<QByteArray, QByteArray>, std::deque<ScriptedReply>> routes_;
  std::deque<ScriptedReply> queue_;
  struct SocketState {
    QByteArray buffer;
    bool answering = false;  // one request at a time per connection
  };
  void processBuffer(QTcpSocket* socket);
  QHash<QTcpSocket*, SocketState> sockets_;
  QList<QPair<QPointer<QTcpSocket>, std::function<void()>>> held_;
  int connections_ = 0;
};

}  // namespace qorvel::test
