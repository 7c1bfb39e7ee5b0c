// The tick is read in every engine frame and every turn-clock test: it must
// stay a cheap call (target: well under 100 ns).
#include <benchmark/benchmark.h>

#include "platform/clock.h"

static void BM_ClockTick(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plat::Clock::tick_ms());
}
BENCHMARK(BM_ClockTick);

BENCHMARK_MAIN();
