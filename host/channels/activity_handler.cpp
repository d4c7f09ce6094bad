/*
 * Answers the activity channel's detect call with what the detector finds. The handler is bound in
 * the constructor and unbound in the destructor, so its lambda, which captures this, is not left
 * on the channel after the handler goes.
 */
#include "host/channels/activity_handler.h"

#include "platform/channels/contracts/contracts.h"

namespace qorvel::host {

namespace c = channels::contracts::activity;

ActivityHandler::ActivityHandler(channels::Messenger* messenger, ActivityDetector* detector)
    : channel_(messenger, c::kChannel), detector_(detector) {
  channel_.setMethodCallHandler(
      [this](const auto& call, auto result) { handle(call, std::move(result)); });
}

ActivityHandler::~ActivityHandler() {
  channel_.setMethodCallHandler({});
}

void ActivityHandler::handle(const channels::MethodCall& call,
                             std::unique_ptr<channels::MethodResult> result) {
  if (call.method != c::kDetect) return result->notImplemented();
  const std::optional<DetectedActivity> found = detector_->detectActivity();
  // Nothing detected is answered as a success with no value, not as an error.
  if (!found) return result->success();
  result->success(channels::ValueMap{{c::kType, found->type}, {c::kName, found->name}});
}

}  // namespace qorvel::host
