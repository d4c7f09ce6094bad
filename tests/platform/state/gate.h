#pragma once

#include <QCoroTask>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace qorvel::state::testing {

// A point where a test fetch waits until the test lets it go on. The waiting
// coroutine resumes on the next event-loop turn. A gate that goes lets every
// fetch still waiting at it run to its end, so none stays suspended for good.
class Gate : public QObject {
  Q_OBJECT
 public:
  ~Gate() override {
    for (auto& batch : std::exchange(opening_, {}))
      for (auto handle : *batch) handle.resume();
    for (auto handle : std::exchange(waiting_, {})) handle.resume();
  }

  QCoro::Task<void> wait() { co_await Waiter{this}; }
  // Lets go those waiting now, on the next event-loop turn.
  void open() {
    auto batch = std::make_shared<std::vector<std::coroutine_handle<>>>(std::exchange(waiting_, {}));
    opening_.push_back(batch);
    QTimer::singleShot(0, this, [this, batch] {
      std::erase(opening_, batch);
      for (auto handle : *batch) handle.resume();
    });
  }
  // Opens and lets the waiting fetch run to its end.
  void release() {
    open();
    QCoreApplication::processEvents();
  }

 private:
  struct Waiter {
    Gate* gate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { gate->waiting_.push_back(handle); }
    void await_resume() const noexcept {}
  };

  std::vector<std::coroutine_handle<>> waiting_;
  std::vector<std::shared_ptr<std::vector<std::coroutine_handle<>>>> opening_;
};

}  // namespace qorvel::state::testing
