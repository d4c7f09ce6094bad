#include "core/native/windows_ptt.h"

#include "base/async/detached.h"
#include "platform/channels/contracts/contracts.h"
#include "platform/channels/method_channel.h"

#include <QRegularExpression>

namespace qorvel {

namespace c = channels::contracts::push_to_talk;

int pttVirtualKeyFor(const QString& storedKeyName) {
  if (storedKeyName == QLatin1String("Space")) return 32;
  static const QRegularExpression letter(QStringLiteral("^Key([A-Z])$"));
  const QRegularExpressionMatch match = letter.match(storedKeyName);
  if (match.hasMatch()) return match.captured(1).at(0).unicode();
  return 86;
}

QCoro::Task<bool> startWindowsPtt(channels::Messenger* messenger, int virtualKey) {
  if (virtualKey < c::kMinVirtualKey || virtualKey > c::kMaxVirtualKey)
    throw std::out_of_range("virtualKey must be between 1 and 254");
  const channels::ValueMap args{{c::kVirtualKey, virtualKey}};
  const channels::Value reply =
      co_await channels::MethodChannel(messenger, c::kMethodsChannel).invoke(c::kStart, args);
  const bool* started = reply.ifBool();
  co_return started&&* started;
}

QCoro::Task<void> stopWindowsPtt(channels::Messenger* messenger) {
  co_await channels::MethodChannel(messenger, c::kMethodsChannel).invoke(c::kStop);
}

QCoro::Task<bool> restartWindowsPtt(channels::Messenger* messenger, QString storedKeyName) {
  try {
    co_await stopWindowsPtt(messenger);
  } catch (const channels::ChannelFailure&) {
  }
  try {
    co_return co_await startWindowsPtt(messenger, pttVirtualKeyFor(storedKeyName));
  } catch (const std::exception&) {
    co_return false;
  }
}

WindowsPttEvent windowsPttEventFrom(const channels::Value& payload) {
  if (!payload.isMap()) throw WindowsPttEventFormatError("push-to-talk event is not a map");
  const auto isInteger = [&](const QString& key) {
    const channels::Value* v = payload.find(key);
    return v && (v->isInt32() || v->isInt64());
  };
  if (!isInteger(c::kVirtualKey) || !isInteger(c::kScanCode))
    throw WindowsPttEventFormatError("push-to-talk event lacks integer key codes");
  WindowsPttEvent event;
  const channels::Value* type = payload.find(c::kType);
  event.type = type && type->ifString() && *type->ifString() == c::kKeyDown
                   ? WindowsPttEventType::keyDown
                   : WindowsPttEventType::keyUp;
  if (const channels::Value* injected = payload.find(c::kInjected);
      injected && !injected->isNull()) {
    if (!injected->isBool()) throw WindowsPttEventFormatError("push-to-talk event: bad injected");
    event.injected = *injected->ifBool();
  }
  return event;
}

struct WindowsPttEventsState {
  explicit WindowsPttEventsState(channels::Messenger* messenger)
      : channel(messenger, c::kEventsChannel) {}

  struct Listener {
    WindowsPttEvents::EventHandler onEvent;
    WindowsPttEvents::ErrorHandler onError;
  };

  void deliver(const channels::Value& payload) {
    std::exception_ptr error;
    WindowsPttEvent event;
    try {
      event = windowsPttEventFrom(payload);
    } catch (...) {
      error = std::current_exception();
    }
    // A copy: a handler may cancel subscriptions while we walk.
    const auto current = listeners;
    for (const auto& [id, listener] : current) {
      if (!listeners.count(id)) continue;
      if (!error) {
        if (listener.onEvent) guarded([&] { listener.onEvent(event); }, "push-to-talk event");
      } else {
        fail(listener, error);
      }
    }
  }

  void failAll(std::exception_ptr error) {
    const auto current = listeners;
    for (const auto& [id, listener] : current) fail(listener, error);
  }

  static void fail(const Listener& listener, std::exception_ptr error) {
    if (listener.onError)
      guarded([&] { listener.onError(error); }, "push-to-talk events");
    else
      reportUncaught(error, "push-to-talk events");
  }

  void add(int id, Listener listener) {
    listeners.emplace(id, std::move(listener));
    if (listeners.size() == 1) {
      channel.listen([this](const channels::Value& payload) { deliver(payload); },
                     [this](std::exception_ptr error) { failAll(error); });
    }
  }

  void remove(int id) {
    if (listeners.erase(id) && listeners.empty()) channel.cancel();
  }

  channels::EventChannel channel;
  std::map<int, Listener> listeners;
  int nextId = 1;
};

WindowsPttEvents::Subscription::Subscription(std::weak_ptr<WindowsPttEventsState> events, int id)
    : events_(std::move(events)), id_(id) {}

WindowsPttEvents::Subscription::Subscription(Subscription&& other) noexcept
    : events_(std::move(other.events_)), id_(other.id_) {
  other.events_.reset();
}

WindowsPttEvents::Subscription& WindowsPttEvents::Subscription::operator=(
    Subscription&& other) noexcept {
  if (this != &other) {
    cancel();
    events_ = std::move(other.events_);
    id_ = other.id_;
    other.events_.reset();
  }
  return *this;
}

WindowsPttEvents::Subscription::~Subscription() {
  cancel();
}

void WindowsPttEvents::Subscription::cancel() {
  if (const auto events = events_.lock()) events->remove(id_);
  events_.reset();
}

WindowsPttEvents::WindowsPttEvents(channels::Messenger* messenger)
    : state_(std::make_shared<WindowsPttEventsState>(messenger)) {}

WindowsPttEvents::~WindowsPttEvents() = default;

WindowsPttEvents::Subscription WindowsPttEvents::subscribe(EventHandler onEvent,
                                                           ErrorHandler onError) {
  const int id = state_->nextId++;
  state_->add(id, {std::move(onEvent), std::move(onError)});
  return Subscription(state_, id);
}

}  // namespace qorvel
