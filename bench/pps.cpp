// Decoding engine image files.  Target: a 1024 x 768 x 10-frame 32-bit image
// with alpha decodes by methods 5 and 6 in at most 1.3 x the time of plain
// zlib `uncompress` of the same planes, measured in the same run (the ratios
// are printed after the runs); run-length decoding at least 500 MB/s.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/render/pps_image.h"

namespace {

constexpr uint16_t kWidth = 1024, kHeight = 768, kFrames = 10;
constexpr uint32_t kPixels = uint32_t(kWidth) * kHeight;

// A picture like a skin's: soft gradients with grain, an opaque middle with
// a soft-edged alpha, each frame shifted a little.
ImageRecord MakePicture() {
  ImageRecord r;
  r.width = kWidth;
  r.height = kHeight;
  r.frames = kFrames;
  r.flags = IMAGE_FLAG_ALPHA | IMAGE_FLAG_TRANSPARENT;
  r.size = kPixels * 4 * kFrames;
  r.pixels = new uint8_t[r.size];
  uint32_t seed = 7;
  for (uint32_t f = 0; f < kFrames; ++f) {
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        seed = seed * 1103515245u + 12345u;
        uint8_t* p = r.pixels + (size_t(f) * kPixels + y * kWidth + x) * 4;
        const uint32_t grain = (seed >> 16) & 3;
        p[0] = uint8_t((x + f * 8) / 4 + grain);
        p[1] = uint8_t(y / 3 + grain);
        p[2] = uint8_t((x + y) / 8);
        const uint32_t edge = x < 64 ? x * 4 : x >= kWidth - 64 ? (kWidth - 1 - x) * 4 : 255;
        p[3] = uint8_t(edge);
      }
    }
  }
  return r;
}

struct Fixture {
  std::vector<uint8_t> file5, file6;
  // The zlib parts of the method-5 file with their plane sizes.
  struct Part {
    const uint8_t* data;
    uint32_t size;
    uint32_t plane;
  };
  std::vector<Part> zlib_parts;
  std::vector<uint8_t> colour_plane, alpha_plane;
  std::vector<uint8_t> colour_rle, alpha_rle;
};

const Fixture& Data() {
  static const Fixture fixture = [] {
    Fixture f;
    ImageRecord r = MakePicture();
    uint32_t size = 0;
    auto file = EncodePpsImage(r, nullptr, PPS_METHOD_ZLIB_ZLIB, &size);
    f.file5.assign(file.get(), file.get() + size);
    file = EncodePpsImage(r, nullptr, PPS_METHOD_BEST_ZLIB, &size);
    f.file6.assign(file.get(), file.get() + size);
    size_t pos = 32;
    for (uint32_t i = 0; i < kFrames; ++i) {
      PpsFrameHeader h;
      std::memcpy(&h, f.file5.data() + pos, sizeof h);
      pos += sizeof h;
      f.zlib_parts.push_back({f.file5.data() + pos, h.colour_size, kPixels * 3});
      f.zlib_parts.push_back({f.file5.data() + pos + h.colour_size, h.alpha_size, kPixels});
      pos += h.colour_size + h.alpha_size;
    }
    f.colour_plane.resize(kPixels * 3);
    f.alpha_plane.resize(kPixels);
    SplitColourAlpha(r.pixels, kPixels, false, f.colour_plane.data(), f.alpha_plane.data());
    auto code = RleEncodePixels24(f.colour_plane.data(), kPixels, &size);
    f.colour_rle.assign(code.get(), code.get() + size);
    code = RleEncodeBytes(f.alpha_plane.data(), kPixels, &size);
    f.alpha_rle.assign(code.get(), code.get() + size);
    FreeImageRecord(&r);
    return f;
  }();
  return fixture;
}

void DecodeFile(benchmark::State& state, const std::vector<uint8_t>& file) {
  for (auto _ : state) {
    ImageRecord r;
    if (DecodePpsImage(file.data(), file.size(), &r) == 0) state.SkipWithError("refused");
    benchmark::DoNotOptimize(r.pixels);
    FreeImageRecord(&r);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * 4 * kFrames);
}

void BM_DecodeMethod5(benchmark::State& state) { DecodeFile(state, Data().file5); }
void BM_DecodeMethod6(benchmark::State& state) { DecodeFile(state, Data().file6); }

// The baseline: every zlib part inflated into planes already allocated.
void BM_ZlibUncompressPlanes(benchmark::State& state) {
  std::vector<uint8_t> colour(kPixels * 3), alpha(kPixels);
  for (auto _ : state) {
    for (const Fixture::Part& p : Data().zlib_parts) {
      uLongf n = p.plane;
      uint8_t* out = p.plane == kPixels ? alpha.data() : colour.data();
      if (uncompress(out, &n, p.data, p.size) != Z_OK) state.SkipWithError("zlib");
    }
    benchmark::DoNotOptimize(colour.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * 4 * kFrames);
}

// Run-length decoding of one frame's colour and alpha planes, in MB/s of output.
void BM_RleDecodePlanes(benchmark::State& state) {
  const Fixture& f = Data();
  std::vector<uint8_t> colour(kPixels * 3), alpha(kPixels);
  for (auto _ : state) {
    if (!RleDecodePlane(f.colour_rle.data(), uint32_t(f.colour_rle.size()), 3, colour.data(),
                        kPixels * 3) ||
        !RleDecodePlane(f.alpha_rle.data(), uint32_t(f.alpha_rle.size()), 1, alpha.data(), kPixels))
      state.SkipWithError("refused");
    benchmark::DoNotOptimize(colour.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * 4);
}

BENCHMARK(BM_DecodeMethod5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMethod6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressPlanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RleDecodePlanes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter(bench::RatioReporter::Time::real);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto t = [&](const char* name) { return reporter.time(name); };
  const double zlib_time = t("BM_ZlibUncompressPlanes");
  if (zlib_time > 0) {
    std::printf("method 5 decode time / zlib uncompress of its planes: %.2f (target <= 1.3)\n",
                t("BM_DecodeMethod5") / zlib_time);
    std::printf("method 6 decode time / zlib uncompress of the same planes: %.2f (target <= 1.3)\n",
                t("BM_DecodeMethod6") / zlib_time);
  }
  const double rle = t("BM_RleDecodePlanes");  // ms per frame's planes
  if (rle > 0)
    std::printf("run-length decoding: %.0f MB/s (target >= 500)\n",
                kPixels * 4 / (rle / 1000.0) / 1e6);
  benchmark::Shutdown();
  return 0;
}
