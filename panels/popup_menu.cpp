/*
 * Keeps a vertical menu of text rows as a chain linked by object ids. Create makes the body canvas
 * and must come first, since AddItem returns null without it. AddItem hangs each new row on the
 * end of the chain and calls Layout, which sizes the body to the row count and stacks the rows.
 * The searches and the setters for all rows go through ForEachItem, so they share its order and
 * its stopping rules.
 */
#include "panels/popup_menu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/widgets/canvas_sizing.h"
#include "panels/popup_menu_item.h"

void CPopupMenu::Create(int32_t item_width, int32_t item_height, int32_t font_size,
                        uint32_t background) {
  if (body_canvas_) return;  // built once
  item_width_ = std::max(item_width, 0);
  item_height_ = std::max(item_height, 0);
  font_size_ = font_size;
  body_canvas_ = CreateCanvas(item_width_, item_height_, background);
  if (!body_canvas_) return;
  SetBody(body_canvas_, POPUP_MENU_BODY_LINK);
  SetInputOwner(true);
  // Losing the focus sends the menu its own hide event, which closes it when the player clicks
  // elsewhere.
  AddListener(ORVALIS_EVENT_FOCUS_LOST, GetId(), ORVALIS_EVENT_HIDE, 0, 0);
  SetTopmost();
}

// Ends at id 0, at an id that no longer names a row, or after 65536 steps, so even a chain that
// loops cannot hang the menu. If `op` removes the current row, its link is gone and the walk stops
// there.
template <class Op>
void CPopupMenu::ForEachItem(Op op) {
  uint32_t id = first_item_;
  for (size_t guard = 0; id != 0 && guard < 0x10000; ++guard) {
    auto* item = dynamic_cast<CPopupMenuItem*>(FindObjectById(id));
    if (!item) return;
    op(item);
    // Looked up again: `op` may have reached code that removed it.
    item = dynamic_cast<CPopupMenuItem*>(FindObjectById(id));
    CPopupMenuItem* next = item ? item->GetNext() : nullptr;
    id = next ? next->GetId() : 0;
  }
}

CPopupMenuItem* CPopupMenu::GetFirstItem() {
  return first_item_ ? dynamic_cast<CPopupMenuItem*>(FindObjectById(first_item_)) : nullptr;
}

CPopupMenuItem* CPopupMenu::GetLastItem() {
  CPopupMenuItem* last = nullptr;
  ForEachItem([&](CPopupMenuItem* item) { last = item; });
  return last;
}

int32_t CPopupMenu::GetItemCount() {
  int32_t n = 0;
  ForEachItem([&](CPopupMenuItem*) { ++n; });
  return n;
}

// Returns null before Create or when the row cannot be attached; such a row is deleted here, as
// nothing else owns it.
CPopupMenuItem* CPopupMenu::AddItem(const char* caption, const ControlNotifyRecord* notify,
                                    uint32_t text_colour, int32_t bold) {
  if (!body_canvas_) return nullptr;
  auto* item = new CPopupMenuItem;
  AddObject(item);
  if (!item->IsAttached()) {
    delete item;
    return nullptr;
  }
  item->Create(caption, item_width_, item_height_, font_size_, 0xFFFFFF, 0x000000, notify);
  // Slightly above the body, so the body's background does not cover the row.
  item->SetZ(GetZ() + 0.01);
  // Bold before the colour, whose setter redraws: the row shows its weight
  // from the start.
  item->SetBold(bold);
  item->SetTextColour(text_colour);
  AddChild(item, POPUP_MENU_ROW_LINK);
  if (IsVisible()) item->Show();  // a row added to an open menu is seen at once
  // The new row is not in the chain yet, so this finds the previous last one; with none, the new
  // row becomes the head.
  if (CPopupMenuItem* last = GetLastItem())
    last->SetNext(item);
  else
    first_item_ = item->GetId();
  Layout();
  return item;
}

bool CPopupMenu::AddSeparator() {
  CPopupMenuItem* last = GetLastItem();
  if (!last) return false;
  last->SetSeparator(1);
  return true;
}

// A row matches when at least one of its click listeners has both this target and this event.
void CPopupMenu::SetItemEnabled(uint32_t target, uint32_t event_id, bool enabled) {
  ForEachItem([&](CPopupMenuItem* item) {
    uint32_t index = 0;
    bool matches = false;
    // The index goes in by address and is stepped past each listener found, so the search resumes
    // behind it until null comes back.
    while (const EngineEvent* raised = item->GetNthListener(ORVALIS_EVENT_LBUTTON_CLICK, &index)) {
      matches = matches || (raised->target == target && raised->id == event_id);
      ++index;
    }
    if (matches) item->ShowPanel(enabled);
  });
}

