/*
 * Runs a Pusher-protocol connection over a SocketLink. openSocket creates a socket and starts the
 * handshake timer. onTextMessage parses and dispatches frames, and onEstablished records the
 * socket id and activity timeout, bumps connectionSerial_ and requests every wanted channel again.
 * Entries in channels_ outlive connections, so wanted channels survive reconnects. Single-shot
 * timers ping after silence, drop the socket when a pong or the handshake is missing, and reopen
 * the socket after a delay. Comparisons against socket_ and connectionSerial_ discard callbacks
 * that belong to a replaced socket or an earlier connection.
 */
#include "platform/pusher/pusher_client.h"
#include "platform/json/bounded_json.h"

#include "platform/pusher/close_codes.h"
#include "platform/pusher/retry_delay.h"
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

// A non-object, a missing key or a non-string value all give an empty string, which callers treat
// as absent.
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
  // An unsigned value past INT64_MAX saturates rather than wraps: 2^64-1 comes back as INT64_MAX,
  // not -1.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
    return INT64_MAX;
  return it->get<std::int64_t>();
}

// A protocol code or status: absent when it does not fit.
std::optional<int> smallInteger(const Json& object, const char* key) {
  const auto value = integer(object, key);
  // Out-of-range values become absent rather than truncated; int(4294967297) would otherwise read
  // as 1.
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

// A signature that did not come for a reason that may pass: no answer, a server fault, a
// time-out or too many requests. Any other answer is the endpoint's refusal.
bool passingAuthFailure(const PusherError& error) {
  // No status means no HTTP answer at all (a transport failure or no network), so a retry may
  // succeed.
  if (!error.status) return true;
  const int status = *error.status;
  // For example, 503 or 429 is retried, while 401 or 403 counts as a final refusal.
  return status >= 500 || status == 408 || status == 429;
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
    // Any incoming frame stops this timer through noteActivity; if none comes, the socket is
    // dropped.
    pongTimer_.start(options_.pongTimeout);
  });
  QObject::connect(&pongTimer_, &QTimer::timeout, this, [this] {
    // A lost pong reconnects at once (delay zero) instead of waiting for the growing delay.
    dropSocket(
        failure(PusherError::Kind::timeout, QStringLiteral("no pong from the realtime server")),
        milliseconds(0));
  });
  QObject::connect(&handshakeTimer_, &QTimer::timeout, this, [this] {
    dropSocket(failure(PusherError::Kind::timeout,
                       QStringLiteral("the realtime server did not complete the handshake")));
  });
  QObject::connect(&reconnectTimer_, &QTimer::timeout, this, [this] { openSocket(); });
}

PusherClient::~PusherClient() {
  // Set first so that nothing run from here can schedule a reconnect.
  closing_ = true;
  releaseSocket();
}

void PusherClient::open() {
  closing_ = false;
  if (state_ == State::connecting || state_ == State::connected) return;
  reconnectTimer_.stop();
  // Reset on open: connectionsSinceOpen_ decides when reconnected is emitted, and failedAttempts_
  // drives the reconnect delay.
  connectionsSinceOpen_ = 0;
  failedAttempts_ = 0;
  openSocket();
}

void PusherClient::close() {
  closing_ = true;
  reconnectTimer_.stop();
  stopAuthRetries();
  releaseSocket();
  // Entries are kept so a later open subscribes them again; only their live flag is cleared.
  for (auto& [name, entry] : channels_) entry.subscribed = false;
  socketId_.clear();
  setState(State::disconnected);
}

void PusherClient::reconnect() {
  // Allowed only from unavailable with no wait pending, so repeated calls cannot stack reconnects
  // or raise the delay twice.
  if (closing_ || state_ != State::unavailable || reconnectTimer_.isActive()) return;
  scheduleReconnect(nextReconnectDelay());
}

std::optional<milliseconds> PusherClient::authRetryDelay(const QString& channel) const {
  const auto it = channels_.find(channel);
  if (it == channels_.end() || !it->second.authRetry || !it->second.authRetry->isActive())
    return std::nullopt;
  return it->second.authRetry->intervalAsDuration();
}

