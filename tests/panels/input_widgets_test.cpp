// The digit field, the framed input box and the combo input on the panel
// harness: keys and characters injected with their virtual-key codes, the
// length limit trimming what was just inserted, the nine-slice frame read
// pixel by pixel, and the combo's list of recent values opened, picked from
// and kept to six.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/text_list_item.h"
#include "panels/combo_input.h"
#include "panels/input_box.h"
#include "panels/text_field.h"
#include "platform/clipboard.h"
#include "platform/input.h"
#include "platform/key_map.h"
#include "tests/support/band_picture.h"
#include "tests/support/panel_harness.h"

namespace input_widgets_test {

namespace usage = plat::usage;

// The edit hands out its text as a buffer that the caller must release. The string takes its copy
// first, since the pointer is dead after FreeEventText.
std::string Plain(CRichEdit* edit) {
  char* text = edit->GetPlainText();
  std::string out = text;
  FreeEventText(uintptr_t(text));
  return out;
}

class InputWidgetsTest : public ::testing::Test {
 protected:
  // Each call adds one more field at the same spot, with the focus and two frames run, so that
  // keys injected next go to it. A test that loops over cases hides its field before asking for
  // the next one.
  CTextField* Field(int32_t flags = TEXT_FIELD_DEFAULT_FLAGS) {
    auto* field = h.Add(new CTextField);
    field->CreateEdit(200, 16, INPUT_BOX_FIELD_FLAGS);
    field->SetFieldFlags(flags);
    field->MoveTo(110, 20);
    field->Show();
    field->Invalidate();
    field->TakeFocus();
    h.Frames(2);
    return field;
  }

  // A key held while its character is typed, as the keyboard gives them.
  void Type(uint16_t key, uint32_t symbol, const char* text, bool shift = false) {
    // Shift goes down before the key and comes up after it. The two frames in the middle run while
    // the key is still held, so the field handles the character with its key down; releasing the
    // key earlier would lose the pairing that the digit filter is tested on.
    if (shift) plat::inject_key(h.window(), usage::left_shift, true);
    plat::inject_key(h.window(), key, true, symbol);
    plat::inject_text_utf8(h.window(), text);
    h.Frames(2);
    plat::inject_key(h.window(), key, false, symbol);
    if (shift) plat::inject_key(h.window(), usage::left_shift, false);
    h.Frames(2);
  }
  // For keys that bring no character: down and up are queued together and no text is injected.
  void Press(uint16_t key) {
    plat::inject_key(h.window(), key, true);
    plat::inject_key(h.window(), key, false);
    h.Frames(2);
  }

