// The rich-text view on the widget bed: items and their geometry, the
// line limit, insertion and deletion, faces, clearing, scrolling and the
// drawing with its pixel cache.  Fonts do not enter into the geometry; the
// bed's box glyphs make the drawn pixels exact.
#include "engine/widgets/rich_text_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/object_module.h"
#include "engine/widgets/rich_inline_object.h"
#include "engine/widgets/scroll_bar_control.h"
#include "tests/support/widget_test_bed.h"

namespace rich_text_view_test {

class RichTextViewTest : public ::testing::Test {
 protected:
  CRichTextView* View(int32_t width = 200, int32_t height = 100,
                      uint32_t flags = RICHVIEW_DEFAULT_FLAGS) {
    auto* view = bed.Add(new CRichTextView);
    view->Create(width, height, flags, 0);
    view->MoveTo(10 + width / 2.0, 10 + height / 2.0);
    view->Show();
    view->Invalidate();
    return view;
  }

  // Characters through the view's own item operations, at a size.
  static void Feed(CRichTextView* view, const std::string& text, int32_t size = 14) {
    view->GetFormat().size = size;
    for (size_t i = 0; i < text.size();) i += size_t(view->AppendTextRun(text.c_str() + i));
    view->FinishLayout();
  }

  static std::vector<RichItem*> Items(CRichTextView* view) {
    std::vector<RichItem*> items;
    for (RichItem* item = view->GetFirstItem(); item; item = item->next) items.push_back(item);
    return items;
  }

  static std::vector<uint32_t> Pixels(CRichTextView* view) {
    CCanvasObject* canvas = view->GetTextCanvas();
    const auto* p = reinterpret_cast<const uint32_t*>(canvas->GetPixels());
    return {p, p + size_t(canvas->GetPixelWidth()) * canvas->GetPixelHeight()};
  }

  test::WidgetTestBed bed{320, 240};
};

// ---- Geometry ----------------------------------------------------------

TEST_F(RichTextViewTest, TwoLettersAndALineBreakAreThreeItemsAndOneLine) {
  CRichTextView* view = View();
  Feed(view, "ab\n");
  const auto items = Items(view);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(view->GetItemCount(), 3);
  EXPECT_EQ(view->GetLineCount(), 1);
  EXPECT_EQ(items[2]->flags, RICH_ITEM_SINGLE_BYTE | RICH_ITEM_LINE_BREAK);
  EXPECT_EQ(items[1]->x, 7);
  // The next character starts the second line, 14 × 1.2 lower, truncated.
  Feed(view, "c");
  EXPECT_EQ(Items(view)[3]->line_top, 16);
  EXPECT_EQ(Items(view)[3]->x, 0);
}

TEST_F(RichTextViewTest, ADoubleByteCharacterIsAsWideAsTheSizeAByteHalf) {
  CRichTextView* view = View();
  Feed(view, "中a", 14);
  const auto items = Items(view);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->flags & 3u, RICH_ITEM_DOUBLE_BYTE);
  EXPECT_EQ(items[0]->width, 14);
  EXPECT_EQ(items[0]->content.bytes[0], "中"[0]);
  EXPECT_EQ(items[0]->content.bytes[1], "中"[1]);
  EXPECT_EQ(items[1]->width, 7);
  EXPECT_EQ(items[1]->x, 14);
  // Letter spacing: once after a byte, twice after a double-byte character.
  view->GetFormat().letter_spacing = 3;
  Feed(view, "中a", 14);
  EXPECT_EQ(Items(view)[2]->extra_advance, 6);
  EXPECT_EQ(Items(view)[3]->extra_advance, 3);
  EXPECT_EQ(Items(view)[3]->x, 21 + 14 + 6);
  // A size below 1 is laid out as 1: no 16-bit width or height wraps.
  Feed(view, "x", -5);
  EXPECT_EQ(Items(view)[4]->height, 1);
  EXPECT_EQ(Items(view)[4]->width, 0);
}

