// The rich-text view under the mouse and keyboard: hit testing, the caret
// and its movement, deletion, word and drag selection, copy and paste, and
// links.  Characters are 14 pixels high: a byte 7 wide, a pair 14, and lines
// start 16 pixels apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/rich_inline_object.h"
#include "engine/widgets/rich_text_view.h"
#include "platform/clipboard.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "platform/journal.h"
#include "platform/key_map.h"
#include "tests/support/temp_folder.h"
#include "tests/support/widget_test_bed.h"

namespace rich_text_interaction_test {

constexpr uint32_t kEditFlags = RICHVIEW_FOLLOW | RICHVIEW_SELECTABLE | RICHVIEW_CARET;
// MouseMove and Click take bed coordinates, while ItemAt and its relatives take text coordinates.
// Adding these two turns one into the other as long as the view is not scrolled.
constexpr int kLeft = 10, kTop = 10;  // the view's top-left corner on the bed

class RichTextInteractionTest : public ::testing::Test {
 protected:
  CRichTextView* View(uint32_t flags = kEditFlags, int32_t width = 200, int32_t height = 100) {
    auto* view = bed.Add(new CRichTextView);
    view->Create(width, height, flags, 0);
    // MoveTo takes the centre. For 200 by 100 that is (110, 60), which puts the corner at (10,
    // 10). Views made in one test share this spot.
    view->MoveTo(kLeft + width / 2.0, kTop + height / 2.0);
    view->Show();
    view->Invalidate();
    return view;
  }

  static void Feed(CRichTextView* view, const std::string& text) {
    view->GetFormat().size = 14;
    // AppendTextRun returns how many bytes it took, and the loop goes on from there. The text is
    // appended as it stands without the markup reader. Each call must take at least one byte or
    // the loop would not end.
    for (size_t i = 0; i < text.size();) i += size_t(view->AppendTextRun(text.c_str() + i));
    view->FinishLayout();
  }

  // A snapshot of the list in text order. Deleting text makes its pointers stale, so the helpers
  // below build it afresh on each call.
  static std::vector<RichItem*> Items(CRichTextView* view) {
    std::vector<RichItem*> items;
    for (RichItem* item = view->GetFirstItem(); item; item = item->next) items.push_back(item);
    return items;
  }
  // The item's index, or -1 for null (the end of the text).
  static int IndexOf(CRichTextView* view, const RichItem* item) {
    const auto items = Items(view);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == item) return int(i);
    // An item that is not in this view also gives -1, so the result alone does not tell a foreign
    // item from the end of the text.
    return -1;
  }
  // The reverse of IndexOf: a negative index gives null, the end of the text. Other indexes must
  // be below the item count, since they are not checked.
  static RichItem* At(CRichTextView* view, int index) {
    return index < 0 ? nullptr : Items(view)[size_t(index)];
  }
  static std::string Text(CRichTextView* view) {
    std::string text;
    // Takes two bytes from a pair and one from anything else. A break thus reads as one character.
    // Inline objects have no bytes to show here, so tests with pictures compare the clipboard text
    // instead.
    for (RichItem* item : Items(view))
      text.append(item->content.bytes, (item->flags & RICH_ITEM_DOUBLE_BYTE) ? 2 : 1);
    return text;
  }

  // All four key events are queued before a frame runs, with the C going down and up inside the
  // Ctrl press.
  void CtrlC() {
    plat::inject_key(bed.window(), plat::usage::left_ctrl, true);
    plat::inject_key(bed.window(), plat::usage::letter('c'), true, 'c');
    plat::inject_key(bed.window(), plat::usage::letter('c'), false, 'c');
    plat::inject_key(bed.window(), plat::usage::left_ctrl, false);
    bed.Frames(2);
  }

  test::WidgetTestBed bed{320, 240};
};

// ---- Hit testing -----------------------------------------------------------

