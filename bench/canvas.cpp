// Whole-buffer canvas operations on a 1024 x 768 canvas, beside memset of
// the same bytes in the same run.  Target: Clear, FillRect, TintPixels and
// DarkenPixels each under 2 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "engine/core/canvas_object.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

std::unique_ptr<CCanvasObject> MakeCanvas() {
  auto canvas = std::make_unique<CCanvasObject>();
  canvas->Create(kWidth, kHeight, 0x336699, nullptr);
  return canvas;
}

void Memset(benchmark::State& state) {
  auto canvas = MakeCanvas();
  int value = 0;
  for (auto _ : state) {
    std::memset(canvas->GetPixels(), ++value & 0xFF, size_t(kWidth) * kHeight * 4);
    benchmark::DoNotOptimize(canvas->GetPixels());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Memset)->Unit(benchmark::kMillisecond);

void Clear(benchmark::State& state) {
  auto canvas = MakeCanvas();
  for (auto _ : state) {
    canvas->Clear();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Clear)->Unit(benchmark::kMillisecond);

void FillRect(benchmark::State& state) {
  auto canvas = MakeCanvas();
  for (auto _ : state) {
    canvas->FillRect(0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FillRect)->Unit(benchmark::kMillisecond);

void TintPixels(benchmark::State& state) {
  auto canvas = MakeCanvas();
  for (auto _ : state) {
    canvas->TintPixels(0x0000FF, 0.25);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(TintPixels)->Unit(benchmark::kMillisecond);

void DarkenPixels(benchmark::State& state) {
  auto canvas = MakeCanvas();
  for (auto _ : state) {
    canvas->DarkenPixels();
    canvas->FillRect(0, 0, 1, 1);  // keeps the buffer from fading to black
    benchmark::ClobberMemory();
  }
}
BENCHMARK(DarkenPixels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
