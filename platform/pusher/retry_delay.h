#pragma once

#include <chrono>

namespace qorvel::pusher {

// The wait before retry number `attempt` (0 for the first): `base` doubled per attempt up to
// `max`, then jittered into its upper half by `random` (0 to 1), so that clients cut off
// together do not all come back at the same moment.
std::chrono::milliseconds retryDelay(int attempt, std::chrono::milliseconds base,
                                     std::chrono::milliseconds max, double random);

// The same with a random draw.
std::chrono::milliseconds retryDelay(int attempt, std::chrono::milliseconds base,
                                     std::chrono::milliseconds max);

}  // namespace qorvel::pusher
