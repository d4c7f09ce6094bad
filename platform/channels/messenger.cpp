#include "platform/channels/messenger.h"
#include "platform/channels/log_category.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QObject>

#include <array>
#include <exception>

namespace qorvel::channels {

namespace {

class LinkEnd;

}  // namespace

struct MessengerLink::State {
  // Queued work is posted to this object, so it dies with the link.
  std::unique_ptr<QObject> context = std::make_unique<QObject>();
  std::array<QHash<QString, MethodCallHandler>, 2> handlers;
  std::array<std::unique_ptr<LinkEnd>, 2> ends;
};

namespace {

using State = MessengerLink::State;

// Dropped once the link is being torn down (no context left).
void post(const std::shared_ptr<State>& state, std::function<void()> work) {
  if (!state->context) return;
  QMetaObject::invokeMethod(state->context.get(), std::move(work), Qt::QueuedConnection);
}

class LinkEnd final : public Messenger {
 public:
  LinkEnd(std::weak_ptr<State> state, int side) : state_(std::move(state)), side_(side) {}

  void send(const QString& channel, MethodCall call, ReplyHandler onReply) override {
    const auto state = state_.lock();
    if (!state) return;
    const int peer = 1 - side_;
    std::weak_ptr<State> weak = state;
    post(state, [weak, peer, channel, call = std::move(call), onReply = std::move(onReply)] {
      const auto state = weak.lock();
      if (!state) return;
      ReplyHandler deliver = [weak, onReply](MethodReply reply) {
        if (!onReply) return;
        const auto state = weak.lock();
        if (!state) return;
        post(state, [onReply, reply = std::move(reply)] { onReply(reply); });
      };
      const MethodCallHandler handler = state->handlers[peer].value(channel);
      if (!handler) {
        deliver(MethodReply::missingHandler());
        return;
      }
      auto result = std::make_unique<MethodResult>(std::move(deliver),
                                                   channel + QLatin1Char(' ') + call.method);
      try {
        handler(call, std::move(result));
      } catch (const std::exception& e) {
        qCWarning(lcChannels).noquote()
            << "handler of" << channel << call.method << "threw:" << e.what();
      } catch (...) {
        qCWarning(lcChannels).noquote() << "handler of" << channel << call.method << "threw";
      }
    });
  }

  void setHandler(const QString& channel, MethodCallHandler handler) override {
    const auto state = state_.lock();
    if (!state) return;
    if (handler)
      state->handlers[side_].insert(channel, std::move(handler));
    else
      state->handlers[side_].remove(channel);
  }

 private:
  std::weak_ptr<State> state_;
  int side_;
};

}  // namespace

MessengerLink::MessengerLink() : state_(std::make_shared<State>()) {
  state_->ends[0] = std::make_unique<LinkEnd>(state_, 0);
  state_->ends[1] = std::make_unique<LinkEnd>(state_, 1);
}

MessengerLink::~MessengerLink() {
  // Queued calls and replies die first, while both ends still stand: a caller
  // awaiting one fails at once (and may still use its end, whose sends are then
  // dropped), instead of on an event loop that may never run again.
  std::unique_ptr<QObject> context = std::move(state_->context);
  context.reset();
}

Messenger* MessengerLink::host() const {
  return state_->ends[0].get();
}
Messenger* MessengerLink::app() const {
  return state_->ends[1].get();
}

}  // namespace qorvel::channels
