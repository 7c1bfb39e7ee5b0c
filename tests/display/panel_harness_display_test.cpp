// The panel harness's scene in a real SDL window on the X server: a skin
// picture and a canvas with a text in 宋体 (the pinned fonts, not boxes),
// drawn once headless and once on the interactive backend, must match pixel
// for pixel.  Panel tests add their own cases the same way.
#include <gtest/gtest.h>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/scene/view_object.h"
#include "tests/display/display_check.h"
#include "tests/display/x_screen.h"
#include "tests/support/panel_harness.h"

namespace {

constexpr int kW = 200, kH = 140;

// The scene on either backend: the headless screen, or what the X server
// shows once it equals `expected` (or the wait ends).
test::Rgb DrawScene(plat::Backend backend, const test::Rgb& expected = {}) {
  test::BedOptions options{.width = kW, .height = kH, .box_glyphs = false};
  options.platform.backend = backend;
  test::PanelHarness h(options);
  h.AddSkin({{"bit_back", 80, 50, 2}});
  const ImageFrameRecord back = h.Picture("bit_back", 1);
  CImageObject* picture = h.root()->CreateImage(&back);
  picture->MoveTo(60, 40);
  picture->Show();
  picture->Invalidate();  // shown after it was placed: the store hears of it
  CCanvasObject* canvas = h.root()->CreateCanvas(120, 40, 0xF0F0F0);
  canvas->DrawBorder(0x008000, 2);
  canvas->SetFont(16, 400, "宋体");
  canvas->SetTextColour(0x800000, 1.0);
  canvas->DrawText(6, 12, "面板ABC");
  canvas->SetAlpha(1.0);
  canvas->MoveTo(130, 100);
  canvas->Show();
  canvas->Invalidate();
  const plat::Hwnd w = h.Show();
  if (backend == plat::Backend::headless) return test::HeadlessScreenRgb(w);
  return test::WaitForXScreen(kW, kH, expected);
}

TEST(PanelHarnessDisplay, TheHarnessSceneOnTheXServerMatchesItsHeadlessRender) {
  const test::Rgb expected = DrawScene(plat::Backend::headless);
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  EXPECT_NE(expected[size_t(40) * kW + 60], expected[0]);  // the picture is there

  test::KeepDisplayLibrariesLoaded();
  const test::Rgb shown = DrawScene(plat::Backend::sdl, expected);
  ASSERT_EQ(shown.size(), size_t(kW * kH));
  EXPECT_EQ(test::CountMismatches("panel_harness", shown, expected, kW, kH), 0)
      << "see render-failures/panel_harness_{shown,expected}.png";
}

}  // namespace
