#include "core/native/serial_queue.h"

#include <exception>

namespace qorvel {

// Holds a plain pointer: the caller's frame keeps the state alive, and a
// trivially destructible awaiter sidesteps the compiler's handling of
// temporaries in co_await expressions.
struct SerialQueue::Turn {
  State* state;
  bool await_ready() const noexcept { return !state->busy; }
  void await_suspend(std::coroutine_handle<> waiting) { state->waiting.push_back(waiting); }
  void await_resume() const noexcept {}
};

SerialQueue::SerialQueue() : state_(std::make_shared<State>()) {}

QCoro::Task<void> SerialQueue::run(std::function<QCoro::Task<void>()> job) {
  return runOn(state_, std::move(job));
}

QCoro::Task<void> SerialQueue::runOn(std::shared_ptr<State> state,
                                     std::function<QCoro::Task<void>()> job) {
  // A finished job hands "busy" straight to the next waiter, so no newcomer
  // can slip in between.
  if (state->busy) {
    Turn turn{state.get()};
    co_await turn;
  }
  state->busy = true;
  std::exception_ptr failure;
  try {
    co_await job();
  } catch (...) {
    failure = std::current_exception();
  }
  if (state->waiting.empty()) {
    state->busy = false;
  } else {
    const std::coroutine_handle<> next = state->waiting.front();
    state->waiting.pop_front();
    // Resumed here and now: a hand-off posted to the event loop is lost (and the
    // waiter's frame with it) when the loop has already stopped, e.g. at exit.
    // The next job runs until its first suspension, then this one completes.
    next.resume();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qorvel
