#pragma once

#include "base/json/json.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qorvel::pusher {
class PusherClient;
struct FrameData;
}

namespace qorvel {

// One subscription to one private channel ("private-channels.<id>") of the realtime
// socket. Each owner keeps its own instance; a new connect replaces the old one.
class ChatRealtimeClient {
 public:
  using ErrorCallback = std::function<void(std::exception_ptr)>;
  // Events whose data is an object (JSON text starting with a brace; the reader of the
  // text refuses the rest).
  using EventCallback = std::function<void(const QString& name, const pusher::FrameData& data)>;

  // Where the socket and the authorisation endpoint are; by default from AppConfig.
  struct Endpoints {
    QUrl socketUrl;         // "<ws(s) origin>/app/<key>", without query
    QUrl authorizationUrl;  // the API host's "/broadcasting/auth"
    std::chrono::milliseconds reconnectDelay{1000};
  };
  static Endpoints defaultEndpoints();

  ChatRealtimeClient();
  explicit ChatRealtimeClient(Endpoints endpoints);
  ~ChatRealtimeClient();
  ChatRealtimeClient(const ChatRealtimeClient&) = delete;
  ChatRealtimeClient& operator=(const ChatRealtimeClient&) = delete;

  // Returns once the client is set up, before the socket is open. `onReconnect` runs
  // on every established connection after the first one of this connect.
  QCoro::Task<void> connect(QString channelId, ErrorCallback onError, EventCallback onEvent,
                            QString token, std::function<void()> onReconnect = {});
  // Closes everything; harmless when nothing is open.
  QCoro::Task<void> disconnect();

  // The subscribed channel's name, empty when none.
  const QString& channel() const { return channel_; }
  pusher::PusherClient* socketClient() const { return client_.get(); }

  static QString channelName(const QString& channelId) {
    return QStringLiteral("private-channels.") + channelId;
  }

 private:
  void closeNow();

  Endpoints endpoints_;
  std::unique_ptr<pusher::PusherClient> client_;
  QString channel_;
  QMetaObject::Connection connectedSubscription_;
  QMetaObject::Connection eventSubscription_;
  std::shared_ptr<bool> hadConnection_;  // shared with this connect's handlers
  quint64 generation_ = 0;               // the latest connect wins
};

}  // namespace qorvel
