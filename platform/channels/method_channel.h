#pragma once

#include "platform/channels/channel_errors.h"
#include "platform/channels/messenger.h"
#include "platform/channels/method_call.h"
#include "platform/channels/method_result.h"
#include "platform/channels/value.h"

#include <QCoroTask>
#include <QString>

namespace qorvel::channels {

// A named channel on one messenger end: calls the other end's handler, or
// serves calls from it.
class MethodChannel {
 public:
  MethodChannel(Messenger* messenger, QString name);

  const QString& name() const { return name_; }
  Messenger* messenger() const { return messenger_; }

  // Resolves with the reply's value; throws ChannelError, NotImplementedError
  // or MissingHostError (also when the link goes away before the reply: then at
  // once, from the link's teardown). Safe to drop the task or the channel while waiting.
  QCoro::Task<Value> invoke(QString method, Value arguments = {}) const;
  // Sends without awaiting; onReply may be empty.
  void invokeMethod(QString method, Value arguments = {}, ReplyHandler onReply = {}) const;

  // An empty handler removes the channel's handler.
  void setMethodCallHandler(MethodCallHandler handler) const;

 private:
  Messenger* messenger_;
  QString name_;
};

// Awaits one reply on a messenger: `MethodReply r = co_await awaitReply(...)`.
class ReplyAwaiter {
 public:
  ReplyAwaiter(Messenger* messenger, QString channel, MethodCall call);

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> waiting);
  MethodReply await_resume();

 private:
  struct Slot;
  Messenger* messenger_;
  QString channel_;
  MethodCall call_;
  std::shared_ptr<Slot> slot_;
};

}  // namespace qorvel::channels
