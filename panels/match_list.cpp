/*
 * Runs the selection and the popup menu of the ranking list. Rows and popup items both report to
 * OnEvent, which finds the row, changes the selection, shows or hides the popup and starts the
 * chosen action. The selection is kept as an object id and looked up again at each use, so a row
 * that has gone is found as null instead of being reached through a stale pointer. CreatePopup has
 * to run before a menu can appear, and SetApp before details or calls can be requested.
 */
#include "panels/match_list.h"

#include <string>

#include "engine/core/canvas_object.h"
#include "engine/widgets/text_list_item.h"
#include "net/game_channel.h"
#include "net/table_notify_handler.h"
#include "panels/chat_box.h"
#include "panels/match_list_block.h"
#include "platform/clipboard.h"
#include "shell/game_app_base.h"

namespace {

constexpr int32_t kItemFontSize = 12;
constexpr uint32_t kItemBackground = 0xFFFFFF;
constexpr uint32_t kItemBorder = 0x000000;
constexpr double kItemDepth = 0.001;
// The popup's items follow its canvas as it moves, shows and hides.
constexpr uint32_t kItemLink = LINK_MOVE | LINK_DEPTH | LINK_SHOW | LINK_HIDE | LINK_REDRAW;
// The popup keeps its depth above the list when the bar re-stacks the list;
// it shows only when asked.
constexpr uint32_t kPopupLink = LINK_DEPTH;

struct PopupItem {
  const char* caption;
  uint32_t event;
};
// The order fixes each item's place in the popup and its index in items_; kCallItem must be
// changed along with it.
constexpr PopupItem kItems[] = {
    {"查看详细", MATCHLIST_EVENT_DETAILS},
    {"呼叫玩家", MATCHLIST_EVENT_CALL},
    {"复制玩家名", MATCHLIST_EVENT_COPY_NAME},
};
constexpr int32_t kCallItem = 1;

}  // namespace

CMatchListBlock* CMatchList::RowById(uintptr_t id) {
  // Event parameters can be wider than an object id, and cutting one down could name some other
  // object. The cast then turns away objects that are not rows.
  if (id == 0 || id > UINT32_MAX) return nullptr;
  return dynamic_cast<CMatchListBlock*>(FindObjectById(uint32_t(id)));
}

CMatchListBlock* CMatchList::GetSelectedBlock() { return RowById(selected_); }

CTextListItem* CMatchList::GetPopupItem(int32_t index) const {
  return index >= 0 && index < 3 ? items_[index] : nullptr;
}

uint32_t CMatchList::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case MATCHLIST_EVENT_PRESS:
      // Pressing the row already selected makes no sound, since SelectBlock returns early, but the
      // details are requested again.
      if (CMatchListBlock* row = RowById(event->p1)) {
        SelectBlock(row);
        ShowPopup(false);
        RequestDetails();
      }
      return 1;
    case MATCHLIST_EVENT_RIGHT_PRESS:
      if (CMatchListBlock* row = RowById(event->p1)) {
        SelectBlock(row);
        ShowPopup(true);
      }
      return 1;
    case MATCHLIST_EVENT_COPY_NAME:
      CopySelectedName();
      ShowPopup(false);
      return 1;
    case MATCHLIST_EVENT_DETAILS:
      ShowPopup(false);
      RequestDetails();
      return 1;
    case MATCHLIST_EVENT_CALL:
      if (CallSelected()) ShowPopup(false);
      return 1;
    case MATCHLIST_EVENT_ENTER:
    case MATCHLIST_EVENT_LEAVE:
      // One flag for hover and selection: leaving the selected row turns
      // its highlight off too.
      if (CMatchListBlock* row = RowById(event->p1))
        row->SetHighlight(event->id == MATCHLIST_EVENT_ENTER ? 1 : 0);
      return 1;
    default:
      return CRichTextView::OnEvent(event);
  }
}

void CMatchList::Clear() {
  CRichTextView::Clear();
  selected_ = 0;
  ShowPopup(false);
}

void CMatchList::DoRedraw(bool use_cache) {
  CRichTextView::DoRedraw(use_cache);
  if (frame_thickness_ > 0 && text_canvas_) text_canvas_->DrawBorder(frame_colour_, frame_thickness_);
}

void CMatchList::Relayout() {
  RelayoutAll();
  DoRedraw(false);
}

void CMatchList::SetTextFrame(uint32_t colour, int32_t thickness) {
  frame_colour_ = colour;
  frame_thickness_ = thickness;
  if (text_canvas_ && thickness > 0) {
    text_canvas_->DrawBorder(colour, thickness);
    text_canvas_->Invalidate();
  }
}

