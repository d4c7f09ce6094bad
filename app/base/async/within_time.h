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
    // Renamed when the task ends, which wakes the waiter. (Waiting for its deletion
    // instead never wakes: the awaiter's connection goes with the object.)
    std::unique_ptr<QObject> finished = std::make_unique<QObject>();
  };
  auto outcome = std::make_shared<Outcome>();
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
    out->finished->setObjectName(QStringLiteral("done"));
  }(std::move(task), outcome);
  if (!outcome->done)
    co_await qCoro(outcome->finished.get(), &QObject::objectNameChanged, limit);
  if (!outcome->done) throw TimedOut("did not finish in time");
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

}  // namespace qorvel