TEST_F(RichTextViewTest, LineGapFollowsTheSpacing) {
  struct Case {
    const char* name;
    int32_t size;
    bool absolute;
    int32_t n;
    int32_t second_top;
  };
  const Case cases[] = {
      {"default factor 0.2", 14, false, 0, 16},
      {"absolute 3 pixels", 14, true, 3, 17},
      {"absolute, given negative", 14, true, -3, 17},
      {"factor on 20 pixels", 20, false, 0, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRichTextView* view = View();
    if (c.absolute) view->SetLineSpacing(c.n);
    Feed(view, "a\nb", c.size);
    EXPECT_EQ(Items(view)[2]->line_top, c.second_top);
    EXPECT_EQ(view->GetContentHeight(), c.second_top + c.size);
  }
}

TEST_F(RichTextViewTest, ItemsOfALineShareTheirBottom) {
  CRichTextView* view = View();
  Feed(view, "a", 14);
  Feed(view, "b", 20);
  Feed(view, "c", 10);
  auto items = Items(view);
  // The taller item joined a line already placed: all of it placed again.
  EXPECT_EQ(items[0]->y, 6);
  EXPECT_EQ(items[1]->y, 0);
  EXPECT_EQ(items[2]->y, 10);
  for (RichItem* item : items) EXPECT_EQ(item->y + item->height, 20);
  // The next line starts below the tallest item.
  Feed(view, "\nd", 14);
  EXPECT_EQ(Items(view)[4]->line_top, 24);
}

TEST_F(RichTextViewTest, WrappingClosesALineWhereTheNextItemDoesNotFit) {
  CRichTextView* view = View(50, 100);
  Feed(view, "abcdefgh", 14);  // seven 7-pixel letters fit in 50
  auto items = Items(view);
  EXPECT_EQ(items[6]->x, 42);
  EXPECT_EQ(items[6]->line_top, 0);
  EXPECT_EQ(items[7]->x, 0);
  EXPECT_EQ(items[7]->line_top, 16);
  EXPECT_EQ(view->GetLineCount(), 1);
  // A line break ends its line though room is left.
  Feed(view, "\nz", 14);
  EXPECT_EQ(Items(view)[9]->line_top, 32);
  EXPECT_EQ(view->GetLineCount(), 2);
}

TEST_F(RichTextViewTest, AnItemWiderThanTheAreaStandsAloneAtTheLeft) {
  CRichTextView* view = View(20, 100);
  Feed(view, "a", 14);
  Feed(view, "中", 30);  // wider than the whole area
  Feed(view, "b", 14);
  auto items = Items(view);
  EXPECT_EQ(items[1]->x, 0);
  EXPECT_EQ(items[1]->line_top, 16);
  EXPECT_EQ(items[2]->x, 0);
  EXPECT_EQ(items[2]->line_top, 16 + 36);

  // A text area one pixel wide still moves on: one item a line.
  CRichTextView* thin = View(1, 100);
  Feed(thin, "abc", 14);
  items = Items(thin);
  EXPECT_EQ(items[1]->line_top, 16);
  EXPECT_EQ(items[2]->line_top, 32);
}

// The end stays two pixels inside; the scroll goes on to the next whole
// character (22 would cut "d", which stands at 21 to 28).
TEST_F(RichTextViewTest, SingleLineFollowKeepsTheEndInsideAndTheFirstCharacterWhole) {
  CRichTextView* view = View(50, 20, RICHVIEW_SINGLE_LINE | RICHVIEW_FOLLOW);
  Feed(view, "abcdefghij", 14);  // 70 pixels, no wrapping
  view->AutoScroll();
  auto items = Items(view);
  EXPECT_EQ(items[9]->x, 63);
  EXPECT_EQ(items[9]->line_top, 0);
  EXPECT_EQ(items[9]->y, 20 - 14 - 1);
  EXPECT_EQ(view->GetContentWidth(), 70);
  EXPECT_EQ(items[4]->x, 28);
  EXPECT_EQ(view->GetScrollX(), 28);
  EXPECT_EQ(view->GetLineCount(), 0);
}

TEST_F(RichTextViewTest, AutoHeightFitsTwoLinesWithTheirGap) {
  CRichTextView* view = View(200, 100, RICHVIEW_AUTO_HEIGHT);
  view->InsertMarkup("a\nb");
  EXPECT_EQ(view->GetTextAreaHeight(), 16 + 14);
  EXPECT_EQ(view->GetTextAreaWidth(), 200);
}

TEST_F(RichTextViewTest, ScrollingStopsAtBothEnds) {
  CRichTextView* view = View(200, 50, RICHVIEW_FOLLOW);
  for (int i = 0; i < 10; ++i) view->InsertMarkup("line\n");
  // Ten lines of 16 and the last bottom: 9 × 16 + 14 = 158 high.
  EXPECT_EQ(view->GetContentHeight(), 158);
  EXPECT_EQ(view->GetScrollY(), 158 - 50);
  view->ScrollDown();
  EXPECT_EQ(view->GetScrollY(), 108);
  view->ScrollUp();
  EXPECT_EQ(view->GetScrollY(), 108 - 3 * 14);
  view->ScrollToTop();
  EXPECT_EQ(view->GetScrollY(), 0);
  view->ScrollUp();
  EXPECT_EQ(view->GetScrollY(), 0);
  view->ScrollTo(1000);
  EXPECT_EQ(view->GetScrollY(), 108);
  view->ScrollTo(-5);
  EXPECT_EQ(view->GetScrollY(), 0);
  // A text lower than the area does not scroll.
  CRichTextView* low = View(200, 50, RICHVIEW_FOLLOW);
  low->InsertMarkup("one\n");
  low->ScrollDown();
  low->ScrollTo(30);
  EXPECT_EQ(low->GetScrollY(), 0);
}

// ---- Model -------------------------------------------------------------

TEST_F(RichTextViewTest, ALineLimitDropsTheFirstLinesAndKeepsCoordinates) {
  CRichTextView* view = View(200, 100);
  for (int i = 0; i < 1001; ++i) Feed(view, std::to_string(i % 10) + "\n");
  EXPECT_EQ(view->GetLineCount(), 1000);
  EXPECT_EQ(view->GetItemCount(), 2000);
  RichItem* first = view->GetFirstItem();
  EXPECT_EQ(first->content.bytes[0], '1');
  EXPECT_EQ(first->line_top, 16);
  EXPECT_EQ(view->GetFirstLineTop(), 14);  // the dropped line's bottom
  EXPECT_EQ(view->GetLastItem()->line_top, 1000 * 16);
  EXPECT_EQ(view->GetContentHeight(), 1000 * 16 + 14 - 14);

  view->SetMaxLines(3);
  EXPECT_EQ(view->GetLineCount(), 3);
  EXPECT_EQ(view->GetItemCount(), 6);
  EXPECT_EQ(view->GetFirstItem()->line_top, 998 * 16);
}

TEST_F(RichTextViewTest, AHiddenItemOnTheFirstLineIsTrimmedWithIt) {
  CRichTextView* view = View(200, 100);
  view->SetMaxLines(2);
  Feed(view, "b", 14);
  Feed(view, "a", 20);
  Feed(view, "\n", 14);
  view->HideItemAt(1);
  view->ResizeTextArea(200, 100);  // relays out: the hidden item on b's place
  RichItem* hidden = Items(view)[1];
  EXPECT_EQ(hidden->y + hidden->height, 20);  // its own height: not b's bottom
  EXPECT_EQ(Items(view)[0]->y + Items(view)[0]->height, 14);
  Feed(view, "c\nd\n", 14);
  // Three line ends: the first line goes whole, the hidden item with it.
  EXPECT_EQ(view->GetLineCount(), 2);
  EXPECT_EQ(view->GetFirstItem()->content.bytes[0], 'c');
  EXPECT_EQ(view->GetItemCount(), 4);
  EXPECT_EQ(view->GetFirstLineTop(), 14);
}

TEST_F(RichTextViewTest, InsertionGoesBeforeTheCaretOnlyInACaretView) {
  // Without caret mode the text is appended even with a caret item set.
  CRichTextView* plain = View();
  plain->InsertMarkup("ac");
  plain->SetCaretItem(Items(plain)[1]);
  plain->InsertMarkup("b");
  std::string text;
  for (RichItem* item : Items(plain)) text += item->content.bytes[0];
  EXPECT_EQ(text, "acb");

  CRichTextView* edit = View(200, 100, RICHVIEW_CARET);
  edit->InsertMarkup("ac");
  edit->SetCaretItem(Items(edit)[1]);
  edit->InsertMarkup("b");
  text.clear();
  for (RichItem* item : Items(edit)) text += item->content.bytes[0];
  EXPECT_EQ(text, "abc");
  const auto items = Items(edit);
  EXPECT_EQ(items[1]->x, 7);
  EXPECT_EQ(items[2]->x, 14);
  EXPECT_EQ(edit->GetItemCount(), 3);
  EXPECT_EQ(edit->GetLastItem(), items[2]);
}

TEST_F(RichTextViewTest, DeletionRelaysTheRest) {
  struct Case {
    const char* name;
    int32_t index;
    const char* left;
  };
  const Case cases[] = {
      {"start", 0, "bcd"},
      {"middle", 2, "abd"},
      {"end", 3, "abc"},
      {"past the end", 4, "abcd"},
      {"negative", -1, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRichTextView* view = View(21, 100);  // three letters a line
    Feed(view, "abcd");
    view->DeleteItemAt(c.index);
    std::string text;
    int32_t x = 0;
    for (RichItem* item : Items(view)) {
      text += item->content.bytes[0];
      if (item->line_top == 0) {
        EXPECT_EQ(item->x, x);
        x += 7;
      }
    }
    EXPECT_EQ(text, c.left);
    EXPECT_EQ(view->GetItemCount(), int32_t(text.size()));
    EXPECT_EQ(view->GetLastItem(), Items(view).back());
    EXPECT_EQ(Items(view).back()->line_top, text.size() > 3 ? 16 : 0);
    // The view keeps working after the deletion.
    Feed(view, "e");
    EXPECT_EQ(view->GetItemCount(), int32_t(text.size()) + 1);
  }
}

TEST_F(RichTextViewTest, FacesAreAddedOnceAndAFullTableFallsBackToTheFirst) {
  CRichTextView* view = View();
  // "幼圆" was added by Create but dropped by its Clear.
  EXPECT_EQ(view->GetFontFaces().count, 2);
  const char* face = view->FindOrAddFontFace("楷体");
  EXPECT_EQ(view->GetFontFaces().count, 3);
  EXPECT_EQ(view->FindOrAddFontFace("楷体"), face);
  EXPECT_EQ(view->FindOrAddFontFace("宋体"), view->GetFontFaces().names[0]);
  for (int i = 3; i < 20; ++i) view->FindOrAddFontFace(("f" + std::to_string(i)).c_str());
  EXPECT_EQ(view->GetFontFaces().count, 20);
  EXPECT_EQ(view->FindOrAddFontFace("twenty-first"), view->GetFontFaces().names[0]);
  EXPECT_EQ(view->AddFontFace("more"), 20);
  // An item in the 21st face is drawn in the first.
  std::snprintf(view->GetFormat().face, RICH_FACE_NAME_SIZE, "%s", "twenty-first");
  Feed(view, "a");
  EXPECT_STREQ(view->GetLastItem()->face, "宋体");
}

TEST_F(RichTextViewTest, ClearResetsEverything) {
  CRichTextView* view = View(200, 30, RICHVIEW_FOLLOW);
  CCanvasObject* picture = bed.root()->CreateCanvas(10, 10, 0x00FF00);
  view->InsertObject(picture);
  const uint32_t picture_id = picture->GetId();
  for (int i = 0; i < 5; ++i) view->InsertMarkup("text\n");
  view->FindOrAddFontFace("楷体");
  EXPECT_GT(view->GetScrollY(), 0);
  view->Clear();
  EXPECT_EQ(view->GetItemCount(), 0);
  EXPECT_EQ(view->GetLineCount(), 0);
  EXPECT_EQ(view->GetFirstItem(), nullptr);
  EXPECT_EQ(view->GetLastItem(), nullptr);
  EXPECT_EQ(view->GetScrollY(), 0);
  EXPECT_EQ(view->GetContentHeight(), 0);
  EXPECT_EQ(view->GetContentWidth(), 0);
  EXPECT_EQ(view->GetFontFaces().count, 2);
  EXPECT_EQ(bed.root()->FindObjectById(picture_id), nullptr);  // destroyed
  Feed(view, "a");
  EXPECT_EQ(Items(view)[0]->x, 0);
  EXPECT_EQ(Items(view)[0]->line_top, 0);
}

TEST_F(RichTextViewTest, ObjectsAreItemsAndRemoveObjectMayKeepThem) {
  CRichTextView* view = View();
  CCanvasObject* kept = bed.root()->CreateCanvas(30, 20, 0x00FF00);
  CCanvasObject* gone = bed.root()->CreateCanvas(10, 10, 0x0000FF);
  const uint32_t kept_id = kept->GetId(), gone_id = gone->GetId();
  Feed(view, "a");
  view->InsertObject(kept);
  view->InsertObject(gone);
  auto items = Items(view);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]->flags, RICH_ITEM_OBJECT);
  EXPECT_EQ(items[1]->width, 30);
  EXPECT_EQ(items[1]->height, 20);
  EXPECT_EQ(items[0]->y, 6);  // shares the object's bottom
  EXPECT_DOUBLE_EQ(kept->GetZ(), view->GetObjectDepth());

  view->RemoveObject(kept_id, false);
  EXPECT_EQ(bed.root()->FindObjectById(kept_id), kept);
  EXPECT_EQ(view->GetItemCount(), 2);
  view->RemoveObject(12345678, true);  // no item holds it
  EXPECT_EQ(view->GetItemCount(), 2);
  view->RemoveObject(gone_id, true);
  EXPECT_EQ(bed.root()->FindObjectById(gone_id), nullptr);
  EXPECT_EQ(view->GetItemCount(), 1);
}

