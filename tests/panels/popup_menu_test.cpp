// The popup menu on the panel harness: its size and row places, hiding
// without rows and on focus loss, the rows' drawn states (pixels), icons,
// separators, centred captions, the frame colour, and which rows the
// enable switch reaches.
#include "panels/popup_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/canvas_object.h"
#include "panels/popup_menu_item.h"
#include "tests/support/panel_harness.h"

namespace popup_menu_test {

// Checks the popup menu by its geometry, by the pixels its rows draw and by the events that reach
// the harness's recorder. Make builds an empty menu and shows it, each test adds rows carrying a
// record from Notify, and every added row makes the menu lay itself out again. Drawing is judged
// on a row's own canvas, where Pixel reads one point and LeftmostOf finds where a colour begins.
// Tests that run frames with the menu meant to stay up give its body the focus first, since losing
// the focus hides it.
constexpr uint32_t kPicked = 80000021, kOther = 80000022;
constexpr int kX = 160, kY = 120;

class PopupMenuTest : public ::testing::Test {
 protected:
  // The defaults give rows of 162 x 30. The menu is shown before it has rows, so a test that wants
  // it visible must add one before the layout runs.
  CPopupMenu* Make(int32_t width = 162, int32_t height = 30) {
    auto* menu = h.Add(new CPopupMenu);
    menu->Create(width, height, 12, 0xF0F0F0);
    menu->MoveTo(kX, kY);
    menu->Show();
    menu->Invalidate();
    return menu;
  }
  // Builds the record a row sends when picked: to the recorder, with the given id and p1. Rows
  // that share an id can still be told apart by p1.
  ControlNotifyRecord Notify(uint32_t id, uintptr_t p1 = 0) {
    return {h.recorder()->GetId(), id, p1, 0};
  }
  static uint32_t Pixel(CPopupMenuItem* row, int x, int y) {
    return test::WidgetTestBed::CanvasPixel(row->GetCanvas(), x, y);
  }
  // The leftmost column of the row holding a pixel of about `colour` (text
  // is blended to within a step of its colour), or -1.
  static int LeftmostOf(CPopupMenuItem* row, uint32_t colour) {
    // Columns form the outer loop, so the first hit is the leftmost one whatever its height in the
    // row.
    CCanvasObject* c = row->GetCanvas();
    for (int x = 0; x < c->GetPixelWidth(); ++x)
      for (int y = 0; y < c->GetPixelHeight(); ++y)
        if (Near(Pixel(row, x, y), colour)) return x;
    return -1;
  }
  // Compares channel by channel and allows a difference of 2 in each, so a borrow or carry between
  // channels cannot hide or fake a match.
  static bool Near(uint32_t got, uint32_t want) {
    for (int shift : {0, 8, 16})
      if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > 2) return false;
    return true;
  }

  test::PanelHarness h{320, 240};
};

TEST_F(PopupMenuTest, RowsStackInsideABlackFramedBodyAndAClickSendsTheRowsEvent) {
  CPopupMenu* menu = Make();
  // The first two rows share an event id and differ only in p1, which lets the click below prove
  // which row's record was sent.
  const ControlNotifyRecord a = Notify(kPicked, 1), b = Notify(kPicked, 2), c = Notify(kOther);
  menu->AddItem("one", &a, 0x000000, 0);
  menu->AddItem("two", &b, 0x000000, 0);
  CPopupMenuItem* third = menu->AddItem("three", &c, 0x000000, 1);
  CCanvasObject* body = menu->GetBodyCanvas();
  // The body adds 2 pixels on each side of the rows: 162 + 4 is 166, and three rows of 30 + 4 make
  // 94.
  EXPECT_EQ(body->GetPixelWidth(), 166);
  EXPECT_EQ(body->GetPixelHeight(), 94);
  EXPECT_EQ(menu->GetWidth(), 166);
  EXPECT_EQ(menu->GetHeight(), 94);
  EXPECT_EQ(body->GetPixelColour(0, 0), 0x000000u);
  EXPECT_EQ(body->GetPixelColour(165, 93), 0x000000u);
  EXPECT_EQ(body->GetPixelColour(1, 1), 0xF0F0F0u);
  for (int i = 0; i < 3; ++i) {
    CPopupMenuItem* row = menu->GetItemAt(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetLeft(), body->GetLeft() + 2) << i;
    EXPECT_EQ(row->GetTop(), body->GetTop() + 2 + 30 * i) << i;
    EXPECT_GT(row->GetZ(), menu->GetZ());
  }
  EXPECT_EQ(menu->GetItemAt(3), nullptr);
  EXPECT_EQ(menu->GetItemAt(-1), nullptr);
  EXPECT_EQ(menu->GetItemAt(2), third);
  // The rows follow the menu.
  menu->MoveBy(10, 4);
  // The third row starts at 2 + 2 * 30, which is 62 below the body's top. The distance must be the
  // same after the move.
  EXPECT_EQ(third->GetTop(), body->GetTop() + 62);

  // A click on the second row reaches the owner with that row's record; the
  // menu stays open (its owner hides it).
  h.Frames();
  // The menu needs the focus before the frames below, or its disappearance could come from the
  // focus rule instead of the click.
  menu->SetFocusObject(body->GetId());
  CPopupMenuItem* second = menu->GetItemAt(1);
  const int x = int(second->GetX()), y = int(second->GetY());
  h.MouseMove(x, y);
  h.Click(x, y);
  ASSERT_EQ(h.recorder()->count(kPicked), 1u);
  EXPECT_EQ(h.recorder()->events.back().p1, 2u);
  h.Frames(2);
  EXPECT_TRUE(menu->IsVisible());
}

