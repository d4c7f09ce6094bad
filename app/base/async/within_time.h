#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace qorvel {

// The awaited work did not finish within its time.
class TimedOut : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Waits at most `limit` for `task`: its result, its failure, or TimedOut. A task
// that takes longer runs on to its end in the background; its late result is dropped.
template <typename T>
QCoro::Task<T> withinTime(QCoro::Task<T> task, std::chrono::milliseconds limit) {
  struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    // Deleted when the task ends: its destroyed() signal wakes the waiter.
    QObject* finished = new QObject;
  };
  auto outcome = std::make_shared<Outcome>();
  QObject* finished = outcome->finished;
  [](QCoro::Task<T> work, std::shared_ptr<Outcome> out) -> QCoro::Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(work);
      } else {
        out->value = co_await std::move(work);
      }
    } catch (...) {
      out->error = std::current_exception();
    }
    out->done = true;
    delete out->finished;
  }(std::move(task), outcome);
  if (!outcome->done) co_await qCoro(finished, &QObject::destroyed, limit);
  if (!outcome->done) throw TimedOut("did not finish in time");
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

}  // namespace qorvel