TEST_F(RichTextViewTest, BadSizesLeaveTheTextAreaAlone) {
  CRichTextView* view = View(200, 100);
  for (auto [w, h] : {std::pair{0, 50}, {50, 0}, {-1, 50}, {50, -7}}) {
    view->ResizeTextArea(w, h);
    EXPECT_EQ(view->GetTextAreaWidth(), 200);
    EXPECT_EQ(view->GetTextAreaHeight(), 100);
  }
  Feed(view, "abc");
  view->ResizeTextArea(14, 100);  // relays out: two letters a line
  EXPECT_EQ(Items(view)[2]->line_top, 16);
  EXPECT_EQ(view->GetTextCanvas()->GetPixelWidth(), 14);
}

// ---- Drawing -----------------------------------------------------------

// Counts the drawings the view's redraw requests come to.
class CountingView : public CRichTextView {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    if (event && event->id == RICHVIEW_EVENT_REDRAW) ++redraws;
    return CRichTextView::OnEvent(event);
  }
  int redraws = 0;
};

TEST_F(RichTextViewTest, ABurstOfInsertionsIsDrawnOnceInTheNextFrame) {
  auto* counted = bed.Add(new CountingView);
  counted->Create(200, 100, RICHVIEW_DEFAULT_FLAGS, 0);
  counted->Show();
  bed.Frames(3);
  counted->redraws = 0;
  CRichTextView* view = counted;
  view->InsertMarkup("a");
  EXPECT_TRUE(view->IsRedrawPending());
  view->InsertMarkup("b");
  // The next frame draws both, and leaves no timed step to wake the engine
  // for a second time.
  const uint32_t frame = bed.objects()->GetLastRunTime();
  for (int i = 0; i < 10 && bed.objects()->GetLastRunTime() == frame; ++i) bed.Tick();
  ASSERT_NE(bed.objects()->GetLastRunTime(), frame);
  EXPECT_FALSE(view->IsRedrawPending());
  EXPECT_EQ(counted->redraws, 1);
  EXPECT_EQ(bed.objects()->MsUntilWork(), CEngineModule::kNoWorkDue);
  bed.Frames(3);
  EXPECT_EQ(counted->redraws, 1);
  CCanvasObject* canvas = view->GetTextCanvas();
  // Box glyphs in the format's colour, inside each item's box.
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(canvas, 3, 7), 0x010101u);
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(canvas, 10, 7), 0x010101u);
  EXPECT_EQ(test::WidgetEngine::CanvasAlpha(canvas, 100, 50), 0);

  CRichTextView* now = View(200, 100, RICHVIEW_REDRAW_AT_ONCE);
  now->InsertMarkup("a");
  EXPECT_FALSE(now->IsRedrawPending());
}

