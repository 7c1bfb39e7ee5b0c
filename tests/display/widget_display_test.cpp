// The widgets in a real SDL window on the X server: a panel with an image
// button in its hover frame, a captioned "确定" button in 宋体 and a tooltip
// faded in above the image button.  The X server shows what the engine drew,
// and the headless backend draws the same picture.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/canvas_object.h"
#include "engine/scene/panel_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/caption_button.h"
#include "engine/widgets/tool_tip.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/support/widget_test_bed.h"

namespace widget_display_test {

constexpr int kW = 240, kH = 160;
constexpr int kButtonX = 60, kButtonY = 110;     // image button, 60 x 24
constexpr int kCaptionX = 170, kCaptionY = 110;  // captioned button, 80 x 30
constexpr uint32_t kPanelColour = 0xE0E0E0;
constexpr uint32_t kCaptionBackground = 0xD0E0F0;  // COLORREF
constexpr uint32_t kCaptionBorder = 0x204080;

uint32_t Rgb(uint32_t colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

class WidgetScene {
 public:
  plat::Hwnd Draw() {
    plat::set_main_window(engine.window());
    engine.AddButtonPicture("btn_panel", 60, 24);

    auto* panel = engine.Add(new CPanelObject);
    panel->SetBody(panel->CreateCanvas(220, 140, kPanelColour), CONTROL_BODY_LINK);
    panel->MoveTo(kW / 2, kH / 2);

    auto* button = engine.Add(new CButtonControl);
    const ImageFrameRecord picture = engine.Picture("btn_panel");
    button->Create(&picture, nullptr, 0, 0);
    button->MoveTo(kButtonX, kButtonY);

    auto* caption = engine.Add(new CCaptionButton);
    caption->Create("确定", 80, 30, 18, kCaptionBackground, kCaptionBorder, nullptr);
    caption->MoveTo(kCaptionX, kCaptionY);

    auto* tip = engine.Add(new CToolTip);
    tip->Attach(button, "按钮提示", 120);
    for (CEngineObject* object : std::initializer_list<CEngineObject*>{panel, button, caption}) {
      object->Show();
      object->Invalidate();
    }
    button->OnMouseEnter();
    tip->PlaceNear(button);
    tip->Show(TOOLTIP_FADE_STEP, false);
    engine.RunFor(400);
    return engine.window();
  }

  test::WidgetEngine engine{kW, kH};
};

uint32_t At(const test::Rgb& rgb, int x, int y) { return rgb[size_t(y) * kW + x]; }

// Canvases reach the screen through the alpha blend of their opaque pixels,
// which may come out one step darker a channel.
::testing::AssertionResult Near(uint32_t got, uint32_t want) {
  for (int shift : {0, 8, 16})
    if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > 1)
      return ::testing::AssertionFailure() << ::testing::PrintToString(got) << " is not "
                                           << ::testing::PrintToString(want);
  return ::testing::AssertionSuccess();
}

TEST(WidgetDisplay, XServerShowsThePanelOfWidgetsAsTheEngineDrewIt) {
  const test::Rgb expected = test::DrawHeadless<WidgetScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  EXPECT_TRUE(Near(At(expected, 20, 20), Rgb(kPanelColour)));
  EXPECT_EQ(At(expected, kButtonX - 25, kButtonY + 8), Rgb(test::kFrameColours[1]));  // hover
  EXPECT_TRUE(Near(At(expected, kCaptionX - 40, kCaptionY - 15), Rgb(kCaptionBorder)));
  EXPECT_TRUE(Near(At(expected, kCaptionX - 38, kCaptionY - 13), Rgb(kCaptionBackground)));
  // The tooltip sits on the button's top edge, its left edge at its centre.
  EXPECT_TRUE(Near(At(expected, kButtonX, kButtonY - 13), Rgb(TOOLTIP_BORDER)));
  EXPECT_TRUE(Near(At(expected, kButtonX + 1, kButtonY - 14), 0xFFFFFFu));

  const test::Rgb shown = test::ShowOnXServer<WidgetScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("widget_display", shown, expected, kW, kH), 0)
      << "see render-failures/widget_display_{shown,expected}.png";
}

}  // namespace widget_display_test
