// The local server's memory over many games: one table of robots plays
// 1,000 and then 5,000 games in a row (the server's --robots-only), and the
// heap in use while the table is still up after its last game is measured.
// Target: flat, the same after 5,000 games as after 1,000 (heap_kib and the
// ratio printed; a table that kept something of every game grew by some
// 3.6 KB a game).  The process's peak resident size is printed beside.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "net/net_log.h"
#include "tools/game_server/robot_games.h"

namespace {

// VmHWM of this process in KiB; 0 when unreadable.
long PeakRssKiB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

std::map<int64_t, double>& HeapByGames() {
  static std::map<int64_t, double> heap;
  return heap;
}

void BM_RobotGamesHeap(benchmark::State& state) {
  SetLogCapture([](std::string_view) {});
  const int games = int(state.range(0));
  double heap_kib = 0;
  for (auto _ : state) {
    game_server::TableOptions options;
    options.seed = 11;
    int ended = 0;
    const game_server::RobotRun run = game_server::RunRobotGames(
        game_server::DefaultTableDescription(), options, games, {},
        [&](const game_server::GameSummary&) {
          // The heap in use with the table still up, after its last game.
          if (++ended == games) heap_kib = double(mallinfo2().uordblks) / 1024.0;
        });
    if (!run.faults.empty()) state.SkipWithError(run.faults.front().c_str());
    benchmark::DoNotOptimize(run.games);
  }
  state.counters["heap_kib"] = heap_kib;
  state.counters["peak_rss_kib"] = double(PeakRssKiB());
  HeapByGames()[games] = heap_kib;
  const auto& heap = HeapByGames();
  if (heap.count(1000) && heap.count(5000))
    std::printf("heap after 5000 games / after 1000: %.3f (%.0f KiB, %.0f KiB)\n",
                heap.at(5000) / heap.at(1000), heap.at(5000), heap.at(1000));
  SetLogCapture({});
}
BENCHMARK(BM_RobotGamesHeap)->Arg(1000)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
