// The rich-text view's caret: a blinking one-pixel column before the caret
// item, the input method's spot beside it, its movement by the arrow keys
// and deletion on either side of it.
#include <algorithm>
#include <cstdint>

#include "engine/core/canvas_object.h"
#include "engine/core/game_core.h"
#include "engine/widgets/rich_text_view.h"
#include "platform/input.h"

namespace {

// Keeps caret_item_, the item the caret stands before; null puts it after the last item, or at the
// start of an empty text. Movement and deletion change that pointer and the scroll offsets, and
// ShowCaretAt turns them into a place on screen. A redraw calls ShowCaretAt again with caret_item_
// while the caret is visible, so the pointer has to be set before a redraw is asked for.
constexpr uint32_t kCaretLink = 0x1C0A3;
constexpr int32_t kCaretInitialHeight = 10;
constexpr uint32_t kBlinkMs = 500;

}  // namespace

// Does nothing when a caret exists or the selection canvas, its parent, has not been made yet. The
// caret stays hidden until ShowCaretAt places it.
void CRichTextView::CreateCaret() {
  if (caret_canvas_ || !selection_canvas_) return;
  caret_canvas_ = CreateCanvas(1, kCaretInitialHeight, format_.colour);
  if (!caret_canvas_) return;
  caret_canvas_->SetZ(selection_canvas_->GetZ() + 0.01);
  caret_canvas_->SetClipRect(GetTextRect());
  selection_canvas_->AddChild(caret_canvas_, kCaretLink);
  caret_canvas_->Hide();
}

bool CRichTextView::IsCaretShown() { return caret_canvas_ && caret_canvas_->IsVisible(); }

// The item is recorded even when there is no canvas to show it on.
void CRichTextView::ShowCaretAt(RichItem* item) {
  caret_item_ = item;
  if (!caret_canvas_ || !text_canvas_) return;
  const int32_t left = int32_t(text_canvas_->GetLeft());
  const int32_t text_top = int32_t(text_canvas_->GetTop());
  int32_t x = left + 1;
  // These are the values for a text without items: the caret stands at the first line's top.
  int32_t top = text_top + first_line_top_ - scroll_y_;
  int32_t h = (view_flags_ & RICHVIEW_SINGLE_LINE) ? text_height_ : format_.size;
  if (item) {
    x = left + item->x - scroll_x_;
    top = text_top + item->line_top - scroll_y_;
    // The caret reaches from the line's top to the item's bottom: line top 40, y 44 and height 16
    // give 20 rows.
    h = item->y + item->height - item->line_top;
  } else if (last_ && !(view_flags_ & RICHVIEW_SINGLE_LINE) &&
             (last_->flags & RICH_ITEM_LINE_BREAK)) {
    // After a final line break the caret opens the next line, where the next
    // character will go.
    h = last_->y + last_->height - last_->line_top;
    top = text_top + NextLineTop(last_->line_top, h) - scroll_y_;
  } else if (last_) {
    x = left + last_->x + last_->width - scroll_x_;
    top = text_top + last_->line_top - scroll_y_;
    h = last_->y + last_->height - last_->line_top;
  }
  h = std::max(h, 1);
  caret_canvas_->ScalePixels(1, h);
  caret_canvas_->Resize(1, h);
  caret_canvas_->SetFillColour(format_.colour);
  caret_canvas_->Clear();
  caret_canvas_->SetClipRect(GetTextRect());
  caret_canvas_->Show();
  // MoveTo takes the centre, so half the size is added, rounded up: a height of 15 adds 8, the
  // width of 1 adds 1.
  caret_canvas_->MoveTo(x + 1, top + h - h / 2);
  caret_canvas_->Invalidate();
  // A fresh caret starts shown, then blinks.
  CancelActionsOf(caret_canvas_->GetId());
  // The cancelled fade may have stopped half way, so full alpha is put back.
  caret_canvas_->SetAlpha(1.0);
  StartFade(caret_canvas_, -1.0, -1, kBlinkMs, 1.0, 0.0, nullptr);
  if (GetCore()) {
    RECT view{};
    GetViewRect(&view);
    plat::set_ime_spot(GetCore()->GetWindowHandle(),
                       plat::Point{x + int32_t(view.left), top + int32_t(view.top)});
  }
}

// The blink is cancelled first, so that no fade goes on working on a hidden caret.
void CRichTextView::HideCaret() {
  if (!caret_canvas_) return;
  CancelActionsOf(caret_canvas_->GetId());
  caret_canvas_->Hide();
  caret_canvas_->Invalidate();
}

void CRichTextView::OnFocusLost() {
  caret_item_ = nullptr;
  HideCaret();
  if (view_flags_ & RICHVIEW_HIDE_ON_FOCUS_LOST) {
    Hide();
    Invalidate();
  }
}

// ---- Movement ----------------------------------------------------------

void CRichTextView::MoveCaretLeft() {
  if (selecting_) return;
  if (HasSelection()) {
    // Read before ClearSelection, which ends the selection these fields describe.
    RichItem* start = selection_start_;
    ClearSelection();
    ShowCaretAt(start);
    return;
  }
  // In an empty text both pointers are null, so this test covers that case too.
  if (!IsCaretShown() || caret_item_ == first_) return;
  RichItem* item = ItemBefore(caret_item_);
  if (!item) return;
  caret_item_ = item;
  if (item->x < scroll_x_) {
    scroll_x_ = item->x;
    RequestRedraw();
  } else if (item->line_top < scroll_y_) {
    ScrollUp();
  } else {
    ShowCaretAt(item);
  }
}

