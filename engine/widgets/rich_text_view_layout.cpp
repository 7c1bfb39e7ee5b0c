// The rich-text view's layout: wrapped and single-line placement, the
// content metrics, the text area, scrolling and following the end.
#include <algorithm>
#include <cmath>

#include "engine/core/canvas_object.h"
#include "engine/widgets/rich_text_view.h"

int32_t CRichTextView::NextLineTop(int32_t top, int32_t h) const {
  // A negative spacing is a fixed gap in pixels, any other a multiple of the line height. With top
  // 100 and height 20, -5 gives 125 and 1 gives 140.
  if (line_spacing_ < 0) return int32_t(int64_t(top) + h + int64_t(-line_spacing_));
  return int32_t(double(top) + h + h * line_spacing_);
}

// Gives the items from `from` up to `end` their places on the line at `top`
// of height `h`, from `x` on: all share the line's bottom edge, and a hidden
// item stands on its predecessor's place.
void CRichTextView::PlaceLine(RichItem* from, RichItem* end, int32_t x, int32_t top, int32_t h) {
  const RichItem* prev = nullptr;
  for (RichItem* item = from; item && item != end; item = item->next) {
    if (item->flags & RICH_ITEM_HIDDEN) {
      // A hidden item adds no advance. As prev may itself be hidden, a run of them all stand on
      // the same place.
      item->x = prev ? prev->x : x;
      item->y = prev ? prev->y : top;
      item->line_top = top;
    } else {
      item->x = x;
      // Aligned to the bottom: top 100, line height 20 and item height 12 give y 108.
      item->y = top + h - item->height;
      item->line_top = top;
      x += Advance(item);
      content_width_ = std::max(content_width_, x);
    }
    prev = item;
  }
}

// Places `count` items from the cursor on and returns the cursor after them. With width 100 and
// three items of 40, two reach 80, the third would reach 120 and opens the next line, and the
// returned x is 40. open_line_first_ and line_height_ carry an unfinished line over to the next
// call.
RichPoint CRichTextView::LayoutItems(int32_t x, int32_t y, RichItem* first, int32_t count) {
  if (view_flags_ & RICHVIEW_SINGLE_LINE) return LayoutSingleLine(x, y, first, count);
  // The open line the cursor continues, if any, and its height so far.
  RichItem* line_first = open_line_first_ && open_line_first_ != first ? open_line_first_ : nullptr;
  int32_t h = line_first ? line_height_ : 0;
  if (!line_first) x = x < 0 ? 0 : x;
  RichItem* item = first;
  int32_t left = count;
  while (item && left > 0) {
    // Gather one line: the items that fit from x on.
    const int32_t former_h = h;
    const int32_t start_x = x;
    RichItem* start = item;
    int32_t run_x = x;
    int32_t taken = 0;
    bool closed = false;
    while (item && left > 0) {
      // Hidden items are not measured, yet they use up the count and stay in the run handed to
      // PlaceLine.
      if (item->flags & RICH_ITEM_HIDDEN) {
        item = item->next;
        --left;
        continue;
      }
      const int32_t advance = Advance(item);
      // An empty line takes its first item however wide it is; otherwise an item wider than the
      // area would be pushed on forever.
      const bool line_empty = run_x == 0 && !line_first && taken == 0;
      if (int64_t(run_x) + advance > text_width_ && !line_empty) {
        closed = true;  // the item opens the next line
        break;
      }
      run_x += advance;
      ++taken;
      h = std::max<int32_t>(h, item->height);
      // The break is read after its item is taken, so it stays on the line it ends.
      const bool breaks = item->flags & RICH_ITEM_LINE_BREAK;
      item = item->next;
      --left;
      // An item wider than the whole area stands alone on its line.
      if (breaks || advance > text_width_) {
        closed = true;
        break;
      }
    }
    if (line_first && h > former_h) {
      // A taller item joined a line already placed: place it all again.
      PlaceLine(line_first, item, 0, y, h);
      // The items placed earlier have moved down to the new bottom edge, so the marker goes back
      // to just above this line.
      LowerRedrawMarker(0, y - 1);
    } else if (line_first) {
      // The earlier items keep their places; the new ones share the bottom.
      PlaceLine(start, item, start_x, y, h);
    } else {
      PlaceLine(start, item, start_x, y, h);
    }
    if (closed) {
      // Only closed lines are counted; the one still open is not.
      ++line_count_;
      y = NextLineTop(y, h);
      x = 0;
      h = 0;
      line_first = nullptr;
    } else {
      x = run_x;
      // The items ran out before the line was full. Its first item is kept, so a later call can
      // continue the line and, if it grows taller, place it again.
      if (!line_first) line_first = start;
    }
  }
  open_line_first_ = line_first;
  line_height_ = h;
  return {x, y};
}

