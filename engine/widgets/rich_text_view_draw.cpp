// The rich-text view's drawing: coalesced redraw requests, the walk over
// the visible items with the pixel cache, and the background.
#include <algorithm>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/rich_inline_object.h"
#include "engine/widgets/scroll_bar_control.h"
#include "engine/widgets/rich_text_view.h"

uint32_t CRichTextView::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  const auto* mouse = reinterpret_cast<const MouseState*>(event->p2);
  switch (event->id) {
    case ORVALIS_EVENT_MOUSE_MOVE:
      if (mouse) OnMouseMove(mouse->x, mouse->y);
      return 1;
    case ORVALIS_EVENT_LBUTTON_DOWN:
      if (mouse) OnMouseDown(mouse->x, mouse->y);
      return 1;
    case ORVALIS_EVENT_LBUTTON_UP:
      if (mouse) OnMouseUp(mouse->x, mouse->y);
      return 1;
    case ORVALIS_EVENT_LDRAG_MOVE:
      if (mouse && (view_flags_ & RICHVIEW_SELECTABLE)) OnMouseDrag(mouse->x, mouse->y);
      return 1;
    case ORVALIS_EVENT_LBUTTON_DBLCLK:
      if (mouse) OnDoubleClick(mouse->x, mouse->y);
      return 1;
    case ORVALIS_EVENT_WHEEL_UP:
    case ORVALIS_EVENT_SCROLL_LINE_BACK:
      ScrollUp();
      return 1;
    case ORVALIS_EVENT_WHEEL_DOWN:
    case ORVALIS_EVENT_SCROLL_LINE_FORWARD:
      ScrollDown();
      return 1;
    case ORVALIS_EVENT_KEY_DOWN:
      if (mouse) {
        key_control_ = mouse->flags & MOUSE_FLAG_CONTROL;
        OnViewKeyDown(mouse->last_key_down);
        key_control_ = false;
      }
      return 1;
    case ORVALIS_EVENT_FOCUS_LOST:
      OnFocusLost();
      return 1;
    case ORVALIS_EVENT_SCROLL_POSITION:
      OnBarEvent(event);
      return 0;
    case ORVALIS_EVENT_TEXT:
    case RICHVIEW_EVENT_INSERT_TEXT:
      InsertMarkupAndFree(reinterpret_cast<char*>(event->p1));
      return 1;
    case RICHVIEW_EVENT_REDRAW:
      DoRedraw(true);
      return 1;
    case RICHVIEW_EVENT_COPY:
      CopyToClipboard();
      return 1;
    case RICHVIEW_EVENT_COMMAND:
      OnViewCommand(event->p1, event->p2);
      return 1;
    case RICHVIEW_EVENT_CLEAR:
      Clear();
      return 1;
    case RICHVIEW_EVENT_IGNORED:
      return 0;
    case RICHVIEW_EVENT_OPEN_URL: {
      // The address is a copy made for this event; it is ours to free.
      char* url = reinterpret_cast<char*>(event->p1);
      OpenUrl(url);
      FreeEventText(uintptr_t(url));
      return 0;
    }
    default:
      return CPanelObject::OnEvent(event);
  }
}

void CRichTextView::RequestRedraw() {
  if (redraw_pending_) return;
  if (!(view_flags_ & RICHVIEW_REDRAW_AT_ONCE)) {
    redraw_pending_ = true;
    const EngineEvent event{GetId(), RICHVIEW_EVENT_REDRAW, 0, 0};
    if (StartWaitFrames(RICHVIEW_REDRAW_DELAY_MS, &event)) return;
    // No action record free: draw now rather than never.
  }
  DoRedraw(true);
}

void CRichTextView::LowerRedrawMarker(int32_t x, int32_t y) {
  if (y < redraw_marker_.y || (y == redraw_marker_.y && x < redraw_marker_.x))
    redraw_marker_ = {x, y};
}

void CRichTextView::ClearTextCanvas() {
  if (text_canvas_) text_canvas_->Clear();
  for (uint32_t id : attached_objects_) {
    if (CEngineObject* object = FindObjectById(id)) object->Hide();
    if (text_canvas_) text_canvas_->RemoveChild(id);
  }
  attached_objects_.clear();
}