TEST_F(RichTextViewTest, TheCacheDrawsWhatAFullRedrawDraws) {
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t scroll_to;
    bool short_line;  // the last line in sight (the fourth) is short
  };
  const Case cases[] = {
      {"down by less than the area", RICHVIEW_DEFAULT_FLAGS, 40, false},
      {"up by less than the area", RICHVIEW_DEFAULT_FLAGS, -40, false},
      {"sideways in one line", RICHVIEW_SINGLE_LINE, 23, false},
      // Drawn last, a short line: the longer lines above it come from the cache.
      {"down under a short last line", RICHVIEW_DEFAULT_FLAGS, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRichTextView* view = View(100, 60, c.flags);
    std::string text;
    for (int i = 0; i < 12; ++i)
      text += !c.short_line ? "中a" + std::to_string(i) + "bc\n"
              : i == 3      ? std::string("x\n")
                            : "中a" + std::to_string(i) + "bcdef\n";
    view->GetFormat().colour = 0x2040C0;
    Feed(view, text);
    view->ScrollTo(c.scroll_to < 0 ? 80 : 0);
    view->DoRedraw(false);
    view->ScrollTo(c.scroll_to < 0 ? 80 + c.scroll_to : c.scroll_to);
    view->DoRedraw(true);
    const auto cached = Pixels(view);
    view->DoRedraw(false);
    EXPECT_EQ(cached, Pixels(view));
  }
}