TEST_F(RichTextInteractionTest, PointsFindTheirItemsAndCaretPlaces) {
  CRichTextView* view = View();
  Feed(view, "ab\ncd");  // a 0-7, b 7-14, break 14-21; c and d on the line at 16
  // The middle of a decides the caret: a spans 0-7, so x = 2 stays before it and x = 5 goes to
  // item 1. Past the line's end the caret stops before break 2, but the selection end is 3. That
  // end is exclusive, so the break itself is selected. The gap from 14 to 16 belongs to the line
  // above.
  const struct {
    const char* name;
    int x, y;
    int item, caret, selection_end;
  } cases[] = {
      {"left half of a character", 2, 5, 0, 0, 0},
      {"right half puts the caret after it", 5, 5, 0, 1, 1},
      {"right half of the last letter: before the break", 12, 5, 1, 2, 2},
      {"beyond the line's end: before its break", 60, 5, -1, 2, 3},
      {"in the line gap", 60, 15, -1, 2, 3},
      {"beyond the last line's end", 60, 20, -1, -1, -1},
      {"second line", 2, 20, 3, 3, 3},
      {"below everything", 5, 300, -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IndexOf(view, view->ItemAt(c.x, c.y)), c.item);
    EXPECT_EQ(IndexOf(view, view->CaretItemAt(c.x, c.y)), c.caret);
    EXPECT_EQ(IndexOf(view, view->SelectionEndAt(c.x, c.y)), c.selection_end);
  }
  // The break counts as part of the line it ends, so the last item of the first line is 2 and not
  // the letter b.
  EXPECT_EQ(IndexOf(view, view->LastItemOfLine(At(view, 0))), 2);
  // View coordinates reach text coordinates through the canvas and scroll.
  const RichPoint p = view->ViewToText(kLeft + 5, kTop + 20);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 20);
}

// ---- Caret -----------------------------------------------------------------

TEST_F(RichTextInteractionTest, ArrowsMoveTheCaretAcrossLinesAndStopAtTheEnds) {
  // a0 b1 c2 \n3 | d4 e5 \n6 | f7 g8 h9; -1 is the end of the text.
  enum Move { kLeftKey, kRightKey, kUpKey, kDownKey };
  const struct {
    const char* name;
    int from;
    Move move;
    int to;
  } cases[] = {
      {"left", 1, kLeftKey, 0},
      {"left at the start", 0, kLeftKey, 0},
      {"left from the end", -1, kLeftKey, 9},
      {"right", 2, kRightKey, 3},
      {"right onto the end", 9, kRightKey, -1},
      {"right at the end", -1, kRightKey, -1},
      {"up keeps the column", 8, kUpKey, 5},
      {"up on the first line", 1, kUpKey, 1},
      {"up from the end: before the shorter line's break", -1, kUpKey, 6},
      {"down", 0, kDownKey, 4},
      {"down keeps the column", 5, kDownKey, 8},
      {"down from the last line: the end", 8, kDownKey, -1},
  };
  // The column is kept in pixels: g stands at x = 7, and up lands on e, also at 7. From the end of
  // the text x is 21, past the letters of "de", so the caret stops before that line's break, item
  // 6. Each case gets a new view, so no column or caret carries over.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRichTextView* view = View();
    Feed(view, "abc\nde\nfgh");
    view->ShowCaretAt(At(view, c.from));
    switch (c.move) {
      case kLeftKey: view->MoveCaretLeft(); break;
      case kRightKey: view->MoveCaretRight(); break;
      case kUpKey: view->MoveCaretUp(); break;
      case kDownKey: view->MoveCaretDown(); break;
    }
    EXPECT_EQ(IndexOf(view, view->GetCaretItem()), c.to);
    EXPECT_TRUE(view->IsCaretShown());
  }
}

TEST_F(RichTextInteractionTest, WithASelectionLeftAndRightGoToItsEnds) {
  CRichTextView* view = View();
  Feed(view, "abcdef");
  // The caret starts at the end of the text, so landing on 1 and 4 below can only come from the
  // selection.
  view->ShowCaretAt(nullptr);
  view->HighlightRange(At(view, 1), At(view, 4));
  EXPECT_FALSE(view->IsCaretShown());  // a highlight hides the caret
  view->MoveCaretLeft();
  EXPECT_EQ(IndexOf(view, view->GetCaretItem()), 1);
  EXPECT_FALSE(view->HasSelection());
  // The first move cleared the selection, so it is made again for the other side.
  view->HighlightRange(At(view, 1), At(view, 4));
  view->MoveCaretRight();
  // The end is exclusive: b, c and d are selected, and the caret goes before e, item 4, not one
  // place further.
  EXPECT_EQ(IndexOf(view, view->GetCaretItem()), 4);
  EXPECT_FALSE(view->HasSelection());
}