void CRichTextView::DoRedraw(bool use_cache) {
  redraw_pending_ = false;
  if (!text_canvas_) return;
  if (view_flags_ & RICHVIEW_CARET) use_cache = false;
  last_draw_time_ = GetTime();
  if (caret_canvas_ && caret_canvas_->IsVisible()) ShowCaretAt(caret_item_);
  // The cache holds the last drawing; it serves when the view moved by less
  // than its height, and only up or down: after a sideways scroll its
  // columns would be the wrong ones.
  // The last drawing goes into the cache by exchanging the two buffers: the
  // canvas is cleared below whatever it then holds.
  const size_t bytes = size_t(text_width_) * size_t(text_height_) * 4;
  use_cache = use_cache && scroll_x_ == cache_scroll_x_ &&
              std::abs(int64_t(scroll_y_) - cache_origin_) < text_height_ &&
              pixel_cache_bytes_ == bytes && text_canvas_->ExchangePixels(pixel_cache_, bytes);
  // Moved down the text, the rows of before above the first line that
  // changes come up whole: one copy of them, the rows under them cleared
  // and their lines drawn (or copied) as ever, and those rows alone are
  // what changed.
  const int32_t moved = use_cache ? scroll_y_ - cache_origin_ : 0;
  const int32_t kept = moved > 0 ? KeptRows(moved) : 0;
  if (kept > 0) {
    for (uint32_t id : attached_objects_) {
      if (CEngineObject* object = FindObjectById(id)) object->Hide();
      text_canvas_->RemoveChild(id);
    }
    attached_objects_.clear();
    auto* canvas = reinterpret_cast<uint32_t*>(text_canvas_->GetPixels());
    const auto* cache = reinterpret_cast<const uint32_t*>(pixel_cache_.get());
    std::memcpy(canvas, cache + size_t(moved) * size_t(text_width_),
                size_t(kept) * size_t(text_width_) * 4);
    text_canvas_->ClearRows(kept, text_height_);
  } else {
    ClearTextCanvas();
  }
  RichPoint marker = redraw_marker_;
  const int64_t bottom = int64_t(scroll_y_) + text_height_;
  // A line draws inside its box: those above the top line stay out of sight.
  // Side by side items of one size taken from the cache are copied as one
  // box, not glyph by glyph; the order of copies and drawings stays.
  const RichItem* run = nullptr;
  int32_t run_width = 0;
  auto copy_run = [&] {
    if (run) CopyCacheBox(run->x, run->y, run_width, run->height);
    run = nullptr;
  };
  for (RichItem* item = TopLine(); item && item->line_top < bottom; item = item->next) {
    const bool in_sight = int64_t(item->x) + item->width > scroll_x_ &&
                          int64_t(item->x) < int64_t(scroll_x_) + text_width_;
    if (kept > 0 && int64_t(item->line_top) - scroll_y_ < kept) {
      // Its pixels came up with the rows kept; a face is placed again.
      if (in_sight && (item->flags & RICH_ITEM_OBJECT)) DrawItem(item, false);
    } else if (in_sight) {
      const bool cached = use_cache && !(item->flags & (RICH_ITEM_HIDDEN | RICH_ITEM_OBJECT)) &&
                          InCache(item);
      if (cached && run && item->y == run->y && item->height == run->height &&
          int64_t(item->x) == int64_t(run->x) + run_width) {
        run_width += item->width;
      } else {
        copy_run();
        if (cached) {
          run = item;
          run_width = item->width;
        } else {
          DrawItem(item, use_cache);
        }
      }
    }
    marker = {item->x, item->y};
  }
  copy_run();
  redraw_marker_ = marker;
  DrawSelection();
  // Drawn from the cache, the text's pixels of before are in the cache: only
  // the text area is painted again, not the view's face and bars under and
  // beside it, and only the bands of rows that changed (a line received
  // while an earlier part is read changes nothing in sight); scrolled, the
  // screen's text moves with its rows, which are compared with the rows of
  // before that come to them, and the rows that came in are new.  The faces
  // shown in the text were placed again and are reported whole.
  if (use_cache && IsReportedAsIs() && text_canvas_->IsReportedAsIs() &&
      (!background_ || background_->IsReportedAsIs())) {
    if (kept > 0) {
      text_canvas_->ReportScrolled(moved);
      text_canvas_->InvalidateArea(RECT{0, kept, text_width_, text_height_});
    } else {
      InvalidateChangedBands();
    }
    for (uint32_t id : attached_objects_)
      if (CEngineObject* object = FindObjectById(id)) object->Invalidate();
  } else {
    text_canvas_->Invalidate();
    Invalidate();
  }
  cache_origin_ = scroll_y_;
  cache_scroll_x_ = scroll_x_;
  UpdateScrollBars();
}

