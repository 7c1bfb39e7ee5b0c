// The rich edit box on the widget bed: typing through the engine's input,
// the length limit, sending, history, password mode, paste, focus and the
// hint.
#include "engine/widgets/rich_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/rich_inline_object.h"
#include "platform/clipboard.h"
#include "platform/input.h"
#include "platform/journal.h"
#include "platform/key_map.h"
#include "tests/support/widget_test_bed.h"

namespace rich_edit_test {

// The id handed to SetSendTarget in the tests and compared in TextReceiver. The two must agree, or
// the sent text goes on to CGameObject::OnEvent and is not recorded.
constexpr uint32_t kSendEvent = 80000100;

// Takes the sent texts and frees them, as every receiving panel must.
class TextReceiver : public CGameObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    if (event && event->id == kSendEvent) {
      // The text is copied out of p1 before FreeEventText gives the block back. In the other order
      // the copy would read freed memory.
      texts.emplace_back(reinterpret_cast<const char*>(event->p1));
      // p2 carries the sending box's address as a plain number. It is stored for comparison only
      // and is not dereferenced here.
      senders.push_back(event->p2);
      FreeEventText(event->p1);
      return 1;
    }
    return CGameObject::OnEvent(event);
  }
  std::vector<std::string> texts;
  std::vector<uintptr_t> senders;
};

// Replaces the limit hook with a counter, so a test can tell a refused character (limits goes up)
// from text that simply fits or a paste that is cut (limits stays 0).
class CountingEdit : public CRichEdit {
 public:
  void OnLengthLimit() override { ++limits; }
  int limits = 0;
};

// A u8 literal is an array of char8_t, which does not convert to const char* by itself. The cast
// copies nothing, so the result lives as long as the text passed in.
const char* Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class RichEditTest : public ::testing::Test {
 protected:
  // Builds a shown box that has the focus. MoveTo takes the centre: a width of 200 gives x = 10 +
  // 100 = 110, so the left edge stands at 10. Two boxes made by this helper lie on the same spot
  // until one is moved.
  CountingEdit* Edit(uint32_t flags = RICHVIEW_SINGLE_LINE, int32_t width = 200,
                     int32_t height = 16) {
    auto* edit = bed.Add(new CountingEdit);
    edit->CreateEdit(width, height, flags);
    edit->MoveTo(10 + width / 2.0, 10 + height / 2.0);
    edit->Show();
    edit->Invalidate();
    // The newest box takes the focus from the one before it. Loops that make a box per case rely
    // on this, because Type and Press address the window and not a particular box.
    edit->TakeFocus();
    bed.Frames(2);
    return edit;
  }

  // Injects text only, with no key events. A test that needs the key itself uses Press or
  // CtrlPress.
  void Type(const char* utf8) {
    plat::inject_text_utf8(bed.window(), utf8);
    bed.Frames(2);
  }
  void Press(uint16_t usage, uint32_t symbol = 0) {
    plat::inject_key(bed.window(), usage, true, symbol);
    plat::inject_key(bed.window(), usage, false, symbol);
    bed.Frames(2);
  }
  // Ctrl goes up only after Press has run its frames, so the key is handled while Ctrl is still
  // down. No text is injected, so whatever appears in the box comes from the shortcut.
  void CtrlPress(uint16_t usage, uint32_t symbol) {
    plat::inject_key(bed.window(), plat::usage::left_ctrl, true);
    Press(usage, symbol);
    plat::inject_key(bed.window(), plat::usage::left_ctrl, false);
    bed.Frames(2);
  }

  // GetPlainText hands over a block that the caller must release through FreeEventText. The copy
  // into a string comes first, because the pointer is dead afterwards.
  static std::string Plain(CRichEdit* edit) {
    char* text = edit->GetPlainText();
    std::string out = text;
    FreeEventText(uintptr_t(text));
    return out;
  }

  test::WidgetTestBed bed{320, 240};
};

// ---- Length ----------------------------------------------------------------

