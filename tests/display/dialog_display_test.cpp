// A system dialog in a real SDL window on the X server: a framed panel cut
// from a template picture in a pack, with its title and a content text, and
// a confirm box with both buttons and its countdown over it.  The X server
// shows what the headless backend draws, and the window read back as a
// screenshot is that frame; it is kept as
// screenshots/dialog_display.png for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/scene/view_object.h"
#include "engine/widgets/caption_button.h"
#include "engine/widgets/confirm_box.h"
#include "engine/widgets/framed_panel.h"
#include "platform/clock.h"
#include "platform/init.h"
#include "platform/message_loop.h"
#include "platform/screen_capture.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/support/image_writers.h"
#include "tests/support/pack_writer.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_folders.h"

namespace dialog_display_test {

constexpr int kW = 320, kH = 240;

// A 30 x 30 template: a light frame with a darker title band, shaded
// corners and a transparent hole of 14 x 8 in its middle.
std::string TemplatePng() {
  test::Picture p;
  p.width = 30;
  p.height = 30;
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 30; ++x) {
      const bool hole = x >= 8 && x < 22 && y >= 18 && y < 26;
      const bool edge = x == 0 || y == 0 || x == 29 || y == 29;
      uint8_t r = 0xC8, g = 0xD8, b = 0xE8;
      if (y < 18) r = 0x30, g = 0x60, b = 0xA0;  // the title band
      if (edge) r = g = b = 0x20;
      if ((x < 8 || x >= 22) && (y < 18 || y >= 26)) r = uint8_t(r + 0x10);
      p.bgra.insert(p.bgra.end(), {b, g, r, uint8_t(hole ? 0 : 255)});
    }
  const test::Bytes png = test::write_png(p, {.with_alpha = true});
  return std::string(png.begin(), png.end());
}

class DialogRoot : public CViewObject {
 public:
  void OnViewResized() override {
    if (built_) return;
    built_ = true;
    pack_ = test::PackWriter().add("frame.imge", ".png", TemplatePng()).build();
    LoadPackMemory(pack_.data(), uint32_t(pack_.size()));
    const ImageFrameRecord frame = LoadResource("frame", 0);

    auto* panel = new CFramedPanel;
    AddObject(panel);
    panel->SetTitle("系统消息");
    panel->Create(&frame, 0x404040, 240, 120);
    panel->MoveTo(kW / 2, kH / 2 - 20);
    auto* text = static_cast<CCanvasObject*>(panel->EnsureContent());
    text->SetFont(14, 400, "宋体");
    text->SetTextColour(0xFFFFFF, 1.0);
    text->DrawText(8, 8, "对方请求离开，是否同意？");
    text->Invalidate();
    panel->Show();
    panel->Invalidate();

    SetIntSetting(CONFIRM_CAPTION_COLOUR_SETTING, 0x00FFFF);
    auto* box = new CConfirmBox;
    AddObject(box);
    const EngineEvent ok{GetId(), 80000100, 0, 0}, cancel{GetId(), 80000101, 0, 0};
    CCanvasObject* background = box->Create(220, 70, &ok, &cancel, 99);
    background->SetFillColour(0x6B4A2A);
    background->Clear();
    background->DrawBorder(0xE0E0E0, 1);
    box->MoveTo(kW / 2, kH - 50);
    box->GetOkButton()->MoveTo(kW / 2 - 50, kH - 38);
    box->GetCancelButton()->MoveTo(kW / 2 + 50, kH - 38);
    box->GetCountdownCanvas()->MoveTo(kW / 2 + 90, kH - 70);
    box->Show();
    box->Invalidate();
  }

 private:
  bool built_ = false;
  std::vector<uint8_t> pack_;
};

class DialogScene {
 public:
  plat::Hwnd Draw() {
    host.Create("tavrel dialog test", ORVALIS_WS_VISIBLE, 0, plat::Rect{0, 0, kW, kH}, 0);
    plat::set_main_window(host.GetSafeHwnd());
    host.StartEngine(new DialogRoot, nullptr);
    if (plat::is_headless())
      for (int i = 0; i < 20; ++i) {
        plat::Clock::sleep_ms(5);
        plat::pump();
      }
    return host.GetSafeHwnd();
  }

  COrvalisWnd host;
};

uint32_t At(const test::Rgb& rgb, int x, int y) { return rgb[size_t(y) * kW + x]; }

TEST(DialogDisplay, FramedDialogAndConfirmBoxShowAsTheEngineDrewThem) {
  const test::Rgb expected = test::DrawHeadless<DialogScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  // The frame's dark outline, its title band, the grey centre, the box.
  const int left = kW / 2 - 128, top = kH / 2 - 20 - 71;  // borders 8, 18, 8, 4
  EXPECT_EQ(At(expected, left, top + 40), 0x202020u);
  EXPECT_EQ(At(expected, left + 60, top + 3), 0x3060A0u);
  EXPECT_EQ(At(expected, left + 200, top + 100), 0x404040u);
  EXPECT_EQ(At(expected, kW / 2, kH - 20), 0x2A4A6Bu);

  test::TestFolders folders;
  test::KeepDisplayLibrariesLoaded();
  plat::InitOptions options;
  options.backend = plat::Backend::sdl;
  ASSERT_TRUE(plat::init(options)) << "no X display (the test runs under xvfb-run)";
  std::optional<plat::WindowPicture> picture;
  test::ParkXPointer();
  {
    DialogScene scene;
    const plat::Hwnd w = scene.Draw();
    const test::Rgb shown = test::WaitForXScreen(kW, kH, expected);
    EXPECT_EQ(test::CountMismatches("dialog_display", shown, expected, kW, kH), 0)
        << "see render-failures/dialog_display_{shown,expected}.png";
    picture = plat::capture_window(w);
  }
  plat::shutdown();

  // The screenshot read back from the window is the engine's frame.
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, kW);
  ASSERT_EQ(picture->height, kH);
  std::vector<uint8_t> bgra;
  int mismatches = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = &picture->rows[size_t(y) * picture->stride + size_t(x) * 4];
      mismatches += (uint32_t(p[0]) | p[1] << 8 | p[2] << 16) != At(expected, x, y);
      bgra.insert(bgra.end(), {p[0], p[1], p[2], 255});
    }
  EXPECT_EQ(mismatches, 0);
  std::error_code ec;
  const std::filesystem::path kept = std::filesystem::current_path(ec) / "screenshots";
  std::filesystem::create_directories(kept, ec);
  EXPECT_TRUE(test::WritePng((kept / "dialog_display.png").string(), bgra.data(), kW, kH));
}

}  // namespace dialog_display_test
