/*
 * Implements a local WebSocket server that speaks enough of the Pusher client protocol for tests.
 * Each client gets a connection_established frame with its socket id, pings get a pong, and
 * subscribe frames are accepted or refused through an optional check. Accepted channels are kept
 * per connection, and every frame received is recorded. Connections are numbered in arrival order,
 * and an entry stays in place with a null socket after disconnect. So indexes stay valid, recorded
 * frames remain readable, and sending skips closed connections. sendEvent delivers to every open
 * connection subscribed to the channel.
 */
#include "tests/support/fake_pusher_server.h"

#include <QHostAddress>
#include <QWebSocket>

namespace qorvel::test {

namespace {

QString toQString(const nlohmann::ordered_json& value) {
  // A missing or non-string field gives an empty string, so comparing it with an event or channel
  // name simply fails.
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

}  // namespace

FakePusherServer::FakePusherServer(QObject* parent)
    : QObject(parent),
      server_(QStringLiteral("fake-pusher"), QWebSocketServer::NonSecureMode) {
  // Port 0 lets the system choose a free port, which port() reports.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QWebSocketServer::newConnection, this, &FakePusherServer::onNewConnection);
}

FakePusherServer::~FakePusherServer() {
  for (Connection& c : connections_) {
    // Disconnecting from this keeps the disconnected handlers from running while the server is
    // being destroyed.
    if (c.socket) c.socket->disconnect(this);
  }
  server_.close();
}

quint16 FakePusherServer::port() const { return server_.serverPort(); }

QUrl FakePusherServer::origin() const {
  return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port()));
}

QUrl FakePusherServer::appUrl(const QString& key) const {
  QUrl url = origin();
  url.setPath(QStringLiteral("/app/") + key);
  url.setQuery(QStringLiteral("protocol=7"));
  return url;
}

int FakePusherServer::openConnectionCount() const {
  int open = 0;
  // Closed connections stay in the list with a null socket, so they are not counted here.
  for (const Connection& c : connections_) open += c.socket ? 1 : 0;
  return open;
}

QList<FakePusherServer::Json> FakePusherServer::framesNamed(const QString& event) const {
  QList<Json> out;
  for (int i = 0; i < connectionCount(); ++i) out += framesNamed(i, event);
  return out;
}

QList<FakePusherServer::Json> FakePusherServer::framesNamed(int connection,
                                                            const QString& event) const {
  QList<Json> out;
  // Frames from connections that have already closed are still searched.
  for (const Json& frame : connections_.at(size_t(connection)).received) {
    if (frame.is_object() && toQString(frame.value("event", Json())) == event) out.append(frame);
  }
  return out;
}

void FakePusherServer::onNewConnection() {
  while (QWebSocket* socket = server_.nextPendingConnection()) {
    const int index = int(connections_.size());
    Connection c;
    c.socket = socket;
    c.requestUrl = socket->requestUrl();
    // The id joins a running counter and the connection's 1-based index, e.g. "<counter>.1" for
    // the first client.
    c.socketId = QStringLiteral("%1.%2").arg(nextSocketId_++).arg(index + 1);
    connections_.push_back(c);
    // Reparenting makes the server own the socket until the disconnected handler calls
    // deleteLater.
    socket->setParent(this);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, index](const QString& text) { onText(index, text); });
    connect(socket, &QWebSocket::disconnected, this, [this, index, socket] {
      Connection& conn = connections_.at(size_t(index));
      // Only clears the entry when it still holds this very socket.
      if (conn.socket != socket) return;
      conn.socket = nullptr;
      socket->deleteLater();
      emit clientDisconnected(index);
    });
    // When greet_ is off, no handshake frame is sent, so tests can try a client that never gets
    // one.
    if (greet_) greet(index);
    emit clientConnected(index);
  }
}

void FakePusherServer::greet(int index) {
  const Connection& c = connections_.at(size_t(index));
  Json data = Json::object();
  data["socket_id"] = c.socketId.toStdString();
  if (activityTimeout_) data["activity_timeout"] = *activityTimeout_;
  // data is serialized to a string inside the frame, matching the Pusher form where event data is
  // JSON text.
  sendFrame(Json{{"event", "pusher:connection_established"}, {"data", data.dump()}}, index);
}

void FakePusherServer::onText(int index, const QString& text) {
  Connection& c = connections_.at(size_t(index));
  // Text that is not JSON is recorded as a discarded value. It is not an object, so it triggers no
  // handling below.
  Json frame = Json::parse(text.toStdString(), nullptr, false);
  c.received.append(frame);
  const QString event = frame.is_object() ? toQString(frame.value("event", Json())) : QString();
  const Json data = frame.is_object() ? frame.value("data", Json::object()) : Json::object();
  if (event == QLatin1String("pusher:ping") && answerPings_) {
    sendFrame(Json{{"event", "pusher:pong"}, {"data", "{}"}}, index);
  } else if (event == QLatin1String("pusher:subscribe") && data.is_object()) {
    const QString channel = toQString(data.value("channel", Json()));
    const QString auth = toQString(data.value("auth", Json()));
    std::optional<Json> refusal;
    // The check returns the error data to send back, or nullopt to accept. Without a check, every
    // subscription succeeds.
    if (subscribeCheck_) refusal = subscribeCheck_(c.socketId, channel, auth);
    if (refusal) {
      sendFrame(Json{{"event", "pusher:subscription_error"},
                     {"channel", channel.toStdString()},
                     {"data", *refusal}},
                index);
    } else {
      // Resubscribing does not add the channel twice, so one event is delivered once per
      // connection.
      if (!c.channels.contains(channel)) c.channels.append(channel);
      sendFrame(Json{{"event", "pusher_internal:subscription_succeeded"},
                     {"channel", channel.toStdString()},
                     {"data", "{}"}},
                index);
    }
  } else if (event == QLatin1String("pusher:unsubscribe") && data.is_object()) {
    c.channels.removeAll(toQString(data.value("channel", Json())));
  }
  // The signal comes after any reply frame has been sent, and it fires for every frame, handled or
  // not.
  emit frameReceived(index, frame);
}

void FakePusherServer::sendEvent(const QString& channel, const QString& event, const Json& data,
                                 bool asText) {
  const Json frame{{"event", event.toStdString()},
                   {"channel", channel.toStdString()},
                   {"data", asText ? Json(data.dump()) : data}};
  for (int i = 0; i < connectionCount(); ++i) {
    if (connections_[size_t(i)].socket && connections_[size_t(i)].channels.contains(channel)) {
      sendFrame(frame, i);
    }
  }
}

void FakePusherServer::sendFrame(const Json& frame, int connection) {
  sendText(QString::fromStdString(frame.dump()), connection);
}

void FakePusherServer::sendText(const QString& text, int connection) {
  for (int i = 0; i < connectionCount(); ++i) {
    // A connection of -1 sends to every open connection; any other value sends to that index only.
    if (connection != -1 && i != connection) continue;
    if (QWebSocket* socket = connections_[size_t(i)].socket) socket->sendTextMessage(text);
  }
}

void FakePusherServer::closeAll(int code, const QString& reason) {
  for (Connection& c : connections_) {
    if (c.socket) c.socket->close(QWebSocketProtocol::CloseCode(code), reason);
  }
}

void FakePusherServer::abortAll() {
  for (Connection& c : connections_) {
    if (c.socket) c.socket->abort();
  }
}

}  // namespace qorvel::test