RichPoint CRichTextView::LayoutSingleLine(int32_t x, int32_t y, RichItem* first, int32_t count) {
  line_height_ = text_height_;
  RichItem* item = first;
  const RichItem* prev = nullptr;
  for (int32_t left = count; item && left > 0; --left, prev = item, item = item->next) {
    item->line_top = y;
    if (item->flags & RICH_ITEM_HIDDEN) {
      item->x = prev ? prev->x : x;
      item->y = prev ? prev->y : y;
      continue;
    }
    item->x = x;
    // One pixel above the area's lower edge, but never above 0: y 0, area 30 and item 20 give 9,
    // while an item of 30 gives 0 and not -1.
    item->y = std::max(0, y + text_height_ - item->height - 1);
    x += Advance(item);
    content_width_ = std::max(content_width_, x);
  }
  // The whole list is one line here, so the open line begins at the head whatever batch was
  // placed.
  open_line_first_ = first_;
  return {x, y};
}

// Takes the metrics from the places the items already have and moves nothing.
void CRichTextView::Recount() {
  line_count_ = 0;
  content_width_ = 0;
  item_count_ = 0;
  const RichItem* shown = nullptr;
  int32_t bottom = first_line_top_;
  for (const RichItem* item = first_; item; item = item->next) {
    ++item_count_;
    if (item->flags & RICH_ITEM_HIDDEN) continue;
    // Counts the changes from one line to the next, so three lines of shown items give 2.
    if (shown && item->line_top != shown->line_top) ++line_count_;
    content_width_ = std::max(content_width_, item->x + Advance(item));
    bottom = item->y + item->height;
    shown = item;
  }
  content_height_ = first_ ? bottom - first_line_top_ : 0;
  if (view_flags_ & RICHVIEW_SINGLE_LINE) line_count_ = 0;
}

RichItem* CRichTextView::FindLineAt(int32_t y) {
  for (RichItem* item = first_; item; item = item->next) {
    if (item->flags & RICH_ITEM_HIDDEN) continue;
    // Items of a line share their bottom edge, so the first hit is the first shown item of its
    // line. A y in the gap between two lines gives the lower one, and a y past the text gives
    // null.
    if (item->y + item->height > y) return item;
  }
  return nullptr;
}

RichItem* CRichTextView::TopLine() {
  if (view_flags_ & RICHVIEW_SINGLE_LINE) return first_;
  RichItem* line = first_;
  // The walk starts from a remembered line that is not below the scroll position, to spare going
  // through the text from its head; first_ is the fallback.
  if (top_line_ && top_line_->line_top <= scroll_y_)
    line = top_line_;
  else if (prior_top_line_ && prior_top_line_->line_top <= scroll_y_)
    line = prior_top_line_;
  if (!line) return nullptr;
  // Moves only when line_top changes, so `line` stays on the first item of its line.
  for (RichItem* item = line->next; item && item->line_top <= scroll_y_; item = item->next)
    if (item->line_top != line->line_top) line = item;
  // The former top line is kept if it lies above the new one, which gives a short scroll back up a
  // near start. A prior line no longer above the new top is dropped.
  if (top_line_ && top_line_->line_top < line->line_top)
    prior_top_line_ = top_line_;
  else if (prior_top_line_ && prior_top_line_->line_top >= line->line_top)
    prior_top_line_ = nullptr;
  top_line_ = line;
  return line;
}

