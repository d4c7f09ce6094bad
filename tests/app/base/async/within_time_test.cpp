#include "base/async/within_time.h"
#include "tests/support/await_task.h"

#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace qorvel::test {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

QCoro::Task<int> after(std::chrono::milliseconds delay, bool fail) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(delay);
  co_await timer;
  if (fail) throw std::runtime_error("refused");
  co_return 7;
}

QCoro::Task<int> never() {
  QTimer timer;
  timer.start(1h);
  co_await timer;
  co_return 0;
}

QCoro::Task<int> failsAtOnce() {
  throw std::runtime_error("refused");
  co_return 0;
}

TEST(WithinTime, GivesTheResultOrTheFailureOfWorkThatEndsInTime) {
  EXPECT_EQ(awaitTask(withinTime(after(20ms, false), 2000ms)), 7);
  EXPECT_THROW(awaitTask(withinTime(after(20ms, true), 2000ms)), std::runtime_error);
  EXPECT_THROW(awaitTask(withinTime(failsAtOnce(), 2000ms)), std::runtime_error);
}

TEST(WithinTime, GivesUpOnWorkThatTakesLonger) {
  EXPECT_THROW(awaitTask(withinTime(never(), 100ms), 3000), TimedOut);
}

}  // namespace
}  // namespace qorvel::test