// Drawn from the cache, a redraw paints again only the text area (not the
// view's face and bars), and, when the view did not move, only the bands of
// rows whose pixels changed: a line below the last one, nothing for a line
// out of sight.  The screen stays what a full repaint shows.
TEST_F(RichTextViewTest, ACachedRedrawPaintsOnlyWhatChanged) {
  CRichTextView* view = View(100, 60);
  view->SetBackgroundColour(0x80C0E0);
  view->GetFormat().colour = 0x2040C0;
  CCanvasObject* canvas = view->GetTextCanvas();
  RECT area{};
  area.left = int32_t(canvas->GetX() - canvas->GetWidth() / 2);
  area.top = int32_t(canvas->GetY() - canvas->GetHeight() / 2);
  area.right = area.left + int32_t(canvas->GetWidth());
  area.bottom = area.top + int32_t(canvas->GetHeight());
  auto painted_rows = [&] {
    int32_t rows = 0;
    for (const RECT& r : bed.objects()->GetDirtyRects()) {
      EXPECT_GE(r.left, area.left - 1);
      EXPECT_LE(r.right, area.right + 1);
      EXPECT_GE(r.top, area.top - 1);
      EXPECT_LE(r.bottom, area.bottom + 1);
      rows += r.bottom - r.top;
    }
    return rows;
  };
  auto expect_full_repaint = [&](const char* when) {
    bed.Frames(2);
    const std::vector<uint32_t> shown = bed.ScreenRgb();
    bed.objects()->InvalidateAll();
    bed.Frames(2);
    EXPECT_EQ(shown, bed.ScreenRgb()) << when;
  };
  Feed(view, "ab\n");
  view->DoRedraw(false);
  expect_full_repaint("first line");

  Feed(view, "cd\n");
  view->DoRedraw(true);
  const int32_t rows = painted_rows();
  EXPECT_GT(rows, 0);
  EXPECT_LE(rows, 16 + 2);  // one band of rows
  expect_full_repaint("a line below");

  view->ScrollTo(0);
  view->DoRedraw(true);
  EXPECT_EQ(painted_rows(), 0);  // nothing changed
  expect_full_repaint("unchanged");

  std::string text;
  for (int i = 0; i < 12; ++i) text += "x" + std::to_string(i) + "yz\n";
  Feed(view, text);
  view->DoRedraw(true);
  expect_full_repaint("many lines");
  for (int32_t to : {16, 32, 20}) {
    view->ScrollTo(to);
    view->DoRedraw(true);
    painted_rows();  // inside the text area
    expect_full_repaint("scrolled");
  }
}

