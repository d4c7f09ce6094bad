#pragma once

#include "platform/channels/event_channel.h"
#include "platform/channels/messenger.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace qorvel {

struct WindowsPttEventsState;

enum class WindowsPttEventType { keyDown, keyUp };

struct WindowsPttEvent {
  WindowsPttEventType type = WindowsPttEventType::keyUp;
  bool injected = false;

  bool operator==(const WindowsPttEvent&) const = default;
};

// A push-to-talk event payload that is not a proper event map.
class WindowsPttEventFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Space" 32, "KeyA".."KeyZ" 65..90, any other stored name 86.
int pttVirtualKeyFor(const QString& storedKeyName);

// Refuses a code outside 1..254 (std::out_of_range naming "virtualKey")
// before any call; true only when the host answers true. Failures propagate.
QCoro::Task<bool> startWindowsPtt(channels::Messenger* messenger, int virtualKey);
// Failures propagate.
QCoro::Task<void> stopWindowsPtt(channels::Messenger* messenger);
// Sends "stop" (its failure ignored), then "start" for the stored key name;
// true only when the start answered true, false on anything else.
QCoro::Task<bool> restartWindowsPtt(channels::Messenger* messenger, QString storedKeyName);

// Reads one event payload; throws WindowsPttEventFormatError.
WindowsPttEvent windowsPttEventFrom(const channels::Value& payload);

// The host's key events as one broadcast stream: the channel is listened to
// while at least one subscription lives.
class WindowsPttEvents {
 public:
  using EventHandler = std::function<void(const WindowsPttEvent&)>;
  // Without one, stream errors go to the error log; later events still arrive.
  using ErrorHandler = std::function<void(std::exception_ptr)>;

  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();
    void cancel();
    bool active() const { return !events_.expired(); }

   private:
    friend class WindowsPttEvents;
    Subscription(std::weak_ptr<WindowsPttEventsState> events, int id);
    std::weak_ptr<WindowsPttEventsState> events_;
    int id_ = 0;
  };

  explicit WindowsPttEvents(channels::Messenger* messenger);
  ~WindowsPttEvents();

  [[nodiscard]] Subscription subscribe(EventHandler onEvent, ErrorHandler onError = {});

 private:
  std::shared_ptr<WindowsPttEventsState> state_;
};

}  // namespace qorvel
