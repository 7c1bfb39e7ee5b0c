// The blitter's hot paths in megapixels a second, each beside its anchor
// measured in the same run: the unturned opaque row copy against memcpy of
// the same bytes (target: at least 70%), and the alpha blend, the
// nearest-scaled alpha blend and the smooth turn against pixman's nearest
// equivalents (OVER of a8r8g8b8 onto x8r8g8b8; nearest-scaled OVER;
// bilinear turned OVER), target at least pixman's rate for the two blends
// and at least 0.5 of it for the smooth turn.  The ratios (of the medians
// with --benchmark_repetitions) are printed after the runs.  pixman is
// linked here only.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/render/blitter.h"

namespace {

// BM_SmoothTurn passes the angle in degrees and RunPixman converts the same constant to radians,
// so both sides of the smooth-turn ratio turn by the same amount.
constexpr double kTurnDegrees = 30;

// Pixels with every kind of alpha: transparent, opaque and in between.
std::vector<uint32_t> Pixels(int64_t count, bool with_alpha) {
  std::vector<uint32_t> px(static_cast<size_t>(count));
  // A fixed non-zero seed for the xorshift steps below: every call gives the same sequence, so a
  // benchmark and its anchor read identical pixels. The state must not be zero, since the shifts
  // and xors would then yield zero for ever.
  uint32_t x = 2463534242u;
  for (uint32_t& p : px) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The top three bits give 0 to 7: 0 and 1 make a transparent pixel (a quarter of them), 2 to 4
    // an opaque one (three eighths), and 5 to 7 take the alpha from bits 8 to 15.
    const uint32_t pick = x >> 29;
    const uint32_t alpha = !with_alpha ? 255 : pick < 2 ? 0 : pick < 5 ? 255 : (x >> 8) & 255;
    p = (alpha << 24) | (x & 0xFFFFFF);
  }
  return px;
}

// The record points into px and copies nothing, so px must outlive it and must not be resized. The
// size is in bytes: 256 x 256 pixels give 262,144. Width and height are narrowed to 16 bits, so a
// side must stay below 65,536.
ImageRecord Record(std::vector<uint32_t>& px, int32_t w, int32_t h, uint32_t flags) {
  ImageRecord r;
  r.width = uint16_t(w);
  r.height = uint16_t(h);
  r.frames = 1;
  r.flags = flags;
  r.pixels = reinterpret_cast<uint8_t*>(px.data());
  r.size = uint32_t(px.size() * 4);
  return r;
}

// Like Record, this borrows the storage of px, so what is blitted to the surface lands in the
// caller's vector.
SurfaceInfo Surface(std::vector<uint32_t>& px, int32_t w, int32_t h) {
  return SurfaceInfo{reinterpret_cast<uint8_t*>(px.data()), w, h, 4, ENGINE_EMPTY_COLOUR};
}

// The side of the square a turned w x h picture needs.
int32_t TurnedSide(int32_t w, int32_t h) {
  // Half the diagonal, cut to an integer and doubled, plus 2 to make up for the cut. 64 x 64 has a
  // half diagonal of 45.25, which gives 92 for a diagonal of 90.5; 1024 x 768 gives 1282. The
  // result is always even, so side / 2 is the exact middle.
  return 2 * int32_t(std::sqrt(double(w) * w / 4 + double(h) * h / 4)) + 2;
}

void BM_RowCopy(benchmark::State& state) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  auto src = Pixels(int64_t(w) * h, false);
  std::vector<uint32_t> dst(src.size());
  const ImageRecord image = Record(src, w, h, 0);
  const SurfaceInfo surface = Surface(dst, w, h);
  for (auto _ : state) {
    // The request is built anew for each blit, so every iteration starts from the same values;
    // building it is part of the measured time.
    BlitRequest request;
    request.x = w / 2;
    request.y = h / 2;
    request.width = w;
    request.height = h;
    BlitSurface(surface, &request, image, 0, 0, w, h, 1, BLIT_NO_TINT);
    benchmark::DoNotOptimize(dst.data());
  }
  // Items are pixels, so the reported rate reads as pixels a second. BM_Memcpy counts the same
  // number for the same arguments.
  state.SetItemsProcessed(state.iterations() * w * h);
}