// A line received at the pane's end moves the text up: the screen's pixels
// of the text move with it, over a face whose rows the move brings
// together are alike, and only the rows that came in are drawn again.
// Over a face that differs from row to row (from the start, or striped pixel
// by pixel after lines moved over it plain), under a picture lying over the
// text (still, or moving), moving back up, and with lines in sight dropped
// at the line limit, the screen stays what a full repaint shows.
TEST_F(RichTextViewTest, AScrolledPaneMovesItsPixelsAndDrawsOnlyTheNewRows) {
  struct Case {
    const char* name;
    bool striped_face;
    bool picture_over;
    bool picture_moves;
    bool back_up;
    int32_t max_lines;
    bool drawn_little;  // only the rows that came in are to be drawn
    bool striped_later = false;
  };
  const Case cases[] = {
      {"plain face", false, false, false, false, 1000, true},
      {"striped face", true, false, false, false, 1000, false},
      {"a picture over the text", false, true, false, false, 1000, true},
      {"a picture moving over the text", false, true, true, false, 1000, true},
      {"back up", false, false, false, true, 1000, true},
      {"lines dropped in sight", false, false, false, false, 5, false},
      {"face striped pixel by pixel later", false, false, false, false, 1000, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WidgetTestBed bed{160, 160};
    auto* view = bed.Add(new CRichTextView);
    view->Create(100, 120, RICHVIEW_DEFAULT_FLAGS | RICHVIEW_SELECTABLE, 0);
    view->MoveTo(10 + 50, 10 + 60);
    view->Show();
    view->SetBackgroundColour(0x80C0E0);
    view->SetMaxLines(c.max_lines);
    if (c.striped_face) {
      CCanvasObject* face = view->GetBackgroundCanvas();
      for (int32_t y = 0; y < 120; y += 3) {
        face->SetFillColour(0x60A0C0 + uint32_t(y));
        face->FillRect(0, y, 100, y + 1);
      }
      face->Invalidate();
    }
    CCanvasObject* over = nullptr;
    if (c.picture_over) {
      over = bed.root()->CreateCanvas(30, 12, 0x00FF00);
      over->MoveTo(10 + 60, 10 + 25);
      over->SetZ(view->GetTextCanvas()->GetZ() + 1);
      over->Show();
      over->Invalidate();
    }
    view->GetFormat().colour = 0x2040C0;
    auto expect_full_repaint = [&](const std::string& when) {
      bed.Frames(2);
      const std::vector<uint32_t> shown = bed.ScreenRgb();
      bed.objects()->InvalidateAll();
      bed.Frames(2);
      EXPECT_EQ(shown, bed.ScreenRgb()) << when;
    };
    expect_full_repaint("empty");
    for (int i = 0; i < 14; ++i) {
      if (c.picture_moves) {
        over->MoveBy(i % 2 ? 9 : -5, i % 2 ? -4 : 7);
        over->Invalidate();
      }
      if (c.striped_later && i == 8) {
        // Between two lines of one height, and only the pane's drawing
        // shows it: the rows were alike for the line before.
        CCanvasObject* face = view->GetBackgroundCanvas();
        for (int32_t y = 0; y < 120; y += 3)
          for (int32_t x = 0; x < 100; ++x) face->SetPixel(x, y, 0x60A0C0 + uint32_t(y));
      }
      if (c.back_up && i >= 10) {
        view->ScrollTo(view->GetScrollY() - 13 * (i - 9));
      } else {
        Feed(view, "a" + std::to_string(i) + (i % 3 ? "bc\n" : "bcdefghijklmnopqr\n"));
        view->AutoScroll();
      }
      view->DoRedraw(true);
      if (i >= 7 && c.drawn_little) {
        // The bands of 16 rows round the (at most 52) rows that came in.
        EXPECT_EQ(bed.objects()->GetScrolls().size(), 1u) << i;
        int32_t rows = 0;
        for (const RECT& r : bed.objects()->GetDirtyRects()) rows += r.bottom - r.top;
        EXPECT_LE(rows, 4 * 16 + 2) << i;
      }
      expect_full_repaint("line " + std::to_string(i));
    }
  }
}

// A pane that steps down line by line and now and then back a few pixels
// (as a chat display does when its end moves up a little) finds its top
// line from the ones it drew last: every drawing equals a full one.
TEST_F(RichTextViewTest, TheCacheDrawsWhatAFullRedrawDrawsWhenThePaneStepsBack) {
  CRichTextView* view = View(100, 60, RICHVIEW_DEFAULT_FLAGS);
  std::string text;
  for (int i = 0; i < 20; ++i) text += "中a" + std::to_string(i) + "bc\n";
  view->GetFormat().colour = 0x2040C0;
  Feed(view, text);
  view->DoRedraw(false);
  for (int32_t y : {20, 40, 37, 31, 60, 58, 45, 90, 89, 12}) {
    SCOPED_TRACE(y);
    view->ScrollTo(y);
    view->DoRedraw(true);
    const auto cached = Pixels(view);
    view->DoRedraw(false);
    EXPECT_EQ(cached, Pixels(view));
  }
}

TEST_F(RichTextViewTest, TheCacheIsUsedOnlyForUpAndDown) {
  // A pixel marked inside a drawn glyph box travels with a vertical scroll
  // (it was copied), but not with a sideways one nor in caret mode.
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t dx, dy;
    bool copied;
  };
  const Case cases[] = {
      {"down one line", RICHVIEW_DEFAULT_FLAGS, 0, 16, true},
      {"sideways", RICHVIEW_SINGLE_LINE, 7, 0, false},
      {"caret mode", RICHVIEW_CARET, 0, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRichTextView* view = View(70, 60, c.flags);
    std::string text;
    for (int i = 0; i < 8; ++i) text += "abcdefghijklmnop\n";
    Feed(view, text);
    view->ScrollTo(0);
    view->DoRedraw(false);
    CCanvasObject* canvas = view->GetTextCanvas();
    // Inside the box of the item at (14, line 2 or 1), off its glyph.
    const int32_t line = c.flags & RICHVIEW_SINGLE_LINE ? 0 : 16;
    canvas->SetPixel(14 + 3, line + 3, 0x123456);
    view->ScrollTo(c.flags & RICHVIEW_SINGLE_LINE ? c.dx : c.dy);
    view->DoRedraw(true);
    const uint32_t moved = test::WidgetEngine::CanvasPixel(canvas, 14 + 3 - c.dx, line + 3 - c.dy);
    EXPECT_EQ(moved == 0x123456u, c.copied);
  }
}

TEST_F(RichTextViewTest, ObjectsStandOverTheirBoxes) {
  CRichTextView* view = View(200, 100);
  CCanvasObject* picture = bed.root()->CreateCanvas(20, 11, 0x00FF00);
  Feed(view, "ab");
  view->InsertObject(picture);
  view->DoRedraw(false);
  RichItem* item = view->GetLastItem();
  CCanvasObject* canvas = view->GetTextCanvas();
  EXPECT_EQ(item->x, 14);
  EXPECT_DOUBLE_EQ(picture->GetX(), canvas->GetLeft() + 14 + 10);
  EXPECT_DOUBLE_EQ(picture->GetY(), canvas->GetTop() + item->y + 6);
  EXPECT_DOUBLE_EQ(picture->GetZ(), canvas->GetZ() + 0.001);
  EXPECT_TRUE(picture->IsVisible());
  bed.Frames(2);
  const uint32_t shown = bed.ScreenPixel(10 + 14 + 5, 10 + item->y + 5);
  EXPECT_EQ(shown & 0xFF00FFu, 0u);
  EXPECT_GE(shown >> 8, 0xF0u);
}

// Drawing starts at the line at the pane's top, sought from the one found
// before: wherever the pane goes (following the end past dropped lines, up
// to the top, onto a cut line, a few lines down and up, over lines wrapped
// anew, into a lower or higher pane), each line showing in it is drawn, and
// the object module draws each picture over its own box, cut to the pane,
// and no picture whose box lies outside the pane.  Half the pictures are
// inline pictures, whose drawn part is their body.
TEST_F(RichTextViewTest, EveryLineInThePaneIsDrawnWhereverThePaneMoves) {
  bed.AddPicture("pic", 8, 8, {0x00FF00});
  CRichTextView* view = View(100, 60, RICHVIEW_FOLLOW);
  view->SetMaxLines(12);
  CCanvasObject* canvas = view->GetTextCanvas();
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    view->DoRedraw(false);
    const std::vector<CObjectModule::DrawnObject> drawn = bed.objects()->DrawnObjects();
    const int32_t top = view->GetScrollY(), bottom = top + view->GetTextAreaHeight();
    const RECT pane = view->GetTextRect();
    int32_t pictures = 0;
    for (RichItem* item : Items(view)) {
      const bool in_pane = item->y + item->height > top && item->line_top < bottom;
      if (item->flags & RICH_ITEM_OBJECT) {
        CEngineObject* picture = view->FindObjectById(item->content.object_id);
        ASSERT_NE(picture, nullptr);
        auto* inline_picture = dynamic_cast<CRichInlineObject*>(picture);
        CEngineObject* part = inline_picture ? inline_picture->GetImageObject() : picture;
        const auto found = std::find_if(drawn.begin(), drawn.end(),
                                        [&](const auto& d) { return d.object == part; });
        const int32_t left = pane.left + item->x - view->GetScrollX();
        const RECT box{left, pane.top + item->y - top, left + item->width,
                       pane.top + item->y - top + item->height};
        const RECT shown = IntersectRect(box, pane);
        if (IsRectEmpty(shown)) {
          EXPECT_TRUE(found == drawn.end()) << "a picture at " << item->y << " drawn, scroll "
                                            << top;
          continue;
        }
        ++pictures;
        ASSERT_TRUE(found != drawn.end()) << "a picture at " << item->y << " not drawn, scroll "
                                          << top;
        EXPECT_EQ(found->bounds.left, shown.left) << "a picture at " << item->y;
        EXPECT_EQ(found->bounds.top, shown.top) << "a picture at " << item->y;
        EXPECT_EQ(found->bounds.right, shown.right) << "a picture at " << item->y;
        EXPECT_EQ(found->bounds.bottom, shown.bottom) << "a picture at " << item->y;
      } else if (in_pane && item->y < bottom && item->content.bytes[0] != '\n') {
        // A row of the box glyph's inside that lies in the pane.
        const int32_t row = std::clamp(item->y + item->height / 2, top, bottom - 1);
        EXPECT_EQ(test::WidgetEngine::CanvasPixel(canvas, item->x + 3, row - top), 0x010101u)
            << "a letter at " << item->y << ", scroll " << top;
      }
    }
    EXPECT_GT(pictures, 0) << "no picture in the pane";
  };
  for (int i = 0; i < 20; ++i) {
    if (i % 2) {
      auto* picture = bed.Add(new CRichInlineObject);
      const ImageFrameRecord frame = bed.Picture("pic");
      picture->SetPicture(&frame, 0, 0);
      view->InsertObject(picture);
    } else {
      view->InsertObject(bed.root()->CreateCanvas(8, 8, 0x00FF00));
    }
    view->InsertMarkup("ab\n");
    if (i == 2 || i == 15 || i == 19) check("following");
  }
  ASSERT_EQ(view->GetLineCount(), 12) << "lines were dropped";
  view->ScrollToTop();
  check("at the top");
  view->ScrollTo(view->GetScrollY() + 40);  // the top line shows cut
  check("on a cut line");
  view->ScrollDown();
  check("a few lines down");
  view->ScrollUp();
  check("a few lines up");
  view->ScrollToEnd();
  check("back at the end");
  // Read back in place: a relayout keeps the pane on its line.
  view->SetViewFlags(view->GetViewFlags() & ~RICHVIEW_FOLLOW);
  view->ResizeTextArea(20, 60);  // "b" wraps onto a line of its own
  check("wrapped anew");
  const std::vector<RichItem*> items = Items(view);
  RichItem* b = *std::find_if(items.begin(), items.end(),
                              [](const RichItem* i) { return i->content.bytes[0] == 'b'; });
  view->ScrollTo(b->line_top);
  check("a wrapped line at the top");
  view->ResizeTextArea(100, 60);  // that "b" back behind its line's picture
  check("unwrapped");
  view->ResizeTextArea(100, 30);
  check("a lower pane");
  view->ResizeTextArea(100, 90);
  check("a higher pane");
}

