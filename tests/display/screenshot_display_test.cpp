// Screenshots of a real SDL window on the X server: the window's picture read
// back from the renderer equals what the X server shows, and the JPEG file
// saved from it decodes close to those pixels.  The file is kept under
// screenshots/ in the test's working folder for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>

#include "engine/core/canvas_object.h"
#include "engine/core/draw_batch.h"
#include "engine/render/text_renderer.h"
#include "panels/jpeg_file.h"
#include "platform/file_system.h"
#include "platform/image_decoder.h"
#include "platform/init.h"
#include "platform/screen_capture.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/display/painted_window.h"
#include "tests/support/test_folders.h"

namespace screenshot_display_test {

constexpr int kW = 200, kH = 150;

// Flat areas, hard edges and a gradient of tints: what a table shows.
class ShotScene {
 public:
  plat::Hwnd Draw() {
    canvas_.Create(160, 110, 0x30A050, &renderer_);
    canvas_.DrawBorder(0xF0F0F0, 3);
    canvas_.SetFillColour(0x2020D0);
    canvas_.FillRect(20, 20, 70, 90);
    canvas_.SetFillColour(0xD08020);
    canvas_.FillRect(90, 30, 140, 80);
    canvas_.DrawLine(10, 100, 150, 10);
    canvas_.TintPixels(0x00FFFF, 0.2);

    ObjectInfo info;
    info.x = 100;
    info.y = 75;
    info.width = 160;
    info.height = 110;
    info.alpha = 1.0;
    plat::Hwnd w = window_.Show(new (window_.pool().Alloc(sizeof(DrawRecord)))
                                    DrawRecord{info, canvas_.GetImage(), nullptr});
    plat::set_main_window(w);
    return w;
  }

 private:
  CTextRenderer renderer_;
  CCanvasObject canvas_;
  test::PaintedWindow window_{kW, kH, "screenshot", 0x402010};
};

TEST(ScreenshotDisplay, TheSavedJpegMatchesThePresentedWindow) {
  const test::Rgb expected = test::DrawHeadless<ShotScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));

  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  std::error_code ec;
  const std::filesystem::path kept = std::filesystem::current_path(ec) / "screenshots";
  std::filesystem::create_directories(kept, ec);
  const std::string path = (kept / "screenshot_display.jpg").string();
  std::optional<plat::WindowPicture> picture;
  bool written = false;
  test::ParkXPointer();
  {
    ShotScene scene;
    const plat::Hwnd w = scene.Draw();
    const test::Rgb shown = test::WaitForXScreen(kW, kH, expected);
    EXPECT_EQ(test::CountMismatches("screenshot_display", shown, expected, kW, kH), 0);
    picture = plat::capture_window(w);
    written = CaptureScreenToJpeg(path, 75);
  }
  plat::shutdown();

  // The read-back frame is exactly the presented one.
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->depth, 32);
  ASSERT_EQ(picture->width, kW);
  ASSERT_EQ(picture->height, kH);
  int read_back_mismatches = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t p;
      std::memcpy(&p, &picture->rows[size_t(y) * picture->stride + size_t(x) * 4], 4);
      read_back_mismatches += (p & 0xFFFFFF) != expected[size_t(y) * kW + x];
    }
  EXPECT_EQ(read_back_mismatches, 0);

  // The file holds the same picture within what JPEG at quality 75 loses.
  ASSERT_TRUE(written);
  std::optional<std::vector<uint8_t>> bytes = plat::fs::read_file(path);
  ASSERT_TRUE(bytes);
  std::optional<plat::DecodedImage> image = plat::decode_image(*bytes, plat::ImageFormat::jpg);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, uint32_t(kW));
  ASSERT_EQ(image->height, uint32_t(kH));
  double total = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const uint8_t* got = &image->frames[0].pixels[i * 4];
    for (int c = 0; c < 3; ++c)
      total += std::abs(int(got[c]) - int(expected[i] >> (8 * c) & 0xFF));
  }
  EXPECT_LE(total / (expected.size() * 3), 4.0) << "see " << path;
}

}  // namespace screenshot_display_test
