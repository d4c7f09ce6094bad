/*
 * Declares the window style channel handler, which calls a TitleBar it only points to; the
 * TitleBar must outlive the handler.
 */
#pragma once

#include "host/channels/title_bar.h"
#include "platform/channels/method_channel.h"

namespace qorvel::host {

// Serves "zandrel/window_style".
class WindowStyleHandler {
 public:
  WindowStyleHandler(channels::Messenger* messenger, TitleBar* titleBar);
  ~WindowStyleHandler();

 private:
  void handle(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result);

  channels::MethodChannel channel_;
  TitleBar* titleBar_;
};

}  // namespace qorvel::host