  test::PanelHarness h{320, 240};
};

// ---- the text field ----------------------------------------------------------------

TEST_F(InputWidgetsTest, OnlyTheDigitKeysOfAnEditableFieldType) {
  // Num Lock on, so that the pad's keys give digits.
  Press(usage::num_lock);
  struct Case {
    const char* name;
    int32_t flags;
    uint16_t key;
    uint32_t symbol;
    const char* text;
    bool shift;
    const char* kept;
  };
  // Flags 7 and 6 differ only in bit 0, the one that makes the field editable. The filter looks at
  // the key: Shift with the 1 key keeps "!", which is no digit, while a "7" arriving with the Q
  // key is dropped.
  const Case cases[] = {
      {"a letter is dropped", 7, usage::letter('a'), 'a', "a", false, ""},
      {"the main row's 1 is taken", 7, usage::digit1, '1', "1", false, "1"},
      {"the pad's 1 is taken", 7, usage::kp_1, 0, "1", false, "1"},
      {"Shift with 1 gives its character", 7, usage::digit1, '1', "!", true, "!"},
      {"not editable: nothing", 6, usage::digit1, '1', "1", false, ""},
      {"the key decides, not the character", 7, usage::letter('q'), 'q', "7", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextField* field = Field(c.flags);
    Type(c.key, c.symbol, c.text, c.shift);
    EXPECT_EQ(Plain(field), c.kept);
    // The next case puts its own field at the same position, so this one is hidden first.
    field->Hide();
  }
}

TEST_F(InputWidgetsTest, EditingKeysReachOnlyAnEditableField) {
  for (int32_t flags : {7, 6}) {
    SCOPED_TRACE(flags);
    CTextField* field = Field(flags);
    // Text set by code goes in even with flags 6, where bit 0 is clear. Only the key press that
    // follows depends on that bit.
    field->FormatBold("123");
    field->TakeFocus();
    h.Frames(2);
    Press(usage::backspace);
    // Backspace takes the character before the caret, which stands at the end after FormatBold: 7
    // & 1 is 1 and leaves "12", 6 & 1 is 0 and leaves "123".
    EXPECT_EQ(Plain(field), flags & 1 ? "12" : "123");
    field->Hide();
  }
}

TEST_F(InputWidgetsTest, APasteIsTakenUnfilteredUpToTheLimit) {
  CTextField* field = Field();
  field->SetMaxLength(6);
  // Ten characters against a limit of six: the first six, "12ab-3", stay. The letters and the
  // hyphen get through because the digit filter works on typed keys, not on pasted text.
  plat::inject_clipboard_utf8("12ab-34567");
  plat::inject_key(h.window(), usage::left_ctrl, true);
  // The V key comes with empty text, because Ctrl with V types no character. Ctrl is held around
  // the whole call, frames included, so it is still down when the key is handled.
  Type(usage::letter('v'), 'v', "");
  plat::inject_key(h.window(), usage::left_ctrl, false);
  h.Frames(2);
  EXPECT_EQ(Plain(field), "12ab-3");
}

TEST_F(InputWidgetsTest, EnterPutsNoLineBreakAmongTheDigits) {
  CTextField* field = Field();
  Type(usage::digit1, '1', "1");
  Press(usage::enter);
  // The key codes of the main row's digits follow one another, so digit1 + 1 is the key for 2.
  // Typing after Enter shows that the caret is still on the same line and the field still takes
  // digits.
  Type(usage::digit1 + 1, '2', "2");
  EXPECT_EQ(Plain(field), "12");
}

TEST_F(InputWidgetsTest, BoldMarkupOnlyWithFlagTwo) {
  for (int32_t flags : {7, 5}) {
    SCOPED_TRACE(flags);
    CTextField* field = Field(flags);
    field->FormatBold("42");
    EXPECT_EQ(Plain(field), "42");
    int bold = 0;
    // The rich edit keeps one item for each character here, so "42" gives two bold items with
    // flags 7. With flags 5, which lack bit 2, the same text is stored with none.
    for (RichItem* item = field->GetFirstItem(); item; item = item->next)
      bold += (item->flags & RICH_ITEM_BOLD) != 0;
    EXPECT_EQ(bold, flags & 2 ? 2 : 0);
    field->Hide();
  }
}

TEST_F(InputWidgetsTest, ALimitRefusesAFullFieldAndTrimsAnInsertBackFromTheCaret) {
  struct Case {
    const char* name;
    int32_t limit;
    const char* before;
    int lefts;  // caret moves before the insert
    const char* inserted;
    const char* kept;
  };
  // The middle case in steps: two moves left put the caret between 2 and 3, the insert makes
  // "12abcd34", which is two over the limit of 6, and the two characters before the caret, "cd",
  // are removed. With the caret at the end, "12345678" loses "78" in the same way.
  const Case cases[] = {
      {"a full field takes nothing", 6, "123456", 0, "7", "123456"},
      {"at the end, the tail of the insert goes", 6, "1234", 0, "5678", "123456"},
      {"in the middle, the insert's tail goes and the text after stays", 6, "1234", 2, "abcd",
       "12ab34"},
      {"an insert longer than the limit into an empty field", 6, "", 0, "123456789", "123456"},
      {"a limit of 0 is none", 0, "1234", 0, "56789", "123456789"},
      {"a negative limit is none", -3, "1234", 0, "56789", "123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextField* field = Field();
    field->FormatBold(c.before);
    // The limit is set after the starting text, so that text goes in without any trimming and only
    // the second insert is measured.
    field->SetMaxLength(c.limit);
    // The caret moves below are real key presses, so the field needs the focus before them.
    field->TakeFocus();
    h.Frames(2);
    for (int i = 0; i < c.lefts; ++i) Press(usage::left);
    field->FormatBold(c.inserted);
    EXPECT_EQ(Plain(field), c.kept);
    // The stored length must follow the trimming too. The kept texts are plain ASCII, so bytes and
    // characters give the same count.
    EXPECT_EQ(field->GetTextLength(), int32_t(std::strlen(c.kept)));
    field->Hide();
  }
}

TEST_F(InputWidgetsTest, TakingTheFocusDoesNotBringTheFieldToTheFront) {
  CTextField* field = Field();
  const double z = field->GetZ();
  auto* other = h.Add(new CTextField);
  other->CreateEdit(100, 16, INPUT_BOX_FIELD_FLAGS);
  // The focus goes to the other field and then back, so the second TakeFocus is a real change of
  // focus. Depth is compared afterwards, and the typed 5 proves that the focus did arrive although
  // the depth stayed.
  other->TakeFocus();
  field->TakeFocus();
  EXPECT_EQ(field->GetZ(), z);
  Type(usage::digit1 + 4, '5', "5");
  EXPECT_EQ(Plain(field), "5");
  EXPECT_EQ(Plain(other), "");
}

// ---- the input box ---------------------------------------------------------------------

// A 30 x 30 "InputBoxBkg" cut in nine 10 x 10 cells of their own colours.
constexpr uint32_t kCell[9] = {0x000011, 0x000022, 0x000033, 0x000044, 0x000055,
                               0x000066, 0x000077, 0x000088, 0x000099};

// One frame, filled row by row. Pixel (25, 12) falls in cell (12 / 10) * 3 + 25 / 10 = 5, the
// middle of the right edge.
test::BandPicture NineCells() {
  test::BandPicture p;
  p.width = p.height = 30;
  p.frames.emplace_back();
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) p.frames[0].push_back(kCell[(y / 10) * 3 + x / 10]);
  return p;
}

class InputBoxTest : public InputWidgetsTest {
 protected:
  // The picture has to be there before the first box is added, because a new box takes its size
  // from it.
  InputBoxTest() { pictures.Add(h.root(), INPUT_BOX_IMAGE, NineCells()); }

  // Only the position is set. The size stays the picture's own 30 x 30 until a test changes it.
  CInputBox* Box() {
    auto* box = h.Add(new CInputBox);
    box->MoveTo(150, 100);
    return box;
  }
  uint32_t FramePixel(CInputBox* box, int x, int y) {
    return test::WidgetTestBed::CanvasPixel(box->GetFrameCanvas(), x, y);
  }

  test::BandPictures pictures;
};

TEST_F(InputBoxTest, ItIsBuiltAtThePicturesSizeAroundAFieldInItsColour) {
  CInputBox* box = Box();
  ASSERT_NE(box->GetField(), nullptr);
  EXPECT_EQ(box->GetFrameCanvas()->GetPixelWidth(), 30);
  // The frame shows two pixels on each side of the field: 30 - 2 * 2 = 26.
  EXPECT_EQ(box->GetField()->GetWidth(), 26);
  EXPECT_EQ(box->GetField()->GetHeight(), 26);
  EXPECT_EQ(box->GetFieldFlags(), TEXT_FIELD_DEFAULT_FLAGS);
  // The canvas itself is filled with the field's colour from (2, 2) inwards, so (1, 1) is the
  // innermost corner pixel that still shows the picture.
  EXPECT_EQ(FramePixel(box, 2, 2), INPUT_BOX_FIELD_COLOUR);
  EXPECT_EQ(FramePixel(box, 1, 1), kCell[0]);
  EXPECT_GT(box->GetField()->GetZ(), box->GetFrameCanvas()->GetZ());
}

TEST_F(InputBoxTest, NineSlicesWithCornersOfAThirdOfTheSmallerSide) {
  CInputBox* box = Box();
  box->SetSize(200, 24);
  ASSERT_EQ(box->GetFrameCanvas()->GetPixelWidth(), 200);
  ASSERT_EQ(box->GetFrameCanvas()->GetPixelHeight(), 24);
  // Corners of 10 x 8: cw = 30 / 3, ch = 24 / 3; the edges between them
  // stretched, the centre under the field's colour from (2, 2).
  struct Probe {
    int x, y;
    uint32_t colour;
  };
  // The probes stand on both sides of each seam. Across, the corners cover 0 to 9 and 190 to 199;
  // down, the bands are 0 to 7, 8 to 15 and 16 to 23. The fill covers 2 to 197 by 2 to 21, so (1,
  // 12) and (198, 12) still show the side edges.
  const Probe probes[] = {
      {0, 0, kCell[0]},   {9, 0, kCell[0]},    {10, 0, kCell[1]},   {189, 0, kCell[1]},
      {190, 0, kCell[2]}, {199, 0, kCell[2]},  {0, 7, kCell[0]},    {0, 8, kCell[3]},
      {0, 15, kCell[3]},  {0, 16, kCell[6]},   {9, 23, kCell[6]},   {10, 23, kCell[7]},
      {199, 15, kCell[5]}, {199, 16, kCell[8]}, {190, 23, kCell[8]}, {1, 12, kCell[3]},
      {2, 2, INPUT_BOX_FIELD_COLOUR},  {197, 21, INPUT_BOX_FIELD_COLOUR},
      {198, 12, kCell[5]},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(::testing::Message() << "(" << p.x << ", " << p.y << ")");
    EXPECT_EQ(FramePixel(box, p.x, p.y), p.colour);
  }
  // The frame stands where the box stands; the one-line field is 14 high.
  EXPECT_EQ(box->GetFrameCanvas()->GetX(), box->GetLeft() + 100);
  EXPECT_EQ(box->GetField()->GetWidth(), 196);
  // Inside the frame there are 24 - 4 = 20 pixels of height, but the field takes the fixed line
  // height, unlike the 26 it had in the unsized box.
  EXPECT_EQ(box->GetField()->GetHeight(), INPUT_BOX_LINE_HEIGHT);
  EXPECT_EQ(box->GetField()->GetX(), box->GetFrameCanvas()->GetX());
}

TEST_F(InputBoxTest, NegativeSizesChangeNothingAndZeroIsThePicturesSize) {
  CInputBox* box = Box();
  box->SetSize(120, 28);
  // One negative side refuses the whole call: the height of 40 is valid, yet it is not taken
  // either.
  box->SetSize(-1, 40);
  box->SetWidth(-5);
  box->SetHeight(-1);
  EXPECT_EQ(box->GetBoxWidth(), 120);
  EXPECT_EQ(box->GetBoxHeight(), 28);
  EXPECT_EQ(box->GetFrameCanvas()->GetPixelHeight(), 28);
  // Zero resets just the side it is given for: the width returns to the picture's 30 while the
  // height keeps its 28.
  box->SetWidth(0);
  EXPECT_EQ(box->GetFrameCanvas()->GetPixelWidth(), 30);
  EXPECT_EQ(box->GetFrameCanvas()->GetPixelHeight(), 28);
}

TEST_F(InputBoxTest, TheForwardersReachTheField) {
  CInputBox* box = Box();
  box->SetSize(120, 24);
  box->SetMaxLength(4);
  // Text set through the box passes the field's limit as well, so four of the six digits remain.
  box->SetText("123456");
  EXPECT_EQ(box->GetText(), "1234");
  box->Clear();
  EXPECT_EQ(box->GetText(), "");
  // Flags of 0 clear the editable bit, so the digit typed below is dropped even though the field
  // has the focus.
  box->SetFieldFlags(0);
  EXPECT_EQ(box->GetFieldFlags(), 0);
  box->Focus();
  h.Frames(2);
  Type(usage::digit1, '1', "1");
  EXPECT_EQ(box->GetText(), "");
  // The colour key fills nothing.
  box->FillFrameRect(0, 0, 120, 24, ENGINE_EMPTY_COLOUR);
  EXPECT_EQ(FramePixel(box, 0, 0), kCell[0]);
  // A fill of width and height 1 touches pixel (0, 0) alone; its neighbour keeps the corner's
  // colour.
  box->FillFrameRect(0, 0, 1, 1, 0x123456);
  EXPECT_EQ(FramePixel(box, 0, 0), 0x123456u);
  EXPECT_EQ(FramePixel(box, 1, 0), kCell[0]);
}

// ---- the combo input -------------------------------------------------------------------

class ComboTest : public InputWidgetsTest {
 protected:
  // The pictures' sizes feed the numbers in the tests below: the frame's 24 is the row height, and
  // the button's 16 is taken from the field's width, with half of it, 8, in the positions.
  ComboTest() {
    h.AddSkin({{INPUT_BOX_IMAGE, 40, 24}, {COMBO_BUTTON_IMAGE, 16, 20, 4}},
              {"SndTouchButton", "SndHitButton"});
  }
  CComboInput* Combo() {
    auto* combo = h.Add(new CComboInput);
    combo->MoveTo(120, 60);
    combo->SetWidth(140);
    combo->Show();
    h.Frames(2);
    return combo;
  }
  // GetX and GetY give the button's centre. The pointer is moved there before the click, as a real
  // one would be.
  void PressButton(CComboInput* combo) {
    CButtonControl* button = combo->GetButton();
    const int x = int(button->GetX()), y = int(button->GetY());
    h.MouseMove(x, y);
    h.Click(x, y);
  }
  // The list exists only after the first AddRecentValue, so calling this earlier would go through
  // a null pointer.
  std::vector<std::string> Rows(CComboInput* combo) {
    std::vector<std::string> rows;
    for (int i = 0; i < combo->GetList()->GetItemCount(); ++i)
      rows.push_back(combo->GetList()->GetItemAt(i)->GetCaption());
    return rows;
  }
};

TEST_F(ComboTest, TheFrameFieldAndButtonShareOneRow) {
  CComboInput* combo = Combo();
  CCanvasObject* frame = combo->GetFrameCanvas();
  EXPECT_EQ(frame->GetPixelWidth(), 140);
  EXPECT_EQ(frame->GetPixelHeight(), 24);
  EXPECT_EQ(test::WidgetTestBed::CanvasPixel(frame, 70, 12), test::SkinColour(INPUT_BOX_IMAGE));
  EXPECT_EQ(combo->GetField()->GetWidth(), 140 - 16);
  // The field is 16 narrower than the frame, so its centre moves left by half of that, 8, and then
  // 3 to the right.
  EXPECT_EQ(combo->GetField()->GetX(), frame->GetX() - 8 + 3);
  // Half the button's width back from the frame's right edge, plus 1: the button reaches one pixel
  // past the frame.
  EXPECT_EQ(combo->GetButton()->GetX(), frame->GetRight() - 8 + 1);
  EXPECT_EQ(combo->GetButton()->GetY(), combo->GetField()->GetY());
}

TEST_F(ComboTest, TheButtonDoesNothingBeforeTheFirstValue) {
  CComboInput* combo = Combo();
  PressButton(combo);
  // The list is built with the first value. Until then the button has nothing to open and must
  // cope with the null list.
  EXPECT_EQ(combo->GetList(), nullptr);
  EXPECT_EQ(combo->GetText(), "");
}

TEST_F(ComboTest, TheButtonOpensTheListUnderItRightEdgesAlignedAndAPickFillsTheField) {
  CComboInput* combo = Combo();
  for (const char* v : {"100", "2000", "30000"}) combo->AddRecentValue(v);
  CComboList* list = combo->GetList();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->IsVisible());
  EXPECT_EQ(list->GetZ(), COMBO_LIST_DEPTH);
  // The field holds a text that is not in the list, so the later "2000" can only come from the
  // pick.
  combo->SetText("77");
  h.Frames(2);

  PressButton(combo);
  ASSERT_TRUE(list->IsVisible());
  CButtonControl* button = combo->GetButton();
  EXPECT_EQ(list->GetRight(), button->GetRight());
  EXPECT_EQ(list->GetTop(), button->GetBottom());
  EXPECT_EQ(list->GetBodyCanvas()->GetFillColour(), COMBO_LIST_COLOUR);

  // Rows run from the oldest value to the newest, so row 1 is the second one added, "2000".
  CTextListItem* row = list->GetItemAt(1);
  h.MouseMove(int(row->GetX()), int(row->GetY()));
  h.Click(int(row->GetX()), int(row->GetY()));
  EXPECT_EQ(combo->GetText(), "2000");
  EXPECT_FALSE(list->IsVisible());
}

TEST_F(ComboTest, TheButtonClosesTheOpenListAndAPressInTheFieldHidesIt) {
  CComboInput* combo = Combo();
  combo->AddRecentValue("500");
  PressButton(combo);
  ASSERT_TRUE(combo->GetList()->IsVisible());
  // The second press must really close the list. Hiding on the lost focus and then opening again
  // for the same press would leave it visible here.
  PressButton(combo);
  EXPECT_FALSE(combo->GetList()->IsVisible());
  PressButton(combo);
  ASSERT_TRUE(combo->GetList()->IsVisible());
  // A press in the field takes the focus from the list, which hides.
  const int x = int(combo->GetField()->GetX()), y = int(combo->GetField()->GetY());
  h.MouseMove(x, y);
  h.Click(x, y);
  EXPECT_FALSE(combo->GetList()->IsVisible());
}

TEST_F(ComboTest, ASeventhValueDropsTheOldestFromTheListAndTheValues) {
  CComboInput* combo = Combo();
  // The "2" comes twice and both are stored, so there are seven entries and "1" is dropped as the
  // oldest. Merging equal values would leave six and drop nothing.
  const char* values[] = {"1", "2", "3", "2", "5", "6", "7"};
  for (const char* v : values) combo->AddRecentValue(v);
  EXPECT_EQ(std::vector<std::string>(combo->GetValues().begin(), combo->GetValues().end()),
            (std::vector<std::string>{"2", "3", "2", "5", "6", "7"}));
  EXPECT_EQ(Rows(combo), (std::vector<std::string>{"2", "3", "2", "5", "6", "7"}));
  // The same text twice: the first of them, the older, goes first.
  combo->AddRecentValue("8");
  EXPECT_EQ(Rows(combo), (std::vector<std::string>{"3", "2", "5", "6", "7", "8"}));

  // A pick names a stored value: a stale text pointer picks nothing.
  EngineEvent stale{combo->GetId(), COMBO_EVENT_PICK, uintptr_t("99"), 0};
  combo->OnEvent(&stale);
  EXPECT_EQ(combo->GetText(), "");
}

}  // namespace input_widgets_test
