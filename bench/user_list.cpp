// The user list's refresh with a full table in the project's default skin:
// 8 seated players and 64 onlookers, every row refilled from the records
// and redrawn (backgrounds, pictures, the five columns of a silver room) and
// both scroll bars laid out.  Target: under 5 ms, half a 10 ms frame of the
// paint module (the application refreshes the list on every arrival,
// departure and result).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "panels/user_list_bar.h"
#include "tests/support/card_test_app.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/headless_platform.h"
#include "tests/support/panel_harness.h"

namespace {

constexpr int kW = 1280, kH = 800;
constexpr double kTargetMs = 5.0;

void Fill(UserRecord* u, int32_t id, int32_t chair, bool looker) {
  std::memset(u, 0, sizeof *u);
  u->userId = id;
  std::snprintf(u->nickname, sizeof u->nickname, "玩家%d", int(id));
  std::strcpy(u->levelName, "白银三级");
  u->silver = 1000 * id;
  u->score = id;
  u->chair = chair;
  u->looker = looker;
}

void BM_UserListRefresh72Rows(benchmark::State& state) {
  test::HeadlessPlatform platform;
  test::CardTestApp app;
  auto* wnd = new test::DefaultSkinTableWnd;  // owned by the engine
  test::PanelEngine engine(kW, kH, wnd);
  app.AttachTableWnd(wnd);
  app.SeatOwnUser(1, 0, "Me");
  app.GetRoomInfo().roomFlags = kRoomFlagSilver;
  for (int chair = 0; chair < kSeatCount; ++chair) Fill(app.GetSeatUser(chair), chair + 1, chair, false);
  for (int i = 0; i < kLookerCount; ++i) Fill(app.GetLookerUser(i), 100 + i, i % 6, true);

  auto* bar = new CUserListBar;
  wnd->GetSubSystem()->AddObject(bar);
  bar->SetApp(&app);
  const std::pair<int32_t, const char*> columns[] = {
      {0, "用户名"}, {2, "银子"}, {1, "积分"}, {4, "财富等级"}, {3, "级别"}, {5, "旁观对象"}};
  for (const auto& [kind, caption] : columns) bar->AddColumn(kind, kind == 0 ? 138 : 70, caption, 0, 0, 0);
  bar->SetSize(280, 400);
  bar->MoveTo(kW - 142, 240);
  bar->Show();
  bar->Create();
  if (!bar->GetBlock() || bar->GetBlock()->GetRowCount() != kSeatCount + kLookerCount) {
    state.SkipWithError("the list did not fill");
    return;
  }
  for (auto _ : state) bar->Refresh();
  app.AttachTableWnd(nullptr);
}
BENCHMARK(BM_UserListRefresh72Rows)->Unit(benchmark::kMillisecond);

// Prints the mean time against the target after the runs: the CPU time,
// which a busy machine disturbs less than the wall clock (shown beside it).
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double ms = run.GetAdjustedCPUTime();
      std::printf("user list refresh, 72 rows: %.3f ms CPU, %.3f ms wall (target under %.1f ms): %s\n",
                  ms, run.GetAdjustedRealTime(), kTargetMs, ms < kTargetMs ? "met" : "NOT met");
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
