#include "platform/channels/method_channel.h"

#include <optional>
#include <utility>

namespace qorvel::channels {

struct ReplyAwaiter::Slot {
  std::optional<MethodReply> reply;
  std::coroutine_handle<> waiting;
};

ReplyAwaiter::ReplyAwaiter(Messenger* messenger, QString channel, MethodCall call)
    : _messenger(messenger),
      _channel(std::move(channel)),
      _call(std::move(call)),
      _slot(std::make_shared<Slot>()) {}

void ReplyAwaiter::await_suspend(std::coroutine_handle<> waiting) {
  _slot->waiting = waiting;
  // The slot dies with the awaiting frame; a late reply then finds nobody.
  std::weak_ptr<Slot> weak = _slot;
  _messenger->send(_channel, std::move(_call), [weak](MethodReply reply) {
    const auto slot = weak.lock();
    if (!slot || !slot->waiting) return;
    slot->reply = std::move(reply);
    std::exchange(slot->waiting, {}).resume();
  });
}

MethodReply ReplyAwaiter::await_resume() {
  return std::move(*_slot->reply);
}

namespace {

QCoro::Task<Value> invokeOn(Messenger* messenger, QString channel, MethodCall call) {
  const QString method = call.method;
  MethodReply reply = co_await ReplyAwaiter(messenger, channel, std::move(call));
  co_return valueOrThrow(channel, method, std::move(reply));
}

}  // namespace

MethodChannel::MethodChannel(Messenger* messenger, QString name)
    : _messenger(messenger), _name(std::move(name)) {}

QCoro::Task<Value> MethodChannel::invoke(QString method, Value arguments) const {
  return invokeOn(_messenger, _name, MethodCall{std::move(method), std::move(arguments)});
}

void MethodChannel::invokeMethod(QString method, Value arguments, ReplyHandler onReply) const {
  _messenger->send(_name, MethodCall{std::move(method), std::move(arguments)}, std::move(onReply));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
  _messenger->setHandler(_name, std::move(handler));
}

}  // namespace qorvel::channels
