// One step back at record 10,000 of a replay: the player goes back to the
// first timed record and plays 9,999 records again, muted, into a
// notification handler that does nothing, with the default skin's progress
// bar following.  Target: under 10 ms a step (the player's buttons answer
// within a frame or so).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "net/table_notify_handler.h"
#include "shell/replay_formats.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/records_app.h"
#include "tests/support/widget_test_bed.h"

namespace {

constexpr int kRecords = 12000;
constexpr int kAt = 10000;

class NullHandler : public CTableNotifyHandler {
 public:
  void Dispatch(uint32_t, const uint8_t*, uint32_t) override {}
};

class BenchApp : public test::RecordsApp {
 public:
  CTableNotifyHandler* GetNotifyHandler() override { return &handler; }
  NullHandler handler;
};

void BM_StepBackAtRecord10000(benchmark::State& state) {
  test::WidgetTestBed bed(640, 480);
  for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
    bed.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
  BenchApp app;
  // Game messages of 40 bytes, 50 ms apart.
  CReplayStream stream(app, ReplayFormat::kTable);
  stream.BeginRecord();
  stream.WriteTableRecord();
  std::vector<uint8_t> payload(40, 7);
  for (int i = 0; i < kRecords; ++i) {
    bed.platform().clock().advance(50);
    stream.AppendRecord(kNotifyGameMessage, payload.data(), uint32_t(payload.size()));
  }
  const std::string path = bed.platform().folders().program() + "long.tvrep";
  stream.Save(path, true);

  auto* replay = bed.Add(new CReplayFormat1(app));
  replay->MoveTo(320, 400);
  replay->Show();
  if (!replay->LoadFile(path)) {
    state.SkipWithError("the file did not load");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    replay->SeekToRecord(kAt);
    state.ResumeTiming();
    replay->StepBack();
    benchmark::DoNotOptimize(replay->GetRecordIndex());
  }
  if (replay->GetRecordIndex() != kAt - 1) state.SkipWithError("not one record back");
}
BENCHMARK(BM_StepBackAtRecord10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
