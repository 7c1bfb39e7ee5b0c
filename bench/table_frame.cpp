// The dealt table of six at 1920 x 1080 in the project's default skin: the
// game view with its 216 card sprites (a 49-card own hand face up, the other
// hands face down), six boards, its buttons, and ten cards in flight across
// the table.  Targets: one object-module frame (events, actions, dirty
// rectangles, display list) at most 1 ms; its paint of the dirty rectangles
// at most 4 ms; a relayout of the view with a full repaint at most 10 ms.
//
// The object module hands its display list to the paint module inside its
// frame, so the object frame alone is measured with the painter's view
// shrunk to nothing (every record clipped away at once), and the paint as
// the difference to the same frame painted in full.  CPU times, which a busy
// machine disturbs less than the wall clock.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/object_module.h"
#include "engine/render/gdi_paint_module.h"
#include "table/game/game_view.h"
#include "tests/support/table_fixture.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kOwnCards = 49;
constexpr int kFlying = 10;
// A flight lasts this many frames before it starts over.
constexpr int kFlightFrames = 120;
constexpr double kFlightSpeed = 6.0;

struct DealtTable {
  test::TableFixture t{kW, kH};
  CGameView* view = nullptr;
  std::vector<CCardHandCtrl*> flying;
  std::vector<std::pair<int, int>> starts;
  int frame = 0;

  DealtTable() {
    t.app().SeatTable(0);
    view = t.MakeView<CGameView>();
    // The own 49 cards, then the rest dealt round the other five chairs.
    int rows[6] = {};
    for (int i = 0; i < kViewCardCount; ++i) {
      CCardHandCtrl* card = view->Cards[i];
      const int chair = i < kOwnCards ? 0 : 1 + (i - kOwnCards) % 5;
      card->state = kCardInHand;
      card->ownerChair = chair;
      card->seat = view->SeatOfChair(chair);
      card->code = i;
      card->faceUp = chair == 0 ? 1 : 0;
      card->raised = 0;
      card->rowIndex = rows[chair]++;
    }
    for (CCardHandCtrl* card : view->Cards) card->rowCount = rows[card->ownerChair];
    RECT r;
    view->GetViewRect(&r);
    view->SetViewRect(&r);
    // Ten cards of chair 3 fly across the table, over and over.
    for (int i = 0; i < kFlying; ++i) {
      CCardHandCtrl* card = view->Cards[kOwnCards + 2 + 5 * i];
      card->state = kCardPlayed;
      card->faceUp = 1;
      card->flying = 1;
      card->Draw();
      starts.emplace_back(int(card->GetX()), int(card->GetY()));
      flying.push_back(card);
    }
    Launch();
    Frame();
  }
  void Launch() {
    RECT r;
    view->GetViewRect(&r);
    for (size_t i = 0; i < flying.size(); ++i) {
      CCardHandCtrl* card = flying[i];
      view->CancelActionsOf(card->GetId());
      card->MoveTo(starts[i].first, starts[i].second);
      view->StartMove(card, (r.left + r.right) / 2 - 200 + 40 * int(i), r.bottom - 300,
                      kFlightSpeed, 0.0, kFlightSpeed, nullptr);
    }
  }
  // One object-module frame, 11 ms of engine time after the last.
  void Frame() {
    if (++frame % kFlightFrames == 0) Launch();
    // Strictly more than the module's 10 ms interval.
    t.platform().clock().advance(11);
    GameCore& core = t.scene().core();
    core.RunModule(t.scene().objects(), core.GetTime());
  }
};

DealtTable* g_table = nullptr;
DealtTable& Table() { return *g_table; }

void BM_ObjectFrameUnpainted(benchmark::State& state) {
  DealtTable& table = Table();
  CGdiPaintModule* paint = table.t.scene().paint();
  paint->SetViewSize(0, 0);
  for (auto _ : state) table.Frame();
  paint->SetViewSize(kW, kH);
  table.view->InvalidateAll();
  table.Frame();
}
BENCHMARK(BM_ObjectFrameUnpainted)->Unit(benchmark::kMillisecond);

void BM_ObjectFramePainted(benchmark::State& state) {
  DealtTable& table = Table();
  for (auto _ : state) table.Frame();
}
BENCHMARK(BM_ObjectFramePainted)->Unit(benchmark::kMillisecond);

void BM_RelayoutAndRepaint(benchmark::State& state) {
  DealtTable& table = Table();
  RECT r;
  table.view->GetViewRect(&r);
  for (auto _ : state) {
    table.view->SetViewRect(&r);
    table.Frame();
  }
}
BENCHMARK(BM_RelayoutAndRepaint)->Unit(benchmark::kMillisecond);

// The same with the painter's view shrunk: what the layout itself costs.
void BM_RelayoutUnpainted(benchmark::State& state) {
  DealtTable& table = Table();
  CGdiPaintModule* paint = table.t.scene().paint();
  RECT r;
  table.view->GetViewRect(&r);
  paint->SetViewSize(0, 0);
  for (auto _ : state) {
    table.view->SetViewRect(&r);
    table.Frame();
  }
  paint->SetViewSize(kW, kH);
  table.view->InvalidateAll();
  table.Frame();
}
BENCHMARK(BM_RelayoutUnpainted)->Unit(benchmark::kMillisecond);

// Prints each figure against its target after the runs.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        cpu_ms_[run.benchmark_name()] = run.GetAdjustedCPUTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double object = cpu_ms_["BM_ObjectFrameUnpainted"];
    const double painted = cpu_ms_["BM_ObjectFramePainted"];
    const double relayout = cpu_ms_["BM_RelayoutAndRepaint"];
    const double paint = painted > object ? painted - object : 0.0;
    Line("object-module frame", object, 1.0);
    Line("paint of its dirty rectangles", paint, 4.0);
    Line("relayout and full repaint", relayout, 10.0);
    std::printf("  of which the layout and display list: %.3f ms CPU\n",
                cpu_ms_["BM_RelayoutUnpainted"]);
  }

 private:
  static void Line(const char* what, double ms, double target) {
    std::printf("%s at %dx%d: %.3f ms CPU (target at most %.1f ms): %s\n", what, kW, kH, ms,
                target, ms <= target ? "met" : "NOT met");
  }
  std::map<std::string, double> cpu_ms_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TargetReporter reporter;
  {
    DealtTable table;
    g_table = &table;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_table = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