void CRichTextView::RelayoutAll() {
  top_line_ = prior_top_line_ = nullptr;
  if (!first_) {
    content_width_ = content_height_ = 0;
    scroll_y_ = first_line_top_;
    return;
  }
  // Looked up while the old places still hold. After the layout its new line_top becomes the
  // scroll position, so the same text stays at the top of the view.
  RichItem* anchor = FindLineAt(scroll_y_);
  const int32_t old_width = content_width_;
  next_x_ = 0;
  next_y_ = first_line_top_;
  line_count_ = 0;
  line_height_ = 0;
  // Left set, it would make LayoutItems continue a line of the old layout instead of starting
  // afresh.
  open_line_first_ = nullptr;
  content_width_ = 0;
  int32_t count = 0;
  for (RichItem* item = first_; item; item = item->next) ++count;
  const RichPoint next = LayoutItems(next_x_, next_y_, first_, count);
  next_x_ = next.x;
  next_y_ = next.y;
  if (anchor) scroll_y_ = anchor->line_top;
  content_height_ = last_->y + last_->height - first_line_top_;
  if (view_flags_ & RICHVIEW_SINGLE_LINE)
    content_width_ = std::max(last_->x + Advance(last_), old_width);
  else
    content_width_ = text_width_;
  TrimToMaxLines();
  // Text shorter than the area can put MaxScrollY below the first line's top; the inner max keeps
  // the bounds in order for std::clamp.
  if (!(view_flags_ & RICHVIEW_SINGLE_LINE))
    scroll_y_ = std::clamp(scroll_y_, first_line_top_, std::max(first_line_top_, MaxScrollY()));
  AutoScroll();
}

void CRichTextView::ResizeTextArea(int32_t width, int32_t height) {
  if (!text_canvas_ || width <= 0 || height <= 0) return;
  const double cx = GetX() + text_offset_x_;
  const double cy = GetY() + text_offset_y_;
  // Vertical bar beside the text; horizontal bar below it; else the whole.
  if ((view_flags_ & RICHVIEW_SCROLL_BARS) && vbar_ && vbar_shown_ &&
      BarThickness(true) < width) {
    // Positions are centres. With width 300 and a bar of 16 the text gets 284 and its centre moves
    // left by 8; the bar's centre lies at cx + 142, so its right edge meets the whole area's at cx
    // + 150.
    const int32_t b = BarThickness(true);
    text_width_ = width - b;
    text_height_ = height;
    text_canvas_->MoveTo(cx - b / 2.0, cy);
    PlaceBar(true, text_canvas_->GetX() + text_width_ / 2.0 + b / 2.0, cy, b, height);
  } else if ((view_flags_ & RICHVIEW_SCROLL_BARS) && hbar_ && hbar_shown_ &&
             BarThickness(false) < height) {
    // Reached only when no vertical bar was placed; the thickness test leaves the text at least
    // one pixel of height.
    const int32_t b = BarThickness(false);
    text_width_ = width;
    text_height_ = height - b;
    text_canvas_->MoveTo(GetX(), GetY() - b / 2.0);
    PlaceBar(false, GetX(), text_canvas_->GetY() + text_height_ / 2.0 + b / 2.0, width, b);
  } else {
    text_width_ = width;
    text_height_ = height;
    text_canvas_->MoveTo(cx, cy);
  }
  for (CCanvasObject* canvas : {text_canvas_, selection_canvas_}) {
    if (!canvas) continue;
    canvas->ScalePixels(text_width_, text_height_);
    canvas->Resize(text_width_, text_height_);
    canvas->Clear();
  }
  // Must come before RelayoutAll, which places the items by the sizes stored here.
  RefitObjects();
  UpdateTextClip();
  // Four bytes per pixel, multiplied as size_t so that a large area does not overflow 32 bits.
  pixel_cache_bytes_ = size_t(text_width_) * size_t(text_height_) * 4;
  pixel_cache_.reset(new uint8_t[pixel_cache_bytes_]());
  // The new buffer is blank, so no scroll origin may count as held in it.
  cache_origin_ = RICHVIEW_NO_CACHE;
  RelayoutAll();
  UpdateTextClip();
  DoRedraw(false);
}

