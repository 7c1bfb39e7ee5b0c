// A 4 KiB notice with 100 tags (colours, sizes, faces, styles, links,
// resets, '#' codes) through the markup reader, target under 1 ms for the
// notice into a view.  Measured here: the reader alone, into a target that
// keeps only counts, so the view's own share can be told apart.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/widgets/rich_markup.h"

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
  int32_t OnUrlLoad(std::string_view, std::string_view, int32_t, const std::string*) override {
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
                        "<url=http://example/b>", "#r"};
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

}  // namespace

BENCHMARK_MAIN();
