// A 4 KiB notice with 100 tags (colours, sizes, faces, styles, links,
// pictures, resets, '#' codes) into a rich-text view with links on: target
// under 1 ms.  Also measured: the reader alone, into a target that keeps only
// counts, so the view's own share can be told apart.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "engine/widgets/rich_markup.h"
#include "engine/widgets/rich_text_view.h"
#include "tests/support/headless_platform.h"
#include "tests/support/widget_test_bed.h"

namespace {

class CountingTarget : public MarkupTarget {
 public:
  MarkupFormat format;
  size_t chars = 0;
  size_t links = 0;

  void BeginMarkup() override {}
  MarkupFormat& Format() override { return format; }
  uint32_t ViewFlags() const override { return MARKUP_VIEW_LINKS; }
  int32_t MaxFontSize() const override { return 1000; }
  void AppendTextRun(const char*, int32_t) override { ++chars; }
  void FinishLayout() override {}
  uint32_t RegisterLink(std::string_view, std::string_view) override { return ++links; }
  void MarkLinkFirst(uint32_t) override {}
  void MarkLinkLast() override {}
  int32_t OnUrlLoad(const char*, const char*, int32_t, const char*) override {
    return 0;
  }
  bool ApplyObjectTag(std::string_view tag) override {
    MarkupObjectTag object;
    return ReadObjectTag(tag, MARKUP_VIEW_LINKS, object);
  }
};

std::string Notice() {
  const char* tags[] = {"<c=255>", "<e=b>", "<size=14,face=宋体;>", "<>", "#g",
                        "<url_text=http://example/a,查看详情>", "<color=00ff00>", "<e=u,e=i>",
                        "<url=http://example/b>", "#r<z=pic>"};
  std::string text;
  int n = 0;
  while (n < 100) {
    text += tags[n % 10];
    ++n;
    text += "玩家 某某 进入了房间, 欢迎! ";
  }
  while (text.size() < 4096) text += "a";
  return text;
}

void BM_MarkupNotice4KiB100Tags(benchmark::State& state) {
  const std::string text = Notice();
  for (auto _ : state) {
    CountingTarget target;
    ParseMarkup(target, text.c_str());
    benchmark::DoNotOptimize(target.chars);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MarkupNotice4KiB100Tags)->Unit(benchmark::kMicrosecond);

// Text that is all '<', none closed:
// each byte is looked at a bounded number of times, so 64 KiB reads in about
// the time of the notice above scaled by size, not in its square.
void BM_MarkupUnclosedBrackets(benchmark::State& state) {
  std::string text(size_t(state.range(0)), '<');
  for (auto _ : state) {
    CountingTarget target;
    ParseMarkup(target, text.c_str());
    benchmark::DoNotOptimize(target.chars);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MarkupUnclosedBrackets)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

void BM_MarkupNoticeIntoView(benchmark::State& state) {
  test::HeadlessPlatform platform;
  test::WidgetEngine engine{480, 360};
  engine.AddPicture("pic", 16, 16, {0x0000FF});
  auto* view = engine.Add(new CRichTextView);
  view->Create(400, 300, RICHVIEW_DEFAULT_FLAGS, 0);
  view->MoveTo(240, 180);
  view->Show();
  view->SetFlag400(true);
  const std::string text = Notice();
  for (auto _ : state) {
    view->InsertMarkup(text.c_str());
    state.PauseTiming();
    view->Clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MarkupNoticeIntoView)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double t = reporter.time("BM_MarkupNoticeIntoView");
  if (t > 0)
    std::printf("%-28s %9.3f us (target under 1000 us)%s\n", "BM_MarkupNoticeIntoView", t,
                t > 1000 ? "  ABOVE TARGET" : "");
  return 0;
}
