#pragma once

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

namespace qorvel {

// Runs jobs one after another: a job starts only once the previous one has
// finished, whether it succeeded or failed. run() completes with its own job.
class SerialQueue {
 public:
  SerialQueue();

  QCoro::Task<void> run(std::function<QCoro::Task<void>()> job);

 private:
  struct State {
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiting;
  };
  struct Turn;
  static QCoro::Task<void> runOn(std::shared_ptr<State> state,
                                 std::function<QCoro::Task<void>()> job);

  std::shared_ptr<State> state_;
};

}  // namespace qorvel
