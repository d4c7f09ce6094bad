/*
 * Computes retry waits that double per attempt up to a ceiling and are then jittered into the
 * upper half, with a variant that draws its own random number.
 */
#include "platform/pusher/retry_delay.h"

#include <QRandomGenerator>

#include <algorithm>

namespace qorvel::pusher {

std::chrono::milliseconds retryDelay(int attempt, std::chrono::milliseconds base,
                                     std::chrono::milliseconds max, double random) {
  using std::chrono::milliseconds;
  const milliseconds top = std::max(base, max);
  milliseconds grown = base;
  // The loop stops once the ceiling is reached, so a large attempt count cannot overflow the
  // value; a `max` below `base` is treated as `base`.
  for (int i = 0; i < attempt && grown < top; ++i) grown *= 2;
  grown = std::min(grown, top);
  const double jitter = std::clamp(random, 0.0, 1.0);
  // The half of `grown`, plus the other half scaled by the jitter. For example, attempt 2 with
  // base 1000 and max 30000 gives 4000, then a wait from 2000 to 4000.
  return milliseconds(grown.count() / 2 + qint64(double(grown.count() - grown.count() / 2) * jitter));
}

std::chrono::milliseconds retryDelay(int attempt, std::chrono::milliseconds base,
                                     std::chrono::milliseconds max) {
  return retryDelay(attempt, base, max, QRandomGenerator::global()->generateDouble());
}

}  // namespace qorvel::pusher
