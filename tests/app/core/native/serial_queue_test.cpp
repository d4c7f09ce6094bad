#include "core/native/serial_queue.h"

#include <QStringList>

#include <coroutine>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

namespace qorvel {
namespace {

// Suspends a job until the test opens it, with no event loop involved.
struct Gate {
  std::coroutine_handle<> waiter;
  bool open = false;
  void release() {
    open = true;
    if (const auto h = std::exchange(waiter, {})) h.resume();
  }
};

// Awaited by pointer: the task's promise may copy what it awaits.
struct GateWait {
  Gate* gate;
  bool await_ready() const noexcept { return gate->open; }
  void await_suspend(std::coroutine_handle<> h) { gate->waiter = h; }
  void await_resume() const noexcept {}
};

struct Journal {
  QStringList entries;
  int finished = 0;
  int failed = 0;
};

QCoro::Task<void> gatedJob(Gate* gate, Journal* journal, QString name, bool fail) {
  journal->entries << name + QStringLiteral(" start");
  co_await GateWait{gate};
  journal->entries << name + QStringLiteral(" end");
  if (fail) throw std::runtime_error("job failed");
}

// A plain function: the frame must not refer to a temporary closure.
QCoro::Task<void> track(QCoro::Task<void> task, Journal* journal) {
  try {
    co_await std::move(task);
    ++journal->finished;
  } catch (const std::runtime_error&) {
    ++journal->failed;
  }
}

// No event loop runs in these tests: each hand-off must happen while the
// previous job finishes, or a waiter stays suspended for good once the loop
// has stopped (its frame leaked at exit).
TEST(SerialQueueTest, JobsRunInTurnAndEachHandOffNeedsNoEventLoop) {
  for (const bool firstFails : {false, true}) {
    SCOPED_TRACE(firstFails ? "first job fails" : "first job succeeds");
    SerialQueue queue;
    Journal journal;
    Gate first, second, third;
    track(queue.run([&] { return gatedJob(&first, &journal, "a", firstFails); }), &journal);
    track(queue.run([&] { return gatedJob(&second, &journal, "b", false); }), &journal);
    track(queue.run([&] { return gatedJob(&third, &journal, "c", false); }), &journal);
    EXPECT_EQ(journal.entries, QStringList{"a start"});

    first.release();
    EXPECT_EQ(journal.entries, (QStringList{"a start", "a end", "b start"}));
    EXPECT_EQ(journal.finished + journal.failed, 1);
    EXPECT_EQ(journal.failed, firstFails ? 1 : 0);

    second.release();
    third.release();
    EXPECT_EQ(journal.entries,
              (QStringList{"a start", "a end", "b start", "b end", "c start", "c end"}));
    EXPECT_EQ(journal.finished + journal.failed, 3);
  }
}

TEST(SerialQueueTest, AnIdleQueueStartsAJobAtOnceAndANewcomerWaitsBehindTheRunningOne) {
  SerialQueue queue;
  Journal journal;
  Gate first, second;
  track(queue.run([&] { return gatedJob(&first, &journal, "a", false); }), &journal);
  first.release();
  EXPECT_EQ(journal.finished, 1);

  track(queue.run([&] { return gatedJob(&second, &journal, "b", false); }), &journal);
  Gate late;
  track(queue.run([&] { return gatedJob(&late, &journal, "c", false); }), &journal);
  EXPECT_EQ(journal.entries, (QStringList{"a start", "a end", "b start"}));
  second.release();
  late.release();
  EXPECT_EQ(journal.finished, 3);
}

}  // namespace
}  // namespace qorvel
