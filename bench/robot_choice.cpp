// A robot's choice at its turn on the local game server's table: the
// automatic play's lead or answer, each candidate judged by the table's play
// check, over the positions of seeded games.  Target: under 2 ms a turn,
// the automatic play's own budget.  Its peer in the same run: the rules
// simulator's seat choice (the finders' rank play), with the ratio printed
// after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/ratio_reporter.h"
#include "rules/game_simulator.h"
#include "tools/game_server/robot_choice.h"
#include "tools/game_server/server_table.h"

namespace {

namespace gs = game_server;

// A table of robots stepped one action at a time, stopping at each turn of
// play.
class Positions {
 public:
  Positions() {
    gs::TableOptions options;
    options.seed = 11;
    options.roomFlags = 0x20;
    options.robotDelayMs = 1;
    table_ = std::make_unique<gs::CServerTable>(gs::DefaultTableDescription(), options, nullptr);
    Next();
  }
  CCardRulesTable& Rules() { return table_->Rules(); }
  int Chair() { return table_->Rules().GetCurrentChair(); }
  // On to the next turn of play.
  void Next() {
    for (int i = 0; i < 100000; ++i) {
      if (!table_->Running()) {
        std::string why;
        table_->OnReady(0, why);
      }
      table_->Tick(now_ += 1);
      if (table_->Running() && (table_->Words().phaseFlags & gs::kPhasePlay)) return;
    }
  }

 private:
  std::unique_ptr<gs::CServerTable> table_;
  uint32_t now_ = 0;
};

uint32_t Below(uint32_t n) { return n ? 7 % n : 0; }

void BM_RobotChoice(benchmark::State& state) {
  Positions positions;
  gs::RobotStyle style;
  style.passPercent = 0;
  for (auto _ : state) {
    PlayRecord play;
    PassRecord pass;
    benchmark::DoNotOptimize(
        gs::ChooseRobotAction(positions.Rules(), positions.Chair(), style, Below, &play, &pass));
    state.PauseTiming();
    positions.Next();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RobotChoice)->Unit(benchmark::kMicrosecond);

void BM_SimulatorChoice(benchmark::State& state) {
  Positions positions;
  for (auto _ : state) {
    PlayRecord play;
    PassRecord pass;
    benchmark::DoNotOptimize(
        ChooseSeatAction(positions.Rules(), positions.Chair(), 0, Below, &play, &pass));
    state.PauseTiming();
    positions.Next();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SimulatorChoice)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double robot = reporter.time("BM_RobotChoice");
  const double peer = reporter.time("BM_SimulatorChoice");
  if (robot > 0 && peer > 0)
    std::printf("robot choice / simulator choice: %.2f (robot %.3f ms a turn, target < 2 ms)\n",
                robot / peer, robot / 1e3);  // the reporter's times are in microseconds
  benchmark::Shutdown();
  return 0;
}
