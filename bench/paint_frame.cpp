// One painted frame of a busy table: a 1024 x 768 batch restored from the
// background, 40 card-sized (71 x 96) per-pixel-alpha cards drawn over it (5
// of them turned), presented and painted into the headless screen.  Target:
// under 5 ms, half the paint module's 10 ms interval, and at most the time
// pixman takes for the same composition (measured in the same run; the
// ratio, of the medians with --benchmark_repetitions, is printed at the end).  Also: Present's conversion to 16 and 24 bits
// against a plain copy of the view.  The ratios compare CPU times, which a
// busy machine disturbs less than wall-clock times.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/core/draw_batch.h"
#include "engine/core/engine_module.h"
#include "engine/core/game_core.h"
#include "engine/core/image_holder.h"
#include "engine/render/gdi_paint_module.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace {

// Both compositions, the engine's and pixman's, take their sizes from here, so they stay
// comparable.
constexpr int kW = 1024, kH = 768, kCards = 40, kTurned = 5, kCardW = 71, kCardH = 96;

// Fills a module slot with something that succeeds at every step and answers messages with 0. The
// table loads it under the resource and error sink IDs, so the paint module is the only real one.
class NullModule : public CEngineModule {
 public:
  explicit NullModule(uint32_t id) : id_(id) {}
  int Init() override { return 1; }
  int Uninit() override { return 1; }
  int Frame() override { return 1; }
  uint32_t GetID() override { return id_; }
  const char* GetName() override { return "Null"; }
  int OnMessage(uint32_t, uintptr_t, uintptr_t) override { return 0; }
  uint32_t GetQueueLimit() override { return 1024; }

 private:
  uint32_t id_;
};

// Passes the window's paint message on to the paint module through the core, which is how a pumped
// message ends up as painting.
struct Host : plat::WindowProc {
  GameCore* core = nullptr;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t) override {
    if (id == plat::msg::paint && core)
      core->SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_PAINT, 0, 0);
    return 0;
  }
};

// A card face with soft, partly transparent corners.
uint32_t CardPixel(int x, int y, int card) {
  // Distance to the nearest side, 0 on the border. The four outer rings get alpha 0, 60, 120 and
  // 180, and everything further in gets 255.
  const int edge = std::min(std::min(x, kCardW - 1 - x), std::min(y, kCardH - 1 - y));
  const uint32_t a = edge >= 4 ? 255 : uint32_t(edge * 60);
  // Blue is in the low byte, then green, red and alpha. The colours are not multiplied by alpha;
  // the pixman benchmark does that for itself.
  return uint32_t((x * 3 + card) & 255) | uint32_t((y * 2) & 255) << 8 | 200u << 16 | a << 24;
}