TEST_F(PopupMenuTest, HidesWithoutRowsAndWhenItLosesTheFocus) {
  CPopupMenu* menu = Make();
  // A separator belongs to the last row, so without rows there is nothing to mark and the call
  // reports false.
  EXPECT_FALSE(menu->AddSeparator());
  menu->Layout();
  EXPECT_FALSE(menu->IsVisible());

  // The layout above hid the menu, so it is shown again before its first row arrives.
  menu->Show();
  const ControlNotifyRecord a = Notify(kPicked);
  menu->AddItem("one", &a, 0x000000, 0);
  EXPECT_TRUE(menu->AddSeparator());
  EXPECT_TRUE(menu->GetItemAt(0)->IsSeparator());
  h.Frames();
  EXPECT_TRUE(menu->GetItemAt(0)->IsVisible());
  // Focus on the body counts as focus on the menu, so the next frame leaves it open. This also
  // sets up the loss of focus tested below.
  menu->SetFocusObject(menu->GetBodyCanvas()->GetId());
  h.Frames();
  EXPECT_TRUE(menu->IsVisible());
  // The focus goes elsewhere with no click on the menu.
  menu->SetFocusObject(h.recorder()->GetId());
  h.Frames(2);
  EXPECT_FALSE(menu->IsVisible());
  EXPECT_FALSE(menu->GetItemAt(0)->IsVisible());
  EXPECT_EQ(h.recorder()->count(kPicked), 0u);
}

TEST_F(PopupMenuTest, RowsDrawTheirStatesInTheirColours) {
  CPopupMenu* menu = Make(100, 20);
  const ControlNotifyRecord a = Notify(kPicked);
  CPopupMenuItem* plain = menu->AddItem("ab", &a, 0x0000C0, 0);
  // The last argument chooses the weight: 0 gives 400 and pitch 0, 1 gives 600 and pitch 1.
  CPopupMenuItem* bold = menu->AddItem("cd", &a, 0x0000C0, 1);
  // Normal: the background and the caption at x 40 in the text colour.
  EXPECT_EQ(Pixel(plain, 1, 1), POPUP_ITEM_NORMAL_COLOUR);
  EXPECT_GE(LeftmostOf(plain, 0x0000C0), 40);
  EXPECT_LE(LeftmostOf(plain, 0x0000C0), 42);
  TextStyle format;
  EXPECT_EQ(plain->GetCanvas()->GetTextFormat(&format)->weight, 400);
  EXPECT_EQ(format.pitch, 0);
  EXPECT_EQ(bold->GetCanvas()->GetTextFormat(&format)->weight, 600);
  EXPECT_EQ(format.pitch, 1);
  EXPECT_EQ(std::string(format.face), "宋体");

  // Hover, then pressed without a pressed colour: the hover picture inverted.
  h.Frames();
  const int x = int(plain->GetX()), y = int(plain->GetY());
  h.MouseMove(x, y);
  EXPECT_EQ(Pixel(plain, 1, 1), POPUP_ITEM_HOVER_COLOUR);
  // Taken in the hover state so that the pressed picture can be compared with it: inverting
  // changes the colours but must leave the caption in the same column.
  const int caption_x = LeftmostOf(plain, 0x0000C0);
  ASSERT_GE(caption_x, 40);
  h.MouseDown(x, y);
  EXPECT_EQ(Pixel(plain, 1, 1), POPUP_ITEM_HOVER_COLOUR ^ 0xFFFFFF);
  EXPECT_EQ(LeftmostOf(plain, 0x0000C0 ^ 0xFFFFFF), caption_x);
  h.MouseUp(x, y);
  EXPECT_EQ(Pixel(plain, 1, 1), POPUP_ITEM_HOVER_COLOUR);

  // With a pressed colour: that colour and a white caption.
  menu->SetItemBackgrounds(0xBEDCD2, 0x55C8E1, 0x006000);
  EXPECT_EQ(Pixel(bold, 1, 1), 0xBEDCD2u);  // redrawn at once
  const int bx = int(bold->GetX()), by = int(bold->GetY());
  h.MouseMove(bx, by);
  EXPECT_EQ(Pixel(bold, 1, 1), 0x55C8E1u);
  h.MouseDown(bx, by);
  EXPECT_EQ(Pixel(bold, 1, 1), 0x006000u);
  // The caption's own colour must be gone while the row is pressed, not merely joined by white.
  EXPECT_EQ(LeftmostOf(bold, 0x0000C0), -1);
  EXPECT_GE(LeftmostOf(bold, 0xFFFFFF), 40);
  h.MouseUp(bx, by);

  // Disabled: faded, the normal background, and no input.
  plain->ShowPanel(false);
  EXPECT_DOUBLE_EQ(plain->GetCanvas()->GetAlpha(), 0.3);
  EXPECT_EQ(Pixel(plain, 1, 1), 0xBEDCD2u);
  plain->ShowPanel(true);
  EXPECT_DOUBLE_EQ(plain->GetCanvas()->GetAlpha(), 1.0);
}

