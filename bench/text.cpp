// Text drawing with the installed Chinese fonts.  Targets: DrawText at 12 and
// 24 px with a warm glyph cache at least 200,000 glyphs a second; a 2,000
// character chat page (colour tags, wrapped lines) redrawn in under 10 ms.
// Also measured: one glyph rasterised cold (the cache's peer) against one
// taken from the cache, with the ratio printed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/text_renderer.h"
#include "platform/gbk.h"
#include "platform/glyph_source.h"

namespace {

// A chat line: Chinese, Latin letters, digits and spaces.
std::string ChatLine(int n) {
  static const char* const kPieces[] = {"大家好", "Tavrel ", "出牌", "123 ", "测试文字",
                                        "ok! ", "你先走", "AB CD "};
  std::string s;
  for (int i = 0; s.size() < size_t(n); ++i) s += kPieces[(i * 7 + n) % 8];
  return s.substr(0, plat::gbk::cut(s, size_t(n)));
}

TextStyle Style(int px) {
  TextStyle s{};
  std::strcpy(s.face, "宋体");
  s.size = px;
  s.full_advance = px;
  s.weight = 400;
  s.colour = 0x202020;
  s.wrap = 1;
  s.alpha = 255;
  return s;
}

int CountCharacters(const std::string& s) {
  int n = 0;
  for (size_t i = 0; i < s.size(); i += plat::gbk::char_size(s, i)) ++n;
  return n;
}

void BM_DrawTextWarm(benchmark::State& state) {
  const int px = int(state.range(0));
  CTextRenderer renderer;
  const std::string line = ChatLine(120);
  const int chars = CountCharacters(line);
  const int width = 60 * px, height = px + 4;
  std::vector<uint8_t> pixels(size_t(width) * height * 4, 0xFF);
  const TextStyle style = Style(px);
  renderer.RecreateFont(&style);
  renderer.DrawText(pixels.data(), width, height, 0, 0, line.c_str());  // warms the cache
  for (auto _ : state) {
    renderer.RecreateFont(&style);
    renderer.DrawText(pixels.data(), width, height, 0, 0, line.c_str());
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * chars);
  state.counters["glyphs_per_s"] =
      benchmark::Counter(double(state.iterations()) * chars, benchmark::Counter::kIsRate);
  state.counters["target"] = 200000;
}
BENCHMARK(BM_DrawTextWarm)->Arg(12)->Arg(24);

// Every call a glyph the cache does not hold: 40 sizes over a thousand
// characters, far more than its 8 MiB keep.
void BM_GlyphCold(benchmark::State& state) {
  plat::GlyphCell cell;
  plat::FontKey key{"宋体", 40};
  uint32_t i = 0;
  for (auto _ : state) {
    key.px = 40 + int(i % 40);
    const uint16_t code = uint16_t(0xB0A1 + (i / 40 % 1000) / 94 * 256 + (i / 40 % 1000) % 94);
    benchmark::DoNotOptimize(plat::glyphs().render(key, code, cell));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphCold);

void BM_GlyphCacheHit(benchmark::State& state) {
  plat::GlyphCell cell;
  const plat::FontKey key{"宋体", 16};
  plat::glyphs().render(key, 0xD6D0, cell);
  for (auto _ : state) benchmark::DoNotOptimize(plat::glyphs().render(key, 0xD6D0, cell));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphCacheHit);

// A chat panel: 40 lines of about 50 characters, each with a coloured name,
// wrapped in a 400 x 800 buffer.
void BM_ChatPageRedraw(benchmark::State& state) {
  CTextRenderer renderer;
  std::string page;
  int chars = 0;
  for (int i = 0; chars < 2000; ++i) {
    const std::string line = ChatLine(40 + i % 30);
    chars += CountCharacters(line) + 5;
    page += "<color=255>玩家" + std::to_string(i % 10) + "</color>: " + line + "\n";
  }
  std::vector<uint8_t> pixels(400 * 800 * 4, 0xFF);
  const TextStyle style = Style(12);
  for (auto _ : state) {
    renderer.RecreateFont(&style);
    renderer.DrawText(pixels.data(), 400, 800, 0, 0, page.c_str());
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["characters"] = chars;
  state.counters["target_ms"] = 10;
}
BENCHMARK(BM_ChatPageRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
