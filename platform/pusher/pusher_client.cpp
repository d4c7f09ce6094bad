#include "platform/pusher/pusher_client.h"
#include "platform/json/bounded_json.h"

#include "platform/pusher/close_codes.h"
#include "platform/network/network_module.h"
#include "platform/network/socket_link.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace qorvel::pusher {

Q_LOGGING_CATEGORY(lcPusher, "qorvel.pusher")

namespace {

using std::chrono::milliseconds;

QString text(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

constexpr qint64 kMaxActivityTimeoutSeconds = 3600;

// A frame's data storage kept for the next frame; what a rare large frame grew is let go.
constexpr std::size_t kKeptFrameData = 64 * 1024;

// Read whole: a 64-bit value is never cut down to a different small one.
std::optional<qint64> integer(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
    return INT64_MAX;
  return it->get<std::int64_t>();
}

// A protocol code or status: absent when it does not fit.
std::optional<int> smallInteger(const Json& object, const char* key) {
  const auto value = integer(object, key);
  if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
  return int(*value);
}

PusherError failure(PusherError::Kind kind, QString message, std::optional<int> code = {},
                    std::optional<int> status = {}, QString channel = {}) {
  PusherError error;
  error.kind = kind;
  error.message = std::move(message);
  error.code = code;
  error.status = status;
  error.channel = std::move(channel);
  return error;
}

bool needsAuth(const QString& channel) {
  return channel.startsWith(QLatin1String("private-")) ||
         channel.startsWith(QLatin1String("presence-"));
}

}  // namespace

PusherClient::PusherClient(PusherOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      authorizer_(new ChannelAuthorizer(options_.auth, this)),
      activityTimeout_(options_.defaultActivityTimeout) {
  for (QTimer* timer : {&activityTimer_, &pongTimer_, &handshakeTimer_, &reconnectTimer_}) {
    timer->setSingleShot(true);
  }
  QObject::connect(&activityTimer_, &QTimer::timeout, this, [this] {
    // Silence for a whole activity time-out: ask the server whether it is still there.
    send(QStringLiteral("pusher:ping"), Json::object());
    pongTimer_.start(options_.pongTimeout);
  });
  QObject::connect(&pongTimer_, &QTimer::timeout, this, [this] {
    dropSocket(
        failure(PusherError::Kind::timeout, QStringLiteral("no pong from the realtime server")),
        milliseconds(0));
  });
  QObject::connect(&handshakeTimer_, &QTimer::timeout, this, [this] {
    dropSocket(failure(PusherError::Kind::timeout,
                       QStringLiteral("the realtime server did not complete the handshake")),
               options_.reconnectDelay);
  });
  QObject::connect(&reconnectTimer_, &QTimer::timeout, this, [this] { openSocket(); });
}

PusherClient::~PusherClient() {
  closing_ = true;
  releaseSocket();
}

void PusherClient::open() {
  closing_ = false;
  if (state_ == State::connecting || state_ == State::connected) return;
  reconnectTimer_.stop();
  connectionsSinceOpen_ = 0;
  backOffSteps_ = 0;
  openSocket();
}

void PusherClient::close() {
  closing_ = true;
  reconnectTimer_.stop();
  releaseSocket();
  for (auto& [name, entry] : channels_) entry.subscribed = false;
  socketId_.clear();
  setState(State::disconnected);
}

void PusherClient::reconnect() {
  if (closing_ || state_ != State::unavailable || reconnectTimer_.isActive()) return;
  scheduleReconnect(options_.reconnectDelay);
}

void PusherClient::subscribe(const QString& channel) {
  auto [it, inserted] = channels_.try_emplace(channel);
  if (!inserted && (it->second.subscribed || it->second.requestedOn == connectionSerial_)) return;
  if (state_ == State::connected) requestSubscription(channel);
}

void PusherClient::unsubscribe(const QString& channel) {
  if (channels_.erase(channel) == 0) return;
  if (state_ == State::connected) {
    send(QStringLiteral("pusher:unsubscribe"), Json{{"channel", channel.toStdString()}});
  }
}

bool PusherClient::isSubscribed(const QString& channel) const {
  const auto it = channels_.find(channel);
  return it != channels_.end() && it->second.subscribed;
}

void PusherClient::openSocket() {
  releaseSocket();
  lastErrorCode_.reset();
  network::SocketLink* socket = network::makeSocketLink(this);
  if (!socket) {
    setState(State::connecting);
    dropSocket(failure(PusherError::Kind::transport,
                       QStringLiteral("no network: ") + network::networkModuleError()),
               options_.reconnectDelay);
    return;
  }
  socket_ = socket;
  setState(State::connecting);
  if (socket_ != socket) return;  // closed by a listener of the state change
  handshakeTimer_.start(options_.handshakeTimeout);
  // Far above any real frame, far below Qt's 2 GiB default.
  socket->open(options_.url, boundedjson::kMaxBytes,
               {[this, socket](const QString& message) { onTextMessage(socket, message); },
                [this, socket] { onSocketGone(socket); }});
}

void PusherClient::setState(State state) {
  if (state_ == state) return;
  state_ = state;
  emit stateChanged(state);
}

void PusherClient::noteActivity() {
  pongTimer_.stop();
  if (state_ == State::connected) activityTimer_.start(activityTimeout_);
}

void PusherClient::onTextMessage(network::SocketLink* socket, const QString& message) {
  if (socket != socket_) return;
  noteActivity();
  // The frame's storage is taken over from the previous frame and handed on to the next;
  // a frame read while this one is being handled (a nested event loop) gets its own.
  static thread_local Frame spare;
  Frame frame = std::move(spare);
  const auto keep = qScopeGuard([&] {
    if (frame.data.text.capacity() <= kKeptFrameData) spare = std::move(frame);
  });
  if (!parseFrame(message, frame)) {
    qCWarning(lcPusher) << "realtime frame dropped: not a protocol message";
    return;
  }
  const QString& event = frame.event;
  if (event == QLatin1String("pusher:connection_established")) {
    onEstablished(frame.data.json());
  } else if (event == QLatin1String("pusher:ping")) {
    send(QStringLiteral("pusher:pong"), Json::object());
  } else if (event == QLatin1String("pusher:pong")) {
    // noteActivity() already stopped the pong timer.
  } else if (event == QLatin1String("pusher:error")) {
    const Json data = frame.data.json();
    const std::optional<int> code = smallInteger(data, "code");
    if (code) lastErrorCode_ = code;
    emit connectionError(failure(PusherError::Kind::protocol, text(data, "message"), code));
  } else if (!frame.channel.isEmpty()) {
    onChannelFrame(frame);
  }
}

void PusherClient::onEstablished(const Json& data) {
  if (state_ == State::connected) return;
  handshakeTimer_.stop();
  socketId_ = text(data, "socket_id");
  if (options_.activityTimeoutOverride) {
    activityTimeout_ = *options_.activityTimeoutOverride;
  } else if (const auto seconds = integer(data, "activity_timeout"); seconds && *seconds > 0) {
    // A server's figure past an hour would overflow the ping timer's milliseconds
    // (or come close enough that no ping is ever sent), so it is held to that.
    activityTimeout_ = std::chrono::seconds(std::min<qint64>(*seconds, kMaxActivityTimeoutSeconds));
  } else {
    activityTimeout_ = options_.defaultActivityTimeout;
  }
  ++connectionSerial_;
  backOffSteps_ = 0;
  setState(State::connected);
  noteActivity();
  const QPointer<PusherClient> self(this);
  const quint64 serial = connectionSerial_;
  emit connectionEstablished(socketId_);
  if (!self || serial != connectionSerial_) return;
  if (++connectionsSinceOpen_ > 1) {
    emit reconnected();
    if (!self || serial != connectionSerial_) return;
  }
  // Re-subscribe everything the owner still wants on this new connection.
  std::vector<QString> wanted;
  for (const auto& [name, entry] : channels_) wanted.push_back(name);
  for (const QString& name : wanted) {
    const auto it = channels_.find(name);
    if (it != channels_.end() && it->second.requestedOn != connectionSerial_) {
      requestSubscription(name);
    }
  }
}

void PusherClient::onChannelFrame(const Frame& frame) {
  const auto it = channels_.find(frame.channel);
  if (it == channels_.end()) return;  // not (or no longer) subscribed here
  QString event = frame.event;
  if (isClientEvent(event)) return;
  if (event == QLatin1String("pusher:subscription_error")) {
    const Json data = frame.data.json();
    const QString message = text(data, "error");
    emit subscriptionError(
        failure(PusherError::Kind::subscription,
                message.isEmpty() ? QStringLiteral("subscription refused") : message, std::nullopt,
                smallInteger(data, "status"), frame.channel));
    return;
  }
  if (event.startsWith(QLatin1String("pusher_internal:"))) {
    event = QStringLiteral("pusher:") + event.mid(int(qstrlen("pusher_internal:")));
  }
  if (event == QLatin1String("pusher:subscription_succeeded")) {
    it->second.subscribed = true;
    const QPointer<PusherClient> self(this);
    emit subscribed(frame.channel);
    if (!self || !channels_.count(frame.channel)) return;
  }
  emit channelEvent(frame.channel, event, frame.data);
}

void PusherClient::requestSubscription(const QString& channel) {
  auto it = channels_.find(channel);
  if (it == channels_.end()) return;
  it->second.requestedOn = connectionSerial_;
  if (!needsAuth(channel)) {
    sendSubscribe(channel, nullptr);
    return;
  }
  const quint64 serial = connectionSerial_;
  authorizer_->authorize(
      socketId_, channel,
      [this, channel, serial](std::optional<ChannelAuth> auth, std::optional<PusherError> error) {
        // A late signature belongs to a connection or wish that may be gone.
        const auto current = channels_.find(channel);
        if (serial != connectionSerial_ || state_ != State::connected ||
            current == channels_.end() || current->second.requestedOn != serial) {
          return;
        }
        if (!auth) {
          current->second.requestedOn = 0;  // a later subscribe() may try again
          emit subscriptionError(*error);
          return;
        }
        sendSubscribe(channel, &*auth);
      });
}

void PusherClient::sendSubscribe(const QString& channel, const ChannelAuth* auth) {
  Json data = Json::object();
  if (auth) {
    data["auth"] = auth->auth.toStdString();
    if (auth->channelData) data["channel_data"] = auth->channelData->toStdString();
  }
  data["channel"] = channel.toStdString();
  send(QStringLiteral("pusher:subscribe"), data);
}

void PusherClient::send(const QString& event, const Json& data) {
  if (!socket_ || !socket_->isConnected()) return;
  socket_->sendText(encodeFrame(event, data));
}

void PusherClient::onSocketGone(network::SocketLink* socket) {
  if (socket != socket_) return;  // a socket already handled or replaced
  int code = socket->closeCode();
  if (!isPusherCode(code) && lastErrorCode_ && isPusherCode(*lastErrorCode_)) {
    code = *lastErrorCode_;
  }
  const QString reason =
      socket->closeReason().isEmpty() ? socket->errorString() : socket->closeReason();
  const CloseAction action = closeActionFor(code);
  const bool refused = action == CloseAction::stop;
  const PusherError error =
      failure(refused ? PusherError::Kind::refused : PusherError::Kind::transport,
              reason.isEmpty() ? QStringLiteral("connection closed") : reason, code);
  milliseconds delay = options_.reconnectDelay;
  if (action == CloseAction::immediate) delay = milliseconds(0);
  if (action == CloseAction::backOff) {
    delay = std::min(options_.maxReconnectDelay,
                     options_.reconnectDelay * (1 << std::min(backOffSteps_, 16)));
    ++backOffSteps_;
  }
  if (refused) {
    releaseSocket();
    socketId_.clear();
    for (auto& [name, entry] : channels_) entry.subscribed = false;
    setState(State::failed);
    emit connectionError(error);
    return;
  }
  dropSocket(error, delay);
}

void PusherClient::dropSocket(const PusherError& error, milliseconds reconnectDelay) {
  releaseSocket();
  socketId_.clear();
  for (auto& [name, entry] : channels_) entry.subscribed = false;
  if (closing_) return;
  setState(State::unavailable);
  const QPointer<PusherClient> self(this);
  emit connectionError(error);
  if (!self) return;
  scheduleReconnect(reconnectDelay);
}

void PusherClient::scheduleReconnect(milliseconds delay) {
  if (closing_ || state_ != State::unavailable || reconnectTimer_.isActive()) return;
  reconnectTimer_.start(delay);
}

void PusherClient::releaseSocket() {
  activityTimer_.stop();
  pongTimer_.stop();
  handshakeTimer_.stop();
  network::SocketLink* socket = socket_;
  socket_ = nullptr;
  if (!socket) return;
  socket->shut();
  socket->deleteLater();
}

}  // namespace qorvel::pusher
