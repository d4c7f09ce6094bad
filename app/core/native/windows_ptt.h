#pragma once

#include "platform/channels/messenger.h"
#include "platform/channels/value.h"
#include "platform/state/state.h"

#include <QCoroTask>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <exception>
#include <memory>
#include <stdexcept>

namespace qorvel::channels {
class EventChannel;
}

namespace qorvel {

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

// The host's key events as one broadcast stream, kept for the process: the
// channel is listened to while anything is connected to keyEvent. A payload
// that is not an event goes to the error log and is announced on streamError;
// later events still arrive.
class WindowsPttEvents : public QObject {
  Q_OBJECT

 public:
  explicit WindowsPttEvents(channels::Messenger* messenger, QObject* parent = nullptr);
  ~WindowsPttEvents() override;

  bool listening() const;

 signals:
  void keyEvent(const qorvel::WindowsPttEvent& event);
  void streamError(const QString& message);

 protected:
  void connectNotify(const QMetaMethod& signal) override;
  void disconnectNotify(const QMetaMethod& signal) override;

 private:
  void _deliver(const channels::Value& payload);
  void _fail(std::exception_ptr error);
  void _followReceivers();

  std::unique_ptr<channels::EventChannel> channel_;  // null without a host
};

// The one stream of the process, over the host messenger.
extern const state::Provider<std::shared_ptr<WindowsPttEvents>> windowsPttEventsProvider;

}  // namespace qorvel

Q_DECLARE_METATYPE(qorvel::WindowsPttEvent)
