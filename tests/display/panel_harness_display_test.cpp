// The panel harness's scene in a real SDL window on the X server: a skin
// picture and a canvas with a text in 宋体 (the pinned fonts, not boxes),
// drawn once headless and once on the interactive backend, must match pixel
// for pixel.  Panel tests add their own cases the same way.
#include <gtest/gtest.h>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/scene/view_object.h"
#include "tests/display/display_check.h"
#include "tests/support/panel_harness.h"

namespace panel_harness_display_test {

constexpr int kW = 200, kH = 140;

class HarnessScene {
 public:
  plat::Hwnd Draw() {
    engine.AddSkin({{"bit_back", 80, 50, 2}});
    const ImageFrameRecord back = engine.Picture("bit_back", 1);
    CImageObject* picture = engine.root()->CreateImage(&back);
    picture->MoveTo(60, 40);
    CCanvasObject* canvas = engine.root()->CreateCanvas(120, 40, 0xF0F0F0);
    canvas->DrawBorder(0x008000, 2);
    canvas->SetFont(16, 400, "宋体");
    canvas->SetTextColour(0x800000, 1.0);
    canvas->DrawText(6, 12, "面板ABC");
    canvas->SetAlpha(1.0);
    canvas->MoveTo(130, 100);
    for (CEngineObject* o : {static_cast<CEngineObject*>(picture), static_cast<CEngineObject*>(canvas)}) {
      o->Show();
      o->Invalidate();  // shown after it was placed: the store hears of it
    }
    engine.Frames(2);
    return engine.window();
  }

  test::PanelEngine engine{kW, kH};
};

TEST(PanelHarnessDisplay, TheHarnessSceneOnTheXServerMatchesItsHeadlessRender) {
  const test::Rgb expected = test::DrawHeadless<HarnessScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  const uint32_t skin = test::SkinColour("bit_back", 1);
  EXPECT_EQ(expected[size_t(40) * kW + 60],
            (skin & 0xFF) << 16 | (skin & 0xFF00) | (skin >> 16 & 0xFF));

  const test::Rgb shown = test::ShowOnXServer<HarnessScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("panel_harness", shown, expected, kW, kH), 0)
      << "see render-failures/panel_harness_{shown,expected}.png";
}

}  // namespace panel_harness_display_test
