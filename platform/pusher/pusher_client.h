#pragma once

#include "platform/pusher/channel_authorizer.h"
#include "platform/pusher/pusher_error.h"
#include "platform/pusher/pusher_frame.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace qorvel::network {
class SocketLink;
}

namespace qorvel::pusher {

struct PusherOptions {
  QUrl url;  // see socketUrl()
  AuthOptions auth;
  // Used when the server announces no activity time-out.
  std::chrono::milliseconds defaultActivityTimeout{30000};
  // Replaces the announced activity time-out (tests use short ones).
  std::optional<std::chrono::milliseconds> activityTimeoutOverride;
  std::chrono::milliseconds pongTimeout{10000};
  // From opening the socket to "pusher:connection_established".
  std::chrono::milliseconds handshakeTimeout{10000};
  // Wait before reconnecting after a lost or failed connection: doubled for each failed
  // attempt in a row, up to maxReconnectDelay, and jittered (see retryDelay).
  std::chrono::milliseconds reconnectDelay{1000};
  std::chrono::milliseconds maxReconnectDelay{30000};
  // Wait before asking again for a channel's signature after a passing failure (no
  // answer, 5xx, 408, 429); grown and jittered the same way. A refusal is not asked again.
  std::chrono::milliseconds authRetryDelay{1000};
  std::chrono::milliseconds maxAuthRetryDelay{30000};
};

// A Pusher Channels protocol 7 client over one WebSocket: handshake, channel
// subscriptions (private ones signed by the authorisation endpoint), ping and pong,
// close codes and reconnection with re-subscription. Lives on one thread.
class PusherClient : public QObject {
  Q_OBJECT

 public:
  enum class State { disconnected, connecting, connected, unavailable, failed };
  Q_ENUM(State)

  explicit PusherClient(PusherOptions options, QObject* parent = nullptr);
  ~PusherClient() override;

  // Opens the socket unless it is open or being opened.
  void open();
  // Closes the socket for good: no reconnection until open() is called again.
  void close();
  // Asks for a reconnection. Does nothing while one is pending or the socket is
  // connecting or connected, after close(), or after the server refused the connection.
  void reconnect();

  // Subscribes now when connected, else on the next connection; kept across reconnections.
  void subscribe(const QString& channel);
  void unsubscribe(const QString& channel);
  bool isSubscribed(const QString& channel) const;

  State state() const { return state_; }
  bool reconnectPending() const { return reconnectTimer_.isActive(); }
  // The wait of the pending reconnection.
  std::chrono::milliseconds reconnectDelay() const { return reconnectTimer_.intervalAsDuration(); }
  // The wait before this channel's signature is asked for again; none when no retry waits.
  std::optional<std::chrono::milliseconds> authRetryDelay(const QString& channel) const;
  QString socketId() const { return socketId_; }
  std::chrono::milliseconds activityTimeout() const { return activityTimeout_; }

 signals:
  void stateChanged(qorvel::pusher::PusherClient::State state);
  // Every established connection, the first and every reconnection.
  void connectionEstablished(const QString& socketId);
  // Every established connection after the first since open().
  void reconnected();
  void connectionError(const qorvel::pusher::PusherError& error);
  void subscriptionError(const qorvel::pusher::PusherError& error);
  void subscribed(const QString& channel);
  // Events of subscribed channels from the server, with their data (decoded on asking).
  // Events named "client-..." are not passed on; "pusher_internal:" becomes "pusher:".
  void channelEvent(const QString& channel, const QString& event,
                    const qorvel::pusher::FrameData& data);

 private:
  struct ChannelEntry {
    bool subscribed = false;
    quint64 requestedOn = 0;  // connection serial of the last subscribe request
    int authFailures = 0;     // passing signature failures in a row on this connection
    std::unique_ptr<QTimer> authRetry;  // made at the first retry
  };

  void openSocket();
  void setState(State state);
  void onTextMessage(network::SocketLink* socket, const QString& text);
  void onSocketGone(network::SocketLink* socket);
  void onEstablished(const Json& data);
  void onChannelFrame(const Frame& frame);
  void requestSubscription(const QString& channel);
  void sendSubscribe(const QString& channel, const ChannelAuth* auth);
  void send(const QString& event, const Json& data);
  void scheduleReconnect(std::chrono::milliseconds delay);
  // The growing wait of the next reconnection attempt.
  std::chrono::milliseconds nextReconnectDelay();
  void scheduleAuthRetry(const QString& channel, ChannelEntry& entry);
  void stopAuthRetries();
  // No delay: the next growing one.
  void dropSocket(const PusherError& error,
                  std::optional<std::chrono::milliseconds> reconnectDelay = std::nullopt);
  void releaseSocket();
  void noteActivity();

  PusherOptions options_;
  ChannelAuthorizer* authorizer_;
  QPointer<network::SocketLink> socket_;
  State state_ = State::disconnected;
  QString socketId_;
  std::chrono::milliseconds activityTimeout_;
  std::map<QString, ChannelEntry> channels_;
  quint64 connectionSerial_ = 0;  // increases on every established connection
  int connectionsSinceOpen_ = 0;
  int failedAttempts_ = 0;  // reconnections scheduled since the last established connection
  std::optional<int> lastErrorCode_;  // from "pusher:error" on the current socket
  bool closing_ = false;              // close() asked; no reconnection
  QTimer activityTimer_;
  QTimer pongTimer_;
  QTimer handshakeTimer_;
  QTimer reconnectTimer_;
};

}  // namespace qorvel::pusher