void CRichTextView::RefitObjects() {
  for (RichItem* item = first_; item; item = item->next) {
    if (!(item->flags & RICH_ITEM_OBJECT)) continue;
    CEngineObject* object = FindObjectById(item->content.object_id);
    if (!object) continue;
    // The object is told the area's new size first; the size it then reports is copied into the
    // item for the layout.
    EngineEvent fit{object->GetId(), RICHVIEW_EVENT_FIT_OBJECT, uintptr_t(text_width_),
                    uintptr_t(text_height_)};
    object->SendEvent(&fit);
    // Clamped before narrowing, as the item holds 16 bits: 70000 becomes 65535 and does not wrap
    // to 4464.
    item->width = uint16_t(std::clamp(object->GetWidth(), 0.0, double(UINT16_MAX)));
    item->height = uint16_t(std::clamp(object->GetHeight(), 0.0, double(UINT16_MAX)));
  }
}

RECT CRichTextView::GetTextRect() {
  RECT rect{0, 0, 0, 0};
  if (!text_canvas_) return rect;
  const double cx = text_canvas_->GetX(), cy = text_canvas_->GetY();
  // Halves are rounded up so that an odd size loses no column: width 101 around centre 200 gives
  // 149 to 251.
  const int32_t half_w = (text_width_ + 1) / 2, half_h = (text_height_ + 1) / 2;
  rect.left = int32_t(cx - half_w);
  rect.top = int32_t(cy - half_h);
  rect.right = int32_t(cx + half_w);
  rect.bottom = int32_t(cy + half_h);
  return rect;
}

void CRichTextView::UpdateTextClip() {
  if (!text_canvas_) return;
  const RECT rect = GetTextRect();
  text_canvas_->SetClipRect(rect);
  // Attached objects get the same clip as the text, so they are cut off at its edges; ids that
  // find no object are passed over.
  for (uint32_t id : attached_objects_)
    if (CEngineObject* object = FindObjectById(id)) object->SetClipRect(rect);
}

void CRichTextView::MoveTo(double x, double y) {
  CPanelObject::MoveTo(x, y);
  // The clip is computed from the canvas's position, so it has to be renewed after the move.
  UpdateTextClip();
}

void CRichTextView::MoveBy(double dx, double dy) {
  CPanelObject::MoveBy(dx, dy);
  UpdateTextClip();
}

void CRichTextView::ScaleBy(double sx, double sy) {
  CPanelObject::ScaleBy(sx, sy);
  // The size is read after the base class has scaled, and the text is wrapped anew to it.
  ResizeTextArea(int32_t(GetWidth()), int32_t(GetHeight()));
}

void CRichTextView::SetDraggable(bool on) {
  CPanelObject::SetDraggable(on);
  if (on && background_)
    background_->AddListener(ORVALIS_EVENT_LDRAG_MOVE, GetId(), ORVALIS_EVENT_DRAG_MOVE, 0, 0);
}

// ---- Scrolling ---------------------------------------------------------

void CRichTextView::ScrollTo(int32_t position) {
  // The position is horizontal in a single-line view and vertical otherwise. Content smaller than
  // the area goes back to its start, since the clamp needs an upper bound not below the lower.
  if (view_flags_ & RICHVIEW_SINGLE_LINE) {
    if (content_width_ < text_width_)
      scroll_x_ = 0;
    else
      scroll_x_ = std::clamp(position, 0, content_width_ - text_width_);
  } else if (content_height_ < text_height_) {
    scroll_y_ = first_line_top_;
  } else {
    scroll_y_ = std::clamp(position, first_line_top_, MaxScrollY());
  }
  RequestRedraw();
}

