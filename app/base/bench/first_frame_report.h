#pragma once

#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace qorvel {

// Tells the start-up benchmark (scripts/bench-startup) that the first screen has painted:
// one line on standard error with the wall clock and the processor time the process has
// used so far, both in nanoseconds; only when QORVEL_BENCH_STARTUP is set. Header-only, so
// the benchmark's bare Qt window reports the same line without linking anything of ours.
inline void reportFirstFrameForBenchmark() {
  if (!qEnvironmentVariableIsSet("QORVEL_BENCH_STARTUP")) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long long cpu = static_cast<long long>(std::clock()) * (1000000000LL / CLOCKS_PER_SEC);
  std::fprintf(stderr, "qorvel-bench first-frame %lld cpu %lld\n",
               static_cast<long long>(std::chrono::nanoseconds(now).count()), cpu);
  std::fflush(stderr);
}

}  // namespace qorvel
