/*
 * Declares the sidetone channel handler, which calls a SidetoneMonitor it only points to; start
 * replies may arrive after handle returns.
 */
#pragma once

#include "host/channels/handler_support.h"
#include "host/channels/sidetone_monitor.h"
#include "platform/channels/method_channel.h"

namespace qorvel::host {

// Serves "zandrel/sidetone".
class SidetoneHandler {
 public:
  SidetoneHandler(channels::Messenger* messenger, SidetoneMonitor* monitor);
  ~SidetoneHandler();

 private:
  void handle(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result);

  channels::MethodChannel channel_;
  SidetoneMonitor* monitor_;
};

}  // namespace qorvel::host
