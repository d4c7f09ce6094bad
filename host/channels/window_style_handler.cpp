/*
 * Sets the title bar's dark or light theme from a bare boolean argument, and tells the application
 * when the window system has no such theme.
 */
#include "host/channels/window_style_handler.h"

#include "platform/channels/contracts/contracts.h"

namespace qorvel::host {

namespace c = channels::contracts;

WindowStyleHandler::WindowStyleHandler(channels::Messenger* messenger, TitleBar* titleBar)
    : channel_(messenger, c::window_style::kChannel), titleBar_(titleBar) {
  channel_.setMethodCallHandler(
      [this](const auto& call, auto result) { handle(call, std::move(result)); });
}

WindowStyleHandler::~WindowStyleHandler() {
  channel_.setMethodCallHandler({});
}

void WindowStyleHandler::handle(const channels::MethodCall& call,
                                std::unique_ptr<channels::MethodResult> result) {
  if (call.method != c::window_style::kSetTitleBarTheme) return result->notImplemented();
  // The argument is the boolean itself, not a map, so requireMap is not used.
  const bool* dark = call.arguments.ifBool();
  if (!dark) return result->error(c::kInvalidArgument, c::window_style::kExpectedBoolean);
  // Said as it is: a window system that takes no theme has none to set.
  if (!titleBar_->setTitleBarTheme(*dark)) return result->notImplemented();
  // A successful set is answered with no value.
  result->success();
}

}  // namespace qorvel::host