void CMatchList::CreatePopup() {
  if (popup_) return;
  popup_ = CreateCanvas(MATCHLIST_POPUP_WIDTH, MATCHLIST_POPUP_HEIGHT, MATCHLIST_POPUP_KEY);
  if (!popup_) return;
  // The canvas is made in its own key colour, so only the border and the items over it show.
  popup_->SetColourKey(MATCHLIST_POPUP_KEY);
  popup_->Clear();
  popup_->DrawBorder(MATCHLIST_POPUP_BORDER, 1);
  popup_->SetZ(GetZ() + MATCHLIST_POPUP_DEPTH);
  popup_->Hide();
  AddChild(popup_, kPopupLink);
  const double top = popup_->GetTop();
  for (int32_t i = 0; i < 3; ++i) {
    auto* item = new CTextListItem;
    AddObject(item);
    // An item that could not be attached leaves its slot null, so users of items_ must test for
    // that.
    if (!item->IsAttached()) {
      delete item;
      continue;
    }
    const ControlNotifyRecord notify{GetId(), kItems[i].event, 0, 0};
    item->Create(kItems[i].caption, MATCHLIST_ITEM_WIDTH, MATCHLIST_ITEM_HEIGHT, kItemFontSize,
                 kItemBackground, kItemBorder, &notify);
    if (i == kCallItem) item->SetName(kMatchListCallItemName);
    // Items are placed by their centres, 16, 46 and 76 below the popup's top. Three heights of 30
    // and a border pixel at either end make up the 92 of the popup.
    item->MoveTo(popup_->GetX(), top + 1 + MATCHLIST_ITEM_HEIGHT / 2.0 + MATCHLIST_ITEM_HEIGHT * i);
    item->SetZ(popup_->GetZ() + kItemDepth);
    // The popup was hidden before this item was linked to it, so the item has to be hidden by
    // itself.
    item->Hide();
    popup_->AddChild(item, kItemLink);
    items_[i] = item;
  }
  selected_ = 0;
}

void CMatchList::ResetFormat() { ResetChatFormat(*this); }

void CMatchList::SelectBlock(CMatchListBlock* row) {
  if (!row || row->GetId() == selected_) return;
  // This must come before selected_ changes, because the lookup reads it. When the old row has
  // gone there is no highlight to turn off.
  if (CMatchListBlock* old = GetSelectedBlock()) old->SetHighlight(0);
  row->SetHighlight(1);
  selected_ = row->GetId();
  PlaySound(kMatchListSelectSound, 1, nullptr);
}

void CMatchList::ShowPopup(bool show) {
  if (!popup_) return;
  // A request to show without a living selected row is treated as a hide, so the popup never
  // stands beside nothing.
  CMatchListBlock* row = show ? GetSelectedBlock() : nullptr;
  if (!row) {
    popup_->Hide();
    popup_->Invalidate();
    return;
  }
  CEngineObject* area = text_canvas_ ? static_cast<CEngineObject*>(text_canvas_) : this;
  // The centre lies the inset and half the popup's width in from the right edge: with the edge at
  // 500 it is 500 - 20 - 51 = 429, and the popup spans 378 to 480.
  popup_->MoveTo(area->GetRight() - MATCHLIST_POPUP_INSET - MATCHLIST_POPUP_WIDTH / 2.0,
                 row->GetY());
  popup_->Show();
  popup_->Invalidate();
  if (CTextListItem* call = items_[kCallItem])
    call->ShowPanel(app_ && app_->GetUserChair(row->GetUserId()) != -1);
}

void CMatchList::RequestDetails() {
  CMatchListBlock* row = GetSelectedBlock();
  if (!row || !app_) return;
  if (CGameChannel* channel = app_->GetGameChannel())
    channel->Request201230(uint32_t(row->GetUserId()));
}

bool CMatchList::CallSelected() {
  CMatchListBlock* row = GetSelectedBlock();
  if (!row || !app_) return false;
  const int32_t user_id = row->GetUserId();
  const int32_t chair = app_->GetUserChair(user_id);
  // Refused without hiding the popup, as the item's enable says.
  if (chair == -1 || app_->IsRandomTableRoom()) return false;
  // The channel and the local handler are served independently: when one is absent the other still
  // gets the call, and the result is true all the same.
  if (CGameChannel* channel = app_->GetGameChannel()) channel->CallPlayer(uint32_t(user_id));
  const uint32_t record[MATCHLIST_CALL_RECORD_BYTES / 4] = {
      app_->GetUserId(), app_->GetRoomId(), app_->GetTableNo(), app_->GetMyChair(),
      uint32_t(user_id), uint32_t(chair), 0, 0, 0, 0};
  uint8_t bytes[MATCHLIST_CALL_RECORD_BYTES];
  // Each word is written low byte first whatever the machine's own order: 0x01020304 becomes 04 03
  // 02 01. Byte 5 is word 1 shifted right by 8. The record's last four words stay zero.
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(record[i / 4] >> (8 * (i % 4)));
  if (CTableNotifyHandler* handler = app_->GetNotifyHandler())
    handler->OnCalled(bytes, sizeof bytes);
  return true;
}

void CMatchList::CopySelectedName() {
  CMatchListBlock* row = GetSelectedBlock();
  if (!row) return;
  // A clipboard that cannot be taken stays as it was.
  plat::clipboard_set_text(row->GetName());
}