TEST_F(RichTextInteractionTest, TheCaretStandsBeforeItsItemAndAfterAFinalBreak) {
  CRichTextView* view = View();
  Feed(view, "ab\n");
  CCanvasObject* caret = view->GetCaretCanvas();
  ASSERT_NE(caret, nullptr);
  // Clears what the setup recorded, so the single entry checked below belongs to this caret move.
  plat::Journal::clear();
  view->ShowCaretAt(At(view, 1));
  EXPECT_EQ(caret->GetHeight(), 14);
  // b starts 7 pixels into the line, and the caret canvas stands half a pixel further. The input
  // method's spot below is in whole pixels without that half.
  EXPECT_DOUBLE_EQ(caret->GetLeft(), kLeft + 7 + 0.5);
  EXPECT_DOUBLE_EQ(caret->GetTop(), kTop);
  // The input method's window goes beside the caret, in window coordinates.
  const auto spots = plat::Journal::entries(plat::JournalKind::ime_spot);
  ASSERT_EQ(spots.size(), 1u);
  EXPECT_EQ(spots[0].values, (std::vector<int64_t>{kLeft + 7, kTop}));
  // After the final break the caret opens the next line.
  view->ShowCaretAt(nullptr);
  EXPECT_DOUBLE_EQ(caret->GetTop(), kTop + 16);
  // On the empty line after the break there is no item to stand before. The caret is placed one
  // pixel in from the edge.
  EXPECT_DOUBLE_EQ(caret->GetLeft(), kLeft + 1 + 0.5);
  // It blinks: hidden and shown by turns every half second.
  int changes = 0;
  double alpha = caret->GetAlpha();
  // Two seconds at a change each half second make four changes. Three to five are accepted, since
  // the first and last may fall on either side of the window. The alpha must jump between 0 and 1
  // with no fade.
  for (int ms = 0; ms < 2000; ms += 50) {
    bed.RunFor(50);
    if (caret->GetAlpha() != alpha) ++changes;
    alpha = caret->GetAlpha();
    EXPECT_TRUE(alpha == 0.0 || alpha == 1.0);
  }
  EXPECT_GE(changes, 3);
  EXPECT_LE(changes, 5);
  // Losing the focus hides it and sends it back to the end.
  view->ShowCaretAt(At(view, 0));
  view->OnFocusLost();
  EXPECT_FALSE(view->IsCaretShown());
  EXPECT_EQ(view->GetCaretItem(), nullptr);
}

