/*
 * Passes setGain calls to a CaptureGain. The map argument's gain, or the contract default when it
 * is missing, is clamped into the contract range before it is applied.
 */
#include "host/channels/mic_gain_handler.h"

#include "host/channels/handler_support.h"
#include "platform/channels/contracts/argument_readers.h"
#include "platform/channels/contracts/contracts.h"

namespace qorvel::host {

namespace contracts = channels::contracts;
namespace c = channels::contracts::mic_gain;

MicGainHandler::MicGainHandler(channels::Messenger* messenger, CaptureGain* gain)
    : channel_(messenger, c::kChannel), gain_(gain) {
  channel_.setMethodCallHandler(
      [this](const auto& call, auto result) { handle(call, std::move(result)); });
}

MicGainHandler::~MicGainHandler() {
  channel_.setMethodCallHandler({});
}

void MicGainHandler::handle(const channels::MethodCall& call,
                            std::unique_ptr<channels::MethodResult> result) {
  if (call.method != c::kSetGain) return result->notImplemented();
  const channels::ValueMap* args = requireMap(call.arguments, *result);
  if (!args) return;
  // A missing gain key is not an error: the default gain is applied and the call still succeeds.
  const double gain = contracts::getDoubleArg(*args, c::kGain, c::kDefaultGain);
  // Clamping here keeps the CaptureGain rule that its input is already within range.
  gain_->setGain(clampTo(gain, c::kMinGain, c::kMaxGain));
  result->success(true);
}

}  // namespace qorvel::host