// A complete scene: window, core, paint module, background and cards. Building it is costly, so
// the benchmarks do it before their timed loop.
struct Table {
  explicit Table(int depth) {
    // Set before the window and the paint module exist. The Present benchmarks pass 16 or 24 here
    // to get a conversion.
    plat::set_screen_depth(depth);
    plat::WindowParams p;
    p.rect = {0, 0, kW, kH};
    p.visible = true;
    // The host is given to the window in the next call and may receive messages from then on, so
    // it gets its core first.
    host.core = &core;
    window = plat::create_window(plat::WindowClass{"bench"}, p, &host);
    core.AttachWindow(window);
    core.LoadModule(new NullModule(ORVALIS_MODULE_RESOURCE), 1, 0);
    core.LoadModule(new NullModule(ORVALIS_MODULE_ERROR_SINK), 1, 0);
    // This class does not delete the modules; its destructor has the core unload them. The pointer
    // is kept for direct calls such as Present.
    paint = new CGdiPaintModule;
    core.LoadModule(paint, 1, 1);
    // Must come before GetBackBuffer, because the copy below writes a full 1024 x 768 view.
    paint->SetViewSize(kW, kH);
    background.resize(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        background[size_t(y) * kW + x] = 0xFF000000u | uint32_t(y / 3) << 8 | uint32_t(x / 4);
    SurfaceInfo back;
    paint->GetBackBuffer(&back);
    // One copy for all rows, so the back buffer's rows must lie kW * 4 bytes apart with no gap.
    std::memcpy(back.pixels, background.data(), background.size() * 4);

    // Sized once and not changed afterwards: frame records point at the images and draw records at
    // the holders, and a reallocation would move both.
    cards.resize(kCards);
    for (int c = 0; c < kCards; ++c) {
      ImageRecord& r = cards[c].image;
      r.width = kCardW;
      r.height = kCardH;
      r.frames = 1;
      r.flags = IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA;
      r.size = kCardW * kCardH * 4;
      // Released by FreeImageRecord in the destructor.
      r.pixels = new uint8_t[r.size];
      r.serial = 2;
      auto* px = reinterpret_cast<uint32_t*>(r.pixels);
      for (int y = 0; y < kCardH; ++y)
        for (int x = 0; x < kCardW; ++x) px[y * kCardW + x] = CardPixel(x, y, c);
      ImageFrameRecord f;
      f.serial = 2;
      f.image = &r;
      f.width = kCardW;
      f.height = kCardH;
      f.tint = ENGINE_EMPTY_COLOUR;
      cards[c].holder.SetFrameRecord(&f);
      // x and y are the card's centre, ten cards to a row. Card 37 is in column 7 of row 3, at x =
      // 60 + 665 = 725 and y = 80 + 510 = 590.
      cards[c].x = 60 + (c % 10) * 95;
      cards[c].y = 80 + (c / 10) * 170;
      // The first five cards are turned by 12, 24, 36, 48 and 60 degrees.
      cards[c].angle = c < kTurned ? 12.0 * (c + 1) : 0.0;
    }
    pool.Init(sizeof(DrawRecord), kCards);
    // Handles what the window's creation has queued, so that the first measured frame does not pay
    // for it.
    plat::pump();
  }
  ~Table() {
    for (Card& c : cards) FreeImageRecord(&c.image);
    // The modules are unloaded while the window they were attached to still exists.
    core.UnloadAllModules();
    plat::destroy_window(window);
  }

  void Frame() {
    // The batch goes out as a message argument and is not touched or deleted here afterwards. Its
    // single rectangle covers the whole view, so the entire background is restored in each frame.
    auto* batch = new DrawBatch{kW / 2, kH / 2, &pool, new RECT[1]{{0, 0, kW, kH}}, 1, nullptr};
    DrawRecord* last = nullptr;
    for (Card& c : cards) {
      ObjectInfo info;
      info.x = c.x;
      info.y = c.y;
      info.width = kCardW;
      info.height = kCardH;
      info.angle = c.angle;
      // Built in memory from the pool, with a null next that ends the list until another card is
      // linked. The list keeps the order of the cards, which is also the order pixman draws them
      // in.
      auto* r = new (pool.Alloc(sizeof(DrawRecord))) DrawRecord{info, &c.holder, nullptr};
      (last ? last->next : batch->first) = r;
      last = r;
    }
    core.SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_DRAW_BATCH,
                           reinterpret_cast<uintptr_t>(batch), 0);
    plat::pump();  // the host's paint shows it on the headless screen
  }

  struct Card {
    ImageRecord image;
    CImageHolder holder;
    int x = 0, y = 0;
    double angle = 0;
  };
  // Members are destroyed in reverse order, so the core goes last, after the cards and the pool.
  // The destructor body has unloaded the modules by then.
  GameCore core;
  Host host;
  plat::Hwnd window = 0;
  CGdiPaintModule* paint = nullptr;
  CMemPool pool;
  std::vector<uint32_t> background;
  std::vector<Card> cards;
};

void BM_PaintFrame_1024x768_40AlphaCards_5Turned(benchmark::State& state) {
  Table table(32);
  for (auto _ : state) table.Frame();
  state.SetLabel("target < 5 ms and <= pixman");
}
// The unit matters: the reporter keeps times in each benchmark's own unit, so two benchmarks
// divided by each other in main must be registered with the same one.
BENCHMARK(BM_PaintFrame_1024x768_40AlphaCards_5Turned)->Unit(benchmark::kMillisecond);

