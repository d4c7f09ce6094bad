/*
 * Declares the handler that ties one method channel to an ActivityDetector it only points to, so
 * the detector must outlive the handler.
 */
#pragma once

#include "host/channels/activity_detector.h"
#include "platform/channels/method_channel.h"

namespace qorvel::host {

// Serves "zandrel/activity".
class ActivityHandler {
 public:
  ActivityHandler(channels::Messenger* messenger, ActivityDetector* detector);
  ~ActivityHandler();

 private:
  void handle(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result);

  channels::MethodChannel channel_;
  ActivityDetector* detector_;
};

}  // namespace qorvel::host
