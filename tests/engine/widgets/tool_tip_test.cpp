// The tooltip on the widget bed: its bubble, its fade in above the target
// the mouse enters, its quick disappearance, its placement inside the view.
#include "engine/widgets/tool_tip.h"

#include <gtest/gtest.h>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "tests/support/widget_test_bed.h"

namespace tool_tip_test {

class ToolTipTest : public ::testing::Test {
 protected:
  void SetUp() override { bed.AddButtonPicture("btn", 40, 20); }

  CButtonControl* Target(int x, int y) {
    auto* button = bed.Add(new CButtonControl);
    const ImageFrameRecord frame = bed.Picture("btn");
    button->Create(&frame, nullptr, 0, 0);
    button->MoveTo(x, y);
    button->Show();
    button->Invalidate();
    return button;
  }

  CToolTip* Tip(CEngineObject* target, const char* text, int32_t max_width = 200) {
    auto* tip = bed.Add(new CToolTip);
    tip->Attach(target, text, max_width);
    bed.Frames();
    return tip;
  }

  test::WidgetTestBed bed{320, 240};
};

TEST_F(ToolTipTest, TheBubbleIsSizedForItsTextAndFramed) {
  CToolTip* tip = Tip(Target(100, 100), "ab");
  CCanvasObject* canvas = tip->GetCanvas();
  ASSERT_NE(canvas, nullptr);
  // Two bytes of a 12-pixel font: 12 pixels of text, 3 of inset each side.
  EXPECT_EQ(canvas->GetPixelWidth(), 18);
  EXPECT_EQ(canvas->GetPixelHeight(), 18);
  EXPECT_EQ(tip->GetWidth(), 18.0);
  EXPECT_EQ(canvas->GetPixelColour(0, 0), TOOLTIP_BORDER);
  EXPECT_EQ(canvas->GetPixelColour(17, 17), TOOLTIP_BORDER);
  EXPECT_EQ(canvas->GetPixelColour(1, 1), TOOLTIP_BACKGROUND);
  EXPECT_EQ(canvas->GetPixelColour(3, 3), TOOLTIP_BACKGROUND);  // the glyph box's inset
  EXPECT_LT(canvas->GetPixelColour(4, 4), 0x030303u);          // black text
  EXPECT_FALSE(tip->IsVisible());
  // Narrower than the text asks: the width is capped.
  tip->SetText("abcdefgh", 20);
  EXPECT_EQ(canvas->GetPixelWidth(), 26);

  // No body: nothing is measured.
  CToolTip loose;
  EXPECT_EQ(loose.Measure("ab", 100), 0);
}

TEST_F(ToolTipTest, EnteringTheTargetFadesTheBubbleInAboveIt) {
  CToolTip* tip = Tip(Target(100, 100), "ab");
  bed.MouseMove(100, 100);
  EXPECT_TRUE(tip->IsVisible());
  EXPECT_LT(tip->GetAlpha(), 1.0);
  // The bubble's left edge at the target's centre, its bottom on its top.
  EXPECT_EQ(tip->GetLeft(), 100.0);
  EXPECT_EQ(tip->GetBottom(), 90.0);
  bed.RunFor(5 * 30 + 30);
  EXPECT_EQ(tip->GetAlpha(), 1.0);
  bed.MouseMove(200, 200);
  EXPECT_FALSE(tip->IsVisible());
}

TEST_F(ToolTipTest, FullAlphaAfterFiveRunsOfTheFade) {
  CToolTip* tip = Tip(Target(100, 100), "ab");
  tip->Show(TOOLTIP_FADE_STEP, false);
  std::vector<double> alphas;
  for (int ms = 0; ms < 300 && alphas.size() < 8; ms += 5) {
    bed.Tick();
    if (alphas.empty() || tip->GetAlpha() != alphas.back()) alphas.push_back(tip->GetAlpha());
  }
  ASSERT_EQ(alphas.size(), 6u);  // 0 and five steps
  EXPECT_EQ(alphas.front(), 0.0);
  EXPECT_NEAR(alphas[1], 0.2, 1e-9);
  EXPECT_EQ(alphas.back(), 1.0);

  // With auto-hide it hides again once opaque.
  tip->Hide();
  tip->Show(0.5, true);
  bed.RunFor(200);
  EXPECT_FALSE(tip->IsVisible());
}

TEST_F(ToolTipTest, AQuickEnterAndLeaveLeavesItHidden) {
  CToolTip* tip = Tip(Target(100, 100), "ab");
  bed.MouseMove(100, 100);
  bed.MouseMove(200, 200);
  bed.RunFor(300);
  EXPECT_FALSE(tip->IsVisible());
  EXPECT_LT(tip->GetAlpha(), 1.0);
}

TEST_F(ToolTipTest, PlacementStaysInsideTheView) {
  struct Case {
    const char* name;
    int x, y;
    double left, top;
  };
  // The bubble is 78 x 18 ("a" ten times at most 72 wide).
  const Case cases[] = {
      {"room on every side", 100, 100, 100, 90 - 18},
      {"right edge: shifted left to end at the edge", 300, 100, 320 - 78, 90 - 18},
      {"top edge: moved down to start at 0", 100, 10, 100, 0},
      {"both", 300, 5, 320 - 78, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CButtonControl* target = Target(c.x, c.y);
    CToolTip* tip = Tip(target, "aaaaaaaaaaaa");
    EXPECT_EQ(tip->GetWidth(), 78.0);
    tip->PlaceNear(target);
    EXPECT_EQ(tip->GetLeft(), c.left);
    EXPECT_EQ(tip->GetTop(), c.top);
    EXPECT_LE(tip->GetRight(), 320.0);
  }
}

}  // namespace tool_tip_test
