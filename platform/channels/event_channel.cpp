/*
 * Carries event streams over a Messenger as method calls on one channel name. The listening end
 * sends listen and cancel, and the serving end sends event, error and endOfStream back on the same
 * name. Each end keeps its state in a shared struct that the registered handlers capture instead
 * of the EventChannel itself. On the serving end, each listen makes a fresh EventSink::State and
 * switches the previous one off, so sinks handed out earlier drop what they send. On the listening
 * end, a generation number tells the reply to the newest listen apart from replies to older ones.
 */
#include "platform/channels/event_channel.h"

#include "platform/channels/channel_errors.h"

namespace qorvel::channels {

namespace {
// These are the method names used on the channel: the listening end sends the first two, and the
// serving end sends the other three.
const QString kListen = QStringLiteral("listen");
const QString kCancel = QStringLiteral("cancel");
const QString kEvent = QStringLiteral("event");
const QString kError = QStringLiteral("error");
const QString kEndOfStream = QStringLiteral("endOfStream");
}  // namespace

struct EventSink::State {
  Messenger* messenger;
  QString channel;
  bool active = true;
};

void EventSink::success(Value event) const {
  if (!active()) return;
  state_->messenger->send(state_->channel, MethodCall{kEvent, std::move(event)});
}

void EventSink::error(QString code, QString message, Value details) const {
  if (!active()) return;
  // The error event is a map with code, message and details, the keys that listen's error branch
  // reads back.
  ValueMap error{{"code", std::move(code)}, {"message", std::move(message)}};
  error.insert("details", std::move(details));
  state_->messenger->send(state_->channel, MethodCall{kError, std::move(error)});
}

void EventSink::endOfStream() const {
  if (!active()) return;
  // The sink is switched off before sending, so the stream ends once and any later success or
  // error is dropped.
  state_->active = false;
  state_->messenger->send(state_->channel, MethodCall{kEndOfStream, {}});
}

bool EventSink::active() const {
  return state_ && state_->active;
}

struct EventChannel::ServeState {
  StreamHandler handler;
  std::shared_ptr<EventSink::State> current;

  // Ends the current listener; true when there was one.
  bool stop(const Value& arguments) {
    if (!current) return false;
    // The sink goes inactive before onCancel runs, so a sink the handler kept already drops what
    // it sends.
    current->active = false;
    current.reset();
    if (handler.onCancel) handler.onCancel(arguments);
    return true;
  }
};

struct EventChannel::ListenState {
  EventHandler onEvent;
  StreamErrorHandler onError;
  bool listening = false;
  // Tells a late reply to an earlier listen apart from the current one.
  quint64 generation = 0;

  void fail(std::exception_ptr error) const {
    if (onError) {
      // A copy is called, so a handler that calls listen and replaces onError does not destroy the
      // function while it runs.
      const StreamErrorHandler handler = onError;
      handler(std::move(error));
    }
  }
};

EventChannel::EventChannel(Messenger* messenger, QString name)
    : messenger_(messenger), name_(std::move(name)) {}

EventChannel::~EventChannel() {
  if (serve_) {
    // The owner is being torn down: no callbacks into it any more.
    messenger_->setHandler(name_, {});
    // Sinks still held elsewhere stop sending once the channel is gone.
    if (serve_->current) serve_->current->active = false;
  }
  cancel();
}

void EventChannel::setStreamHandler(StreamHandler handler) {
  if (!serve_) serve_ = std::make_shared<ServeState>();
  serve_->handler = std::move(handler);
  const auto serve = serve_;
  Messenger* messenger = messenger_;
  const QString name = name_;
  messenger_->setHandler(name_, [serve, messenger, name](const MethodCall& call,
                                                         std::unique_ptr<MethodResult> result) {
    if (call.method == kListen) {
      // A new listen first ends the previous listener, whose onCancel gets empty arguments.
      serve->stop(Value());
      serve->current = std::make_shared<EventSink::State>(EventSink::State{messenger, name});
      if (serve->handler.onListen)
        serve->handler.onListen(call.arguments, EventSink(serve->current));
      result->success();
    } else if (call.method == kCancel) {
      serve->stop(call.arguments);
      result->success();
    } else {
      // Any other method is answered as not implemented, which valueOrThrow on the calling side
      // turns into NotImplementedError.
      result->notImplemented();
    }
  });
}

void EventChannel::listen(EventHandler onEvent, StreamErrorHandler onError, Value arguments) {
  if (!listen_) listen_ = std::make_shared<ListenState>();
  const auto state = listen_;
  state->onEvent = std::move(onEvent);
  state->onError = std::move(onError);
  state->listening = true;
  const quint64 generation = ++state->generation;
  const QString name = name_;

  messenger_->setHandler(
      name_, [state, name](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        // Every incoming message is answered, even one that is then dropped because listening has
        // ended.
        result->success();
        if (!state->listening) return;
        if (call.method == kEvent) {
          const EventHandler handler = state->onEvent;
          if (handler) handler(call.arguments);
        } else if (call.method == kError) {
          // A missing key or a value that is not text gives an empty string.
          const auto field = [&](const char* key) {
            const Value* v = call.arguments.find(QString::fromLatin1(key));
            return v && v->ifString() ? *v->ifString() : QString();
          };
          const Value* details = call.arguments.find(QStringLiteral("details"));
          // Error events are reported as a ChannelError on method "event": channel c with code x
          // and message y reads "c event failed: x y".
          state->fail(std::make_exception_ptr(ChannelError(
              name, kEvent, field("code"), field("message"), details ? *details : Value())));
        } else if (call.method == kEndOfStream) {
          // The handler stays registered but ignores later messages, and cancel() then returns
          // early without sending a cancel.
          state->listening = false;
        }
      });

  messenger_->send(name_, MethodCall{kListen, std::move(arguments)},
                   [state, name, generation](MethodReply reply) {
                     // For example, listening twice raises generation to 1 and then 2; a reply to
                     // the first listen that arrives later carries 1 and is ignored.
                     if (!state->listening || state->generation != generation) return;
                     try {
                       // The value of a successful reply is discarded; only failures reach
                       // onError.
                       valueOrThrow(name, kListen, std::move(reply));
                     } catch (...) {
                       state->fail(std::current_exception());
                     }
                   });
}

void EventChannel::cancel() {
  if (!listen_ || !listen_->listening) return;
  listen_->listening = false;
  // The generation is bumped so that a reply still pending for the last listen is ignored.
  ++listen_->generation;
  messenger_->setHandler(name_, {});
  messenger_->send(name_, MethodCall{kCancel, {}});
}

bool EventChannel::listening() const {
  return listen_ && listen_->listening;
}

}  // namespace qorvel::channels
