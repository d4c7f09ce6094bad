/*
 * Carries one call's answer back to the caller. success, error and notImplemented each build a
 * MethodReply and pass it to answer, which marks the result answered and hands the reply to the
 * deliver callback. A result destroyed unanswered sends a null success, and any answer after the
 * first is logged and dropped.
 */
#include "platform/channels/method_result.h"
#include "platform/channels/log_category.h"

#include <QDebug>

Q_LOGGING_CATEGORY(lcChannels, "qorvel.channels")

namespace qorvel::channels {

MethodResult::MethodResult(ReplyHandler deliver, QString what)
    : deliver_(std::move(deliver)), what_(std::move(what)) {}

MethodResult::~MethodResult() {
  if (answered_) return;
  qCWarning(lcChannels).noquote() << "channel call" << what_ << "was never answered; replying null";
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
  if (answered_) {
    qCWarning(lcChannels).noquote()
        << "channel call" << what_ << "answered twice; ignoring" << kind;
    return;
  }
  answered_ = true;
  // An empty deliver still marks the call answered, so the destructor adds no second reply.
  if (deliver_) deliver_(std::move(reply));
}

}  // namespace qorvel::channels
