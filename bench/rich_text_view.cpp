// The rich-text view.  Targets: appending 10,000 lines of 40 characters to a
// view that keeps 1,000 lines in under 1 s, with the item pool no larger
// after the first 1,000 lines than after all of them; a full redraw of a
// 400 x 300 view with the installed fonts in under 5 ms.  Also measured: a
// one-line scroll drawn with the pixel cache against the same scroll drawn
// in full, with the ratio printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/ratio_reporter.h"
#include "engine/widgets/rich_text_view.h"
#include "tests/support/headless_platform.h"
#include "tests/support/widget_test_bed.h"

namespace {

// The engine on the headless platform, keeping its real glyphs.
struct Bed {
  test::HeadlessPlatform platform;
  test::WidgetEngine engine{480, 360};

  CRichTextView* View(int32_t width, int32_t height, uint32_t flags = RICHVIEW_DEFAULT_FLAGS) {
    auto* view = engine.Add(new CRichTextView);
    view->Create(width, height, flags, 0);
    view->MoveTo(240, 180);
    view->Show();
    return view;
  }
};

// 40 characters a line: Chinese and Latin mixed, ending in a line break.
std::string Line(int n) {
  static const char* const kPieces[] = {"大家好", "Tavrel ", "出牌", "123 ", "测试文字", "ok! "};
  std::string s;
  int chars = 0;
  for (int i = n; chars < 39; ++i) {
    const char* piece = kPieces[i % 6];
    for (const char* p = piece; *p && chars < 39; ++chars) {
      const int step = uint8_t(*p) >= 0x81 ? 2 : 1;
      s.append(p, size_t(step));
      p += step;
    }
  }
  return s + "\n";
}

void BM_Append10000Lines(benchmark::State& state) {
  Bed bed;
  std::string lines[64];
  for (int i = 0; i < 64; ++i) lines[i] = Line(i);
  size_t bytes_at_1000 = 0, bytes_at_end = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CRichTextView* view = bed.View(400, 300, RICHVIEW_DEFAULT_FLAGS);
    state.ResumeTiming();
    for (int i = 0; i < 10000; ++i) {
      view->InsertMarkup(lines[i % 64].c_str());
      if (i == 1000) bytes_at_1000 = view->GetPoolBytes();
    }
    bytes_at_end = view->GetPoolBytes();
    state.PauseTiming();
    bed.engine.root()->DestroyObject(view, false);
    state.ResumeTiming();
  }
  state.counters["pool_kib_at_1000"] = double(bytes_at_1000) / 1024;
  state.counters["pool_kib_at_10000"] = double(bytes_at_end) / 1024;
}
BENCHMARK(BM_Append10000Lines)->Unit(benchmark::kMillisecond);

// A 400 x 300 view full of text: 18 lines of about 57 characters.
CRichTextView* FullView(Bed& bed) {
  CRichTextView* view = bed.View(400, 300, RICHVIEW_DEFAULT_FLAGS);
  for (int i = 0; i < 40; ++i) view->InsertMarkup(Line(i).c_str());
  view->ScrollTo(0);
  view->DoRedraw(false);
  return view;
}

void BM_FullRedraw(benchmark::State& state) {
  Bed bed;
  CRichTextView* view = FullView(bed);
  for (auto _ : state) view->DoRedraw(false);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

// One line down and back up, each drawn; with or without the cache.
void ScrollOneLine(benchmark::State& state, bool use_cache) {
  Bed bed;
  CRichTextView* view = FullView(bed);
  int32_t step = 0;
  for (auto _ : state) {
    step = 16 - step;
    view->ScrollTo(step);
    view->DoRedraw(use_cache);
  }
}
void BM_ScrollLineCached(benchmark::State& state) { ScrollOneLine(state, true); }
void BM_ScrollLineFull(benchmark::State& state) { ScrollOneLine(state, false); }
BENCHMARK(BM_ScrollLineCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollLineFull)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Times come in each benchmark's own unit.
  auto report = [&](const char* name, double target, const char* unit) {
    const double t = reporter.time(name);
    if (t > 0)
      std::printf("%-28s %9.3f %s (target under %.0f %s)%s\n", name, t, unit, target, unit,
                  t > target ? "  ABOVE TARGET" : "");
  };
  report("BM_Append10000Lines", 1000, "ms");
  report("BM_FullRedraw", 5000, "us");
  const double cached = reporter.time("BM_ScrollLineCached");
  const double full = reporter.time("BM_ScrollLineFull");
  if (cached > 0 && full > 0)
    std::printf("one-line scroll with the cache: %.2f times as fast as a full redraw\n",
                full / cached);
  benchmark::Shutdown();
  return 0;
}
