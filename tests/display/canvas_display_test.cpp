// A canvas in a real SDL window on the X server: a canvas with a border,
// lines, a tinted corner and text drawn with the installed fonts is shown
// through the paint module like any picture, read back from the X server's
// screen, and compared pixel for pixel with the same scene drawn headless.

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "engine/core/canvas_object.h"
#include "engine/core/draw_batch.h"
#include "engine/core/game_core.h"
#include "engine/render/gdi_paint_module.h"
#include "engine/render/text_renderer.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/display/x_screen.h"
#include "tests/engine/core/recording_module.h"
#include "tests/support/headless_platform.h"
#include "tests/support/test_folders.h"

namespace {

constexpr int kW = 160, kH = 120;

struct Host : plat::WindowProc {
  GameCore* core = nullptr;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t) override {
    if (id == plat::msg::paint && core)
      core->SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_PAINT, 0, 0);
    return 0;
  }
};

class CanvasScene {
 public:
  CanvasScene() { pool_.Init(sizeof(DrawRecord), 8); }

  plat::Hwnd Draw() {
    plat::WindowParams p;
    p.rect = {0, 0, kW, kH};
    p.visible = true;
    p.title = "canvas";
    host_.core = &core_;
    window_ = plat::create_window(plat::WindowClass{"host"}, p, &host_);
    core_.AttachWindow(window_);
    core_.LoadModule(new test::RecordingModule(ORVALIS_MODULE_RESOURCE, &journal_), 1, 0);
    auto* paint = new CGdiPaintModule;
    core_.LoadModule(paint, 1, 1);
    paint->SetViewSize(kW, kH);
    paint->ClearBackBuffer(0x204060);

    canvas_.Create(120, 80, 0xE0F0F0, &renderer_);
    canvas_.SetTextColour(0x000080, 1.0);
    canvas_.DrawBorder(0x00A000, 2);
    canvas_.DrawLine(4, 70, 110, 40);
    canvas_.DrawRect(80, 50, 115, 75, true);
    canvas_.SetFont(16, 400, "宋体");
    canvas_.SetTextColour(0x802000, 1.0);
    canvas_.DrawTextCentred(60, 20, "测试ABC");
    canvas_.TintPixels(0x0000FF, 0.25);
    canvas_.SetFillColour(ENGINE_EMPTY_COLOUR);
    canvas_.FillRect(0, 0, 10, 10);  // a transparent corner shows the background

    auto* batch = new DrawBatch{kW / 2, kH / 2, &pool_, new RECT[1]{{0, 0, kW, kH}}, 1, nullptr};
    ObjectInfo info;
    info.x = 80;
    info.y = 60;
    info.width = 120;
    info.height = 80;
    info.alpha = 1.0;
    batch->first = new (pool_.Alloc(sizeof(DrawRecord))) DrawRecord{info, canvas_.GetImage(), nullptr};
    core_.SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_DRAW_BATCH,
                            reinterpret_cast<uintptr_t>(batch), 0);
    for (int i = 0; i < 5; ++i) plat::pump();
    return window_;
  }

  ~CanvasScene() {
    core_.UnloadAllModules();
    if (plat::is_window(window_)) plat::destroy_window(window_);
  }

 private:
  CTextRenderer renderer_;
  CCanvasObject canvas_;  // not registered: it frees its own buffer
  CMemPool pool_;
  test::ModuleJournal journal_;
  GameCore core_;
  Host host_;
  plat::Hwnd window_ = 0;
};

TEST(CanvasDisplay, XServerShowsTheCanvasAsTheHeadlessScreenHoldsIt) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    CanvasScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
  }
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  // The canvas is on the picture: its transparent corner shows the
  // background, its border does not.
  EXPECT_EQ(expected[size_t(21) * kW + 21], expected[0]);
  EXPECT_NE(expected[size_t(21) * kW + 31], expected[0]);

  test::Rgb shown;
  {
    test::TestFolders folders;
    test::KeepDisplayLibrariesLoaded();
    plat::InitOptions options;
    options.backend = plat::Backend::sdl;
    ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
    {
      CanvasScene scene;
      scene.Draw();
      shown = test::WaitForXScreen(kW, kH, expected);
    }
    plat::shutdown();
  }
  ASSERT_EQ(shown.size(), size_t(kW * kH));
  EXPECT_EQ(test::CountMismatches("canvas_display", shown, expected, kW, kH), 0)
      << "see render-failures/canvas_display_{shown,expected}.png";
}

}  // namespace
