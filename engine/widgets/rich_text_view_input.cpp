// The rich-text view under the mouse and keyboard: hit testing, the cursor
// over link regions, opening links, mouse and word selection with its
// highlight, and copy and paste through the system clipboard.
#include <algorithm>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/widgets/control_notify_record.h"
#include "engine/widgets/rich_inline_object.h"
#include "engine/widgets/rich_text_view.h"
#include "platform/clipboard.h"
#include "platform/input.h"
#include "platform/key_map.h"
#include "platform/process.h"

// ---- Hit testing -------------------------------------------------------

RichPoint CRichTextView::ViewToText(int32_t x, int32_t y) {
  // Without a text canvas the point already counts as relative to the text area, so only the
  // scroll is added. With a canvas at left 100 and scroll_x_ 30, a pointer at x 150 lands on text
  // x 80.
  if (!text_canvas_) return {x + scroll_x_, y + scroll_y_};
  return {int32_t(x - text_canvas_->GetLeft() + scroll_x_),
          int32_t(y - text_canvas_->GetTop() + scroll_y_)};
}

// The items of a line share its bottom edge, so y + height - line_top gives the line's height
// whichever shown item is asked. The box reaches down to the next line's top, which leaves no dead
// strip in the line spacing.
int32_t CRichTextView::BoxBottom(const RichItem* item) const {
  return NextLineTop(item->line_top, item->y + item->height - item->line_top);
}

bool CRichTextView::InBox(const RichItem* item, int32_t x, int32_t y) const {
  if (item->flags & RICH_ITEM_HIDDEN) return false;
  // Left and top edges belong to the box, right and bottom do not, so neighbours never both claim
  // a point. The sum is taken in 64 bits so that a far right item cannot overflow.
  return x >= item->x && int64_t(x) < int64_t(item->x) + Advance(item) && y >= item->line_top &&
         y < BoxBottom(item);
}

RichItem* CRichTextView::ItemAt(int32_t x, int32_t y) {
  for (RichItem* item = first_; item; item = item->next)
    if (InBox(item, x, y)) return item;
  return nullptr;
}

RichItem* CRichTextView::CaretItemAt(int32_t x, int32_t y) {
  const bool multi_line = !(view_flags_ & RICHVIEW_SINGLE_LINE);
  for (RichItem* item = first_; item; item = item->next) {
    // The caret goes before the item in its left half and after it in its right half. An item at x
    // 40 of width 10 gives itself for 44 and its successor for 45; null then means the end of the
    // text.
    if (InBox(item, x, y)) return x < item->x + item->width / 2 ? item : item->next;
    // Right of a line's end: before the line's break.
    if (multi_line && (item->flags & RICH_ITEM_LINE_BREAK) && !(item->flags & RICH_ITEM_HIDDEN) &&
        y >= item->line_top && y < BoxBottom(item))
      return item;
  }
  return nullptr;
}

// Finds the exclusive end of a selection. Unlike CaretItemAt, a point right of a line's end yields
// the first item of the next line, so the line's break falls inside the selection.
RichItem* CRichTextView::SelectionEndAt(int32_t x, int32_t y) {
  for (RichItem* item = first_; item; item = item->next) {
    if (item->line_top > y) return item;
    if (InBox(item, x, y)) return x < item->x + item->width / 2 ? item : item->next;
  }
  return nullptr;
}

RichItem* CRichTextView::LastItemOfLine(RichItem* item) {
  if (!item) return nullptr;
  while (item->next && item->next->line_top == item->line_top) item = item->next;
  return item;
}

// Null stands for the position after the last item, hence last_. In an empty list both first_ and
// the item are null, and the first test answers null.
RichItem* CRichTextView::ItemBefore(const RichItem* item) {
  if (item == first_) return nullptr;
  if (!item) return last_;
  for (RichItem* at = first_; at; at = at->next)
    if (at->next == item) return at;
  return nullptr;
}

// Null counts as the position behind every item: it precedes nothing, and any item precedes it.
bool CRichTextView::Precedes(const RichItem* a, const RichItem* b) const {
  if (a == b || !a) return false;
  if (!b) return true;
  for (const RichItem* at = a->next; at; at = at->next)
    if (at == b) return true;
  return false;
}

