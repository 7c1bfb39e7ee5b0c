/*
 * Builds a column of text rows on one canvas and keeps the canvas as tall as its rows. Create has
 * to come first, since AddItem and Layout do nothing without the canvas. AddItem makes a row,
 * records its id and calls Layout, which sizes the canvas and stacks the rows. Rows are kept as
 * ids, so a lookup through ItemById can come back null once a row is gone.
 */
#include "engine/widgets/text_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/widgets/canvas_sizing.h"
#include "engine/widgets/text_list_item.h"

void CTextList::Create(int32_t item_width, int32_t item_height, int32_t font_size,
                       uint32_t background) {
  if (body_canvas_) return;  // built once
  background_ = background;
  item_width_ = item_width < 0 ? 0 : item_width;
  item_height_ = item_height < 0 ? 0 : item_height;
  font_size_ = font_size;
  // With no rows yet the canvas is only its two margins tall, 4 pixels at the default margin;
  // Layout gives it the real height.
  body_canvas_ = CreateCanvas(item_width_ + 2 * margin_, 2 * margin_, background_);
  if (!body_canvas_) return;
  SetBody(body_canvas_, TEXT_LIST_BODY_LINK);
  SetInputOwner(true);
  AddListener(ORVALIS_EVENT_FOCUS_LOST, GetId(), ORVALIS_EVENT_HIDE, 0, 0);
  SetTopmost();
}

CTextListItem* CTextList::ItemById(uint32_t id) {
  return dynamic_cast<CTextListItem*>(FindObjectById(id));
}

int32_t CTextList::GetItemCount() const { return int32_t(items_.size()); }

CTextListItem* CTextList::AddItem(const char* text, const ControlNotifyRecord* record,
                                  uint32_t colour) {
  if (!body_canvas_) return nullptr;
  auto* item = new CTextListItem;
  AddObject(item);
  // A row that was not attached still belongs to this method, and its id has not been recorded
  // yet, so deleting it leaves nothing behind.
  if (!item->IsAttached()) {
    delete item;
    return nullptr;
  }
  // White first, as every row starts; then the caller's colour.
  CCanvasObject* canvas = item->Create(text, item_width_, item_height_, font_size_,
                                       ENGINE_EMPTY_COLOUR, ENGINE_EMPTY_COLOUR, record);
  if (canvas) canvas->SetTextColour(0xFFFFFF, 1.0);
  item->SetZ(GetZ() + 0.01);
  item->SetTextColour(colour);
  AddChild(item, TEXT_LIST_ROW_LINK);
  if (IsVisible()) item->Show();  // a row added to an open list is seen at once
  items_.push_back(item->GetId());
  Layout();
  return item;
}

void CTextList::EnableItemsFor(uint32_t target, uint32_t event_id, bool enable) {
  for (uint32_t id : items_) {
    CTextListItem* item = ItemById(id);
    if (!item) continue;
    const ControlNotifyRecord& notify = item->GetNotify();
    if (notify.target == target && notify.id == event_id) item->ShowPanel(enable);
  }
}

void CTextList::Layout() {
  if (!body_canvas_) return;
  std::vector<CTextListItem*> rows;
  for (uint32_t id : items_)
    if (CTextListItem* item = ItemById(id)) rows.push_back(item);
  if (rows.empty()) {
    Hide();
    Invalidate();
    return;
  }
  const int64_t n = int64_t(rows.size());
  // The product is taken in 64 bits and capped at 65535 before it is narrowed. Three rows of 20
  // with a margin of 2 give 64.
  SizeCanvas(this, body_canvas_, item_width_ + 2 * margin_,
             int32_t(std::min<int64_t>(item_height_ * n + 2 * margin_, 0xFFFF)));
  body_canvas_->SetFillColour(background_);
  body_canvas_->Clear();
  const double left = body_canvas_->GetLeft(), top = body_canvas_->GetTop();
  // MoveTo gets the row's centre. With left 100, width 80 and margin 2, x is 100 + 40 + 2 = 142;
  // rows of height 20 then follow each other 20 apart.
  const double x = std::round(left + (item_width_ + 1) / 2 + margin_);
  double y = std::round(top + (item_height_ + 1) / 2 + margin_);
  for (CTextListItem* row : rows) {
    row->MoveTo(x, y);
    row->Invalidate();
    y += item_height_;
  }
  body_canvas_->Invalidate();
}

CTextListItem* CTextList::GetItemAt(int32_t index) {
  // The index counts recorded ids, including those of rows that are gone, so an index in range can
  // still give null.
  if (index < 0 || size_t(index) >= items_.size()) return nullptr;
  return ItemById(items_[size_t(index)]);
}

CTextListItem* CTextList::FindItem(const char* text) {
  if (!text) return nullptr;
  for (uint32_t id : items_) {
    CTextListItem* item = ItemById(id);
    if (item && item->GetCaption() == text) return item;
  }
  return nullptr;
}
