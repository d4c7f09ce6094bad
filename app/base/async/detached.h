#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>
#include <utility>

namespace qorvel {

// Where failures of work nobody awaits end up. The error log installs the real
// sink at start; until then failures go to qWarning.
using UncaughtErrorSink = std::function<void(std::exception_ptr, const char* where)>;
void setUncaughtErrorSink(UncaughtErrorSink sink);
void reportUncaught(std::exception_ptr error, const char* where);

// Starts a coroutine nobody awaits. An exception it throws goes to the error
// log instead of terminating the process.
template <typename T>
void detached(QCoro::Task<T> task, const char* where = "detached") {
  [](QCoro::Task<T> t, const char* w) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      reportUncaught(std::current_exception(), w);
    }
  }(std::move(task), where);
}

// Runs a plain callable (a slot body, an event handler) with the same guarantee.
template <typename F>
void guarded(F&& f, const char* where = "slot") noexcept {
  try {
    std::forward<F>(f)();
  } catch (...) {
    reportUncaught(std::current_exception(), where);
  }
}

}  // namespace qorvel