uint32_t CRichTextView::LinkRegionOf(const RichItem* item) {
  if (!item || !(item->flags & RICH_ITEM_LINK) || link_regions_.empty()) return 0;
  // The last region start at or before the item.
  uint32_t link = 0;
  // Walks from the head because only the first item of a region is a key in link_regions_; a later
  // item of the link takes the last start passed on the way.
  for (const RichItem* at = first_; at; at = at->next) {
    if (at->flags & RICH_ITEM_LINK_FIRST) {
      auto found = link_regions_.find(const_cast<RichItem*>(at));
      if (found != link_regions_.end()) link = found->second;
    }
    // Tested after the lookup, so an item that itself starts a region finds its own link.
    if (at == item) break;
  }
  return link;
}

// ---- Cursor and links --------------------------------------------------

void CRichTextView::SetHandCursor() { SetControlCursor(this, true); }

void CRichTextView::SetArrowCursor() { SetControlCursor(this, false); }

void CRichTextView::OnMouseMove(int32_t x, int32_t y) {
  const RichPoint p = ViewToText(x, y);
  RichItem* item = ItemAt(p.x, p.y);
  // The cast of a null pointer is null, so a failed lookup and an object that is no link both take
  // the path below that ends the hover.
  auto* link = dynamic_cast<CLinkItem*>(FindObjectById(LinkRegionOf(item)));
  if (link) {
    // Compared by id, so moving about within one link sends neither OnEnter nor OnLeave again. On
    // a change the old link is left before the new one is entered.
    if (link->GetId() != hovered_link_) {
      if (auto* old = dynamic_cast<CLinkItem*>(FindObjectById(hovered_link_))) old->OnLeave(x, y);
      link->OnEnter(x, y);
    }
    SetHandCursor();
    hovered_link_ = link->GetId();
    return;
  }
  SetArrowCursor();
  if (auto* old = dynamic_cast<CLinkItem*>(FindObjectById(hovered_link_))) old->OnLeave(x, y);
  hovered_link_ = 0;
}

void CRichTextView::OnMouseDown(int32_t x, int32_t y) {
  SetFocusObject(FocusId());
  // This press belongs to a double click already handled. Going on would clear the word that
  // OnDoubleClick has just selected, so it only takes the focus.
  if (press_of_double_click_) {
    press_of_double_click_ = false;
    return;
  }
  const RichPoint p = ViewToText(x, y);
  // The link is the one under the pointer: the caret's item may already be
  // the character after it.
  if (auto* link = dynamic_cast<CLinkItem*>(FindObjectById(LinkRegionOf(ItemAt(p.x, p.y)))))
    link->OnClick(x, y);
  if (!(view_flags_ & RICHVIEW_SELECTABLE)) return;
  RichItem* item = CaretItemAt(p.x, p.y);
  ClearSelection();
  ShowCaretAt(item);
  // Must follow ClearSelection, which resets selecting_; without it OnMouseDrag would ignore the
  // whole drag.
  selecting_ = true;
  // Both points are in text coordinates, so the anchor stays on its character while the text
  // scrolls during the drag.
  anchor_point_ = drag_point_ = p;
}

void CRichTextView::OnMouseUp(int32_t, int32_t) {
  selecting_ = false;
  // Drops a mark that no second press has used up, so that the next ordinary press is not
  // swallowed.
  press_of_double_click_ = false;
}

void CRichTextView::OpenUrl(const char* url) {
  if (url && url[0]) plat::open_with_default_handler(url);
}

// ---- Selection ---------------------------------------------------------

