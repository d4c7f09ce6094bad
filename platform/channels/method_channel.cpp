#include "platform/channels/method_channel.h"

#include <optional>
#include <utility>

namespace qorvel::channels {

struct ReplyAwaiter::Slot {
  std::optional<MethodReply> reply;
  std::coroutine_handle<> waiting;
  bool suspending = false;  // inside await_suspend: an answer there must not resume

  void finish(MethodReply answer) {
    if (!waiting) return;
    reply = std::move(answer);
    const std::coroutine_handle<> resumed = std::exchange(waiting, {});
    if (!suspending) resumed.resume();
  }
};

ReplyAwaiter::ReplyAwaiter(Messenger* messenger, QString channel, MethodCall call)
    : messenger_(messenger),
      channel_(std::move(channel)),
      call_(std::move(call)),
      slot_(std::make_shared<Slot>()) {}

bool ReplyAwaiter::await_suspend(std::coroutine_handle<> waiting) {
  slot_->waiting = waiting;
  slot_->suspending = true;
  {
    // Every copy of the reply handler shares one guard. When the last copy goes
    // without having replied (the link went away with the call, or was gone
    // already), the caller gets the "missing host" failure right then, instead
    // of waiting for good.
    struct Guard {
      std::weak_ptr<Slot> slot;
      ~Guard() {
        if (const auto locked = slot.lock()) locked->finish(MethodReply::missingHandler());
      }
    };
    // The slot dies with the awaiting frame; a late reply then finds nobody.
    auto guard = std::make_shared<Guard>();
    guard->slot = slot_;
    messenger_->send(channel_, std::move(call_), [guard](MethodReply reply) {
      if (const auto slot = guard->slot.lock()) slot->finish(std::move(reply));
    });
  }
  slot_->suspending = false;
  // Answered already (a dead link drops the call inside send): go on without suspending.
  return !slot_->reply.has_value();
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
