#include "host/channels/window_style_handler.h"

#include "platform/channels/contracts/contracts.h"

namespace qorvel::host {

namespace c = channels::contracts;

WindowStyleHandler::WindowStyleHandler(channels::Messenger* messenger, TitleBar* titleBar)
    : _channel(messenger, c::window_style::kChannel), _titleBar(titleBar) {
  _channel.setMethodCallHandler(
      [this](const auto& call, auto result) { handle(call, std::move(result)); });
}

WindowStyleHandler::~WindowStyleHandler() {
  _channel.setMethodCallHandler({});
}

void WindowStyleHandler::handle(const channels::MethodCall& call,
                                std::unique_ptr<channels::MethodResult> result) {
  if (call.method != c::window_style::kSetTitleBarTheme) return result->notImplemented();
  const bool* dark = call.arguments.ifBool();
  if (!dark) return result->error(c::kInvalidArgument, c::window_style::kExpectedBoolean);
  _titleBar->setTitleBarTheme(*dark);
  result->success();
}

}  // namespace qorvel::host