void CRichTextView::OnMouseDrag(int32_t x, int32_t y) {
  if (!(view_flags_ & RICHVIEW_SELECTABLE) || !selecting_) return;
  RichPoint p = ViewToText(x, y);
  // Held inside the visible text.
  const int32_t right = scroll_x_ + text_width_ - 1;
  // The last visible row, inclusive: scroll_y_ 40 and height 200 give 239.
  const int32_t bottom = scroll_y_ + text_height_ - 1;
  if (p.y < scroll_y_) {
    p = {scroll_x_, scroll_y_};
  } else if (p.y > bottom) {
    p = {right, bottom};
  }
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow, when the text area has no width.
  p.x = std::clamp(p.x, scroll_x_, std::max(scroll_x_, right));
  // At an edge the text scrolls under the pointer, once per drag event.
  if (p.y == scroll_y_) {
    ScrollUp();
    // ScrollUp may have changed scroll_y_, so the point is put back on the new top edge.
    p.y = scroll_y_;
  } else if (p.y == bottom) {
    ScrollDown();
    p.y = scroll_y_ + text_height_ - 1;
  }
  // Half the font size per event, but at least one pixel: size 12 moves by 6, size 1 still by 1.
  const int32_t step = std::max(1, format_.size / 2);
  if (p.x == scroll_x_ && scroll_x_ > 0) {
    scroll_x_ = std::max(0, scroll_x_ - step);
    RequestRedraw();
  } else if (p.x == right && scroll_x_ + text_width_ < content_width_) {
    scroll_x_ = std::min(scroll_x_ + step, content_width_ - text_width_);
    RequestRedraw();
  }
  drag_point_ = p;
  UpdateSelection();
}

void CRichTextView::UpdateSelection() {
  RichItem* from = CaretItemAt(anchor_point_.x, anchor_point_.y);
  RichItem* to = SelectionEndAt(drag_point_.x, drag_point_.y);
  // Dragging backwards puts the end before the start. The swap keeps the range in list order,
  // which the walks in DrawSelection and GetSelectedText rely on.
  if (Precedes(to, from)) std::swap(from, to);
  HighlightRange(from, to);
}

void CRichTextView::HighlightRange(RichItem* from, RichItem* to) {
  HideCaret();
  selection_start_ = from;
  selection_end_ = to;
  // Shown before drawing, because DrawSelection returns at once on an invisible canvas.
  if (selection_canvas_) selection_canvas_->Show();
  DrawSelection();
}

void CRichTextView::DrawSelection() {
  if (!selection_canvas_ || !selection_canvas_->IsVisible()) return;
  // Empty before and after, the selection changes nothing on the screen (a
  // line received under it is no reason to paint it again).  The caret,
  // riding on the canvas, is painted with it.
  const bool any = HasSelection();
  if (!any && !selection_drawn_ && !caret_canvas_) return;
  // Remembers whether a highlight was painted, so that a selection that has become empty is still
  // painted once more to wipe it off.
  selection_drawn_ = any;
  selection_canvas_->Clear();
  if (any) {
    const int64_t view_bottom = int64_t(scroll_y_) + text_height_;
    for (RichItem* item = selection_start_; item && item != selection_end_; item = item->next) {
      if (item->flags & RICH_ITEM_HIDDEN) continue;
      // Lines run downwards, so the first one below the view ends the walk.
      if (item->line_top >= view_bottom) break;
      const int32_t left = item->x - scroll_x_;
      const int32_t top = item->line_top - scroll_y_;
      // Less one, so that neighbours do not share a column: left 10 and advance 8 end at 17, and
      // the next item begins at 18.
      selection_canvas_->DrawRect(left, top, left + Advance(item) - 1,
                                  BoxBottom(item) - scroll_y_ - 1, true);
    }
  }
  selection_canvas_->Invalidate();
}

// Also ends a running drag. The hidden canvas keeps DrawSelection idle until HighlightRange shows
// it again.
void CRichTextView::ClearSelection() {
  if (selection_canvas_) {
    selection_canvas_->Hide();
    selection_canvas_->Clear();
    selection_canvas_->Invalidate();
  }
  selection_drawn_ = false;
  selection_start_ = selection_end_ = nullptr;
  selecting_ = false;
}

void CRichTextView::OnDoubleClick(int32_t x, int32_t y) {
  if (!(view_flags_ & RICHVIEW_SELECTABLE)) return;
  // The engine raises the second press after the double click itself.
  press_of_double_click_ = true;
  ClearSelection();
  const RichPoint p = ViewToText(x, y);
  RichItem* item = ItemAt(p.x, p.y);
  if (!item) return;
  if (item->flags & RICH_ITEM_DOUBLE_BYTE) {
    // A Chinese character is a word of its own.
    anchor_point_ = {item->x, item->line_top};
    // The end point is where the next item stands or, after the last item, this item's right edge,
    // to match the exclusive end given to HighlightRange.
    drag_point_ = item->next ? RichPoint{item->next->x, item->next->line_top}
                             : RichPoint{item->x + Advance(item), item->line_top};
    HighlightRange(item, item->next);
  } else {
    SelectWord(item);
  }
  selecting_ = false;
}

