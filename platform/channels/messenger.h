#pragma once

#include "platform/channels/method_call.h"
#include "platform/channels/method_result.h"

#include <QString>

#include <functional>
#include <memory>

namespace qorvel::channels {

using MethodCallHandler = std::function<void(const MethodCall&, std::unique_ptr<MethodResult>)>;

// One side's end of the link between host and application: it sends calls to
// the handlers registered on the other end, and holds this end's handlers by
// channel name. Calls and replies are always delivered later on the main
// event loop, never from inside send() or inside an answer.
class Messenger {
 public:
  virtual ~Messenger() = default;

  // onReply may be empty when no answer is wanted.
  virtual void send(const QString& channel, MethodCall call, ReplyHandler onReply = {}) = 0;
  // Replaces this end's handler for the channel; an empty handler removes it.
  virtual void setHandler(const QString& channel, MethodCallHandler handler) = 0;
};

// The host creates one link and hands app() to the application; host code
// serves and calls through host(). Both ends must outlive the channels on them.
class MessengerLink {
 public:
  MessengerLink();
  ~MessengerLink();
  MessengerLink(const MessengerLink&) = delete;
  MessengerLink& operator=(const MessengerLink&) = delete;

  Messenger* host() const;
  Messenger* app() const;

  struct State;  // opaque

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qorvel::channels
