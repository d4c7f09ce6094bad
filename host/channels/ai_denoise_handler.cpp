#include "host/channels/ai_denoise_handler.h"

#include "host/channels/handler_support.h"
#include "platform/channels/contracts/argument_readers.h"
#include "platform/channels/contracts/contracts.h"

namespace qorvel::host {

namespace contracts = channels::contracts;
namespace c = channels::contracts::ai_denoise;

AiDenoiseHandler::AiDenoiseHandler(channels::Messenger* messenger, DenoiseProcessor* processor,
                                   HostEventLog log)
    : _channel(messenger, c::kChannel), _processor(processor), _log(std::move(log)) {
  _channel.setMethodCallHandler(
      [this](const auto& call, auto result) { handle(call, std::move(result)); });
}

AiDenoiseHandler::~AiDenoiseHandler() {
  _channel.setMethodCallHandler({});
}

void AiDenoiseHandler::logEvent(const QString& line) const {
  if (_log) _log(line);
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
    _processor->setWet(clampTo(wet, c::kMinWet, c::kMaxWet));
    _processor->setEnabled(enabled);
  } catch (...) {
    logEvent(QStringLiteral("ai_denoise_configure_exception"));
    return result->error(c::kFailedCode, c::kFailedMessage);
  }
  result->success(true);
}

}  // namespace qorvel::host