// The same composition by pixman: the background copied in, the cards
// composited OVER (the turned ones through a rotation transform), the view
// copied to a screen buffer.
void BM_PixmanFrame_1024x768_40AlphaCards_5Turned(benchmark::State& state) {
  // Serves only as the source of the background and card pixels; its engine draws nothing in the
  // timed loop.
  Table table(32);
  std::vector<uint32_t> work(size_t(kW) * kH), screen(size_t(kW) * kH);
  // pixman uses the given memory in place, so the table and the buffers must outlive these images.
  // The stride is in bytes.
  pixman_image_t* back = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH,
                                                  table.background.data(), kW * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, work.data(), kW * 4);
  std::vector<pixman_image_t*> cards;
  // Keeps the pixels that the pixman images point to. When the outer vector grows, the inner ones
  // are moved and their heap blocks stay where they are.
  std::vector<std::vector<uint32_t>> premultiplied;
  for (auto& c : table.cards) {
    std::vector<uint32_t> px(size_t(kCardW) * kCardH);
    auto* in = reinterpret_cast<const uint32_t*>(c.image.pixels);
    for (size_t i = 0; i < px.size(); ++i) {
      const uint32_t p = in[i], a = p >> 24;
      // pixman's OVER expects colours already multiplied by alpha: 200 at alpha 120 becomes 200 *
      // 120 / 255 = 94.
      px[i] = a << 24 | ((p >> 16 & 255) * a / 255) << 16 | ((p >> 8 & 255) * a / 255) << 8 |
              (p & 255) * a / 255;
    }
    premultiplied.push_back(std::move(px));
    pixman_image_t* img = pixman_image_create_bits(PIXMAN_a8r8g8b8, kCardW, kCardH,
                                                   premultiplied.back().data(), kCardW * 4);
    if (c.angle != 0) {
      // Destination to source: about the card's centre, by the angle.
      pixman_transform_t t;
      pixman_transform_init_identity(&t);
      // Half the card's diagonal, rounded up: hypot(35.5, 48) is about 59.7, so 60. A box of 120 x
      // 120 holds the card at any angle.
      const double r = std::ceil(std::hypot(kCardW / 2.0, kCardH / 2.0));
      // Each call is applied after the ones before it, so the order counts: move the box's centre
      // to the origin, rotate, then move to the card's centre. Box point (60, 60) ends at (35.5,
      // 48).
      pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-r), pixman_double_to_fixed(-r));
      const double a = c.angle * M_PI / 180;
      pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(a)),
                              pixman_double_to_fixed(std::sin(a)));
      pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(kCardW / 2.0),
                                 pixman_double_to_fixed(kCardH / 2.0));
      pixman_image_set_transform(img, &t);
      // Nearest takes one source pixel per target pixel. Outside the card pixman reads transparent
      // by default, so the corners of the box leave the picture unchanged.
      pixman_image_set_filter(img, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    cards.push_back(img);
  }
  for (auto _ : state) {
    // Overwrites the previous frame completely, so each iteration composes the same picture.
    pixman_image_composite32(PIXMAN_OP_SRC, back, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    for (size_t i = 0; i < cards.size(); ++i) {
      const auto& c = table.cards[i];
      if (c.angle != 0) {
        // Must equal the radius used for the transform, or the turned card would be off its
        // centre.
        const int r = int(std::ceil(std::hypot(kCardW / 2.0, kCardH / 2.0)));
        pixman_image_composite32(PIXMAN_OP_OVER, cards[i], nullptr, dst, 0, 0, 0, 0, c.x - r,
                                 c.y - r, 2 * r, 2 * r);
      } else {
        // From centre to top left corner: half sizes rounded up are 36 and 48, so card 0 at (60,
        // 80) starts at (24, 32).
        pixman_image_composite32(PIXMAN_OP_OVER, cards[i], nullptr, dst, 0, 0, 0, 0,
                                 c.x - (kCardW + 1) / 2, c.y - (kCardH + 1) / 2, kCardW, kCardH);
      }
    }
    std::memcpy(screen.data(), work.data(), work.size() * 4);
    benchmark::DoNotOptimize(screen.data());
  }
  for (pixman_image_t* img : cards) pixman_image_unref(img);
  pixman_image_unref(dst);
  pixman_image_unref(back);
}
BENCHMARK(BM_PixmanFrame_1024x768_40AlphaCards_5Turned)->Unit(benchmark::kMillisecond);

void BM_Present16(benchmark::State& state) {
  Table table(16);
  for (auto _ : state) table.paint->Present();
  // Counts the 32-bit view that is read, not the smaller 16-bit output, so the rate compares with
  // the plain copy below.
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_Present16)->Unit(benchmark::kMicrosecond);

void BM_Present24(benchmark::State& state) {
  Table table(24);
  for (auto _ : state) table.paint->Present();
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_Present24)->Unit(benchmark::kMicrosecond);

void BM_MemcpyView(benchmark::State& state) {
  // Both vectors are filled on construction, so their pages are already in memory when the timing
  // starts.
  std::vector<uint32_t> a(size_t(kW) * kH, 1), b(size_t(kW) * kH);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_MemcpyView)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The engine's logs go to a scratch folder, not beside the program.
  char folder[] = "/tmp/bench_paint_frame_XXXXXX";
  // mkdtemp puts the real name into the array, which is also the path removed at the end. If it
  // fails, the variable stays as it was.
  if (mkdtemp(folder)) setenv("TAVREL_PROGRAM_DIR", folder, 1);
  plat::InitOptions options;
  options.backend = plat::Backend::headless;
  // Has to come before the benchmarks run, since every table opens a window.
  plat::init(options);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter(bench::RatioReporter::Time::cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto t = [&](const char* name) { return reporter.time(name); };
  const double ours = t("BM_PaintFrame_1024x768_40AlphaCards_5Turned");
  const double pixman = t("BM_PixmanFrame_1024x768_40AlphaCards_5Turned");
  if (ours > 0 && pixman > 0) std::printf("paint frame time / pixman time: %.2f (target <= 1)\n", ours / pixman);
  const double copy = t("BM_MemcpyView");
  // Guards the division when a filter leaves out the copy. A Present benchmark left out prints
  // 0.00.
  if (copy > 0) {
    std::printf("Present16 / memcpy of the view: %.2f\n", t("BM_Present16") / copy);
    std::printf("Present24 / memcpy of the view: %.2f\n", t("BM_Present24") / copy);
  }
  benchmark::Shutdown();
  plat::shutdown();
  std::error_code ignored;
  // Runs after the platform has shut down. The error code overload keeps a failed removal from
  // throwing.
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
