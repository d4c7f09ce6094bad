#pragma once

#include "platform/channels/value.h"

#include <QString>

#include <functional>

namespace qorvel::channels {

// A method name and its one argument (a map, a bare value or nothing).
struct MethodCall {
  QString method;
  Value arguments;
};

// What a caller receives: exactly one of a value, an error, not-implemented,
// or the messenger's own "no handler on the other side".
struct MethodReply {
  enum class Kind { Success, Error, NotImplemented, MissingHandler };

  Kind kind = Kind::Success;
  Value value;
  QString code;
  QString message;
  Value details;

  static MethodReply success(Value value = {}) {
    return {Kind::Success, std::move(value), {}, {}, {}};
  }
  static MethodReply error(QString code, QString message, Value details = {}) {
    return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
  }
  static MethodReply notImplemented() { return {Kind::NotImplemented, {}, {}, {}, {}}; }
  static MethodReply missingHandler() { return {Kind::MissingHandler, {}, {}, {}, {}}; }
};

using ReplyHandler = std::function<void(MethodReply)>;

}  // namespace qorvel::channels
