// The captioned button and the list row: the pixels of each drawn state on a
// small canvas, and the click on the widget bed.
#include "engine/widgets/caption_button.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/text_list_item.h"
#include "platform/cursor.h"
#include "tests/engine/widgets/widget_probes.h"
#include "tests/support/widget_test_bed.h"

namespace caption_button_test {

// Draws a captioned button and a list row in each of their states on a 40 x 20 canvas, compares
// single pixels with colours computed here, then drives the same widgets with the bed's mouse. The
// fixture's Make builds a widget, stores its canvas in the shared `canvas` member and runs frames
// before handing it back, so a test can read pixels or click at once. Notifications land in
// `owner`, where tests count them by kClicked. Expected colours come from Mix and Invert, and Near
// absorbs the rounding.
constexpr uint32_t kClicked = 80000003;
constexpr uint32_t kBackground = 0x406080;
constexpr uint32_t kBorder = 0x0000FF;
constexpr uint32_t kText = 0xFFFFFF;
constexpr int kWidth = 40, kHeight = 20;
constexpr int kX = 100, kY = 100;  // centre on the bed

// Each channel of a COLORREF mixed toward another by `f`.
uint32_t Mix(uint32_t colour, uint32_t toward, double f) {
  uint32_t out = 0;
  // The three shifts visit red, green and blue. `f` = 0 keeps `colour` and 1 gives `toward`:
  // Mix(0xFFFFFF, 0, 0.2) is 255 - 51 = 204 a channel, 0xCCCCCC.
  for (int shift : {0, 8, 16}) {
    const double a = colour >> shift & 0xFF, b = toward >> shift & 0xFF;
    out |= uint32_t(std::lround(a + (b - a) * f)) << shift;
  }
  return out;
}

// The mask clears the top byte that ~ sets, so 0x0000FF becomes 0xFFFF00 and can be compared with
// a canvas colour.
uint32_t Invert(uint32_t colour) { return ~colour & 0xFFFFFF; }

// Equal within three steps a channel: the canvas mixes in 256ths and
// truncates, and text is blended to within a step of its colour.
::testing::AssertionResult Near(uint32_t got, uint32_t want) {
  // The channels become int before the subtraction, as an unsigned difference would wrap whenever
  // `got` is the smaller.
  for (int shift : {0, 8, 16})
    if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > 3)
      return ::testing::AssertionFailure() << ::testing::PrintToString(got) << " is not "
                                           << ::testing::PrintToString(want);
  return ::testing::AssertionSuccess();
}

// The first pixel of about that colour (text is blended to within a step).
std::optional<std::pair<int, int>> FindColour(CCanvasObject* canvas, uint32_t colour) {
  for (int y = 0; y < canvas->GetPixelHeight(); ++y)
    for (int x = 0; x < canvas->GetPixelWidth(); ++x)
      if (Near(canvas->GetPixelColour(x, y), colour)) return std::make_pair(x, y);
  return std::nullopt;
}

class CaptionTest : public ::testing::Test {
 protected:
  template <class Button>
  Button* Make(const char* caption) {
    auto* button = bed.Add(new Button);
    const ControlNotifyRecord record{owner->GetId(), kClicked, 0, 0};
    canvas = button->Create(caption, kWidth, kHeight, 8, kBackground, kBorder, &record);
    button->SetTextColour(kText);
    button->MoveTo(kX, kY);
    button->Show();
    button->Invalidate();
    bed.Frames();
    return button;
  }

  test::WidgetTestBed bed;
  // Must stay declared after `bed`: members are initialised in declaration order and this
  // initialiser calls bed.Add.
  test::EventOwner* owner = bed.Add(new test::EventOwner);
  CCanvasObject* canvas = nullptr;
};

TEST_F(CaptionTest, EachStateDrawsItsBorderDarkeningAndCaption) {
  CCaptionButton* button = Make<CCaptionButton>("A");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(button->GetCanvas(), canvas);
  // A pixel inside the glyph, found in the resting state. The caption does not move between
  // states, so the same spot gives its colour in each of them.
  const auto text = FindColour(canvas, kText);
  ASSERT_TRUE(text);
  struct Row {
    int32_t state;
    uint32_t corner, inside, caption;
  };
  // States 1 and 2 share the inverted border, 0xFFFF00. State 2 halves the inside from 0x406080 to
  // 0x203040, while state 3 keeps the border's hue and takes a fifth off everything.
  const std::vector<Row> rows = {
      {0, kBorder, kBackground, kText},
      {1, Invert(kBorder), kBackground, kText},
      {2, Invert(kBorder), Mix(kBackground, 0, 0.5), Mix(kText, 0, 0.5)},
      {3, Mix(kBorder, 0, 0.2), Mix(kBackground, 0, 0.2), Mix(kText, 0, 0.2)},
  };
  // All states are drawn on one canvas in turn, so a state that darkened the previous picture
  // instead of starting afresh would fail here.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    button->DrawState(row.state);
    EXPECT_TRUE(Near(canvas->GetPixelColour(0, 0), row.corner));
    EXPECT_TRUE(Near(canvas->GetPixelColour(kWidth - 1, kHeight - 1), row.corner));
    EXPECT_TRUE(Near(canvas->GetPixelColour(1, 1), row.inside));
    EXPECT_TRUE(Near(canvas->GetPixelColour(text->first, text->second), row.caption));
  }
  button->SetCaption("");
  EXPECT_FALSE(FindColour(canvas, kText));
  EXPECT_EQ(button->GetCaption(), "");
}