void CRichTextView::SelectWord(RichItem* item) {
  auto word_end = [](const RichItem* at) {
    return (at->flags & RICH_ITEM_LINE_BREAK) ||
           ((at->flags & RICH_ITEM_SINGLE_BYTE) && at->content.bytes[0] == ' ');
  };
  if (!item) return;
  // A space or line break is selected alone, since it belongs to no word.
  if (word_end(item)) {
    HighlightRange(item, item->next);
    return;
  }
  // Each word end before the item moves the start just past it. In "one two" with the click on
  // "w", the space moves the start to "t", and the end runs on to null, the end of the text.
  RichItem* start = first_;
  for (RichItem* at = first_; at && at != item; at = at->next)
    if (word_end(at)) start = at->next;
  RichItem* end = item;
  while (end && !word_end(end)) end = end->next;
  anchor_point_ = {start->x, start->line_top};
  drag_point_ = end ? RichPoint{end->x, end->line_top} : RichPoint{last_->x + Advance(last_),
                                                                    last_->line_top};
  HighlightRange(start, end);
}

// ---- Clipboard ---------------------------------------------------------

std::string CRichTextView::GetSelectedText() {
  std::string text;
  if (!HasSelection()) return text;
  // The same half-open range as the highlight, but hidden items are not skipped, so their content
  // is copied too.
  for (RichItem* item = selection_start_; item && item != selection_end_; item = item->next) {
    if (item->flags & RICH_ITEM_OBJECT) {
      // An inline object is copied as its alternative text; an id that leads to no such object
      // adds nothing.
      if (auto* object = dynamic_cast<CRichInlineObject*>(FindObjectById(item->content.object_id)))
        text += object->GetAltText();
    } else if (item->flags & RICH_ITEM_DOUBLE_BYTE) {
      text.append(item->content.bytes, 2);
    } else if (item->content.bytes[0]) {
      text += item->content.bytes[0];
    }
  }
  return text;
}

void CRichTextView::CopyToClipboard() {
  // A password view never gives its text to the clipboard, and an empty selection leaves the
  // clipboard's former content in place.
  if ((view_flags_ & RICHVIEW_PASSWORD) || selecting_ || !HasSelection()) return;
  plat::clipboard_set_text(GetSelectedText());
}

void CRichTextView::PasteFromClipboard() {
  const auto text = plat::clipboard_get_text();
  if (text && !text->empty()) InsertMarkup(text->c_str());
}

void CRichTextView::OnViewKeyDown(uint32_t key) {
  if (key == 'C' && ControlHeld() && !selecting_) CopyToClipboard();
}

bool CRichTextView::ControlHeld() const {
  // Either source is enough: the view's own key state or the one the platform reports now.
  return key_control_ || plat::key_down(plat::vk::control);
}

void CRichTextView::ListenOnBody(uint32_t trigger, bool on) {
  CEngineObject* body = GetBody();
  if (on)
    body->AddListener(trigger, GetId(), trigger, 0, 0);  // never doubled
  else
    body->RemoveListener(trigger);
}

// The listeners and the flag change together: the body's events bring the mouse and keys here, and
// the flag is what the press, drag and double-click handlers test.
void CRichTextView::EnableSelection(bool on) {
  for (uint32_t trigger : {ORVALIS_EVENT_LBUTTON_DOWN, ORVALIS_EVENT_LBUTTON_UP,
                           ORVALIS_EVENT_LDRAG_MOVE, ORVALIS_EVENT_LBUTTON_DBLCLK,
                           ORVALIS_EVENT_KEY_DOWN})
    ListenOnBody(trigger, on);
  if (on)
    view_flags_ |= RICHVIEW_SELECTABLE;
  else
    view_flags_ &= ~RICHVIEW_SELECTABLE;
}