TEST_F(PopupMenuTest, IconsAreScaledIntoTheMarginAndSeparatorsEtchTheFoot) {
  h.AddSkin({{"tall", 30, 30}, {"small", 16, 16}});
  CPopupMenu* menu = Make(162, 30);
  const ControlNotifyRecord a = Notify(kPicked);
  CPopupMenuItem* rows[3] = {menu->AddItem("a", &a, 0, 0), menu->AddItem("b", &a, 0, 0),
                             menu->AddItem("c", &a, 0, 0)};
  const ImageFrameRecord tall = h.Picture("tall"), small = h.Picture("small");
  // A copy of a valid picture with only the height set to 0, so a missing icon can be due to
  // nothing else.
  ImageFrameRecord flat = tall;
  flat.height = 0;
  struct Case {
    const char* name;
    const ImageFrameRecord* icon;
    int32_t size;
    // Both icons are centred on x 20, the middle of the 40 pixels left of the caption: 20 - 24 / 2
    // is 8 and 20 - 16 / 2 is 12.
    int left;  // -1: no icon drawn
  } cases[] = {{"30 high: 24 x 24 at x 8", &tall, 24, 8},
               {"16 high: its own size at x 12", &small, 16, 12},
               {"0 high: none", &flat, 24, -1}};
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    CPopupMenuItem* row = rows[i];
    row->SetIcon(c.icon);
    EXPECT_EQ(row->GetIconSize(), c.size);
    // Drawn by hand, so the pixels read below show the new icon whether or not setting it redraws
    // the row.
    row->Draw(CAPTION_STATE_NORMAL);
    const uint32_t colour = test::SkinColour(i == 1 ? "small" : "tall");
    if (c.left < 0) {
      EXPECT_EQ(LeftmostOf(row, colour), -1);
      continue;
    }
    const int top = (30 - c.size) / 2;
    EXPECT_EQ(LeftmostOf(row, colour), c.left);
    EXPECT_EQ(Pixel(row, c.left + c.size - 1, top), colour);
    EXPECT_EQ(Pixel(row, c.left + c.size - 1, top + c.size - 1), colour);
    EXPECT_NE(Pixel(row, c.left + c.size, top), colour);
    EXPECT_NE(Pixel(row, c.left, top - 1), colour);
    EXPECT_NE(Pixel(row, c.left, top + c.size), colour);
  }

  // Separators: dark then light along the foot, inset from both ends.
  menu->SetItemSeparatorColours(0x0000A0, 0x00A000);
  menu->SetSeparatorInsets(6);
  EXPECT_TRUE(menu->AddSeparator());
  CPopupMenuItem* last = rows[2];
  // In a row 30 high the dark line is 28 and the light one 29, the last. With an inset of 6 they
  // run from x 6 to 162 - 6 = 156 inclusive, so 5 and 157 keep the background.
  EXPECT_EQ(Pixel(last, 6, 28), 0x0000A0u);
  EXPECT_EQ(Pixel(last, 156, 28), 0x0000A0u);
  EXPECT_EQ(Pixel(last, 6, 29), 0x00A000u);
  EXPECT_EQ(Pixel(last, 5, 29), POPUP_ITEM_NORMAL_COLOUR);
  EXPECT_EQ(Pixel(last, 157, 28), POPUP_ITEM_NORMAL_COLOUR);
  // Only the last row is marked; the one above it stays plain.
  EXPECT_EQ(Pixel(rows[1], 6, 28), POPUP_ITEM_NORMAL_COLOUR);
}

