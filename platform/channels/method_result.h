#pragma once

#include "platform/channels/method_call.h"
#include "platform/channels/value.h"

#include <QString>

namespace qorvel::channels {

// The handler's side of one call: answers exactly once. A second answer is
// logged and ignored; a result dropped without an answer replies null, so the
// caller never waits forever.
class MethodResult {
 public:
  MethodResult(ReplyHandler deliver, QString what = {});
  ~MethodResult();
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;

  void success(Value value = {});
  void error(QString code, QString message, Value details = {});
  void notImplemented();

  bool answered() const { return answered_; }

 private:
  void answer(MethodReply reply, const char* kind);

  ReplyHandler deliver_;
  QString what_;
  bool answered_ = false;
};

}  // namespace qorvel::channels
