// The paint module's picture in a real SDL window on the X server: a
// background with opaque, alpha, turned and clipped sprites is drawn once
// through the interactive backend and read back from the X server's screen,
// then drawn again headless; the two must agree pixel for pixel.  On a
// mismatch both pictures are written as PNG files for a person to compare.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/draw_batch.h"
#include "engine/core/game_core.h"
#include "engine/core/image_holder.h"
#include "engine/render/gdi_paint_module.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/engine/core/recording_module.h"
#include "tests/support/headless_platform.h"
#include "tests/support/test_folders.h"
#include "tests/display/display_check.h"
#include "tests/display/painted_window.h"
#include "tests/display/x_screen.h"

namespace paint_display_test {

constexpr int kW = 160, kH = 120;

// A 32-bit picture made by `colour(x, y)` (B, G, R, A as a little-endian word).
struct Picture {
  template <typename Fn>
  Picture(int w, int h, uint32_t flags, Fn colour) {
    image.width = uint16_t(w);
    image.height = uint16_t(h);
    image.frames = 1;
    image.flags = flags;
    image.size = uint32_t(w * h * 4);
    image.pixels = new uint8_t[image.size];
    image.serial = 3;
    auto* p = reinterpret_cast<uint32_t*>(image.pixels);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p[y * w + x] = colour(x, y);
    ImageFrameRecord r;
    r.serial = 3;
    r.image = &image;
    r.width = w;
    r.height = h;
    r.tint = ENGINE_EMPTY_COLOUR;
    holder.SetFrameRecord(&r);
  }
  ~Picture() { FreeImageRecord(&image); }
  ImageFrameRecord Frame() {
    ImageFrameRecord r;
    holder.GetFrameRecord(&r);
    return r;
  }
  ImageRecord image;
  CImageHolder holder;
};

uint32_t Bgra(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
  return b | g << 8 | r << 16 | a << 24;
}

// Draws the scene into a window at the screen's top-left corner and pumps
// until it has been painted; answers the window.
class Scene {
 public:
  Scene()
      : backdrop_(kW, kH, 0, [](int x, int y) { return Bgra(x * 255 / kW, y * 255 / kH, 96, 255); }),
        tile_(17, 13, 0, [](int x, int y) { return Bgra(200, x * 15, y * 19, 255); }),
        opaque_(24, 18, 0, [](int x, int y) { return Bgra(x * 10, 40, 250 - y * 12, 255); }),
        alpha_(30, 30, IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA,
               [](int x, int y) { return Bgra(250, 200, 20, (x * 8 + y * 3) & 255); }),
        turned_(28, 16, IMAGE_FLAG_TRANSPARENT,
                [](int x, int y) { return (x + y) % 7 == 0 ? 0 : Bgra(30, 220, 30 + x * 7, 255); }),
        clipped_(40, 24, 0, [](int x, int y) { return Bgra(y * 10, 0, 200 + x, 255); }) {}

  plat::Hwnd Draw() {
    CGdiPaintModule* paint = &window_.paint();
    ImageFrameRecord f = backdrop_.Frame();
    paint->DrawImage(&f, 0, 0, kW, kH, 0.0);
    f = tile_.Frame();
    paint->DrawImage(&f, 101, 7, 17, 13, 0.0);

    DrawRecord* first = nullptr;
    DrawRecord* last = nullptr;
    auto add = [&](double x, double y, Picture& pic, double angle, double alpha, uint32_t flags,
                   RECT clip) {
      ObjectInfo info;
      info.x = x;
      info.y = y;
      info.width = pic.image.width;
      info.height = pic.image.height;
      info.angle = angle;
      info.alpha = alpha;
      info.flags = flags;
      info.clip = clip;
      auto* r = new (window_.pool().Alloc(sizeof(DrawRecord))) DrawRecord{info, &pic.holder, nullptr};
      (last ? last->next : first) = r;
      last = r;
    };
    add(30, 30, opaque_, 0, 1.0, 0, {});
    add(70, 35, alpha_, 0, 0.75, 0, {});
    add(120, 60, turned_, 30.0, 1.0, 0, {});
    add(50, 90, clipped_, 0, 1.0, OBJECT_FLAG_CLIP, {40, 80, 62, 110});
    return window_.Show(first);
  }

 private:
  Picture backdrop_, tile_, opaque_, alpha_, turned_, clipped_;
  test::PaintedWindow window_{kW, kH, "paint", 0x204060};
};

TEST(PaintDisplay, XServerShowsWhatTheHeadlessScreenHolds) {
  const test::Rgb expected = test::DrawHeadless<Scene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  const test::Rgb shown = test::ShowOnXServer<Scene>(kW, kH, expected);
  ASSERT_EQ(shown.size(), size_t(kW * kH));
  EXPECT_EQ(test::CountMismatches("paint_display", shown, expected, kW, kH), 0)
      << "see render-failures/paint_display_{shown,expected}.png";
}

}  // namespace paint_display_test