void CRichTextView::MoveCaretRight() {
  if (selecting_) return;
  if (HasSelection()) {
    RichItem* end = selection_end_;
    ClearSelection();
    ShowCaretAt(end);
    return;
  }
  if (!IsCaretShown() || !caret_item_) return;
  RichItem* passed = caret_item_;
  RichItem* item = passed->next;
  caret_item_ = item;
  if (!item) {
    ScrollToEnd();
    ShowCaretAt(nullptr);
  } else if (view_flags_ & RICHVIEW_SINGLE_LINE) {
    // The caret stands at the passed item's right edge; keep two pixels of
    // room beyond it.
    const int32_t edge = passed->x + passed->width;
    if (edge + 2 > scroll_x_ + text_width_) {
      // With an edge at 205, a width of 200 and no scroll yet, 207 exceeds 200 and the offset
      // asked for is 7.
      scroll_x_ = WholeCharacterScrollX(edge + 2 - text_width_);
      RequestRedraw();
    } else {
      ShowCaretAt(item);
    }
  } else if (item->y + item->height > scroll_y_ + text_height_) {
    ScrollDown();
  } else {
    ShowCaretAt(item);
  }
}

// The item of the line starting at `line_first` under column x, or the
// line's last item when the line is shorter.
static RichItem* ItemOnLine(RichItem* line_first, int32_t x) {
  // The comparison is strict: with items at 0 and 10, each 10 wide, column 10 finds the second.
  // Hidden items are passed over unless one ends the line.
  RichItem* item = line_first;
  for (; item; item = item->next) {
    if (!(item->flags & RICH_ITEM_HIDDEN) && x < item->x + item->width + item->extra_advance)
      return item;
    if (!item->next || item->next->line_top != line_first->line_top) return item;
  }
  return item;
}

void CRichTextView::MoveCaretUp() {
  if (selecting_ || !first_) return;
  if (HasSelection()) {
    caret_item_ = selection_start_;
    ClearSelection();
  }
  // The caret's column and line top; after a final line break the caret
  // stands on a line of its own below the break's.
  int64_t line_top = INT64_MAX;
  // After a final line break both values stay as set here: each line then counts as above, and the
  // caret goes to the start of the last one.
  int32_t x = 0;
  if (caret_item_) {
    line_top = caret_item_->line_top;
    x = caret_item_->x;
  } else if ((view_flags_ & RICHVIEW_SINGLE_LINE) || !(last_->flags & RICH_ITEM_LINE_BREAK)) {
    line_top = last_->line_top;
    x = last_->x + last_->width;
  }
  // The first item of the line above the caret's.
  RichItem* previous = nullptr;
  // Needs line tops that never decrease along the list. With tops 0, 0, 20, 20, 40 and the caret
  // at 40, it stops on the first item at 20.
  for (RichItem* at = first_; at && at->line_top < line_top; at = at->next)
    if (!previous || at->line_top != previous->line_top) previous = at;
  if (!previous) {
    ShowCaretAt(caret_item_);
    return;
  }
  RichItem* target = ItemOnLine(previous, x);
  caret_item_ = target;
  if (target->line_top < scroll_y_) ScrollUp();
  ShowCaretAt(target);
}

void CRichTextView::MoveCaretDown() {
  if (selecting_ || !first_) return;
  if (HasSelection()) {
    caret_item_ = selection_end_;
    ClearSelection();
  }
  RichItem* target = nullptr;
  if (caret_item_) {
    // The column comes from the current item on each press, so passing through a shorter line
    // loses the earlier column.
    const int32_t x = caret_item_->x;
    RichItem* next_line = caret_item_->next;
    while (next_line && next_line->line_top == caret_item_->line_top) next_line = next_line->next;
    if (next_line)
      target = ItemOnLine(next_line, x);
  }
  // From the last line, or from the end itself, the caret goes behind the last item.
  if (!target) {
    caret_item_ = nullptr;
    ScrollToEnd();
    ShowCaretAt(nullptr);
    return;
  }
  caret_item_ = target;
  if (target->y + target->height > scroll_y_ + text_height_) ScrollDown();
  ShowCaretAt(target);
}

// ---- Deleting ----------------------------------------------------------

void CRichTextView::DeleteSelection() {
  // DeleteRange takes both ends inclusively. Recounting and redrawing are left to the callers.
  RichItem* start = selection_start_;
  RichItem* end = selection_end_;
  ClearSelection();
  DeleteRange(start, end);
  ShowCaretAt(caret_item_);
}

void CRichTextView::DeleteBackward() {
  if (selecting_) return;
  if (HasSelection()) {
    DeleteSelection();
  } else {
    if (!IsCaretShown() || caret_item_ == first_) return;
    RichItem* item = ItemBefore(caret_item_);
    if (!item) return;
    // Taken before DeleteRange removes the item.
    const int32_t width = item->width;
    DeleteRange(item, item);
    // Scrolls back by the deleted width, stopping at 0: offset 30 and width 12 give 18, offset 8
    // gives 0.
    if (scroll_x_ > 0) scroll_x_ = scroll_x_ - width < 1 ? 0 : scroll_x_ - width;
  }
  Recount();
  RequestRedraw();
}

void CRichTextView::DeleteForward() {
  if (selecting_) return;
  if (HasSelection()) {
    DeleteSelection();
  } else {
    // A null caret item means the end of the text, with nothing ahead to delete.
    if (!IsCaretShown() || !caret_item_) return;
    DeleteRange(caret_item_, caret_item_);
  }
  Recount();
  RequestRedraw();
}
