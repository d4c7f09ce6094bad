/*
 * Turns a KeyboardHook's raw presses and releases into single down and up events for one watched
 * key, sent on an event stream while a sink is attached; the method channel starts, stops and
 * queries the hook. Each down sent is later matched by one up, either from the real release or
 * from releaseHeldKey when the key, the hook or the handler goes away.
 */
#include "host/channels/push_to_talk_handler.h"

#include "platform/channels/contracts/contracts.h"

namespace qorvel::host {

namespace c = channels::contracts::push_to_talk;

PushToTalkHandler::PushToTalkHandler(channels::Messenger* messenger, KeyboardHook* hook)
    : methods_(messenger, c::kMethodsChannel), events_(messenger, c::kEventsChannel), hook_(hook) {
  methods_.setMethodCallHandler(
      [this](const auto& call, auto result) { handle(call, std::move(result)); });
  hook_->setLostCallback([this] { onHookLost(); });
  events_.setStreamHandler({
      .onListen = [this](const channels::Value&, channels::EventSink sink) { sink_ = sink; },
      .onCancel = [this](const channels::Value&) { sink_.reset(); },
  });
}

PushToTalkHandler::~PushToTalkHandler() {
  // Cleared first so the hook cannot call into a handler being destroyed; stop then reports a held
  // key while the sink still exists.
  hook_->setLostCallback({});
  stop();
  methods_.setMethodCallHandler({});
}

void PushToTalkHandler::handle(const channels::MethodCall& call,
                               std::unique_ptr<channels::MethodResult> result) {
  if (call.method == c::kStop) {
    stop();
    return result->success();
  }
  if (call.method == c::kIsListening) return result->success(hooked_);
  if (call.method != c::kStart) return result->notImplemented();

  const channels::Value* key = call.arguments.find(c::kVirtualKey);
  if (!key) return result->error(c::kInvalidArgumentsCode, c::kInvalidArgumentsMessage);
  const qint32* code = key->ifInt32();
  if (!code || *code < c::kMinVirtualKey || *code > c::kMaxVirtualKey)
    return result->error(c::kInvalidVirtualKeyCode, c::kInvalidVirtualKeyMessage);
  start(*code, *result);
}

void PushToTalkHandler::start(qint32 virtualKey, channels::MethodResult& result) {
  // The same key is already hooked, so the installed hook and any held key are kept.
  if (hooked_ && virtualKey == watchedKey_) return result.success(true);
  // A held old key is reported released under its own press record before the hook changes.
  releaseHeldKey();
  if (hooked_) {
    hook_->uninstall();
    hooked_ = false;
  }
  watchedKey_ = virtualKey;
  const KeyboardHook::InstallResult installed =
      hook_->install([this](KeyTransition t, const KeyRecord& r) { onKey(t, r); });
  if (!installed.installed) {
    // A failed install leaves nothing watched, and the system's error code goes out in the reply.
    watchedKey_ = 0;
    return result.error(
        c::kHookInstallFailedCode, c::kHookInstallFailedMessage,
        channels::ValueMap{{c::kWin32Error, channels::Value::int64(installed.errorCode)}});
  }
  hooked_ = true;
  result.success(true);
}

void PushToTalkHandler::stop() {
  releaseHeldKey();
  if (hooked_) {
    hook_->uninstall();
    hooked_ = false;
  }
  watchedKey_ = 0;
}

void PushToTalkHandler::onHookLost() {
  // Its release can no longer be seen: a held key counts as released, and nothing listens.
  releaseHeldKey();
  hooked_ = false;
  watchedKey_ = 0;
}

void PushToTalkHandler::onKey(KeyTransition transition, const KeyRecord& record) {
  // Keys other than the watched one are dropped, as are any that arrive before hooked_ is set or
  // after the hook is lost.
  if (!hooked_ || record.virtualKey != watchedKey_) return;
  if (transition == KeyTransition::down) {
    // Holding the key gives down, down, down from auto-repeat; only the first is sent.
    if (keyDown_) return;  // auto-repeat
    keyDown_ = true;
    keyDownRecord_ = record;
    emitKeyEvent(c::kKeyDown, record);
  } else {
    if (!keyDown_) return;  // a release without a recorded press
    keyDown_ = false;
    emitKeyEvent(c::kKeyUp, record);
  }
}

void PushToTalkHandler::releaseHeldKey() {
  if (!keyDown_) return;
  keyDown_ = false;
  emitKeyEvent(c::kKeyUp, keyDownRecord_);
}

void PushToTalkHandler::emitKeyEvent(const QString& type, const KeyRecord& record) {
  if (!sink_) return;  // nobody listens: the event is lost
  sink_->success(channels::ValueMap{{c::kType, type},
                                    {c::kVirtualKey, record.virtualKey},
                                    {c::kScanCode, record.scanCode},
                                    {c::kInjected, record.injected}});
}

}  // namespace qorvel::host
