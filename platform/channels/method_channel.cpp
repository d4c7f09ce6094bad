#include "platform/channels/method_channel.h"

#include <QCoreApplication>
#include <QTimer>

#include <optional>
#include <utility>

namespace qorvel::channels {

struct ReplyAwaiter::Slot {
  std::optional<MethodReply> reply;
  std::coroutine_handle<> waiting;
};

ReplyAwaiter::ReplyAwaiter(Messenger* messenger, QString channel, MethodCall call)
    : messenger_(messenger),
      channel_(std::move(channel)),
      call_(std::move(call)),
      slot_(std::make_shared<Slot>()) {}

void ReplyAwaiter::await_suspend(std::coroutine_handle<> waiting) {
  slot_->waiting = waiting;
  // Every copy of the reply handler shares one guard. When the last copy goes
  // without having replied (the link went away with the call), the caller gets
  // the "missing host" failure instead of waiting for good; later, on the event
  // loop, as the link may be half torn down right then.
  struct Guard {
    std::weak_ptr<Slot> slot;
    ~Guard() {
      const auto locked = slot.lock();
      if (!locked || !locked->waiting) return;
      QTimer::singleShot(0, QCoreApplication::instance(), [weak = slot] {
        const auto slot = weak.lock();
        if (!slot || !slot->waiting) return;
        slot->reply = MethodReply::missingHandler();
        std::exchange(slot->waiting, {}).resume();
      });
    }
  };
  // The slot dies with the awaiting frame; a late reply then finds nobody.
  auto guard = std::make_shared<Guard>();
  guard->slot = slot_;
  messenger_->send(channel_, std::move(call_), [guard](MethodReply reply) {
    const auto slot = guard->slot.lock();
    if (!slot || !slot->waiting) return;
    slot->reply = std::move(reply);
    std::exchange(slot->waiting, {}).resume();
  });
}

MethodReply ReplyAwaiter::await_resume() {
  return std::move(*slot_->reply);
}

namespace {

QCoro::Task<Value> invokeOn(Messenger* messenger, QString channel, MethodCall call) {
  const QString method = call.method;
  MethodReply reply = co_await ReplyAwaiter(messenger, channel, std::move(call));
  co_return valueOrThrow(channel, method, std::move(reply));
}

}  // namespace

MethodChannel::MethodChannel(Messenger* messenger, QString name)
    : messenger_(messenger), name_(std::move(name)) {}

QCoro::Task<Value> MethodChannel::invoke(QString method, Value arguments) const {
  return invokeOn(messenger_, name_, MethodCall{std::move(method), std::move(arguments)});
}

void MethodChannel::invokeMethod(QString method, Value arguments, ReplyHandler onReply) const {
  messenger_->send(name_, MethodCall{std::move(method), std::move(arguments)}, std::move(onReply));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
  messenger_->setHandler(name_, std::move(handler));
}

}  // namespace qorvel::channels
