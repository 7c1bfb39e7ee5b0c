/*
 * Turns the headless backend's buffer and the X server's screen into one form, 0xRRGGBB values row
 * by row, so that a scene drawn on both can be compared with plain equality. A test takes the
 * headless picture first, polls the X screen against it, then counts the differing pixels and
 * writes both pictures out. The remaining helpers set up a skinned background, sleep in real time
 * and drive xdotool.
 */
#include "tests/display/display_check.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "engine/core/image_object.h"
#include "platform/message_loop.h"
#include "platform/screen.h"
#include "tests/display/x_screen.h"
#include "tests/support/child_process.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/panel_harness.h"
#include "tests/support/png_writer.h"

namespace test {

Rgb HeadlessScreenRgb(plat::Hwnd w) {
  Rgb out;
  std::optional<plat::ScreenBuffer> screen = plat::screen_buffer(w);
  if (!screen) return out;
  const size_t pixels = screen->bytes.size() / 4;
  out.reserve(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    // On a little-endian machine the bytes 10 20 30 FF load as 0xFF302010, and the mask leaves
    // 0x302010; without it the fourth byte would spoil the comparison.
    uint32_t p;
    std::memcpy(&p, &screen->bytes[i * 4], 4);
    out.push_back(p & 0xFFFFFF);
  }
  return out;
}

Rgb WaitForXScreen(int width, int height, const Rgb& expected, uint32_t timeout_ms) {
  Rgb shown;
  // Only the sleeps count towards the limit, so slow pumps and readings lengthen the real wait; a
  // limit of 0 still gives one reading.
  for (uint32_t waited = 0; waited <= timeout_ms; waited += 20) {
    plat::pump();
    shown = ReadXScreen(width, height);
    if (shown == expected) break;
    usleep(20000);
  }
  return shown;
}

namespace {
void WriteRgbPng(const std::string& name, const Rgb& rgb, int width, int height) {
  std::vector<uint32_t> bgra;
  for (uint32_t p : rgb) bgra.push_back(0xFF000000u | p);
  // A short or empty reading is filled up with opaque black, so the writer finds width x height
  // pixels.
  bgra.resize(size_t(width) * size_t(height), 0xFF000000u);
  WriteFailurePng(name, reinterpret_cast<const uint8_t*>(bgra.data()), width, height);
}
}  // namespace

int CountMismatches(const std::string& name, const Rgb& shown, const Rgb& expected, int width,
                    int height) {
  int mismatches = 0;
  // Pixels missing from `shown` count as mismatches, but an empty `expected` gives 0, so callers
  // check its size first.
  for (size_t i = 0; i < expected.size(); ++i)
    mismatches += i >= shown.size() || shown[i] != expected[i];
  // TAVREL_KEEP_PICTURES=1 keeps them for a person to look at even when they agree.
  if (mismatches || std::getenv("TAVREL_KEEP_PICTURES")) {
    WriteRgbPng(name + "_shown", shown, width, height);
    WriteRgbPng(name + "_expected", expected, width, height);
  }
  return mismatches;
}

void KeepScreenshot(const std::string& name, const Rgb& rgb, int width, int height) {
  std::error_code ec;
  const std::filesystem::path kept = std::filesystem::current_path(ec) / "screenshots";
  std::filesystem::create_directories(kept, ec);
  std::vector<uint32_t> bgra;
  bgra.reserve(rgb.size());
  for (uint32_t p : rgb) bgra.push_back(0xFF000000u | p);
  EXPECT_TRUE(WritePng((kept / name).string(), reinterpret_cast<const uint8_t*>(bgra.data()),
                       width, height));
}

void ShowDefaultSkinTable(PanelEngine& engine, int width, int height) {
  engine.UseTableSettings();
  for (const std::vector<uint8_t>& pack : DefaultSkinPacks())
    engine.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
  const ImageFrameRecord table = engine.Picture("TablePatten");
  CImageObject* back = engine.root()->CreateImage(&table);
  // MoveTo places the picture's centre: 640, 480 for a 1280 x 960 view.
  back->MoveTo(width / 2, height / 2);
  back->Resize(width, height);
  back->Show();
  back->Invalidate();
}

void SleepMs(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

void Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess p(argv, 120);
  EXPECT_EQ(p.stop(120000), 0) << args[0];
}

}  // namespace test