void CRichTextView::InvalidateChangedBands() {
  // Read through the frame record: taking the pixels would mark them written.
  ImageFrameRecord frame;
  text_canvas_->GetFrameRecord(&frame);
  const auto* now = frame.image ? reinterpret_cast<const uint32_t*>(frame.image->pixels) : nullptr;
  const auto* before = reinterpret_cast<const uint32_t*>(pixel_cache_.get());
  if (!now || !before) return;
  // Scrolled, the rows of text moved up (down) by `moved`: the screen's
  // pixels move with them where they can, and a row is compared with the
  // one of before that comes to it.  The rows that came in are new.
  const int32_t moved = scroll_y_ - cache_origin_;
  if (moved != 0) text_canvas_->ReportScrolled(moved);
  const size_t width = size_t(text_width_);
  constexpr int32_t kBandRows = 16;
  for (int32_t top = 0; top < text_height_; top += kBandRows) {
    const int32_t bottom = std::min(text_height_, top + kBandRows);
    int32_t left = text_width_, right = 0;
    for (int32_t y = top; y < bottom; ++y) {
      if (y + moved < 0 || y + moved >= text_height_) {
        left = 0;
        right = text_width_;
        break;
      }
      const uint32_t* a = now + size_t(y) * width;
      const uint32_t* b = before + size_t(y + moved) * width;
      if (std::memcmp(a, b, width * 4) == 0) continue;
      int32_t l = 0, r = text_width_;
      while (a[l] == b[l]) ++l;
      while (a[r - 1] == b[r - 1]) --r;
      left = std::min(left, l);
      right = std::max(right, r);
    }
    if (left < right) text_canvas_->InvalidateArea(RECT{left, top, right, bottom});
  }
}

int32_t CRichTextView::KeptRows(int32_t moved) {
  // Lines dropped from the top may have stood in the drawing of before.
  if (first_ && first_->line_top > cache_origin_) return 0;
  // Above the first line with an item whose pixels of before are not all
  // in the cache (one after the redraw marker, or reaching under the
  // drawing of before), every row is the cache's row `moved` lower.
  int64_t kept = int64_t(text_height_) - moved;
  const int64_t bottom = int64_t(scroll_y_) + text_height_;
  for (const RichItem* item = TopLine(); item && item->line_top < bottom; item = item->next) {
    if (int64_t(item->line_top) - scroll_y_ >= kept) break;
    if ((item->flags & RICH_ITEM_OBJECT) || int64_t(item->x) + item->width <= scroll_x_ ||
        int64_t(item->x) >= int64_t(scroll_x_) + text_width_)
      continue;
    // A hidden item draws nothing now, whatever it drew before.
    if (item->flags & RICH_ITEM_HIDDEN) {
      kept = std::min(kept, int64_t(item->line_top) - scroll_y_);
      break;
    }
    const bool above = int64_t(item->y) + item->height <= redraw_marker_.y;
    const bool before_marker =
        above || (item->x <= redraw_marker_.x && item->y <= redraw_marker_.y);
    if (!before_marker || int64_t(item->y) + item->height > int64_t(cache_origin_) + text_height_)
      kept = std::min(kept, int64_t(item->line_top) - scroll_y_);
  }
  return int32_t(std::max<int64_t>(kept, 0));
}

bool CRichTextView::CopyFromCache(const RichItem* item) {
  // What stands before the marker is as the cache drew it: an item wholly
  // above the marker's row (of an earlier line: the items of a line share
  // their bottom), or above and left of it.  Only the second was taken: the
  // earlier lines' text right of the marker's column was drawn again, glyph
  // by glyph, for every line received under a short last line.
  if (!InCache(item)) return false;
  CopyCacheBox(item->x, item->y, item->width, item->height);
  return true;
}

bool CRichTextView::InCache(const RichItem* item) const {
  const bool above = int64_t(item->y) + item->height <= redraw_marker_.y;
  if (!above && (item->x > redraw_marker_.x || item->y > redraw_marker_.y)) return false;
  const int64_t top = item->y, bottom = int64_t(item->y) + item->height;
  if (top < cache_origin_ || bottom > int64_t(cache_origin_) + text_height_) return false;
  return top >= scroll_y_ && bottom <= int64_t(scroll_y_) + text_height_;
}

