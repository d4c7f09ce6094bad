#include "host/channels/push_to_talk_handler.h"

#include "platform/channels/contracts/contracts.h"

namespace qorvel::host {

namespace c = channels::contracts::push_to_talk;

PushToTalkHandler::PushToTalkHandler(channels::Messenger* messenger, KeyboardHook* hook)
    : _methods(messenger, c::kMethodsChannel), _events(messenger, c::kEventsChannel), _hook(hook) {
  _methods.setMethodCallHandler(
      [this](const auto& call, auto result) { handle(call, std::move(result)); });
  _events.setStreamHandler({
      .onListen = [this](const channels::Value&, channels::EventSink sink) { _sink = sink; },
      .onCancel = [this](const channels::Value&) { _sink.reset(); },
  });
}

PushToTalkHandler::~PushToTalkHandler() {
  stop();
  _methods.setMethodCallHandler({});
}

void PushToTalkHandler::handle(const channels::MethodCall& call,
                               std::unique_ptr<channels::MethodResult> result) {
  if (call.method == c::kStop) {
    stop();
    return result->success();
  }
  if (call.method == c::kIsListening) return result->success(_hooked);
  if (call.method != c::kStart) return result->notImplemented();

  const channels::Value* key = call.arguments.find(c::kVirtualKey);
  if (!key) return result->error(c::kInvalidArgumentsCode, c::kInvalidArgumentsMessage);
  const qint32* code = key->ifInt32();
  if (!code || *code < c::kMinVirtualKey || *code > c::kMaxVirtualKey)
    return result->error(c::kInvalidVirtualKeyCode, c::kInvalidVirtualKeyMessage);
  start(*code, *result);
}

void PushToTalkHandler::start(qint32 virtualKey, channels::MethodResult& result) {
  if (_hooked && virtualKey == _watchedKey) return result.success(true);
  releaseHeldKey();
  if (_hooked) {
    _hook->uninstall();
    _hooked = false;
  }
  _watchedKey = virtualKey;
  const KeyboardHook::InstallResult installed =
      _hook->install([this](KeyTransition t, const KeyRecord& r) { onKey(t, r); });
  if (!installed.installed) {
    _watchedKey = 0;
    return result.error(
        c::kHookInstallFailedCode, c::kHookInstallFailedMessage,
        channels::ValueMap{{c::kWin32Error, channels::Value::int64(installed.errorCode)}});
  }
  _hooked = true;
  result.success(true);
}

void PushToTalkHandler::stop() {
  releaseHeldKey();
  if (_hooked) {
    _hook->uninstall();
    _hooked = false;
  }
  _watchedKey = 0;
}

void PushToTalkHandler::onKey(KeyTransition transition, const KeyRecord& record) {
  if (!_hooked || record.virtualKey != _watchedKey) return;
  if (transition == KeyTransition::down) {
    if (_keyDown) return;  // auto-repeat
    _keyDown = true;
    _keyDownRecord = record;
    emitKeyEvent(c::kKeyDown, record);
  } else {
    if (!_keyDown) return;  // a release without a recorded press
    _keyDown = false;
    emitKeyEvent(c::kKeyUp, record);
  }
}

void PushToTalkHandler::releaseHeldKey() {
  if (!_keyDown) return;
  _keyDown = false;
  emitKeyEvent(c::kKeyUp, _keyDownRecord);
}

void PushToTalkHandler::emitKeyEvent(const QString& type, const KeyRecord& record) {
  if (!_sink) return;  // nobody listens: the event is lost
  _sink->success(channels::ValueMap{{c::kType, type},
                                    {c::kVirtualKey, record.virtualKey},
                                    {c::kScanCode, record.scanCode},
                                    {c::kInjected, record.injected}});
}

}  // namespace qorvel::host