void BM_Memcpy(benchmark::State& state) {
  const int64_t n = state.range(0) * state.range(1);
  auto src = Pixels(n, false);
  std::vector<uint32_t> dst(src.size());
  for (auto _ : state) {
    // n counts pixels of four bytes, so this moves exactly as many bytes as the row copy of a w x
    // h picture.
    std::memcpy(dst.data(), src.data(), size_t(n) * 4);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The blend onto an opaque destination; `scaled`: from a half-size source.
void RunAlpha(benchmark::State& state, bool scaled) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  // Only the source shrinks: for 1024 x 768 it is 512 x 384, while the request below still asks
  // for the full size, and that difference is what makes the blitter scale.
  const int32_t sw = scaled ? w / 2 : w, sh = scaled ? h / 2 : h;
  auto src = Pixels(int64_t(sw) * sh, true);
  // The destination is filled once and not restored between iterations, so from the second blend
  // on the source lands on the result of the one before. RunPixman does the same.
  std::vector<uint32_t> dst(size_t(w) * h, 0xFF336699u);
  const ImageRecord image = Record(src, sw, sh, IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA);
  const SurfaceInfo surface = Surface(dst, w, h);
  for (auto _ : state) {
    BlitRequest request;
    request.x = w / 2;
    request.y = h / 2;
    request.width = w;
    request.height = h;
    BlitSurface(surface, &request, image, 0, 0, sw, sh, 1, BLIT_NO_TINT);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
void BM_BlitAlpha32(benchmark::State& state) { RunAlpha(state, false); }
void BM_ScaledAlpha(benchmark::State& state) { RunAlpha(state, true); }

void BM_SmoothTurn(benchmark::State& state) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  const int32_t side = TurnedSide(w, h);
  auto src = Pixels(int64_t(w) * h, true);
  // The destination is the enclosing square and the request is placed at its middle, so the turned
  // corners are not clipped. A 64 x 64 picture is drawn into 92 x 92.
  std::vector<uint32_t> dst(size_t(side) * side, 0xFF336699u);
  const ImageRecord image = Record(src, w, h, IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA);
  const SurfaceInfo surface = Surface(dst, side, side);
  for (auto _ : state) {
    BlitRequest request;
    request.angle = kTurnDegrees;
    request.x = side / 2;
    request.y = side / 2;
    request.width = w;
    request.height = h;
    request.flags = BLIT_FLAG_SMOOTH_ROTATE;
    BlitSurface(surface, &request, image, 0, 0, w, h, 1, BLIT_NO_TINT);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * w * h);  // the picture's pixels
}

// pixman: OVER of a8r8g8b8 onto x8r8g8b8, unscaled, nearest-scaled from a
// half-size source, or turned with bilinear filtering.
enum class PixmanKind { kOver, kScaled, kTurned };

void RunPixman(benchmark::State& state, PixmanKind kind) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  const bool scaled = kind == PixmanKind::kScaled;
  const int32_t sw = scaled ? w / 2 : w, sh = scaled ? h / 2 : h;
  // The turned case composites over the same square that BM_SmoothTurn draws into; the other two
  // cover w x h.
  const int32_t dw = kind == PixmanKind::kTurned ? TurnedSide(w, h) : w;
  const int32_t dh = kind == PixmanKind::kTurned ? dw : h;
  auto src = Pixels(int64_t(sw) * sh, true);
  std::vector<uint32_t> dst(size_t(dw) * dh, 0xFF336699u);
  // The stride is in bytes. pixman uses the given buffers without owning them, so src and dst must
  // outlive both images, and the unref calls at the end free only the image objects.
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, src.data(), sw * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, dw, dh, dst.data(), dw * 4);
  // The plain OVER sets no transform at all, so pixman can composite it without any sampling.
  if (kind != PixmanKind::kOver) {
    pixman_f_transform ft;
    pixman_f_transform_init_identity(&ft);
    if (scaled) {
      // A pixman transform maps destination coordinates to source coordinates, so a picture drawn
      // at twice its size needs a factor of 0.5: destination column 100 reads source column 50.
      pixman_f_transform_scale(&ft, nullptr, double(sw) / w, double(sh) / h);
      pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
    } else {
      const double rad = kTurnDegrees * 3.14159 / 180;
      // Each call is applied after the ones before it, so the order matters: the destination's
      // middle moves to the origin, the turn happens there, and the origin then moves to the
      // source's middle. For 64 x 64 the point (46, 46) goes to (0, 0) and then to (32, 32).
      // Swapping the steps would turn the picture about a corner.
      pixman_f_transform_translate(&ft, nullptr, -dw / 2.0, -dh / 2.0);
      pixman_f_transform_rotate(&ft, nullptr, std::cos(rad), std::sin(rad));
      pixman_f_transform_translate(&ft, nullptr, w / 2.0, h / 2.0);
      pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    pixman_transform t;
    pixman_transform_from_pixman_f_transform(&t, &ft);
    // pixman converts to fixed point above and copies the transform here, so t may go out of scope
    // before the loop.
    pixman_image_set_transform(s, &t);
  }
  for (auto _ : state) {
    // In the turned case the area goes beyond the picture. Samples outside the source are
    // transparent by default, so OVER leaves the destination there as it was.
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, dw, dh);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * w * h);
}
void BM_PixmanOver(benchmark::State& state) { RunPixman(state, PixmanKind::kOver); }
void BM_PixmanScaledOver(benchmark::State& state) { RunPixman(state, PixmanKind::kScaled); }
void BM_PixmanTurnedOver(benchmark::State& state) { RunPixman(state, PixmanKind::kTurned); }

