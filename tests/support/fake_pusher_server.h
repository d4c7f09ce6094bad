#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebSocketServer>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

class QWebSocket;

namespace qorvel::test {

// A Pusher Channels protocol 7 server on 127.0.0.1 (random port) inside the test
// process. By default it greets every connection with "pusher:connection_established",
// answers "pusher:ping" with "pusher:pong" and confirms every subscription; tests
// change that, record what clients sent and push events or closes.
class FakePusherServer : public QObject {
  Q_OBJECT

 public:
  using Json = nlohmann::ordered_json;
  // Decides one "pusher:subscribe": none accepts it, a value is sent as the
  // "pusher:subscription_error" data.
  using SubscribeCheck =
      std::function<std::optional<Json>(const QString& socketId, const QString& channel,
                                        const QString& auth)>;

  struct Connection {
    QWebSocket* socket = nullptr;  // null once closed
    QUrl requestUrl;
    QString socketId;
    QList<Json> received;  // every frame the client sent, in order
    QList<QString> channels;  // confirmed subscriptions
  };

  explicit FakePusherServer(QObject* parent = nullptr);
  ~FakePusherServer() override;

  quint16 port() const;
  // "ws://127.0.0.1:<port>"
  QUrl origin() const;
  // origin() + "/app/<key>?protocol=7"
  QUrl appUrl(const QString& key = QStringLiteral("test-key")) const;

  // Seconds announced as "activity_timeout"; none leaves the key out.
  void setActivityTimeout(std::optional<int> seconds) { activityTimeout_ = seconds; }
  void setGreetOnConnect(bool greet) { greet_ = greet; }
  void setAnswerPings(bool answer) { answerPings_ = answer; }
  void setSubscribeCheck(SubscribeCheck check) { subscribeCheck_ = std::move(check); }

  int connectionCount() const { return int(connections_.size()); }
  int openConnectionCount() const;
  const Connection& connection(int index) const { return connections_.at(size_t(index)); }
  const Connection& lastConnection() const { return connections_.back(); }
  // Frames with this event name received on every connection so far.
  QList<Json> framesNamed(const QString& event) const;
  // Frames with this event name received on one connection.
  QList<Json> framesNamed(int connection, const QString& event) const;

  // Sends "pusher:connection_established" on a connection (when greeting is off).
  void greet(int connection);
  // A channel event to every open connection subscribed to the channel. The data is
  // sent JSON-encoded as text, as real servers do, unless `asText` is false.
  void sendEvent(const QString& channel, const QString& event, const Json& data,
                 bool asText = true);
  // Any frame, to one connection (-1: all open ones).
  void sendFrame(const Json& frame, int connection = -1);
  void sendText(const QString& text, int connection = -1);
  // Closes every open connection with this close code.
  void closeAll(int code, const QString& reason = {});
  // Drops every open connection without a close frame.
  void abortAll();

 signals:
  void clientConnected(int connection);
  void frameReceived(int connection, const qorvel::test::FakePusherServer::Json& frame);
  void clientDisconnected(int connection);

 private:
  void onNewConnection();
  void onText(int index, const QString& text);

  QWebSocketServer server_;
  std::vector<Connection> connections_;
  std::optional<int> activityTimeout_ = 120;
  bool greet_ = true;
  bool answerPings_ = true;
  SubscribeCheck subscribeCheck_;
  int nextSocketId_ = 1000;
};

}  // namespace qorvel::test
