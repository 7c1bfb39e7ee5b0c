// Text in a real SDL window on the X server: "测试ABC" in 宋体 and 黑体 at 12,
// 16 and 24 px drawn with the installed fonts into the paint module's
// background, presented, and read back from the X server's screen; then drawn
// again headless.  The two must agree pixel for pixel.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

struct TextHost : plat::WindowProc {
  GameCore* core = nullptr;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t) override {
    if (id == plat::msg::paint && core)
      core->SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_PAINT, 0, 0);
    return 0;
  }
};

class TextScene {
 public:
  TextScene() { pool_.Init(sizeof(DrawRecord), 4); }
  ~TextScene() {
    core_.UnloadAllModules();
    if (plat::is_window(window_)) plat::destroy_window(window_);
  }

  plat::Hwnd Draw() {
    plat::WindowParams p;
    p.rect = {0, 0, kW, kH};
    p.visible = true;
    p.title = "text";
    host_.core = &core_;
    window_ = plat::create_window(plat::WindowClass{"text host"}, p, &host_);
    core_.AttachWindow(window_);
    core_.LoadModule(new test::RecordingModule(ORVALIS_MODULE_RESOURCE, &journal_), 1, 0);
    auto* paint = new CGdiPaintModule;
    core_.LoadModule(paint, 1, 1);
    paint->SetViewSize(kW, kH);
    paint->ClearBackBuffer(0xF0F0F0);
    SurfaceInfo back;
    paint->GetBackBuffer(&back);

    CTextRenderer renderer;
    int y = 2;
    for (const char* face : {"宋体", "黑体"}) {
      for (int px : {12, 16, 24}) {
        TextStyle style{};
        std::strcpy(style.face, face);
        style.size = px;
        style.full_advance = px;
        style.weight = px == 16 ? 700 : 400;  // one bold line each, emboldened
        style.colour = face[0] == "宋体"[0] ? 0x00802000 : 0x00000090;
        style.wrap = 1;
        style.alpha = 255;
        renderer.RecreateFont(&style);
        renderer.DrawText(back.pixels, back.width, back.height, 4, y, "测试ABC<italic>测A");
        y += px + 2;
      }
    }

    // An empty batch over the whole view shows the background.
    auto* batch = new DrawBatch{kW / 2, kH / 2, &pool_, new RECT[1]{{0, 0, kW, kH}}, 1, nullptr};
    core_.SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_DRAW_BATCH,
                            reinterpret_cast<uintptr_t>(batch), 0);
    for (int i = 0; i < 5; ++i) plat::pump();
    return window_;
  }

 private:
  CMemPool pool_;
  test::ModuleJournal journal_;
  GameCore core_;
  TextHost host_;
  plat::Hwnd window_ = 0;
};

TEST(TextDisplay, XServerShowsTheTextTheHeadlessScreenHolds) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    TextScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
  }
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  int ink = 0;
  for (uint32_t p : expected) ink += p != 0xF0F0F0;
  EXPECT_GT(ink, 1000);  // the text is there

  test::Rgb shown;
  {
    test::TestFolders folders;
    test::KeepDisplayLibrariesLoaded();
    plat::InitOptions options;
    options.backend = plat::Backend::sdl;
    ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
    {
      TextScene scene;
      scene.Draw();
      shown = test::WaitForXScreen(kW, kH, expected);
    }
    plat::shutdown();
  }
  ASSERT_EQ(shown.size(), size_t(kW * kH));
  EXPECT_EQ(test::CountMismatches("text_display", shown, expected, kW, kH), 0)
      << "see render-failures/text_display_{shown,expected}.png";
}

}  // namespace