// Three rows of 100 by 20 with border 2 give a body of 104 by 64, and row centres 12, 32 and 52
// below its top.
void CPopupMenu::Layout() {
  if (!body_canvas_) return;
  const int64_t n = GetItemCount();
  if (n == 0) {
    Hide();
    Invalidate();
    return;
  }
  // Computed in 64 bits, so many or tall rows cannot overflow before the cap at 65535.
  const int64_t width = int64_t(item_width_) + 2 * border_;
  const int64_t height = int64_t(item_height_) * n + 2 * border_;
  SizeCanvas(this, body_canvas_, int32_t(std::min<int64_t>(width, 0xFFFF)),
             int32_t(std::min<int64_t>(height, 0xFFFF)));
  // Clearing wipes the frame drawn for the previous size, so the border has to follow it.
  body_canvas_->Clear();
  body_canvas_->DrawBorder(0x000000, 1);
  body_canvas_->Invalidate();
  // The rows stand inside the border, one under the other; a row is placed
  // by its centre.
  const double x0 = std::trunc(body_canvas_->GetLeft());
  const double y0 = std::trunc(body_canvas_->GetTop());
  const double cx = x0 + border_ + (item_width_ + 1) / 2;
  double cy = y0 + border_ + (item_height_ + 1) / 2;
  ForEachItem([&](CPopupMenuItem* item) {
    item->MoveTo(cx, cy);
    item->Invalidate();
    cy += item_height_;
  });
}

// Counts from 0; a negative index or one past the end gives null.
CPopupMenuItem* CPopupMenu::GetItemAt(int32_t index) {
  CPopupMenuItem* found = nullptr;
  int32_t i = 0;
  ForEachItem([&](CPopupMenuItem* item) {
    if (i++ == index) found = item;
  });
  return found;
}

CPopupMenuItem* CPopupMenu::FindItem(const char* text) {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  CPopupMenuItem* found = nullptr;
  ForEachItem([&](CPopupMenuItem* item) {
    const std::string caption = item->GetCaption();
    // The walk cannot be stopped early, so `!found` keeps the first match. The size is compared
    // first, which keeps memcmp within both texts.
    if (!found && caption.size() == length && std::memcmp(caption.data(), text, length) == 0)
      found = item;
  });
  return found;
}

// The row setters used below only store their values; this drawing makes them visible.
void CPopupMenu::RedrawItem(CPopupMenuItem* item) {
  item->Draw(CAPTION_STATE_NORMAL);
  item->Invalidate();
}

void CPopupMenu::SetItemBackgrounds(uint32_t normal, uint32_t hover, uint32_t pressed) {
  ForEachItem([&](CPopupMenuItem* item) {
    item->SetBackgroundColours(normal, hover, pressed);
    RedrawItem(item);
  });
}

void CPopupMenu::SetFrameColour(uint32_t colour) {
  if (!body_canvas_) return;
  body_canvas_->DrawBorder(colour, 1);
  body_canvas_->Invalidate();
}

void CPopupMenu::SetItemSeparatorColours(uint32_t dark, uint32_t light) {
  ForEachItem([&](CPopupMenuItem* item) {
    item->SetSeparatorColours(dark, light);
    RedrawItem(item);
  });
}

void CPopupMenu::SetSeparatorInsets(int32_t inset) {
  ForEachItem([&](CPopupMenuItem* item) {
    item->SetSeparatorInset(inset);
    RedrawItem(item);
  });
}

// A byte counts as half the font size: 8 bytes at size 12 take 48, so in a row 100 wide the text
// starts at 26.
void CPopupMenu::CenterItemTexts() {
  ForEachItem([&](CPopupMenuItem* item) {
    const double characters = item->GetCaption().size() / 2.0;
    const double left = std::trunc((item_width_ - characters * font_size_) / 2.0);
    // A caption too wide for the row gives 0 or less, which SetTextLeft
    // ignores; the clamp only keeps the conversion defined.
    item->SetTextLeft(int32_t(std::clamp(left, double(INT32_MIN), double(INT32_MAX))));
    RedrawItem(item);
  });
}
