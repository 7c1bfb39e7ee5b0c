// A screenshot of a 1920 x 1080 window: the capture of its presented
// picture, the conversion to R, G, B rows and the JPEG file at quality 75,
// written into a scratch folder.  Target: under 100 ms a shot (release
// build), at 32 and at 16 bits a pixel.  The times are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "panels/jpeg_file.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/presenter.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace {

constexpr int kW = 1920, kH = 1080;
std::string g_folder;

// A table-like picture: smooth gradients, hard-edged card rectangles and a
// little noise, so the encoder sees both flat areas and detail.
std::vector<uint32_t> Scene() {
  std::vector<uint32_t> bgra(size_t(kW) * kH);
  uint32_t seed = 7;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t noise = seed >> 29;
      const bool card = (x / 80) % 3 == 0 && (y / 120) % 2 == 1;
      const uint32_t r = card ? 250 : (x * 120 / kW + noise), g = card ? 250 : (60 + y * 100 / kH),
                     b = card ? 245 : (40 + noise * 4);
      bgra[size_t(y) * kW + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  return bgra;
}

struct Presenter : plat::WindowProc {
  std::vector<uint8_t> bytes;
  int depth = 32;
  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t, uintptr_t) override {
    if (id == plat::msg::paint)
      plat::begin_paint(self).present(
          plat::PixelView{bytes.data(), kW, kH, kW * depth / 8, depth});
    return 0;
  }
};

// The main window shows the scene at `depth` bits (16: 5-6-5 as the paint
// module presents it).
void ShowScene(Presenter& proc, int depth) {
  const std::vector<uint32_t> scene = Scene();
  proc.depth = depth;
  if (depth == 32) {
    proc.bytes.assign(reinterpret_cast<const uint8_t*>(scene.data()),
                      reinterpret_cast<const uint8_t*>(scene.data() + scene.size()));
  } else {
    proc.bytes.resize(scene.size() * 2);
    for (size_t i = 0; i < scene.size(); ++i) {
      const uint32_t p = scene[i];
      const uint16_t w = uint16_t(((p & 0xF8) >> 3) | (((p >> 8) & 0xFC) << 3) | (((p >> 16) & 0xF8) << 8));
      std::memcpy(&proc.bytes[i * 2], &w, 2);
    }
  }
  plat::set_screen_depth(depth);
  plat::WindowParams params;
  params.rect = {0, 0, kW, kH};
  params.visible = true;
  plat::Hwnd w = plat::create_window(plat::WindowClass{"frame"}, params, &proc);
  plat::set_main_window(w);
  plat::pump();
}

void Shot(benchmark::State& state, int depth) {
  Presenter proc;
  ShowScene(proc, depth);
  const std::string path = g_folder + "/shot.jpg";
  for (auto _ : state)
    if (!CaptureScreenToJpeg(path, 75)) state.SkipWithError("the screenshot was not written");
  plat::destroy_window(plat::main_window());
}

void BM_Screenshot_1920x1080_32bit_Q75_target100ms(benchmark::State& state) { Shot(state, 32); }
BENCHMARK(BM_Screenshot_1920x1080_32bit_Q75_target100ms)->Unit(benchmark::kMillisecond);

void BM_Screenshot_1920x1080_16bit_Q75_target100ms(benchmark::State& state) { Shot(state, 16); }
BENCHMARK(BM_Screenshot_1920x1080_16bit_Q75_target100ms)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char folder[] = "/tmp/bench_screenshot_XXXXXX";
  if (!mkdtemp(folder)) return 1;
  g_folder = folder;
  setenv("TAVREL_PROGRAM_DIR", folder, 1);  // the engine's log goes there too
  plat::InitOptions options;
  options.backend = plat::Backend::headless;
  plat::init(options);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* name : {"BM_Screenshot_1920x1080_32bit_Q75_target100ms",
                           "BM_Screenshot_1920x1080_16bit_Q75_target100ms"})
    if (const double s = reporter.time(name); s > 0)
      std::printf("%s: %.1f ms a shot (target < 100 ms)\n", name, s);  // in the unit set above
  benchmark::Shutdown();
  plat::shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