TEST_F(PopupMenuTest, CentredCaptionsCountTwoBytesAsOneCharacter) {
  CPopupMenu* menu = Make(160, 20);
  const ControlNotifyRecord a = Notify(kPicked);
  CPopupMenuItem* four = menu->AddItem("快速设银", &a, 0x0000C0, 0);  // 8 bytes
  CPopupMenuItem* wide = menu->AddItem(std::string(30, 'x').c_str(), &a, 0x0000C0, 0);
  menu->CenterItemTexts();
  // Eight bytes count as four characters of 12 pixels, 48 in all, and (160 - 48) / 2 is 56.
  EXPECT_EQ(four->GetTextLeft(), 56);
  EXPECT_GE(LeftmostOf(four, 0x0000C0), 56);
  EXPECT_LE(LeftmostOf(four, 0x0000C0), 58);
  // 15 characters of 12 fill 180 pixels: the caption stays at 40.
  EXPECT_EQ(wide->GetTextLeft(), 40);
  // Zero and negative positions are refused and the call returns the position still in force. A
  // positive one is taken and returned.
  EXPECT_EQ(four->SetTextLeft(0), 56);
  EXPECT_EQ(four->SetTextLeft(-3), 56);
  EXPECT_EQ(four->SetTextLeft(12), 12);
}

TEST_F(PopupMenuTest, AFrameColourLastsUntilTheNextLayout) {
  CPopupMenu* menu = Make(100, 20);
  const ControlNotifyRecord a = Notify(kPicked);
  menu->AddItem("a", &a, 0, 0);
  menu->SetFrameColour(0x0A503C);
  CCanvasObject* body = menu->GetBodyCanvas();
  EXPECT_EQ(body->GetPixelColour(0, 0), 0x0A503Cu);
  menu->AddItem("b", &a, 0, 0);
  EXPECT_EQ(body->GetPixelColour(0, 0), 0x000000u);
  EXPECT_EQ(body->GetPixelColour(0, 43), 0x000000u);
}

TEST_F(PopupMenuTest, EnablingReachesOnlyRowsWithAMatchingClickListenerAndFindingComparesBytes) {
  CPopupMenu* menu = Make(100, 20);
  const uint32_t target = h.recorder()->GetId();
  const ControlNotifyRecord a = Notify(kPicked);
  CPopupMenuItem* listened = menu->AddItem("踢出", &a, 0, 0);
  CPopupMenuItem* other = menu->AddItem("踢出房间", &a, 0, 0);
  CPopupMenuItem* trail = menu->AddItem("\x81\x41", &a, 0, 0);  // a letter as trail byte
  // Each of the two listeners has its own event id, and the third row gets none, so a switch that
  // matched on the target alone would reach the wrong rows.
  listened->AddListener(ORVALIS_EVENT_LBUTTON_CLICK, target, kOther, 0, 0);
  other->AddListener(ORVALIS_EVENT_LBUTTON_CLICK, target, kPicked + 100, 0, 0);
  // The notify event alone does not count: `trail` sends kPicked.
  menu->SetItemEnabled(target, kPicked, false);
  EXPECT_TRUE(trail->IsInputEnabled());
  menu->SetItemEnabled(target, kOther, false);
  EXPECT_FALSE(listened->IsInputEnabled());
  EXPECT_TRUE(other->IsInputEnabled());
  menu->SetItemEnabled(target, kOther, true);
  EXPECT_TRUE(listened->IsInputEnabled());

  // One caption is the beginning of the other, so a search that stopped at a matching prefix could
  // return the wrong row.
  EXPECT_EQ(menu->FindItem("踢出"), listened);
  EXPECT_EQ(menu->FindItem("踢出房间"), other);
  EXPECT_EQ(menu->FindItem("\x81\x41"), trail);
  // The byte 0x41 is the letter A, here the second half of a two-byte character. The search must
  // compare whole captions and not find the letter inside one.
  EXPECT_EQ(menu->FindItem("A"), nullptr);
  EXPECT_EQ(menu->FindItem(""), nullptr);
  EXPECT_EQ(menu->FindItem(nullptr), nullptr);
}

}  // namespace popup_menu_test