// The arguments become part of the benchmark's name, as in BM_RowCopy/256/256, and main looks the
// times up by that name. A size added here or in BlendSizes gets a ratio only if main's lists have
// it too.
void CopySizes(benchmark::internal::Benchmark* b) { b->Args({256, 256})->Args({1024, 768}); }
void BlendSizes(benchmark::internal::Benchmark* b) {
  b->Args({64, 64})->Args({256, 256})->Args({1024, 768});
}

BENCHMARK(BM_RowCopy)->Apply(CopySizes);
BENCHMARK(BM_Memcpy)->Apply(CopySizes);
BENCHMARK(BM_BlitAlpha32)->Apply(BlendSizes);
BENCHMARK(BM_PixmanOver)->Apply(BlendSizes);
BENCHMARK(BM_ScaledAlpha)->Apply(BlendSizes);
BENCHMARK(BM_PixmanScaledOver)->Apply(BlendSizes);
BENCHMARK(BM_SmoothTurn)->Apply(BlendSizes);
BENCHMARK(BM_PixmanTurnedOver)->Apply(BlendSizes);

}  // namespace

// The reporter collects the times while the benchmarks run, so the ratios can be worked out only
// after RunSpecifiedBenchmarks returns.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter(bench::RatioReporter::Time::cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const std::string& ours, const std::string& anchor, const char* what,
                   double target) {
    const double a = reporter.time(anchor), o = reporter.time(ours);
    // A benchmark without a time, for instance one left out by a filter, prints no ratio, which
    // also keeps the division below from a zero.
    if (a <= 0 || o <= 0) return;
    // The anchor's time over ours, so higher is better: 70 us for memcpy against 100 us for the
    // row copy gives 0.70. Times can stand in for rates because both sides handle the same number
    // of pixels per iteration.
    const double r = a / o;
    std::printf("%-44s %5.2f of %s (target %.2f)%s\n", ours.c_str(), r, what, target,
                r < target ? "  BELOW TARGET" : "");
  };
  for (const char* size : {"/256/256", "/1024/768"})
    ratio(std::string("BM_RowCopy") + size, std::string("BM_Memcpy") + size, "memcpy", 0.7);
  for (const char* size : {"/64/64", "/256/256", "/1024/768"}) {
    ratio(std::string("BM_BlitAlpha32") + size, std::string("BM_PixmanOver") + size,
          "pixman OVER", 1.0);
    ratio(std::string("BM_ScaledAlpha") + size, std::string("BM_PixmanScaledOver") + size,
          "pixman nearest-scaled OVER", 1.0);
    ratio(std::string("BM_SmoothTurn") + size, std::string("BM_PixmanTurnedOver") + size,
          "pixman bilinear turned OVER", 0.5);
  }
  benchmark::Shutdown();
  return 0;
}
