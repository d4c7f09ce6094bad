#include "platform/channels/method_result.h"

#include <QDebug>

namespace qorvel::channels {

MethodResult::MethodResult(ReplyHandler deliver, QString what)
    : _deliver(std::move(deliver)), _what(std::move(what)) {}

MethodResult::~MethodResult() {
  if (_answered) return;
  qWarning().noquote() << "channel call" << _what << "was never answered; replying null";
  answer(MethodReply::success(), "null");
}

void MethodResult::success(Value value) {
  answer(MethodReply::success(std::move(value)), "success");
}

void MethodResult::error(QString code, QString message, Value details) {
  answer(MethodReply::error(std::move(code), std::move(message), std::move(details)), "error");
}

void MethodResult::notImplemented() {
  answer(MethodReply::notImplemented(), "notImplemented");
}

void MethodResult::answer(MethodReply reply, const char* kind) {
  if (_answered) {
    qWarning().noquote() << "channel call" << _what << "answered twice; ignoring" << kind;
    return;
  }
  _answered = true;
  if (_deliver) _deliver(std::move(reply));
}

}  // namespace qorvel::channels
