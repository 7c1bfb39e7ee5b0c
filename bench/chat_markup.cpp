// The chat display.  Target: appending a typical chat line (read and laid
// out, not drawn) takes under 100 us on average, and stays flat: the last
// thousand of 10,000 lines cost about what the first thousand did (the
// ratio is printed), although the display drops its oldest lines from the
// 1,000th on.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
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

// A thousand lines appended to a display that already holds `from` lines
// (the last 1,000 of them kept): the first thousand against the tenth.
void BM_AppendThousandLinesAfter(benchmark::State& state) {
  Bed bed;
  std::string lines[20];
  for (int i = 0; i < 20; ++i) lines[i] = Line(i);
  const int from = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    CChatBox* box = bed.Box();
    for (int i = 0; i < from; ++i) box->InsertMarkup(lines[i % 20].c_str());
    state.ResumeTiming();
    for (int i = from; i < from + 1000; ++i) box->InsertMarkup(lines[i % 20].c_str());
    state.PauseTiming();
    bed.engine.root()->DestroyObject(box, false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AppendThousandLinesAfter)->Arg(0)->Arg(9000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double line = reporter.time("BM_AppendChatLine");
  if (line > 0)
    std::printf("one chat line: %.2f us (target under 100 us)%s\n", line,
                line > 100 ? "  ABOVE TARGET" : "");
  const double first = reporter.time("BM_AppendThousandLinesAfter/0");
  const double tenth = reporter.time("BM_AppendThousandLinesAfter/9000");
  if (first > 0 && tenth > 0)
    std::printf("lines 9,001-10,000 against lines 1-1,000: %.2f times the time (flat: about 1)\n",
                tenth / first);
  benchmark::Shutdown();
  return 0;
}
