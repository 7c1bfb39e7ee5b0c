// Pictures through the paint module's decoding path (decoder and record
// building) against the libraries' own decode loops of the same files in the
// same run: a 1024 x 768 PNG with alpha, a 1024 x 768 JPEG and a 320 x 240
// GIF of 10 frames.  Target: our time at most 1.3 x the library's.  And a
// LoadImage of a cached picture, target under 1 us.  And the refusal of
// hostile MNG files the fuzzer found (a huge frame, a file that loops for
// ever) and of canvases that spend the reader's whole budget of work,
// target under 1 ms for the found files refused early and 50 ms for the whole budget.  After the
// runs it prints the time per megapixel and the ratios.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "bench/ratio_reporter.h"
#include "engine/core/resource_module.h"
#include "engine/render/image_cache.h"
#include "tests/support/image_writers.h"

namespace {

constexpr uint32_t kW = 1024, kH = 768;
constexpr uint32_t kGifW = 320, kGifH = 240, kGifFrames = 10;

// A photograph-like picture: smooth gradients with a little noise.
test::Picture Scene(uint32_t w, uint32_t h, bool alpha) {
  test::Picture p{w, h};
  uint32_t seed = 7;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint8_t noise = uint8_t(seed >> 28);
      p.bgra.insert(p.bgra.end(), {uint8_t(x * 255 / w + noise), uint8_t(y * 255 / h),
                                   uint8_t((x + y) / 8 + noise), uint8_t(alpha ? x ^ y : 255)});
    }
  return p;
}

const test::Bytes& Png() {
  static const test::Bytes b = test::write_png(Scene(kW, kH, true), {.with_alpha = true});
  return b;
}
const test::Bytes& Jpeg() {
  static const test::Bytes b = test::write_jpeg(Scene(kW, kH, false), test::JpegKind::colour, false, 90);
  return b;
}
const test::Bytes& Gif() {
  static const test::Bytes b = [] {
    const test::Picture first = test::indexed_picture(kGifW, kGifH, 256, 0);
    std::vector<test::GifFrame> frames;
    for (uint32_t f = 0; f < kGifFrames; ++f) {
      test::Picture p = test::indexed_picture(kGifW, kGifH, 256, f);
      p.palette.clear();
      frames.push_back({.picture = p, .delay = 10});
    }
    return test::write_gif(kGifW, kGifH, first.palette, frames);
  }();
  return b;
}

void Ours(benchmark::State& state, const test::Bytes& bytes, const char* extension,
          uint64_t pixels) {
  CImageCache cache;
  const uint32_t hash = NameHash(extension);
  for (auto _ : state) {
    ImageRecord r;
    if (!cache.DecodeImage(bytes.data(), uint32_t(bytes.size()), hash, &r)) state.SkipWithError("decode");
    benchmark::DoNotOptimize(r.pixels);
    cache.FreeImage(&r);
  }
  state.SetItemsProcessed(int64_t(state.iterations() * pixels));
}

void BM_PngDecodeImage(benchmark::State& state) { Ours(state, Png(), ".png", uint64_t(kW) * kH); }
void BM_JpegDecodeImage(benchmark::State& state) { Ours(state, Jpeg(), ".jpg", uint64_t(kW) * kH); }
void BM_GifDecodeImage(benchmark::State& state) {
  Ours(state, Gif(), ".gif", uint64_t(kGifW) * kGifH * kGifFrames);
}

void BM_LibpngDecode(benchmark::State& state) {
  const test::Bytes& bytes = Png();
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kW * kH));
}

void BM_LibjpegDecode(benchmark::State& state) {
  const test::Bytes& bytes = Jpeg();
  for (auto _ : state) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&c);
    std::vector<uint8_t> out(size_t(c.output_width) * c.output_height * 4);
    while (c.output_scanline < c.output_height) {
      JSAMPROW row = &out[size_t(c.output_scanline) * c.output_width * 4];
      jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kW * kH));
}

struct GifSource {
  const test::Bytes* bytes;
  size_t pos;
};
int GifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* s = static_cast<GifSource*>(gif->UserData);
  const size_t k = std::min(size_t(n), s->bytes->size() - s->pos);
  std::memcpy(out, s->bytes->data() + s->pos, k);
  s->pos += k;
  return int(k);
}

void BM_GiflibSlurp(benchmark::State& state) {
  for (auto _ : state) {
    GifSource src{&Gif(), 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&src, GifRead, &error);
    DGifSlurp(gif);
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kGifW * kGifH * kGifFrames));
}

void BM_LoadImageCacheHit(benchmark::State& state) {
  CResourceModule resources;
  const test::Bytes bytes = test::write_png(test::colour_picture(8, 8, false));
  NameKey key;
  resources.AddEntry(&key, "cards/heart_queen.png", bytes.data(), uint32_t(bytes.size()));
  CImageCache cache;
  cache.Bind(&resources, nullptr);
  for (int i = 0; i < 200; ++i) {  // a table's worth of other pictures
    ImageRecord r{.width = 1, .height = 1};
    cache.CacheImage(MakeNameKey("other" + std::to_string(i) + ".imge"), &r);
  }
  ImageFrameRecord out;
  if (!cache.LoadImage(&out, "heart_queen", 0)->image) state.SkipWithError("not cached");
  for (auto _ : state) {
    cache.LoadImage(&out, "heart_queen", 3);
    benchmark::DoNotOptimize(out.image);
  }
}

