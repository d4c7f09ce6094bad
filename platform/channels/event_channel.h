#pragma once

#include "platform/channels/messenger.h"
#include "platform/channels/value.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace qorvel::channels {

// The serving end's handle for one listener: sends only while that listener
// is current; after a cancel or a new listen it silently drops events.
class EventSink {
 public:
  void success(Value event) const;
  void error(QString code, QString message, Value details = {}) const;
  void endOfStream() const;
  bool active() const;

  struct State;
  explicit EventSink(std::shared_ptr<State> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<State> state_;
};

struct StreamHandler {
  std::function<void(const Value& arguments, EventSink sink)> onListen;
  std::function<void(const Value& arguments)> onCancel;
};

using EventHandler = std::function<void(const Value& event)>;
// Receives a ChannelError for error events, or the failure of the listen call.
using StreamErrorHandler = std::function<void(std::exception_ptr error)>;

// A named event stream. The serving end (the host) sets a stream handler; the
// listening end (the application) listens and cancels. Listening again
// replaces the earlier listener on both ends. Dropping the object removes what
// it registered (and cancels a running listen).
class EventChannel {
 public:
  EventChannel(Messenger* messenger, QString name);
  ~EventChannel();
  EventChannel(const EventChannel&) = delete;
  EventChannel& operator=(const EventChannel&) = delete;

  const QString& name() const { return name_; }

  // Serving end.
  void setStreamHandler(StreamHandler handler);

  // Listening end.
  void listen(EventHandler onEvent, StreamErrorHandler onError = {}, Value arguments = {});
  void cancel();
  bool listening() const;

 private:
  struct ServeState;
  struct ListenState;

  Messenger* messenger_;
  QString name_;
  std::shared_ptr<ServeState> serve_;
  std::shared_ptr<ListenState> listen_;
};

}  // namespace qorvel::channels