void CRichTextView::CopyCacheBox(int32_t x, int32_t y, int32_t width, int32_t height) {
  const int32_t left = std::max(0, x - scroll_x_);
  const int32_t right = std::min(text_width_, x + width - scroll_x_);
  if (right <= left) return;
  auto* canvas = reinterpret_cast<uint32_t*>(text_canvas_->GetPixels());
  const auto* cache = reinterpret_cast<const uint32_t*>(pixel_cache_.get());
  for (int32_t row = 0; row < height; ++row) {
    const size_t from = size_t(y - cache_origin_ + row) * text_width_;
    const size_t to = size_t(y - scroll_y_ + row) * text_width_;
    std::memcpy(canvas + to + left, cache + from + left, size_t(right - left) * 4);
  }
}

void CRichTextView::DrawObjectItem(RichItem* item) {
  CEngineObject* object = FindObjectById(item->content.object_id);
  if (!object) return;
  object->SetClipRect(GetTextRect());
  if (IsVisible()) object->Show();
  object->SetZ(text_canvas_->GetZ() + 0.001);
  object->MoveTo(text_canvas_->GetLeft() + item->x - scroll_x_ + (item->width + 1) / 2,
                 text_canvas_->GetTop() + item->y - scroll_y_ + (item->height + 1) / 2);
  text_canvas_->AddChild(object, RICHVIEW_TEXT_LINK);
  attached_objects_.push_back(object->GetId());
}

void CRichTextView::DrawItem(RichItem* item, bool use_cache) {
  if (!item || (item->flags & RICH_ITEM_HIDDEN)) return;
  if (item->flags & RICH_ITEM_OBJECT) {
    DrawObjectItem(item);
    return;
  }
  if (use_cache && CopyFromCache(item)) return;
  char text[3] = {item->content.bytes[0], item->content.bytes[1], 0};
  const bool wide = item->flags & RICH_ITEM_DOUBLE_BYTE;
  if (!wide) text[1] = 0;
  // Control bytes (the line break, a carriage return) take room but draw nothing.
  if (!wide && uint8_t(text[0]) < 0x20) return;
  if (view_flags_ & RICHVIEW_PASSWORD) {
    text[0] = '*';
    text[1] = wide ? '*' : 0;
  }
  text_canvas_->SetItalic(item->flags & RICH_ITEM_ITALIC);
  text_canvas_->SetFont(item->height, (item->flags & RICH_ITEM_BOLD) ? 700 : 400,
                        item->face ? item->face : faces_.names[0]);
  text_canvas_->SetUnderline(item->flags & RICH_ITEM_UNDERLINE);
  text_canvas_->SetTextColour(item->colour, 1.0);
  text_canvas_->DrawText(item->x - scroll_x_, item->y - scroll_y_, text);
}

int32_t CRichTextView::GetScrollStep() {
  if (!text_canvas_) return 0;
  TextStyle style;
  text_canvas_->GetTextFormat(&style);
  return style.size;
}

// ---- Background --------------------------------------------------------

void CRichTextView::RefreshBackground() {
  if (!background_) return;
  background_->Clear();
  if ((view_flags_ & RICHVIEW_BACKGROUND_IMAGE) && !background_image_.empty()) {
    const ImageFrameRecord frame = LoadResource(background_image_.c_str(), 0);
    background_->DrawImage(&frame, 0, 0, 0, 0, 0.0, 1.0);
  }
  background_->Invalidate();
}

void CRichTextView::SetBackgroundSize(int32_t width, int32_t height) {
  if (!background_ || width <= 0 || height <= 0) return;
  background_->ScalePixels(width, height);
  background_->Resize(width, height);
  RefreshBackground();
}

void CRichTextView::SetBackgroundColour(uint32_t colour) {
  view_flags_ = (view_flags_ & ~RICHVIEW_BACKGROUND_IMAGE) | RICHVIEW_BACKGROUND_COLOUR;
  if (background_) background_->SetFillColour(colour);
  RefreshBackground();
}

void CRichTextView::SetBackgroundImage(const char* name) {
  if (background_) {
    background_->SetColourKey(RICHVIEW_COLOUR_KEY);
    background_->SetFillColour(RICHVIEW_COLOUR_KEY);
  }
  view_flags_ = (view_flags_ & ~RICHVIEW_BACKGROUND_COLOUR) | RICHVIEW_BACKGROUND_IMAGE;
  background_image_ = name ? name : "";
  RefreshBackground();
}

void CRichTextView::DrawBackgroundPicture(const ImageFrameRecord* image, int32_t x, int32_t y,
                                          int32_t width, int32_t height) {
  if (!background_ || !image) return;
  background_->DrawImage(image, x, y, width, height, 0.0, 1.0);
  background_->Invalidate();
}