TEST_F(CaptionTest, ListRowStatesTintInvertAndFade) {
  CTextListItem* row = Make<CTextListItem>("A");
  EXPECT_EQ(row->GetValue(), 0u);
  row->DrawState(0);
  const auto text = FindColour(canvas, kText);
  ASSERT_TRUE(text);
  EXPECT_EQ(canvas->GetPixelColour(0, 0), kBackground);  // no border at rest
  EXPECT_EQ(canvas->GetAlpha(), 1.0);

  row->DrawState(1);
  const uint32_t hover_inside = Mix(kBackground, TEXT_LIST_HOVER_TINT, 0.2);
  // The border is compared exactly because the tint leaves it alone; the inside and the caption
  // are mixed and need Near.
  EXPECT_EQ(canvas->GetPixelColour(0, 0), TEXT_LIST_HOVER_BORDER);
  EXPECT_TRUE(Near(canvas->GetPixelColour(1, 1), hover_inside));
  EXPECT_TRUE(Near(canvas->GetPixelColour(text->first, text->second),
                   Mix(kText, TEXT_LIST_HOVER_TINT, 0.2)));

  // Pressed: the hover drawing inverted in place.
  row->DrawState(2);
  EXPECT_EQ(canvas->GetPixelColour(0, 0), Invert(TEXT_LIST_HOVER_BORDER));
  EXPECT_TRUE(Near(canvas->GetPixelColour(1, 1), Invert(hover_inside)));
  EXPECT_EQ(canvas->GetAlpha(), 1.0);

  // State 3 leaves the resting pixels as they are and fades the canvas as a whole, so the next
  // state has to put the alpha back to 1.
  row->DrawState(3);
  EXPECT_EQ(canvas->GetPixelColour(0, 0), kBackground);
  EXPECT_TRUE(Near(canvas->GetPixelColour(text->first, text->second), kText));
  EXPECT_DOUBLE_EQ(canvas->GetAlpha(), 0.3);
  row->DrawState(0);
  EXPECT_EQ(canvas->GetAlpha(), 1.0);
}

TEST_F(CaptionTest, AClickNotifiesOnceAtTheReleaseAndLeavesTheHoverLook) {
  for (bool row : {false, true}) {
    SCOPED_TRACE(row ? "list row" : "captioned button");
    CCaptionButton* button = row ? Make<CTextListItem>("A") : Make<CCaptionButton>("A");
    button->EnableHandCursor(true);
    // The owner serves both rounds, so its list is emptied to let each count start from zero.
    owner->received.clear();
    bed.MouseMove(kX, kY);
    EXPECT_EQ(plat::current_cursor(), plat::system_cursor(plat::SystemCursor::hand));
    const uint32_t hover_corner = canvas->GetPixelColour(0, 0);
    const uint32_t hover_inside = canvas->GetPixelColour(1, 1);
    EXPECT_NE(hover_corner, kBackground);
    bed.MouseDown(kX, kY);
    // Compares the inside, not the corner: on the captioned button hover and pressed have the same
    // border colour.
    EXPECT_NE(canvas->GetPixelColour(1, 1), hover_inside);
    EXPECT_EQ(owner->Count(kClicked), 0u);
    bed.MouseUp(kX, kY);
    EXPECT_EQ(owner->Count(kClicked), 1u);
    EXPECT_EQ(canvas->GetPixelColour(0, 0), hover_corner);

    // Press, drag off, release: nothing.
    bed.MouseDown(kX, kY);
    // The widget spans x 80 to 120, so x = 200 is well outside it when the button is released.
    bed.MouseMove(kX + 100, kY);
    bed.MouseUp(kX + 100, kY);
    EXPECT_EQ(owner->Count(kClicked), 1u);
    EXPECT_EQ(plat::current_cursor(), plat::system_cursor(plat::SystemCursor::arrow));
    bed.root()->DestroyObject(button, false);
  }
}

TEST_F(CaptionTest, ADisabledButtonIsDarkenedAndIgnoresTheMouse) {
  CCaptionButton* button = Make<CCaptionButton>("A");
  button->ShowPanel(false);
  EXPECT_TRUE(Near(canvas->GetPixelColour(1, 1), Mix(kBackground, 0, 0.2)));
  bed.MouseMove(kX, kY);
  bed.Click(kX, kY);
  EXPECT_EQ(owner->Count(kClicked), 0u);
  EXPECT_TRUE(Near(canvas->GetPixelColour(1, 1), Mix(kBackground, 0, 0.2)));
  // Enabled under a resting pointer: the hover look comes back.
  button->ShowPanel(true);
  // No mouse event is sent here; the hover look has to return by itself within these 150 ms.
  bed.RunFor(150);
  EXPECT_EQ(canvas->GetPixelColour(0, 0), Invert(kBorder));
  bed.Click(kX, kY);
  EXPECT_EQ(owner->Count(kClicked), 1u);

  // A record with event id 0 is not sent.
  const ControlNotifyRecord no_id{owner->GetId(), 0, 0, 0};
  button->SetNotify(&no_id);
  bed.Click(kX, kY);
  // The count is still 1 from the click before the record was replaced.
  EXPECT_EQ(owner->Count(kClicked), 1u);
}

}  // namespace caption_button_test