TEST_F(RichEditTest, AFullBoxRefusesTheNextCharacterAndSaysSo) {
  // Typed text goes in as UTF-8, while the kept text is compared in the engine's own encoding,
  // where a Chinese character takes two bytes. So both typed texts fill the limit of 4: abcd is
  // 1+1+1+1 and 中ab is 2+1+1.
  struct Case {
    const char8_t* typed;
    const char8_t* refused;
    const char* kept;
  };
  const Case cases[] = {
      {u8"abcd", u8"e", "abcd"},
      {u8"中ab", u8"文", "中ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.typed));
    CountingEdit* edit = Edit();
    edit->SetMaxLength(4);
    Type(Utf8(c.typed));
    EXPECT_EQ(edit->GetTextLength(), 4);
    // Reaching the limit exactly is not a refusal. Only the next character, typed into a full box,
    // raises the count.
    EXPECT_EQ(edit->limits, 0);
    Type(Utf8(c.refused));
    // 文 would need two bytes but is refused as one character, so the hook runs once and not once
    // per byte.
    EXPECT_EQ(edit->limits, 1);
    EXPECT_EQ(Plain(edit), c.kept);
  }
}

TEST_F(RichEditTest, APasteLongerThanTheRoomIsCutFromTheEndOfTheWholeText) {
  struct Case {
    const char* name;
    const char8_t* typed;
    int lefts;  // caret moves before the paste
    const char8_t* pasted;
    const char* kept;
  };
  // The limit is 5 bytes. ab plus cdefgh keeps abcde. With ab中 4 bytes are used, 文 would make 6,
  // so the text ends there and x does not slip into the free byte. Pasting eight letters between x
  // and y gives xabcdefghy, cut to xabcd, so the old y is lost. With a two-letter paste xaby is 4
  // bytes and stays whole.
  const Case cases[] = {
      {"at the end", u8"ab", 0, u8"cdefgh", "abcde"},
      // A double-byte character that does not fit ends the text: the byte
      // after it would stand behind it.
      {"a character over the edge", u8"ab", 0, u8"中文x", "ab中"},
      {"in the middle, the tail goes first", u8"xy", 1, u8"abcdefgh", "xabcd"},
      {"in the middle, the tail kept", u8"xy", 1, u8"ab", "xaby"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingEdit* edit = Edit();
    edit->SetMaxLength(5);
    Type(Utf8(c.typed));
    for (int i = 0; i < c.lefts; ++i) Press(plat::usage::left);
    plat::inject_clipboard_utf8(Utf8(c.pasted));
    edit->Paste();
    EXPECT_EQ(Plain(edit), c.kept);
    // A shortened paste is silent: OnLengthLimit is not called, unlike for a typed character that
    // finds no room.
    EXPECT_EQ(edit->limits, 0);
  }
}

TEST_F(RichEditTest, AnInlineObjectCountsAsTheSixBytesOfItsPlainText) {
  CountingEdit* edit = Edit(0, 200, 40);
  Type("a");
  // A canvas stands in the text as [控件], which is 1+2+2+1 = 6 bytes. With a and b around it the
  // length is 8, although the box holds three items.
  edit->InsertObject(edit->CreateCanvas(8, 8, 0));
  Type("b");
  EXPECT_EQ(edit->GetTextLength(), 8);
  EXPECT_EQ(Plain(edit), "a[控件]b");
}

// ---- Enter, sending and history ----------------------------------------------

TEST_F(RichEditTest, EnterInASingleLineBoxSendsThePlainTextAndKeepsIt) {
  auto* receiver = bed.Add(new TextReceiver);
  CountingEdit* edit = Edit();
  // The last argument decides whether the box hides after sending. False leaves it on the screen,
  // and the second half of the test passes true and finds it invisible.
  edit->SetSendTarget(receiver->GetId(), kSendEvent, false);
  Type(Utf8(u8"hi 你"));
  Press(plat::usage::enter);
  ASSERT_EQ(receiver->texts.size(), 1u);
  EXPECT_EQ(receiver->texts[0], "hi 你");
  // The cast to CRichEdit comes before the conversion to a number, so the value is the address of
  // the CRichEdit part, which is what the box puts in p2.
  EXPECT_EQ(receiver->senders[0], uintptr_t(static_cast<CRichEdit*>(edit)));
  EXPECT_EQ(Plain(edit), "hi 你");
  EXPECT_TRUE(edit->IsVisible());

  edit->SetSendTarget(receiver->GetId(), kSendEvent, true);
  // Nothing is typed again: the text kept after the first send is what goes out the second time.
  Press(plat::usage::enter);
  EXPECT_EQ(receiver->texts.size(), 2u);
  EXPECT_FALSE(edit->IsVisible());
}

// No SetSendTarget call is made here, so there is no receiver to free the text block and SendText
// has to release it itself.
TEST_F(RichEditTest, WithoutATargetEnterSendsNothingAndFreesTheText) {
  CountingEdit* edit = Edit();
  Type("abc");
  edit->SendText();  // the sanitizer build catches a lost buffer
  EXPECT_EQ(Plain(edit), "abc");
}

TEST_F(RichEditTest, EnterInAMultiLineBoxBreaksTheLine) {
  auto* receiver = bed.Add(new TextReceiver);
  // Flags of 0 leave out RICHVIEW_SINGLE_LINE. Enter then inserts a break even though a send
  // target is set, which the empty receiver proves.
  CountingEdit* edit = Edit(0, 200, 60);
  edit->SetSendTarget(receiver->GetId(), kSendEvent, false);
  Type("ab");
  Press(plat::usage::enter);
  Type("c");
  EXPECT_TRUE(receiver->texts.empty());
  EXPECT_EQ(Plain(edit), "ab\nc");
  // The break in the plain text could exist without moving anything. Comparing line_top shows that
  // c really was laid out on a lower line than a.
  EXPECT_GT(edit->GetLastItem()->line_top, edit->GetFirstItem()->line_top);
}

TEST_F(RichEditTest, UpAndDownWalkTheHistoryWithTheEntryAllSelected) {
  auto* receiver = bed.Add(new TextReceiver);
  CountingEdit* edit = Edit(RICHVIEW_SINGLE_LINE | RICHVIEW_INPUT_HISTORY);
  edit->SetSendTarget(receiver->GetId(), kSendEvent, false);
  Type("one");
  Press(plat::usage::enter);
  // Sending keeps the text in the box, so it has to be cleared or the second entry would become
  // "onetwo".
  edit->Clear();
  Type("two");
  Press(plat::usage::enter);
  edit->Clear();
  // With two entries each step shows the other one. Up gives the newest, then the oldest, then
  // wraps to the newest. The first down, pressed on the newest, wraps to the oldest, and the
  // second returns to the newest.
  const struct {
    uint16_t key;
    const char* shown;
  } steps[] = {
      {plat::usage::up, "two"},
      {plat::usage::up, "one"},
      {plat::usage::up, "two"},  // wraps round
      {plat::usage::down, "one"},
      {plat::usage::down, "two"},
  };
  for (const auto& step : steps) {
    Press(step.key);
    EXPECT_EQ(Plain(edit), step.shown);
    EXPECT_EQ(edit->GetSelectionStart(), edit->GetFirstItem());
    // A null end means the selection runs to the end of the text. With the start on the first
    // item, the whole entry is selected.
    EXPECT_EQ(edit->GetSelectionEnd(), nullptr);
  }
  // Typing replaces the selected entry.
  Type("x");
  EXPECT_EQ(Plain(edit), "x");
}

// ---- Password, paste and keys ------------------------------------------------

TEST_F(RichEditTest, APasswordBoxDrawsStarsAndCopiesNothing) {
  CountingEdit* edit = Edit(RICHVIEW_SINGLE_LINE, 200, 16);
  edit->SetPasswordMode(true);
  Type(Utf8(u8"a中"));
  // The text canvas holds '*' once for the byte and twice for the pair, so
  // it looks as "***" would.
  CCanvasObject* canvas = edit->GetTextCanvas();
  std::vector<uint32_t> drawn(canvas->GetPixels() ? size_t(canvas->GetPixelWidth()) *
                                                        canvas->GetPixelHeight()
                                                  : 0);
  // The pixels, four bytes each, are copied now so that they can be compared after the second box
  // has been made and drawn.
  std::memcpy(drawn.data(), canvas->GetPixels(), drawn.size() * 4);
  // An ordinary box of the same size, flags and position. With those equal, any difference in the
  // pixels can only come from the text.
  CountingEdit* stars = Edit(RICHVIEW_SINGLE_LINE, 200, 16);
  Type("***");
  EXPECT_EQ(std::memcmp(drawn.data(), stars->GetTextCanvas()->GetPixels(), drawn.size() * 4), 0);

  // Making the second box moved the focus there. Without taking it back, Ctrl+C would go to the
  // wrong box and the check below would prove nothing about the password box.
  edit->TakeFocus();
  bed.Frames(2);
  // A marker on the clipboard: if it is still there after Ctrl+C, nothing was copied over it.
  plat::clipboard_set_text("before");
  edit->SelectAll();
  CtrlPress(plat::usage::letter('c'), 'c');
  EXPECT_EQ(plat::clipboard_get_text(), "before");
}

TEST_F(RichEditTest, CtrlVPastesAndAPlainVIsTyped) {
  CountingEdit* edit = Edit();
  // The clipboard is filled before the plain V, so a paste wrongly started without Ctrl would show
  // up as xy in the first check.
  plat::inject_clipboard_utf8("xy");
  // Without Ctrl the key does nothing; its letter comes as text.
  plat::inject_key(bed.window(), plat::usage::letter('v'), true, 'v');
  Type("v");
  plat::inject_key(bed.window(), plat::usage::letter('v'), false, 'v');
  bed.Frames(2);
  EXPECT_EQ(Plain(edit), "v");
  CtrlPress(plat::usage::letter('v'), 'v');
  EXPECT_EQ(Plain(edit), "vxy");
}

TEST_F(RichEditTest, ObjectTagsInPastedOrTypedTextInsertNothing) {
  // The picture exists, so the tags below could be resolved. Their missing objects therefore come
  // from the edit box turning them down and not from an unknown name.
  bed.AddPicture("pic", 8, 8, {0x00FF00});
  CountingEdit* edit = Edit();
  edit->SetFlag400(true);  // even with links on, no button
  // The three object tags vanish from between a, b, c and d. The code #12 and the unknown tag <zz>
  // are no objects and stay as text, which leaves abcd#12x<zz>e.
  plat::inject_clipboard_utf8("a<z=pic>b<m=pic>c<url_btn=http://x,pic>d#12x<zz>e");
  edit->Paste();
  EXPECT_EQ(Plain(edit), "abcd#12x<zz>e");
  edit->InsertMarkup("<z=pic,0,8,8>");
  EXPECT_EQ(Plain(edit), "abcd#12x<zz>e");
}

TEST_F(RichEditTest, KeysWithoutAnActionAreNotTaken) {
  CountingEdit* edit = Edit();
  EXPECT_EQ(edit->OnKeyDown(0x70, 0), 0u);  // F1
  EXPECT_EQ(edit->OnKeyDown(86, 0), 0u);    // V with Ctrl up
  // 37 is the left arrow. It counts as taken, with a result of 1, even in an empty box where the
  // caret has nowhere to go.
  EXPECT_EQ(edit->OnKeyDown(37, 0), 1u);
}

// ---- Focus and hint ----------------------------------------------------------

TEST_F(RichEditTest, TabMovesTheFocusOnAndEscapeDropsIt) {
  CountingEdit* first = Edit();
  CountingEdit* second = Edit();
  // Edit puts both boxes on one spot, so the second is moved down to keep them apart.
  second->MoveTo(110, 60);
  first->SetNextEdit(second);
  // Creating the second box gave it the focus. It is returned to the first so that Tab has a move
  // to make.
  first->TakeFocus();
  bed.Frames(2);
  Press(plat::usage::tab);
  Type("z");
  EXPECT_EQ(Plain(first), "");
  EXPECT_EQ(Plain(second), "z");
  EXPECT_TRUE(second->IsCaretShown());
  bed.Frames(2);
  EXPECT_FALSE(first->IsCaretShown());

  Press(plat::usage::escape);
  Type("q");
  EXPECT_EQ(Plain(second), "z");
  EXPECT_FALSE(second->IsCaretShown());
}

TEST_F(RichEditTest, AHintGoesAtTheFirstKeyAndKeepsTheTypingColour) {
  CountingEdit* edit = Edit();
  edit->SetTextColour(0x102030);
  edit->ShowHint("hint", 0x808080);
  EXPECT_TRUE(edit->IsHintShown());
  EXPECT_EQ(edit->GetFirstItem()->colour, 0x808080u);
  Type("a");
  EXPECT_FALSE(edit->IsHintShown());
  EXPECT_EQ(Plain(edit), "a");
  EXPECT_EQ(edit->GetFirstItem()->colour, 0x102030u);

  // The box holds "a" at this point. After ShowHint and TakeFocus the plain text is empty, so the
  // hint replaced the old text and gaining the focus alone removes the hint, without a key.
  edit->ShowHint("hint", 0x808080);
  edit->TakeFocus();
  EXPECT_EQ(Plain(edit), "");
}

TEST_F(RichEditTest, DisabledInputIgnoresTheKeyboard) {
  CountingEdit* edit = Edit();
  // The box already has the focus, so the silence comes from DisableInput. The text typed
  // meanwhile is dropped and not held back: after enabling, one "a" gives "a" and not "aa".
  edit->DisableInput();
  Type("a");
  EXPECT_EQ(Plain(edit), "");
  edit->EnableInput();
  edit->EnableInput();  // no second subscription: one character, once
  Type("a");
  EXPECT_EQ(Plain(edit), "a");
}

}  // namespace rich_edit_test
