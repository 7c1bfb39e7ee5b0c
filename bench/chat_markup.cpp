// The chat display.  Targets: appending a typical chat line (read and laid
// out, not drawn) takes under 100 us on average, and under 10 us to a full
// display of 1,000 lines whose emoticons animate; and it stays flat: the
// last thousand of 10,000 lines cost at most 1.3 times what the first
// thousand did, although the display drops its oldest lines from the
// 1,000th on, and a display that keeps 4,000 lines costs about what one of
// 1,000 does (the ratios are printed).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "engine/core/object_module.h"
#include "panels/chat_box.h"
#include "tests/support/headless_platform.h"
#include "tests/support/widget_test_bed.h"

namespace {

struct Bed {
  test::HeadlessPlatform platform;
  test::WidgetEngine engine{480, 360};

  CChatBox* Box() {
    engine.AddPicture("wzf嗯哈", 24, 24, {0x00C0FF, 0x0080FF, 0x0040FF});
    auto* box = engine.Add(new CChatBox);
    box->Create(300, 200, RICHVIEW_DEFAULT_FLAGS | RICHVIEW_FLAG_400, 0);
    box->ResetFormat();
    box->MoveTo(240, 180);
    box->Show();
    return box;
  }
};

// A player's line as the chat writes it: the name in its colour, the text
// in the others' colour with an emoticon, and a system line now and then.
std::string Line(int n) {
  if (n % 10 == 9) return "<s=180,c=10715996,e=b>[系统]<>玩家" + std::to_string(n) + "进入了房间\n";
  return "<c=4227072>玩家" + std::to_string(n % 6) + "<>: <c=4210752>大家好#嗯哈 快点出牌吧!<>\n";
}

void BM_AppendChatLine(benchmark::State& state) {
  Bed bed;
  CChatBox* box = bed.Box();
  std::string lines[20];
  for (int i = 0; i < 20; ++i) lines[i] = Line(i);
  int n = 0;
  for (auto _ : state) box->InsertMarkup(lines[n++ % 20].c_str());
  state.counters["lines_kept"] = box->GetLineCount();
}
BENCHMARK(BM_AppendChatLine)->Unit(benchmark::kMicrosecond);

// A thousand lines appended to an empty display and a thousand appended to
// one that already took 9,000 (the last 1,000 of them kept), timed in turn
// in every iteration so that both meet the machine as it is then.  The
// least time of each over the iterations is the display's own cost (a busy
// machine only ever adds to a time), and their ratio is the flat ratio.  An
// engine frame before and after the timed lines takes the animations that
// the lines started and drops those of the lines gone, so that the engine's
// records do not pile up from one display to the next.
double g_first_thousand = 0, g_tenth_thousand = 0;  // seconds, the least times

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_AppendThousandLinesFirstAndTenth(benchmark::State& state) {
  Bed bed;
  std::string lines[20];
  for (int i = 0; i < 20; ++i) lines[i] = Line(i);
  double least[2] = {0, 0};
  for (auto _ : state) {
    double iteration = 0;
    for (int k = 0; k < 2; ++k) {
      const int from = k == 0 ? 0 : 9000;
      CChatBox* box = bed.Box();
      for (int i = 0; i < from; ++i) box->InsertMarkup(lines[i % 20].c_str());
      bed.engine.Frames(1);
      const double start = Seconds();
      for (int i = from; i < from + 1000; ++i) box->InsertMarkup(lines[i % 20].c_str());
      const double took = Seconds() - start;
      bed.engine.root()->DestroyObject(box, false);
      bed.engine.Frames(1);
      if (least[k] == 0 || took < least[k]) least[k] = took;
      iteration += took;
    }
    state.SetIterationTime(iteration);
  }
  g_first_thousand = least[0];
  g_tenth_thousand = least[1];
  state.counters["first_ms"] = least[0] * 1e3;
  state.counters["tenth_ms"] = least[1] * 1e3;
}
BENCHMARK(BM_AppendThousandLinesFirstAndTenth)->UseManualTime()->Unit(benchmark::kMillisecond);

// One line appended to a full display that keeps `kept` lines: each new
// line drops the oldest one.  As in the client, the engine takes the new
// emoticons' animations between lines and runs a frame every tenth line
// (both untimed), so that the kept emoticons animate while lines are
// dropped.
void BM_AppendLineWithLinesKept(benchmark::State& state) {
  Bed bed;
  CChatBox* box = bed.Box();
  const int kept = int(state.range(0));
  box->SetMaxLines(kept);
  std::string lines[20];
  for (int i = 0; i < 20; ++i) lines[i] = Line(i);
  CObjectModule* objects = bed.engine.objects();
  int n = 0;
  auto between_lines = [&] {
    objects->SkipActionTime(0, 1);  // the posted messages only
    if (n % 10 == 0) objects->SkipActionTime(5, 5);
  };
  while (box->GetLineCount() < kept) {
    box->InsertMarkup(lines[n++ % 20].c_str());
    between_lines();
  }
  for (auto _ : state) {
    box->InsertMarkup(lines[n++ % 20].c_str());
    state.PauseTiming();
    between_lines();
    state.ResumeTiming();
  }
  state.counters["lines_kept"] = box->GetLineCount();
  state.counters["animations"] = objects->GetRunningActionCount();
}
BENCHMARK(BM_AppendLineWithLinesKept)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double line = reporter.time("BM_AppendChatLine");
  if (line > 0)
    std::printf("one chat line: %.2f us (target under 100 us)%s\n", line,
                line > 100 ? "  ABOVE TARGET" : "");
  const double kept = reporter.time("BM_AppendLineWithLinesKept/1000");
  if (kept > 0)
    std::printf("one chat line with 1,000 lines kept: %.2f us (target under 10 us)%s\n", kept,
                kept > 10 ? "  ABOVE TARGET" : "");
  const double kept4 = reporter.time("BM_AppendLineWithLinesKept/4000");
  if (kept > 0 && kept4 > 0)
    std::printf("a line with 4,000 lines kept against 1,000: %.2f times the time (flat: about 1)\n",
                kept4 / kept);
  if (g_first_thousand > 0 && g_tenth_thousand > 0) {
    const double ratio = g_tenth_thousand / g_first_thousand;
    std::printf("lines 9,001-10,000 against lines 1-1,000: %.2f times the time (target at most "
                "1.3)%s\n",
                ratio, ratio > 1.3 ? "  ABOVE TARGET" : "");
  }
  benchmark::Shutdown();
  return 0;
}