TEST_F(RichTextInteractionTest, DeletionWorksOnBothSidesOfTheCaretAndOnASelection) {
  // Indexes refer to the text before the deletion, except caret_after. Backspace at 2 in abcd
  // removes b, and c, which the caret stood before, becomes item 1. Delete at 2 removes c and
  // leaves the caret before d, now item 2.
  const struct {
    const char* name;
    int caret;
    int select_from, select_to;  // -2: no selection
    bool backward;
    const char* left;
    int caret_after;
  } cases[] = {
      {"backspace", 2, -2, -2, true, "acd", 1},
      {"backspace at the start", 0, -2, -2, true, "abcd", 0},
      {"delete", 2, -2, -2, false, "abd", 2},
      {"delete at the end", -1, -2, -2, false, "abcd", -1},
      {"backspace on a selection", 0, 1, 3, true, "ad", 1},
      {"delete on a selection to the end", 0, 1, -1, false, "a", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRichTextView* view = View();
    Feed(view, "abcd");
    // In the two selection cases the caret is set to 0 first. The result shows that the selection
    // decides what goes and where the caret ends up.
    view->ShowCaretAt(At(view, c.caret));
    // -2 is needed for "no selection" because -1 already means the end of the text.
    if (c.select_from != -2) view->HighlightRange(At(view, c.select_from), At(view, c.select_to));
    if (c.backward)
      view->DeleteBackward();
    else
      view->DeleteForward();
    EXPECT_EQ(Text(view), c.left);
    EXPECT_EQ(IndexOf(view, view->GetCaretItem()), c.caret_after);
    EXPECT_FALSE(view->HasSelection());
    // The texts hold single-byte characters only, so their length in bytes equals the number of
    // items.
    EXPECT_EQ(view->GetItemCount(), int(std::string(c.left).size()));
  }
}

// ---- Selection -------------------------------------------------------------

TEST_F(RichTextInteractionTest, DoubleClickSelectsAWordOrOneChineseCharacter) {
  // Spaces bound a word: d covers 28-35, so x = 30 hits it and gives cd. In the second line a pair
  // is 14 wide, so x = 20 falls on 文 (14-28), which is selected alone although no space parts it
  // from its neighbours.
  CRichTextView* view = View();
  Feed(view, "ab cd ef\n中文字");
  bed.RunFor(200);  // the input module times double clicks from its first run
  bed.MouseMove(kLeft + 30, kTop + 5);  // on 'd'
  bed.Click(kLeft + 30, kTop + 5);
  bed.Click(kLeft + 30, kTop + 5);
  EXPECT_EQ(view->GetSelectedText(), "cd");
  EXPECT_FALSE(view->IsSelecting());
  // Waits long enough for the next click to start a new double click and not to continue the last
  // one.
  bed.RunFor(600);
  bed.MouseMove(kLeft + 20, kTop + 20);  // on 文
  bed.Click(kLeft + 20, kTop + 20);
  bed.Click(kLeft + 20, kTop + 20);
  EXPECT_EQ(view->GetSelectedText(), "文");
  // A copy reads the highlighted text.
  view->CopyToClipboard();
  EXPECT_EQ(plat::clipboard_get_text(), "文");
}

TEST_F(RichTextInteractionTest, DraggingAboveTheViewScrollsThreeLinesAnEventToTheTopLeft) {
  // A height of 48 shows three lines of 16 pixels, so twelve lines leave plenty to scroll.
  CRichTextView* view = View(kEditFlags, 200, 48);
  std::string text;
  for (int i = 0; i < 12; ++i) text += std::string("line") + char('a' + i) + "\n";
  Feed(view, text);
  view->ScrollToEnd();
  const int32_t end_scroll = view->GetScrollY();
  // Two steps of 42 make 84, so an end position above 96 ensures that neither step is cut short at
  // the top of the text.
  ASSERT_GT(end_scroll, 96);
  bed.MouseMove(kLeft + 10, kTop + 20);
  bed.MouseDown(kLeft + 10, kTop + 20);
  // The press was 20 pixels below the view's top, so its place in the text is the scroll position
  // plus 20. The anchor must stay this item while the view scrolls beneath the pointer.
  RichItem* anchor = view->CaretItemAt(10, end_scroll + 20);
  // The view's scrolling step is three times the top line's height.
  const int32_t step = 3 * 14;
  bed.MouseMove(kLeft + 30, kTop - 5);
  EXPECT_EQ(view->GetScrollY(), end_scroll - step);
  // The selection runs from the visible top-left to the press.
  EXPECT_EQ(view->GetSelectionStart(), view->CaretItemAt(0, view->GetScrollY()));
  EXPECT_EQ(view->GetSelectionStart()->x, 0);
  EXPECT_EQ(view->GetSelectionEnd(), anchor);
  // One pixel further is enough for another full step. The scrolling goes by mouse events and not
  // by the distance from the view.
  bed.MouseMove(kLeft + 30, kTop - 6);
  EXPECT_EQ(view->GetScrollY(), end_scroll - 2 * step);
  EXPECT_EQ(view->GetSelectionStart(), view->CaretItemAt(0, view->GetScrollY()));
  // The release happens outside the view and must still end the drag. The selection itself stays.
  bed.MouseUp(kLeft + 30, kTop - 6);
  EXPECT_FALSE(view->IsSelecting());
  EXPECT_TRUE(view->HasSelection());
}

// ---- Clipboard -------------------------------------------------------------

TEST_F(RichTextInteractionTest, CopyPutsAPictureAsItsTextForm) {
  bed.AddPicture("pic", 12, 12, {0x00FF00});
  CRichTextView* view = View();
  Feed(view, "a");
  auto* picture = bed.Add(new CRichInlineObject);
  ImageFrameRecord frame = bed.Picture("pic");
  picture->SetPicture(&frame, 0, 0);
  view->InsertObject(picture);
  Feed(view, "b");
  view->SelectAll();
  view->CopyToClipboard();
  // The picture is one item in the list but is copied as its alternative text, so its place in the
  // sentence is not lost.
  EXPECT_EQ(plat::clipboard_get_text(), "a[图片]b");
}

TEST_F(RichTextInteractionTest, CtrlCCopiesOnlyOnceTheButtonIsUpAndNeverAPassword) {
  CRichTextView* view = View();
  Feed(view, "abcdef");
  plat::clipboard_set_text("before");
  bed.MouseMove(kLeft + 1, kTop + 5);
  bed.MouseDown(kLeft + 1, kTop + 5);
  // x = 22 lies in the left half of d (21-28), so the selection ends before d and covers abc.
  bed.MouseMove(kLeft + 22, kTop + 5);
  ASSERT_TRUE(view->HasSelection());
  // The button is still down, so the marker must survive although a selection exists.
  CtrlC();
  EXPECT_EQ(plat::clipboard_get_text(), "before");
  bed.MouseUp(kLeft + 22, kTop + 5);
  CtrlC();
  EXPECT_EQ(plat::clipboard_get_text(), "abc");

  plat::clipboard_set_text("before");
  // The flag is added to the present ones. The view then refuses the copy even though the text is
  // selected and was copied before.
  view->SetViewFlags(view->GetViewFlags() | RICHVIEW_PASSWORD);
  view->SelectAll();
  view->CopyToClipboard();
  EXPECT_EQ(plat::clipboard_get_text(), "before");
}

TEST_F(RichTextInteractionTest, PasteTakesTheClipboardsTextWhateverItHolds) {
  const struct {
    const char* name;
    std::string utf8;
    std::string inserted;
  } cases[] = {
      {"no GBK form", "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"a NUL inside ends it", std::string("ab\0cd", 5), "ab"},
      {"a lone LF reads as CRLF, whose CR the reader skips", "a\nb", "a\nb"},
  };
  // The four bytes of the emoji are one character without a GBK form and give a single "?". The
  // second text is built with an explicit length of 5, or the literal would already end at its
  // NUL. The break survives although the view has the single-line flag.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRichTextView* view = View(kEditFlags | RICHVIEW_SINGLE_LINE);
    plat::inject_clipboard_utf8(c.utf8);
    view->PasteFromClipboard();
    EXPECT_EQ(Text(view), c.inserted);
  }
  // Format tags take effect: the pasted text is markup.
  CRichTextView* bold = View();
  // The tag is read and not shown, and it affects only what follows: x stays plain while y and z
  // are bold.
  plat::inject_clipboard_utf8("x<e=b>yz");
  bold->PasteFromClipboard();
  ASSERT_EQ(Text(bold), "xyz");
  EXPECT_FALSE(Items(bold)[0]->flags & RICH_ITEM_BOLD);
  EXPECT_TRUE(Items(bold)[1]->flags & RICH_ITEM_BOLD);
  EXPECT_TRUE(Items(bold)[2]->flags & RICH_ITEM_BOLD);
  // Nothing on the clipboard inserts nothing.
  CRichTextView* view = View();
  plat::detail::reset_clipboard();
  view->PasteFromClipboard();
  EXPECT_EQ(view->GetItemCount(), 0);
}

// ---- Links -----------------------------------------------------------------

class RichTextLinkTest : public RichTextInteractionTest {
 protected:
  // "go " then a link over "here".
  CRichTextView* LinkedView(const std::string& address) {
    CRichTextView* view = View(RICHVIEW_DEFAULT_FLAGS | RICHVIEW_SELECTABLE);
    Feed(view, "go ");
    auto* link = bed.Add(new CLinkItem);
    // The view itself is named as owner, so a click on the link comes back to the view as an
    // address to open.
    link->SetLink(address.c_str(), "", view->GetId());
    // The style applies to items fed from now on. It is set back to 0 before " x", or the text
    // after the link would look like part of it.
    view->GetFormat().style = RICH_ITEM_LINK;
    Feed(view, "here");
    view->GetFormat().style = 0;
    Feed(view, " x");
    auto items = Items(view);
    // The items are g, o, blank, h, e, r, e, blank, x, so "here" runs from 3 to 6. The first and
    // last items carry the marks that bound the link, and the region is registered on the first.
    items[3]->flags |= RICH_ITEM_LINK_FIRST;
    items[6]->flags |= RICH_ITEM_LINK_LAST;
    view->AddLinkRegion(items[3], link->GetId());
    link_id = link->GetId();
    return view;
  }
  void ClickLink() {
    // "here" starts at 21, so 30 is on its first e (28-35). The mouse moves there before the
    // click, so the link is already hovered when the button goes down.
    bed.MouseMove(kLeft + 30, kTop + 5);
    bed.Click(kLeft + 30, kTop + 5);
    // The address is posted and not opened inside the click, so frames must run before the journal
    // can show it.
    bed.Frames(3);
  }
  static std::vector<std::string> Opened() {
    std::vector<std::string> urls;
    for (const auto& e : plat::Journal::entries(plat::JournalKind::open_url)) urls.push_back(e.text);
    return urls;
  }
  uint32_t link_id = 0;
};

TEST_F(RichTextLinkTest, AHandOverALinkAndAClickOpensItOnce) {
  CRichTextView* view = LinkedView("https://example.org/a?b=1");
  const plat::Cursor hand = plat::system_cursor(plat::SystemCursor::hand);
  const plat::Cursor arrow = plat::system_cursor(plat::SystemCursor::arrow);
  bed.TakeCursors();
  bed.MouseMove(kLeft + 30, kTop + 5);
  auto cursors = bed.TakeCursors();
  ASSERT_FALSE(cursors.empty());
  // One move may ask for several cursors. The last one asked for is the one that counts.
  EXPECT_EQ(cursors.back(), hand);
  EXPECT_EQ(view->GetHoveredLink(), link_id);
  bed.MouseMove(kLeft + 4, kTop + 5);
  cursors = bed.TakeCursors();
  ASSERT_FALSE(cursors.empty());
  EXPECT_EQ(cursors.back(), arrow);
  EXPECT_EQ(view->GetHoveredLink(), 0u);

  plat::Journal::clear();
  ClickLink();
  EXPECT_EQ(Opened(), std::vector<std::string>{"https://example.org/a?b=1"});
  // A press outside the link opens nothing.
  bed.Click(kLeft + 4, kTop + 5);
  bed.Frames(3);
  EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(RichTextLinkTest, OnlyWebAddressesAndExistingFoldersOpen) {
  test::TempFolder folder;
  // A plain path opens only if the folder exists, while a file: address is refused although it
  // names a path as well. Refused addresses must leave no entry in the journal at all.
  const struct {
    const char* name;
    std::string address;
    bool opens;
  } cases[] = {
      {"a file address", "file:///etc/passwd", false},
      {"a script", "javascript:alert(1)", false},
      {"shell characters", "$(touch /tmp/x); ls", false},
      {"a missing folder", folder.path() + "/missing", false},
      {"an existing folder", folder.path(), true},
      {"plain http", "http://example.org/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkedView(c.address);
    // Each case counts its own openings. Without clearing, the earlier ones would add up.
    plat::Journal::clear();
    ClickLink();
    EXPECT_EQ(Opened().size(), c.opens ? 1u : 0u);
  }
}

}  // namespace rich_text_interaction_test
