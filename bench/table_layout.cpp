// The table window's layout at 1920 x 1080 with the project's default skin:
// the side bar and game view placed, the felt tiled over the view, the halo
// scaled over the game view, the corners, the top bar, borders and window
// buttons redrawn.  Target: under 5 ms, half a 10 ms frame of the paint
// module (the host lays out on every resize of the window).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "shell/game_table_wnd.h"
#include "tests/support/headless_platform.h"
#include "tests/support/panel_harness.h"
#include "tests/support/default_skin_table_wnd.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr double kTargetMs = 5.0;

using test::DefaultSkinTableWnd;

void BM_TableLayout1920x1080(benchmark::State& state) {
  test::HeadlessPlatform platform;
  auto* wnd = new DefaultSkinTableWnd;  // owned by the engine
  test::PanelEngine engine(kW, kH, wnd);
  wnd->LayoutChildren();  // the pictures decoded once, as after the first layout
  for (auto _ : state) wnd->LayoutChildren();
}
BENCHMARK(BM_TableLayout1920x1080)->Unit(benchmark::kMillisecond);

// Prints the mean time against the target after the runs: the CPU time,
// which a busy machine disturbs less than the wall clock (shown beside it).
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double ms = run.GetAdjustedCPUTime();  // in the run's unit (ms)
      std::printf("table layout at %dx%d: %.3f ms CPU, %.3f ms wall (target under %.1f ms): %s\n",
                  kW, kH, ms, run.GetAdjustedRealTime(), kTargetMs,
                  ms < kTargetMs ? "met" : "NOT met");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
