#pragma once

#include "host/channels/keyboard_hook.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/method_channel.h"

#include <optional>

namespace qorvel::host {

// Serves "app/windows_ptt/methods" and sends clean down/up edges of the
// watched key on "app/windows_ptt/events" while the application listens.
class PushToTalkHandler {
 public:
  PushToTalkHandler(channels::Messenger* messenger, KeyboardHook* hook);
  // A held key is reported as released before the hook and channels go.
  ~PushToTalkHandler();

  // Releases a held key and removes the hook.
  void stop();

  bool hooked() const { return hooked_; }
  qint32 watchedKey() const { return watchedKey_; }

 private:
  void handle(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result);
  void start(qint32 virtualKey, channels::MethodResult& result);
  void onKey(KeyTransition transition, const KeyRecord& record);
  void onHookLost();
  void releaseHeldKey();
  void emitKeyEvent(const QString& type, const KeyRecord& record);

  channels::MethodChannel methods_;
  channels::EventChannel events_;
  KeyboardHook* hook_;
  std::optional<channels::EventSink> sink_;
  bool hooked_ = false;
  qint32 watchedKey_ = 0;
  bool keyDown_ = false;
  KeyRecord keyDownRecord_;
};

}  // namespace qorvel::host