TEST_F(RichTextViewTest, PasswordModeDrawsStars) {
  CRichTextView* stars = View(200, 40, RICHVIEW_PASSWORD);
  CRichTextView* plain = View(200, 40);
  CRichTextView* written = View(200, 40);
  Feed(stars, "a中", 14);
  Feed(plain, "*", 14);
  Feed(plain, "**", 14);
  Feed(written, "a中", 14);
  for (CRichTextView* view : {stars, plain, written}) view->DoRedraw(false);
  EXPECT_EQ(Pixels(stars), Pixels(plain));
  EXPECT_NE(Pixels(stars), Pixels(written));
}

// ---- Scroll bars -------------------------------------------------------

class RichTextBarTest : public RichTextViewTest {
 protected:
  void SetUp() override {
    // Track, thumb, grip, first and second arrow, from the core's settings.
    const char* const names[] = {"vb_track", "vb_thumb", "vb_grip", "vb_up", "vb_down"};
    for (int i = 0; i < 5; ++i) {
      bed.AddPicture(names[i], 12, i < 2 ? 40 : 12, {0x808080, 0x909090, 0xA0A0A0, 0xB0B0B0});
      bed.core().SetStringSetting(RICHVIEW_VBAR_PICTURES + i, names[i]);
    }
  }
};

