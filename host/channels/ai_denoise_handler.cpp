/*
 * Applies configure calls to a DenoiseProcessor. It reads enabled and wet from a map argument,
 * falling back to the contract defaults, and writes an event line for each outcome through an
 * optional log.
 */
#include "host/channels/ai_denoise_handler.h"

#include "host/channels/handler_support.h"
#include "platform/channels/contracts/argument_readers.h"
#include "platform/channels/contracts/contracts.h"

namespace qorvel::host {

namespace contracts = channels::contracts;
namespace c = channels::contracts::ai_denoise;

AiDenoiseHandler::AiDenoiseHandler(channels::Messenger* messenger, DenoiseProcessor* processor,
                                   HostEventLog log)
    : channel_(messenger, c::kChannel), processor_(processor), log_(std::move(log)) {
  channel_.setMethodCallHandler(
      [this](const auto& call, auto result) { handle(call, std::move(result)); });
}

AiDenoiseHandler::~AiDenoiseHandler() {
  channel_.setMethodCallHandler({});
}

void AiDenoiseHandler::logEvent(const QString& line) const {
  // An empty log function is allowed (it is the constructor's default), so each event line is
  // dropped instead of called.
  if (log_) log_(line);
}

void AiDenoiseHandler::handle(const channels::MethodCall& call,
                              std::unique_ptr<channels::MethodResult> result) {
  if (call.method != c::kConfigure) return result->notImplemented();
  const channels::ValueMap* args = requireMap(call.arguments, *result);
  if (!args) return;
  try {
    const bool enabled = contracts::getBoolArg(*args, c::kEnabled, c::kDefaultEnabled);
    const double wet = contracts::getDoubleArg(*args, c::kWet, c::kDefaultWet);
    logEvent(enabled ? QStringLiteral("ai_denoise_configure_on")
                     : QStringLiteral("ai_denoise_configure_off"));
    // Wet is set before enabled, so if setEnabled throws, the clamped wet stays applied while the
    // reply is an error.
    processor_->setWet(clampTo(wet, c::kMinWet, c::kMaxWet));
    processor_->setEnabled(enabled);
  } catch (...) {
    logEvent(QStringLiteral("ai_denoise_configure_exception"));
    return result->error(c::kFailedCode, c::kFailedMessage);
  }
  result->success(true);
}

}  // namespace qorvel::host
