/*
 * Talks to the host's push-to-talk channels. Method calls start and stop a key hook for a
 * virtual-key code derived from the stored key name. An event channel delivers key payloads, which
 * are parsed and re-emitted as keyEvent. The channel is listened to only while keyEvent has
 * receivers, because connectNotify and disconnectNotify both run _followReceivers. Parse errors
 * and stream errors both go through _fail.
 */
#include "core/native/windows_ptt.h"

#include "base/async/detached.h"
#include "core/native/host_messenger.h"
#include "platform/channels/contracts/contracts.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/method_channel.h"

#include <QMetaMethod>
#include <QRegularExpression>

namespace qorvel {

namespace c = channels::contracts::push_to_talk;

int pttVirtualKeyFor(const QString& storedKeyName) {
  if (storedKeyName == QLatin1String("Space")) return 32;
  // Only "Key" followed by exactly one capital letter matches, giving that letter's code ("KeyA"
  // 65); "Keya" or "KeyAB" fall through to 86.
  static const QRegularExpression letter(QStringLiteral("^Key([A-Z])$"));
  const QRegularExpressionMatch match = letter.match(storedKeyName);
  if (match.hasMatch()) return match.captured(1).at(0).unicode();
  return 86;
}

QCoro::Task<bool> startWindowsPtt(channels::Messenger* messenger, int virtualKey) {
  if (virtualKey < c::kMinVirtualKey || virtualKey > c::kMaxVirtualKey)
    throw std::out_of_range("virtualKey must be between 1 and 254");
  // The range is checked before the arguments are built, so nothing reaches the host for a bad
  // code.
  const channels::ValueMap args{{c::kVirtualKey, virtualKey}};
  const channels::Value reply =
      co_await channels::MethodChannel(messenger, c::kMethodsChannel).invoke(c::kStart, args);
  // A reply that is not a bool, such as null, counts as not started.
  const bool* started = reply.ifBool();
  co_return started && *started;
}

QCoro::Task<void> stopWindowsPtt(channels::Messenger* messenger) {
  co_await channels::MethodChannel(messenger, c::kMethodsChannel).invoke(c::kStop);
}

QCoro::Task<bool> restartWindowsPtt(channels::Messenger* messenger, QString storedKeyName) {
  // Only channel failures of the stop are swallowed; any other exception leaves the coroutine
  // before start is tried.
  try {
    co_await stopWindowsPtt(messenger);
  } catch (const channels::ChannelFailure&) {
  }
  try {
    // Any std::exception from the start, channel failures included, becomes false.
    co_return co_await startWindowsPtt(messenger, pttVirtualKeyFor(storedKeyName));
  } catch (const std::exception&) {
    co_return false;
  }
}

WindowsPttEvent windowsPttEventFrom(const channels::Value& payload) {
  if (!payload.isMap()) throw WindowsPttEventFormatError("push-to-talk event is not a map");
  // The key codes are only checked for integer type; their values are not read into the event.
  const auto isInteger = [&](const QString& key) {
    const channels::Value* v = payload.find(key);
    return v && (v->isInt32() || v->isInt64());
  };
  if (!isInteger(c::kVirtualKey) || !isInteger(c::kScanCode))
    throw WindowsPttEventFormatError("push-to-talk event lacks integer key codes");
  WindowsPttEvent event;
  const channels::Value* type = payload.find(c::kType);
  // A missing, non-string or unknown type reads as keyUp.
  event.type = type && type->ifString() && *type->ifString() == c::kKeyDown
                   ? WindowsPttEventType::keyDown
                   : WindowsPttEventType::keyUp;
  // A missing or null injected keeps the default false; any other non-bool value rejects the whole
  // payload.
  if (const channels::Value* injected = payload.find(c::kInjected);
      injected && !injected->isNull()) {
    if (!injected->isBool()) throw WindowsPttEventFormatError("push-to-talk event: bad injected");
    event.injected = *injected->ifBool();
  }
  return event;
}

WindowsPttEvents::WindowsPttEvents(channels::Messenger* messenger, QObject* parent)
    : QObject(parent) {
  // Without a messenger there is no channel: listening() stays false and connecting receivers does
  // nothing.
  if (messenger) channel_ = std::make_unique<channels::EventChannel>(messenger, c::kEventsChannel);
}

WindowsPttEvents::~WindowsPttEvents() = default;

bool WindowsPttEvents::listening() const {
  return channel_ && channel_->listening();
}

void WindowsPttEvents::connectNotify(const QMetaMethod& signal) {
  if (signal == QMetaMethod::fromSignal(&WindowsPttEvents::keyEvent)) _followReceivers();
}

void WindowsPttEvents::disconnectNotify(const QMetaMethod& signal) {
  // An invalid method: everything was disconnected at once. Qt holds a lock
  // here, so the count is read from the event loop.
  if (!signal.isValid() || signal == QMetaMethod::fromSignal(&WindowsPttEvents::keyEvent))
    QMetaObject::invokeMethod(this, &WindowsPttEvents::_followReceivers, Qt::QueuedConnection);
}

void WindowsPttEvents::_followReceivers() {
  if (!channel_) return;
  const bool wanted = isSignalConnected(QMetaMethod::fromSignal(&WindowsPttEvents::keyEvent));
  // Already matching: repeated connects or disconnects neither listen twice nor cancel twice.
  if (wanted == channel_->listening()) return;
  if (!wanted) {
    channel_->cancel();
    return;
  }
  channel_->listen([this](const channels::Value& payload) { _deliver(payload); },
                   [this](std::exception_ptr error) { _fail(error); });
}

void WindowsPttEvents::_deliver(const channels::Value& payload) {
  WindowsPttEvent event;
  // A malformed payload goes to _fail and is not emitted; the channel is not cancelled, so later
  // payloads still arrive.
  try {
    event = windowsPttEventFrom(payload);
  } catch (...) {
    _fail(std::current_exception());
    return;
  }
  guarded([&] { emit keyEvent(event); }, "push-to-talk event");
}

void WindowsPttEvents::_fail(std::exception_ptr error) {
  reportUncaught(error, "push-to-talk events");
  QString message;
  // The message is recovered by rethrowing; exceptions not derived from std::exception get a fixed
  // text.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  } catch (...) {
    message = QStringLiteral("unknown push-to-talk stream error");
  }
  guarded([&] { emit streamError(message); }, "push-to-talk events");
}

// Built with whatever the host messenger provider gives; a null messenger yields an instance that
// never listens.
const state::Provider<std::shared_ptr<WindowsPttEvents>> windowsPttEventsProvider(
    [](state::Ref& ref) { return std::make_shared<WindowsPttEvents>(ref.read(hostMessengerProvider)); });

}  // namespace qorvel
