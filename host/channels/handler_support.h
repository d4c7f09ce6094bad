#pragma once

#include "platform/channels/contracts/contracts.h"
#include "platform/channels/method_result.h"
#include "platform/channels/value.h"

#include <QtGlobal>

#include <memory>

namespace qorvel::host {

// The call's map argument, or nullptr after answering "Expected a map.".
inline const channels::ValueMap* requireMap(const channels::Value& arguments,
                                            channels::MethodResult& result) {
  if (const channels::ValueMap* map = arguments.ifMap()) return map;
  result.error(channels::contracts::kInvalidArgument, channels::contracts::kExpectedMap);
  return nullptr;
}

inline double clampTo(double value, double low, double high) {
  return qBound(low, value, high);
}

// Lets a handler's coroutine notice, after an await, that the handler is gone.
using AliveToken = std::shared_ptr<bool>;
inline AliveToken makeAliveToken() {
  return std::make_shared<bool>(true);
}

}  // namespace qorvel::host