void CRichTextView::ScrollUp() {
  if (view_flags_ & RICHVIEW_SINGLE_LINE) {
    if (scroll_x_ > 0) ScrollTo(scroll_x_ - text_width_);
    return;
  }
  if (scroll_y_ <= first_line_top_) return;
  const RichItem* line = FindLineAt(scroll_y_);
  if (!line) return;
  // The height of the line at the top of the view, without its spacing. Three such steps are
  // taken: height 20 moves from 100 to 40.
  const int32_t step = line->y + line->height - line->line_top;
  ScrollTo(std::max(first_line_top_, scroll_y_ - 3 * step));
}

void CRichTextView::ScrollDown() {
  if (view_flags_ & RICHVIEW_SINGLE_LINE) {
    // May overshoot the end; ScrollTo holds it to the last full view.
    if (content_width_ >= text_width_) ScrollTo(scroll_x_ + text_width_);
    return;
  }
  if (content_height_ < text_height_ || scroll_y_ >= MaxScrollY()) return;
  const RichItem* line = FindLineAt(scroll_y_);
  if (!line) return;
  const int32_t step = line->y + line->height - line->line_top;
  ScrollTo(std::min(MaxScrollY(), scroll_y_ + 3 * step));
}

void CRichTextView::ScrollToTop() {
  if (scroll_y_ == first_line_top_) return;
  scroll_y_ = first_line_top_;
  RequestRedraw();
}

// Rounds up to an item's left edge, so that no character is cut at the left: with items at 0, 12
// and 24, x 15 gives 24. With no item that far right, x comes back as it was.
int32_t CRichTextView::WholeCharacterScrollX(int32_t x) const {
  if (!(view_flags_ & RICHVIEW_SINGLE_LINE) || x <= 0) return x;
  for (const RichItem* item = first_; item; item = item->next)
    if (item->x >= x) return item->x;
  return x;
}

void CRichTextView::ScrollToEnd() {
  if (view_flags_ & RICHVIEW_SINGLE_LINE) {
    if (content_width_ >= text_width_)
      scroll_x_ = WholeCharacterScrollX(content_width_ - text_width_);
  } else if (content_height_ >= text_height_) {
    scroll_y_ = MaxScrollY();
  }
  RequestRedraw();
}

void CRichTextView::AutoScroll() {
  if (view_flags_ & RICHVIEW_AUTO_HEIGHT) {
    if (content_height_ < GetViewHeight() - GetHeight() && content_height_ != text_height_ &&
        content_height_ > 0) {
      // Read before the resize, which works around the centre; the move below then puts the top
      // edge back, so the view grows downwards.
      const double top = GetTop();
      // This runs RelayoutAll, which calls back here; the test against text_height_ stops the
      // nested call once both heights agree.
      ResizeTextArea(text_width_, content_height_);
      MoveTo(GetX(), top + GetHeight() / 2);
      Invalidate();
      return;
    }
  }
  if (!(view_flags_ & RICHVIEW_FOLLOW)) return;
  if (view_flags_ & RICHVIEW_SINGLE_LINE) {
    const int32_t end = caret_item_ ? caret_item_->x + caret_item_->width : content_width_;
    // Scrolls only when the end has reached the right edge: end 210, width 100 and scroll 100 aim
    // at 112, then go on to the next whole character.
    if (end - scroll_x_ >= text_width_) scroll_x_ = WholeCharacterScrollX(end - text_width_ + 2);
    return;
  }
  // No caret item means the caret is behind the last item, so the end of the text is followed.
  if (!caret_item_) {
    ScrollToEnd();
    return;
  }
  const int32_t top = caret_item_->line_top;
  const int32_t bottom = caret_item_->y + caret_item_->height;
  // A caret line wholly in view causes no scrolling; one cut off at either edge is brought to the
  // top, as far as ScrollTo's limits allow.
  if (top < scroll_y_ || bottom > scroll_y_ + text_height_) ScrollTo(top);
}