void PusherClient::subscribe(const QString& channel) {
  auto [it, inserted] = channels_.try_emplace(channel);
  // Skips a channel that is already live or already requested on this connection; a request from
  // an earlier connection, or one cleared after failed auth, is sent again.
  if (!inserted && (it->second.subscribed || it->second.requestedOn == connectionSerial_)) return;
  // While not connected, the entry alone is enough, because onEstablished requests it later.
  if (state_ == State::connected) requestSubscription(channel);
}

void PusherClient::unsubscribe(const QString& channel) {
  // Erasing also destroys the entry's authRetry timer, so no retry fires for a dropped channel.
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
  // The state goes to connecting first, so listeners see connecting and then unavailable, and the
  // usual backoff applies.
  if (!socket) {
    setState(State::connecting);
    dropSocket(failure(PusherError::Kind::transport,
                       QStringLiteral("no network: ") + network::networkModuleError()));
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
  // Frames from a released socket whose deletion is still pending are ignored.
  if (socket != socket_) return;
  noteActivity();
  // The frame's storage is taken over from the previous frame and handed on to the next;
  // a frame read while this one is being handled (a nested event loop) gets its own.
  static thread_local Frame spare;
  Frame frame = std::move(spare);
  const auto keep = qScopeGuard([&] {
    // Runs on every return path, including the dropped-frame one; storage grown past
    // kKeptFrameData is freed rather than kept.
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
    // Remembered because the close that follows may carry no Pusher code; onSocketGone then uses
    // this code to pick the action.
    if (code) lastErrorCode_ = code;
    emit connectionError(failure(PusherError::Kind::protocol, text(data, "message"), code));
  } else if (!frame.channel.isEmpty()) {
    onChannelFrame(frame);
  }
}

void PusherClient::onEstablished(const Json& data) {
  // A repeated connection_established on a live connection is ignored, so the serial is not bumped
  // twice.
  if (state_ == State::connected) return;
  handshakeTimer_.stop();
  socketId_ = text(data, "socket_id");
  // A configured override wins; a missing, zero or negative server value falls back to the
  // default.
  if (options_.activityTimeoutOverride) {
    activityTimeout_ = *options_.activityTimeoutOverride;
  } else if (const auto seconds = integer(data, "activity_timeout"); seconds && *seconds > 0) {
    // A server's figure past an hour would overflow the ping timer's milliseconds
    // (or come close enough that no ping is ever sent), so it is held to that.
    activityTimeout_ = std::chrono::seconds(std::min<qint64>(*seconds, kMaxActivityTimeoutSeconds));
  } else {
    activityTimeout_ = options_.defaultActivityTimeout;
  }
  // The new serial makes every earlier requestedOn stale and marks signatures still in flight as
  // belonging to the old connection.
  ++connectionSerial_;
  failedAttempts_ = 0;
  stopAuthRetries();
  setState(State::connected);
  noteActivity();
  // Listeners of the signals below may close, reopen or delete the client; the QPointer and serial
  // checks stop this method if they do.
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
  // Names are copied first because requestSubscription can reach listeners synchronously
  // (authorize may fail at once), and they may change channels_.
  for (const auto& [name, entry] : channels_) wanted.push_back(name);
  for (const QString& name : wanted) {
    const auto it = channels_.find(name);
    // Checked again because a listener may have removed the channel or requested it on this
    // connection.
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
    // Internal events take the public prefix, so "pusher_internal:subscription_succeeded" becomes
    // "pusher:subscription_succeeded" and matches just below.
    event = QStringLiteral("pusher:") + event.mid(int(qstrlen("pusher_internal:")));
  }
  if (event == QLatin1String("pusher:subscription_succeeded")) {
    it->second.subscribed = true;
    it->second.authFailures = 0;
    const QPointer<PusherClient> self(this);
    emit subscribed(frame.channel);
    // If a listener deleted the client or unsubscribed, channelEvent is not emitted.
    if (!self || !channels_.count(frame.channel)) return;
  }
  emit channelEvent(frame.channel, event, frame.data);
}

void PusherClient::requestSubscription(const QString& channel) {
  auto it = channels_.find(channel);
  if (it == channels_.end()) return;
  // Marked before authorising, so a second subscribe on this connection is skipped while the
  // signature is pending.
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
          // Without a retry nothing would come live on this channel until the next
          // connection.
          if (passingAuthFailure(*error)) scheduleAuthRetry(channel, current->second);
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
  // Without a connected socket the frame is dropped, not queued; wanted channels are requested
  // again by onEstablished.
  if (!socket_ || !socket_->isConnected()) return;
  socket_->sendText(encodeFrame(event, data));
}

void PusherClient::onSocketGone(network::SocketLink* socket) {
  if (socket != socket_) return;  // a socket already handled or replaced
  int code = socket->closeCode();
  // A close without a Pusher code takes the code of an earlier pusher:error: error 4001 followed
  // by close 1006 gives stop.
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
  std::optional<milliseconds> delay;  // the growing one, also for 4100-4199
  if (action == CloseAction::immediate) delay = milliseconds(0);
  // A refusal ends in failed with no reconnect timer; only open() starts the client again.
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

void PusherClient::dropSocket(const PusherError& error, std::optional<milliseconds> reconnectDelay) {
  releaseSocket();
  // Retries stop because any new signature would be for the old socket id.
  stopAuthRetries();
  socketId_.clear();
  for (auto& [name, entry] : channels_) entry.subscribed = false;
  // When closing, the cleanup above still runs, but no state change, reconnect or error follows.
  if (closing_) return;
  setState(State::unavailable);
  // Scheduled before the error is told, so that a listener asking for a reconnection finds
  // this wait already pending.
  scheduleReconnect(reconnectDelay ? *reconnectDelay : nextReconnectDelay());
  emit connectionError(error);
}

void PusherClient::scheduleReconnect(milliseconds delay) {
  if (closing_ || state_ != State::unavailable || reconnectTimer_.isActive()) return;
  reconnectTimer_.start(delay);
}

milliseconds PusherClient::nextReconnectDelay() {
  // The attempt count grows with each scheduled reconnect and is reset only by open and
  // onEstablished.
  return retryDelay(failedAttempts_++, options_.reconnectDelay, options_.maxReconnectDelay);
}

void PusherClient::scheduleAuthRetry(const QString& channel, ChannelEntry& entry) {
  // Made once per entry and owned by it, so erasing the channel also disposes of the timer.
  if (!entry.authRetry) {
    entry.authRetry = std::make_unique<QTimer>();
    entry.authRetry->setSingleShot(true);
    QObject::connect(entry.authRetry.get(), &QTimer::timeout, this, [this, channel] {
      const auto it = channels_.find(channel);
      // Skipped if the channel was removed or became live, the link is down, or a request is
      // already out on this connection.
      if (it == channels_.end() || it->second.subscribed || state_ != State::connected ||
          it->second.requestedOn == connectionSerial_) {
        return;
      }
      requestSubscription(channel);
    });
  }
  entry.authRetry->start(
      retryDelay(entry.authFailures++, options_.authRetryDelay, options_.maxAuthRetryDelay));
}

void PusherClient::stopAuthRetries() {
  for (auto& [name, entry] : channels_) {
    entry.authFailures = 0;
    if (entry.authRetry) entry.authRetry->stop();
  }
}

void PusherClient::releaseSocket() {
  activityTimer_.stop();
  pongTimer_.stop();
  handshakeTimer_.stop();
  network::SocketLink* socket = socket_;
  // Cleared before shut, so any callback the old socket still makes fails the socket_ comparison.
  socket_ = nullptr;
  if (!socket) return;
  socket->shut();
  // Deleted later rather than now because this may run inside one of that socket's own signal
  // handlers.
  socket->deleteLater();
}

}  // namespace qorvel::pusher
