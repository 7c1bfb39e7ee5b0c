// Pasting into rich text.  Target: 1 MiB of text pasted into an edit box
// limited to 60 bytes in under 50 ms (the box keeps what fits without making
// an item of the rest).  Also measured: the same text pasted into a view
// without a limit, with the time per character printed.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/widgets/rich_edit.h"
#include "platform/clipboard.h"
#include "tests/support/headless_platform.h"
#include "tests/support/widget_test_bed.h"

namespace {

constexpr size_t kMiB = 1 << 20;

// Latin, Chinese and line breaks mixed.
std::string Megabyte() {
  static const char* const kPieces[] = {"Tavrel ", "出牌", "123 ", "测试文字\n", "ok! "};
  std::string s;
  for (int i = 0; s.size() < kMiB; ++i) s += kPieces[i % 5];
  s.resize(kMiB - 1);  // a cut pair is dropped by the reader
  return s;
}

struct Bed {
  test::HeadlessPlatform platform;
  test::WidgetEngine engine{480, 360};
};

void BM_PasteMegabyteIntoA60ByteBox(benchmark::State& state) {
  Bed bed;
  plat::clipboard_set_text(Megabyte());
  for (auto _ : state) {
    state.PauseTiming();
    auto* edit = bed.engine.Add(new CRichEdit);
    edit->CreateEdit(300, 20, 0);
    edit->SetMaxLength(60);
    state.ResumeTiming();
    edit->Paste();
    state.PauseTiming();
    if (edit->GetTextLength() > 60 || edit->GetTextLength() < 59)
      state.SkipWithError("the box does not hold what fits");
    edit->DestroyObject(edit, false);
    state.ResumeTiming();
  }
  state.counters["target_ms"] = 50;
}
BENCHMARK(BM_PasteMegabyteIntoA60ByteBox)->Unit(benchmark::kMillisecond);

void BM_PasteMegabyteIntoAnUnlimitedView(benchmark::State& state) {
  Bed bed;
  const std::string text = Megabyte();
  plat::clipboard_set_text(text);
  int64_t characters = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* view = bed.engine.Add(new CRichTextView);
    view->Create(400, 300, RICHVIEW_DEFAULT_FLAGS | RICHVIEW_SELECTABLE | RICHVIEW_CARET, 0);
    view->SetMaxLines(1 << 30);
    state.ResumeTiming();
    view->PasteFromClipboard();
    state.PauseTiming();
    characters += view->GetItemCount();
    view->DestroyObject(view, false);
    state.ResumeTiming();
  }
  state.counters["time_per_character"] = benchmark::Counter(
      double(characters), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PasteMegabyteIntoAnUnlimitedView)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