TEST_F(RichTextBarTest, TheVerticalBarShowsOnlyWhileTheContentOutgrowsTheArea) {
  CRichTextView* view = View(200, 50, RICHVIEW_DEFAULT_FLAGS | RICHVIEW_SCROLL_BARS);
  CScrollBarControl* bar = view->GetVerticalBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(view->GetHorizontalBar(), nullptr);
  EXPECT_FALSE(view->IsVerticalBarShown());
  EXPECT_FALSE(bar->IsVisible());
  view->InsertMarkup("a\nb\n");
  bed.Frames(2);
  EXPECT_FALSE(view->IsVerticalBarShown());
  EXPECT_EQ(view->GetTextAreaWidth(), 200);

  view->InsertMarkup("c\nd\n");  // 3 × 16 + 14 = 62 pixels in 50
  bed.Frames(2);
  EXPECT_TRUE(view->IsVerticalBarShown());
  EXPECT_TRUE(bar->IsVisible());
  EXPECT_EQ(view->GetTextAreaWidth(), 188);
  EXPECT_EQ(bar->GetTotal(), 62);
  EXPECT_EQ(bar->GetPage(), 50);
  EXPECT_EQ(bar->GetPosition(), 12);  // following the end
  // The bar stands against the text's right edge, over the view's height:
  // its track and the two 12-pixel arrows.
  EXPECT_DOUBLE_EQ(bar->GetRight(), view->GetRight());
  EXPECT_DOUBLE_EQ(bar->GetHeight() + 2 * 12, 50);

  // The bar's notifications come back as scrolling.
  ScrollPositionRecord record{3.7, 50, 62};
  EngineEvent moved{view->GetId(), ORVALIS_EVENT_SCROLL_POSITION, uintptr_t(&record), 0};
  view->SendEvent(&moved);
  EXPECT_EQ(view->GetScrollY(), 3);
  EngineEvent forward{view->GetId(), ORVALIS_EVENT_SCROLL_LINE_FORWARD, 0, 0};
  view->SendEvent(&forward);
  EXPECT_EQ(view->GetScrollY(), 12);

  view->Clear();
  bed.Frames(2);
  view->DoRedraw(false);
  EXPECT_FALSE(view->IsVerticalBarShown());
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_EQ(view->GetTextAreaWidth(), 200);

  view->SetViewFlags(RICHVIEW_DEFAULT_FLAGS);
  EXPECT_EQ(view->GetVerticalBar(), nullptr);
}

TEST_F(RichTextBarTest, TheBarFollowsTheFirstLineTopAfterDroppedLines) {
  CRichTextView* view = View(200, 50, RICHVIEW_DEFAULT_FLAGS | RICHVIEW_SCROLL_BARS);
  view->SetMaxLines(5);
  for (int i = 0; i < 20; ++i) view->InsertMarkup("line\n");
  view->DoRedraw(false);
  CScrollBarControl* bar = view->GetVerticalBar();
  const int32_t top = view->GetFirstLineTop();
  EXPECT_GT(top, 0);
  EXPECT_EQ(bar->GetPosition(), view->GetScrollY() - top);
  // Dragging the thumb to the start shows the first line kept.
  ScrollPositionRecord record{0, 50, bar->GetTotal()};
  EngineEvent moved{view->GetId(), ORVALIS_EVENT_SCROLL_POSITION, uintptr_t(&record), 0};
  view->SendEvent(&moved);
  EXPECT_EQ(view->GetScrollY(), top);
  record.position = 10;
  view->SendEvent(&moved);
  EXPECT_EQ(view->GetScrollY(), top + 10);
}

}  // namespace rich_text_view_test
