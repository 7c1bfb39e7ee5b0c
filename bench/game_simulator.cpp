// Whole simulated games: deal, every play and pass, scoring and the game
// result on one rules object.  Target (one core): >= 1,000 games/s
// (items_per_second).
#include <benchmark/benchmark.h>

#include "net/net_log.h"
#include "rules/game_simulator.h"

namespace {

void BM_WholeGame(benchmark::State& state) {
  // Bomb-plan lines would otherwise go to a daily file.
  SetLogCapture([](std::string_view) {});
  CCardRulesTable rules;
  SimulationOptions options;
  options.ruleFlag16 = state.range(0) != 0;
  uint32_t seed = 1;
  int failures = 0;
  for (auto _ : state) {
    SimulationResult result;
    failures += SimulateGame(rules, seed++, options, &result) != kSimulateOk;
    benchmark::DoNotOptimize(result.scores);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["failures"] = failures;
  SetLogCapture({});
}
BENCHMARK(BM_WholeGame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
