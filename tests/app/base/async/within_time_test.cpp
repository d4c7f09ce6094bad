#include "base/async/within_time.h"
#include "tests/support/await_task.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTest>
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

// Work that ends only when the test lets it, so no frame is left waiting at exit.
QCoro::Task<int> untilReleased(QTimer& gate, bool& ended) {
  co_await qCoro(&gate, &QTimer::timeout);
  ended = true;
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
  QTimer gate;
  gate.setSingleShot(true);
  bool ended = false;
  EXPECT_THROW(awaitTask(withinTime(untilReleased(gate, ended), 100ms), 3000), TimedOut);
  EXPECT_FALSE(ended);
  gate.start(0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 3000));
}

}  // namespace
}  // namespace qorvel::test
