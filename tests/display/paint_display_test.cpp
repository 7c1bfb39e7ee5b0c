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
#include "tests/display/x_screen.h"

namespace {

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

struct Host : plat::WindowProc {
  GameCore* core = nullptr;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t) override {
    if (id == plat::msg::paint && core)
      core->SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_PAINT, 0, 0);
    return 0;
  }
};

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
        clipped_(40, 24, 0, [](int x, int y) { return Bgra(y * 10, 0, 200 + x, 255); }) {
    pool_.Init(sizeof(DrawRecord), 8);
  }

  plat::Hwnd Draw() {
    plat::WindowParams p;
    p.rect = {0, 0, kW, kH};
    p.visible = true;
    p.title = "paint";
    host_.core = &core_;
    window_ = plat::create_window(plat::WindowClass{"host"}, p, &host_);
    core_.AttachWindow(window_);
    core_.LoadModule(new test::RecordingModule(ORVALIS_MODULE_RESOURCE, &journal_), 1, 0);
    auto* paint = new CGdiPaintModule;
    core_.LoadModule(paint, 1, 1);
    paint->SetViewSize(kW, kH);
    paint->ClearBackBuffer(0x204060);
    ImageFrameRecord f = backdrop_.Frame();
    paint->DrawImage(&f, 0, 0, kW, kH, 0.0);
    f = tile_.Frame();
    paint->DrawImage(&f, 101, 7, 17, 13, 0.0);

    auto* batch = new DrawBatch{kW / 2, kH / 2, &pool_, new RECT[1]{{0, 0, kW, kH}}, 1, nullptr};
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
      auto* r = new (pool_.Alloc(sizeof(DrawRecord))) DrawRecord{info, &pic.holder, nullptr};
      (last ? last->next : batch->first) = r;
      last = r;
    };
    add(30, 30, opaque_, 0, 1.0, 0, {});
    add(70, 35, alpha_, 0, 0.75, 0, {});
    add(120, 60, turned_, 30.0, 1.0, 0, {});
    add(50, 90, clipped_, 0, 1.0, OBJECT_FLAG_CLIP, {40, 80, 62, 110});
    core_.SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_DRAW_BATCH,
                            reinterpret_cast<uintptr_t>(batch), 0);
    for (int i = 0; i < 5; ++i) plat::pump();
    return window_;
  }

  ~Scene() {
    core_.UnloadAllModules();
    if (plat::is_window(window_)) plat::destroy_window(window_);
  }

 private:
  Picture backdrop_, tile_, opaque_, alpha_, turned_, clipped_;
  CMemPool pool_;
  test::ModuleJournal journal_;
  GameCore core_;
  Host host_;
  plat::Hwnd window_ = 0;
};

TEST(PaintDisplay, XServerShowsWhatTheHeadlessScreenHolds) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    Scene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
  }
  ASSERT_EQ(expected.size(), size_t(kW * kH));

  test::Rgb shown;
  {
    test::TestFolders folders;
    test::KeepDisplayLibrariesLoaded();
    plat::InitOptions options;
    options.backend = plat::Backend::sdl;
    ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
    EXPECT_EQ(plat::screen_depth(), 32);
    {
      Scene scene;
      scene.Draw();
      shown = test::WaitForXScreen(kW, kH, expected);
    }
    plat::shutdown();
  }
  ASSERT_EQ(shown.size(), size_t(kW * kH));
  EXPECT_EQ(test::CountMismatches("paint_display", shown, expected, kW, kH), 0)
      << "see render-failures/paint_display_{shown,expected}.png";
}

}  // namespace
