// The panel harness itself: a skin picture and a canvas drawn into the
// harness's window, a click on the picture reaching the recording object,
// and a skin sound played by name.
#include "tests/support/panel_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/scene/view_object.h"
#include "platform/screen.h"

namespace {

constexpr uint32_t kPictureClicked = 80000001;

// The window's pixel as a COLORREF.
uint32_t WindowPixel(plat::Hwnd w, int x, int y) {
  std::optional<plat::ScreenBuffer> screen = plat::screen_buffer(w);
  if (!screen || screen->depth != 32 || x >= screen->width || y >= screen->height) return 0xFFFFFFFF;
  uint32_t p;
  std::memcpy(&p, &screen->bytes[(size_t(y) * screen->width + x) * 4], 4);
  return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
}

TEST(PanelHarness, ASkinPictureAndACanvasShowInTheWindowAndClicksReachTheRecorder) {
  test::PanelHarness h({.width = 160, .height = 120});
  h.AddSkin({{"bit_back", 40, 30}, {"btn_go", 20, 10, 4}}, {"SndGo"});
  EXPECT_NE(test::PanelHarness::SkinColour("btn_go", 0), test::PanelHarness::SkinColour("btn_go", 1));
  EXPECT_NE(test::PanelHarness::SkinColour("btn_go", 0), test::PanelHarness::SkinColour("bit_back", 0));

  const ImageFrameRecord frame = h.Picture("btn_go", 2);
  ASSERT_NE(frame.image, nullptr);
  EXPECT_EQ(frame.width, 20);
  EXPECT_EQ(frame.height, 10);
  CImageObject* button = h.root()->CreateImage(&frame);
  button->MoveTo(30, 20);  // the centre: pixels 20..39 x 15..24
  button->Show();
  button->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, h.recorder()->GetId(), kPictureClicked,
                      button->GetId(), 0);
  CCanvasObject* canvas = h.root()->CreateCanvas(50, 40, 0x204080);
  canvas->SetFillColour(0x00FFFF);
  canvas->FillRect(0, 0, 10, 10);
  canvas->MoveTo(100, 80);  // pixels 75..124 x 60..99
  canvas->SetAlpha(1.0);
  canvas->Show();
  canvas->Invalidate();

  const plat::Hwnd w = h.Show();
  ASSERT_NE(w, 0u);
  EXPECT_EQ(plat::main_window(), w);
  EXPECT_EQ(WindowPixel(w, 25, 20), test::PanelHarness::SkinColour("btn_go", 2));
  EXPECT_EQ(WindowPixel(w, 5, 5), 0x000000u);
  // The canvas (blended by the blitter's rule, so not compared by value).
  EXPECT_NE(WindowPixel(w, 76, 61), 0x000000u);
  EXPECT_NE(WindowPixel(w, 120, 95), 0x000000u);
  EXPECT_NE(WindowPixel(w, 76, 61), WindowPixel(w, 120, 95));
  // What the window shows is the engine's finished frame, pixel for pixel.
  const std::vector<uint32_t> frame_rgb = h.ScreenRgb();
  ASSERT_EQ(frame_rgb.size(), size_t(160 * 120));
  int mismatches = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const uint32_t c = WindowPixel(w, x, y);
      mismatches += ((c & 0xFF) << 16 | (c & 0xFF00) | c >> 16) != frame_rgb[size_t(y) * 160 + x];
    }
  EXPECT_EQ(mismatches, 0);

  h.MouseMove(25, 20);  // the input module presses what the pointer is over
  h.Click(25, 20);
  ASSERT_EQ(h.recorder()->count(kPictureClicked), 1u);
  EXPECT_EQ(h.recorder()->events.back().p1, button->GetId());
  h.MouseMove(5, 5);
  h.Click(5, 5);
  EXPECT_EQ(h.recorder()->count(kPictureClicked), 1u);

  h.root()->PlaySound("SndGo", 1, nullptr);
  EXPECT_EQ(h.TakeSounds(), std::vector<std::string>{"SndGo"});
}

TEST(PanelHarness, TextEventsReachTheRecorderWithTheirText) {
  test::PanelHarness h;
  EngineEvent e{h.recorder()->GetId(), ORVALIS_EVENT_TEXT, NewEventText("abc"), 7};
  h.recorder()->OnEvent(&e);
  ASSERT_EQ(h.recorder()->events.size(), 1u);
  EXPECT_EQ(h.recorder()->events[0].text, "abc");
  EXPECT_EQ(h.recorder()->events[0].p2, 7u);
  EXPECT_EQ(e.p1, 0u);  // freed as any scene object frees it
}

}  // namespace
