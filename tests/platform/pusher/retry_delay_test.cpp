/*
 * Checks retryDelay: the wait before attempt n is the base doubled n times and capped at the
 * maximum, then placed in the upper half of that value by a random factor, which is drawn when
 * none is passed.
 */
#include "platform/pusher/retry_delay.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qorvel::pusher {
namespace {

using namespace std::chrono_literals;

TEST(RetryDelay, DoublesPerAttemptUpToTheMaximumWithinItsUpperHalf) {
  struct Row {
    int attempt;
    double random;
    std::chrono::milliseconds wait;
  };
  // With base 1000ms and max 30000ms, attempt 5 doubles to 32000ms and is capped at 30000ms, so
  // random 0 gives 15000ms. Attempt -1 acts as 0, and a factor outside 0..1 is clamped: 7 gives
  // 1000ms and -3 gives 500ms.
  const Row rows[] = {
      {0, 0.0, 500ms},  {0, 1.0, 1000ms},  {0, 0.5, 750ms},    {1, 0.0, 1000ms},
      {1, 1.0, 2000ms}, {4, 1.0, 16000ms}, {5, 1.0, 30000ms},  {5, 0.0, 15000ms},
      {60, 1.0, 30000ms}, {-1, 1.0, 1000ms}, {0, 7.0, 1000ms}, {0, -3.0, 500ms},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(retryDelay(row.attempt, 1000ms, 30000ms, row.random), row.wait)
        << row.attempt << " " << row.random;
  }
  // A maximum below the first wait is the first wait.
  EXPECT_EQ(retryDelay(3, 1000ms, 10ms, 1.0), 1000ms);
}

TEST(RetryDelay, DrawnWaitsSpreadAcrossTheUpperHalf) {
  std::chrono::milliseconds low = 10000ms;
  std::chrono::milliseconds high = 0ms;
  for (int i = 0; i < 200; ++i) {
    const auto wait = retryDelay(2, 1000ms, 30000ms);
    low = std::min(low, wait);
    high = std::max(high, wait);
  }
  EXPECT_GE(low, 2000ms);
  EXPECT_LE(high, 4000ms);
  EXPECT_GT(high - low, 500ms);  // not one fixed wait for every client
}

}  // namespace
}  // namespace qorvel::pusher
