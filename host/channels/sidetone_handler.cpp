/*
 * Routes the sidetone channel's start, setVolume and stop calls to a SidetoneMonitor. Volume is
 * read from the map argument with a default and clamped before it reaches the monitor. Start hands
 * its reply to a coroutine, so the channel is answered only once the monitor reports whether it
 * runs.
 */
#include "host/channels/sidetone_handler.h"
#include "host/log_category.h"

#include "platform/channels/contracts/argument_readers.h"
#include "platform/channels/contracts/contracts.h"

#include <QDebug>

namespace qorvel::host {

namespace contracts = channels::contracts;
namespace c = channels::contracts::sidetone;

namespace {

double volumeArg(const channels::ValueMap& args) {
  return clampTo(contracts::getDoubleArg(args, c::kVolume, c::kDefaultVolume), c::kMinVolume,
                 c::kMaxVolume);
}

// Answers once the monitor has started or given up; the reply is the outcome.
QCoro::Task<void> startAndAnswer(SidetoneMonitor* monitor, QString input, QString output,
                                 double volume, std::unique_ptr<channels::MethodResult> result) {
  // A start that throws a std::exception is answered as false, like one that failed, not as an
  // error.
  bool running = false;
  try {
    // The ids and the result are by-value parameters, so they live in the coroutine frame across
    // this await after handle has returned.
    running = co_await monitor->start(std::move(input), std::move(output), volume);
  } catch (const std::exception& e) {
    qCWarning(lcHost) << "sidetone start threw:" << e.what();
  }
  result->success(running);
}

}  // namespace

SidetoneHandler::SidetoneHandler(channels::Messenger* messenger, SidetoneMonitor* monitor)
    : channel_(messenger, c::kChannel), monitor_(monitor) {
  channel_.setMethodCallHandler(
      [this](const auto& call, auto result) { handle(call, std::move(result)); });
}

SidetoneHandler::~SidetoneHandler() {
  channel_.setMethodCallHandler({});
}

void SidetoneHandler::handle(const channels::MethodCall& call,
                             std::unique_ptr<channels::MethodResult> result) {
  // Stop needs no argument map and is answered with true.
  if (call.method == c::kStop) {
    monitor_->stop();
    return result->success(true);
  }
  if (call.method != c::kStart && call.method != c::kSetVolume) return result->notImplemented();
  const channels::ValueMap* args = requireMap(call.arguments, *result);
  if (!args) return;
  if (call.method == c::kSetVolume) {
    monitor_->setVolume(volumeArg(*args));
    return result->success(true);
  }
  startAndAnswer(monitor_, contracts::getStringArg(*args, c::kInputDeviceId),
                 contracts::getStringArg(*args, c::kOutputDeviceId), volumeArg(*args),
                 std::move(result));
}

}  // namespace qorvel::host
