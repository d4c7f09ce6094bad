/*
 * Reports failures nobody awaits through one process-wide sink. With no sink set, or when the sink
 * itself throws, it logs a warning naming the place and, for a std::exception, its message.
 */
#include "base/async/detached.h"
#include "base/logging/log_categories.h"

#include <QDebug>

namespace qorvel {
namespace {
UncaughtErrorSink& sink() {
  static UncaughtErrorSink s;
  return s;
}
}  // namespace

void setUncaughtErrorSink(UncaughtErrorSink s) {
  sink() = std::move(s);
}

void reportUncaught(std::exception_ptr error, const char* where) {
  if (auto& s = sink()) {
    try {
      s(error, where);
      return;
    } catch (...) {
    }
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    qCWarning(lcErrors, "uncaught error in %s: %s", where, e.what());
  } catch (...) {
    qCWarning(lcErrors, "uncaught error in %s", where);
  }
}

}  // namespace qorvel
