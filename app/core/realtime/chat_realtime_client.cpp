/*
 * Wraps a Pusher socket client that follows one private channel per connect. connect bumps a
 * generation counter and tears down the previous client. It then wires a new client to forward
 * errors, filtered channel events and reconnects to the caller's callbacks before opening it.
 * closeNow is the one teardown path, used by connect, disconnect and the destructor.
 */
#include "core/realtime/chat_realtime_client.h"

#include "base/async/detached.h"
#include "base/config/app_config.h"

#include "platform/pusher/pusher_client.h"
#include "platform/pusher/socket_url.h"

namespace qorvel {

namespace {

bool looksLikeObject(const std::string& text) {
  // start is where the whitespace scan begins: 3 after a leading mark, else 0.
  const std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // a byte order mark
  const auto at = text.find_first_not_of(" \t\n\r", start);
  // Empty or all-whitespace text gives false; e.g. "  {}" gives true and "[1]" gives false.
  return at != std::string::npos && text[at] == '{';
}

}  // namespace

ChatRealtimeClient::Endpoints ChatRealtimeClient::defaultEndpoints() {
  return Endpoints{.socketUrl = QUrl(AppConfig::realtimeUrl()),
                   .authorizationUrl = QUrl(AppConfig::reverbAuthorizationUrl()),
                   .reconnectDelay = std::chrono::milliseconds(1000)};
}

ChatRealtimeClient::ChatRealtimeClient() : ChatRealtimeClient(defaultEndpoints()) {}

ChatRealtimeClient::ChatRealtimeClient(Endpoints endpoints) : endpoints_(std::move(endpoints)) {}

ChatRealtimeClient::~ChatRealtimeClient() {
  closeNow();
}

QCoro::Task<void> ChatRealtimeClient::connect(QString channelId, ErrorCallback onError,
                                              EventCallback onEvent, QString token,
                                              std::function<void()> onReconnect) {
  // Each call claims its number before awaiting, for the check that follows.
  const quint64 generation = ++generation_;
  co_await disconnect();
  // A later connect started while this one waited: it owns the instance now.
  if (generation != generation_) co_return;
  closeNow();

  // A fresh flag per connect, so the first connection of this connect never counts as a reconnect,
  // whatever earlier connects saw.
  auto hadConnection = std::make_shared<bool>(false);
  hadConnection_ = hadConnection;

  pusher::PusherOptions options;
  options.url = pusher::withClientQuery(endpoints_.socketUrl);
  options.auth.endpoint = endpoints_.authorizationUrl;
  options.auth.bearerToken = token;
  options.reconnectDelay = endpoints_.reconnectDelay;
  client_ = std::make_unique<pusher::PusherClient>(options);
  pusher::PusherClient* client = client_.get();
  const QString channel = channelName(channelId);
  channel_ = channel;

  // Shared by the connection and subscription error signals; without onError the error is dropped.
  auto report = [onError](const pusher::PusherError& error) {
    if (!onError) return;
    guarded([&] { onError(std::make_exception_ptr(pusher::PusherException(error))); },
            "realtime error callback");
  };
  // A connection failure is told, then the socket client asked to reconnect (it keeps
  // one attempt pending and honours refusals).
  QObject::connect(client, &pusher::PusherClient::connectionError, client,
                   [client, report](const pusher::PusherError& error) {
                     report(error);
                     client->reconnect();
                   });
  QObject::connect(client, &pusher::PusherClient::subscriptionError, client, report);

  eventSubscription_ = QObject::connect(
      client, &pusher::PusherClient::channelEvent, client,
      [channel, onEvent](const QString& eventChannel, const QString& name,
                         const pusher::FrameData& data) {
        // Events of other channels, non-object data, or a missing onEvent stop here.
        if (eventChannel != channel || !looksLikeObject(data.text) || !onEvent) return;
        guarded([&] { onEvent(name, data); }, "realtime event callback");
      });

  connectedSubscription_ =
      QObject::connect(client, &pusher::PusherClient::connectionEstablished, client,
                       [client, channel, hadConnection, onReconnect](const QString&) {
                         // Subscribes on every established connection, reconnects included.
                         client->subscribe(channel);
                         if (*hadConnection) {
                           if (onReconnect) guarded(onReconnect, "realtime reconnect callback");
                         } else {
                           *hadConnection = true;
                         }
                       });

  // Subscription waits for connectionEstablished, so nothing is subscribed yet when connect
  // returns.
  client->open();
}

QCoro::Task<void> ChatRealtimeClient::disconnect() {
  closeNow();
  co_return;
}

void ChatRealtimeClient::closeNow() {
  // The old client's event and connect handlers are cut before the client is torn down.
  QObject::disconnect(eventSubscription_);
  QObject::disconnect(connectedSubscription_);
  if (client_) {
    client_->disconnect();  // no handler of this connect runs any more
    if (!channel_.isEmpty()) client_->unsubscribe(channel_);
    client_->close();
    // Deleted later: this may run inside one of the client's own signals.
    client_.release()->deleteLater();
  }
  // Afterwards channel() is empty and a second call finds nothing to close.
  channel_.clear();
  hadConnection_.reset();
  eventSubscription_ = {};
  connectedSubscription_ = {};
}

}  // namespace qorvel