test::Bytes Seed(const char* target, const char* name) {
  std::ifstream in(std::string(TAVREL_FUZZ_CORPUS) + "/" + target + "/" + name, std::ios::binary);
  return test::Bytes((std::istreambuf_iterator<char>(in)), {});
}

void Refused(benchmark::State& state, const test::Bytes& bytes) {
  if (bytes.empty()) state.SkipWithError("missing seed");
  CImageCache cache;
  const uint32_t hash = NameHash(".mng");
  for (auto _ : state) {
    ImageRecord r;
    if (cache.DecodeImage(bytes.data(), uint32_t(bytes.size()), hash, &r)) state.SkipWithError("decoded");
  }
}

void BM_MngHugeFrameRefusal(benchmark::State& state) {
  Refused(state, Seed("image_mng", "huge_frame_with_a_cut_delta_picture.mng"));
}
void BM_MngEndlessLoopRefusal(benchmark::State& state) {
  Refused(state, Seed("image_mng", "endless_loop.mng"));
}
// The 110-byte file with a frame of 4096 x 4096, within the limit: libmng
// refuses its cut delta picture while reading, before any canvas is made.
void BM_MngCutFileOfAPageRefusal(benchmark::State& state) {
  test::Bytes bytes = Seed("image_mng", "huge_frame_with_a_cut_delta_picture.mng");
  if (bytes.size() == 110)
    for (size_t at : {0x10u, 0x14u}) bytes[at + 2] = 0x10, bytes[at + 3] = 0;  // 4096
  Refused(state, bytes);
}

// A canvas of 1180 x 1180 with nothing on it but its background: its canvas
// and frame take nearly the whole of the reader's budget of work, the most a
// file can make it do.
void BM_MngWholeBudget(benchmark::State& state) {
  test::Bytes bytes = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto be32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (24 - 8 * i)));
  };
  auto chunk = [&](const char* type, const test::Bytes& body) {
    be32(uint32_t(body.size()));
    const size_t from = bytes.size();
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    be32(uint32_t(crc32(crc32(0, nullptr, 0), &bytes[from], uInt(bytes.size() - from))));
  };
  test::Bytes header(28, 0);
  header[2] = header[6] = 0x04, header[3] = header[7] = 0x9C;  // 1180 x 1180
  header[11] = 100;              // ticks a second
  chunk("MHDR", header);
  chunk("BACK", {0, 0, 0, 0, 0, 0, 1});
  chunk("MEND", {});
  Ours(state, bytes, ".mng", 1180 * 1180);
}

// The fuzzer's slowest shape once a canvas is charged with its clearing: a
// canvas of 65287 x 6 whose four frames spend the whole budget.
void BM_MngWideCanvasRefusal(benchmark::State& state) {
  Refused(state, Seed("image_mng", "wide_canvas_of_four_frames_spending_the_budget.mng"));
}

// A picture libmng makes again for each of 4096 layers of one frame, until
// the rows drawn spend the budget.
void BM_MngPictureForEveryLayerRefusal(benchmark::State& state) {
  Refused(state, Seed("image_mng", "picture_made_again_for_every_layer.mng"));
}

BENCHMARK(BM_MngHugeFrameRefusal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MngEndlessLoopRefusal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MngCutFileOfAPageRefusal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MngWideCanvasRefusal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MngPictureForEveryLayerRefusal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MngWholeBudget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecodeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifDecodeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibSlurp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageCacheHit);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter(bench::RatioReporter::Time::real);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto t = [&](const char* name) { return reporter.time(name); };
  struct Pair {
    const char* label;
    const char* ours;
    const char* peer;
    double megapixels;
  } pairs[] = {
      {"PNG", "BM_PngDecodeImage", "BM_LibpngDecode", kW * kH / 1e6},
      {"JPEG", "BM_JpegDecodeImage", "BM_LibjpegDecode", kW * kH / 1e6},
      {"GIF", "BM_GifDecodeImage", "BM_GiflibSlurp", kGifW * kGifH * kGifFrames / 1e6},
  };
  for (const Pair& p : pairs) {
    const double ours = t(p.ours), peer = t(p.peer);  // ms
    if (ours > 0 && peer > 0)
      std::printf("%s: %.2f ms per megapixel, library %.2f ms; ours / library %.2f (target <= 1.3)\n",
                  p.label, ours / p.megapixels, peer / p.megapixels, ours / peer);
  }
  if (const double hit = t("BM_LoadImageCacheHit"); hit > 0)
    std::printf("LoadImage cache hit: %.0f ns (target < 1000)\n", hit);
  benchmark::Shutdown();
  return 0;
}
