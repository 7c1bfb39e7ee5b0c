// The user list's context menu and the commands of its rows: a player's
// card, the look-on permission, the call and the copied name.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "net/game_channel.h"
#include "net/markup_escape.h"
#include "net/table_notify_handler.h"
#include "panels/popup_menu.h"
#include "panels/popup_menu_item.h"
#include "panels/system_bar_host.h"
#include "panels/user_list_block.h"
#include "platform/clipboard.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"

namespace {

constexpr const char* kAllow = "允许旁观看牌";
constexpr const char* kForbid = "禁止旁观看牌";
// The side bar's host, whose rectangle keeps the menu in.
// Without a point the menu opens this far left of the block's right edge.
constexpr int32_t kRightInset = 10;

struct MenuRow {
  const char* caption;
  uint32_t event_id;
  int32_t bold;
  bool separator_after;
};

constexpr MenuRow kMenuRows[] = {
    {"", USERLIST_EVENT_INFO, 0, true},               // the name line
    {"查看详细", USERLIST_EVENT_DETAILS, 1, true},
    {"", USERLIST_EVENT_INFO, 0, false},              // silver
    {"", USERLIST_EVENT_INFO, 0, false},              // score
    {"", USERLIST_EVENT_INFO, 0, true},               // level
    {kAllow, USERLIST_EVENT_LOOK_ON, 1, false},
    {"呼叫玩家", USERLIST_EVENT_CALL, 1, false},
    {"复制玩家名", USERLIST_EVENT_COPY_NAME, 1, false},
};

void Redraw(CPopupMenuItem* item) {
  if (!item) return;
  item->Draw(0);
  item->Invalidate();
}

void SetText(CPopupMenuItem* item, const std::string& text) {
  if (!item) return;
  item->SetCaption(text.c_str());
  Redraw(item);
}

// Switched after its caption: a caption change draws the normal state.
void SetEnabled(CPopupMenuItem* item, bool enabled) {
  if (item) item->ShowPanel(enabled);
}

}  // namespace

void CUserListBlock::CreatePopup() {
  if (!menu_) {
    auto* menu = new CPopupMenu;
    AddObject(menu);
    if (!menu->IsAttached()) {
      delete menu;
      return;
    }
    menu_ = menu;
    menu_->Create(USERLIST_MENU_WIDTH, USERLIST_MENU_ROW_HEIGHT, USERLIST_MENU_FONT,
                  USERLIST_MENU_BACKGROUND);
    menu_->SetZ(GetZ() + USERLIST_MENU_DEPTH);
    for (const MenuRow& row : kMenuRows) {
      const ControlNotifyRecord notify{GetId(), row.event_id, 0, 0};
      menu_->AddItem(row.caption, &notify, 0x000000, row.bold);
      if (row.separator_after) menu_->AddSeparator();
    }
    menu_->Hide();
  }
  selected_ = -1;
}

void CUserListBlock::SelectRow(int32_t index) {
  selected_ = index;
  PlaySound("SndSelectBlock", 1, nullptr);
}

void CUserListBlock::ShowPopup(int32_t show, int32_t x, int32_t y) {
  if (!menu_) return;
  if (!show) {
    menu_->Hide();
    menu_->Invalidate();
    return;
  }
  // Losing the focus hides the menu (its body owns its input).
  SetFocusObject(menu_->GetBody()->GetId());
  PlaceMenu(x, y);
  menu_->Show();
  menu_->Invalidate();
  RefreshMenu();
}

void CUserListBlock::PlaceMenu(int32_t x, int32_t y) {
  const double w = menu_->GetWidth(), h = menu_->GetHeight();
  double cx, cy;
  if (x < 0 || y < 0) {
    cx = GetRight() - kRightInset;
    cy = GetTop() + h / 2;
  } else {
    // Down and right of the point, but inside the side bar.
    cx = std::trunc(x + (w + 1) / 2 + 1);
    cy = std::trunc(y + (h + 1) / 2 + 1);
    if (auto* host = dynamic_cast<CGameObject*>(FindObjectByName(kSystemBarHostName))) {
      RECT r;
      host->GetViewRect(&r);
      if (r.right > 0 && r.right - w / 2 < cx) cx = std::trunc(r.right - w / 2);
      if (r.bottom > 0 && r.bottom - h / 2 < cy) cy = std::trunc(r.bottom - h / 2);
    }
  }
  menu_->MoveTo(cx, cy);
}

void CUserListBlock::RefreshMenu() {
  if (!IsRow(selected_)) return;
  const UserRecord& u = rows_[size_t(selected_)].user;
  const int32_t user_id = u.userId;
  char line[64];

  if (CPopupMenuItem* name = menu_->GetItemAt(USERLIST_ITEM_NAME)) {
    ImageFrameRecord face = CharacterPicture(u.state);
    if (face.image) face.height = 30;  // shown 30 high
    name->SetIcon(&face);
    SetText(name, TextField(u.nickname));
  }
  std::snprintf(line, sizeof line, "银子：%d两", int(u.silver));
  SetText(menu_->GetItemAt(USERLIST_ITEM_SILVER), line);
  std::snprintf(line, sizeof line, "积分：%d分", int(u.score));
  SetText(menu_->GetItemAt(USERLIST_ITEM_SCORE), line);
  std::snprintf(line, sizeof line, "级别：%s", TextField(u.levelName).c_str());
  SetText(menu_->GetItemAt(USERLIST_ITEM_LEVEL), line);

  const bool self_looker = !app_ || app_->IsSelfLooker();
  const int32_t chair = app_ ? app_->GetUserChair(user_id) : -1;
  const int32_t own_chair = app_ ? int32_t(app_->GetMyChair()) : -1;
  const bool looker = app_ && app_->IsLooker(user_id);

  // A call goes to anyone with a chair here but oneself, and only from a
  // player.
  SetEnabled(menu_->GetItemAt(USERLIST_ITEM_CALL),
             !self_looker && chair != -1 && (chair != own_chair || looker));

  // Only during a game may a player let an onlooker of his own chair see
  // his cards, or forbid it again.
  CPopupMenuItem* look_on = menu_->GetItemAt(USERLIST_ITEM_LOOK_ON);
  const bool may_answer =
      app_ && app_->IsGamePlaying() && looker && !self_looker && chair == own_chair;
  SetText(look_on, may_answer && IsLookOnAllowed(user_id) ? kForbid : kAllow);
  SetEnabled(look_on, may_answer);

  Redraw(menu_->GetItemAt(USERLIST_ITEM_COPY));
}

void CUserListBlock::ShowUserInfo(int32_t user_id) {
  if (auto* wnd = app_ ? dynamic_cast<CGameTableWnd*>(app_->GetAppTableWnd()) : nullptr)
    wnd->ShowUserInfo(user_id, 1);
}

void CUserListBlock::OnOpenCard(const EngineEvent* event) {
  const int32_t index = RowAt(event);
  if (!IsUserRow(index)) return;
  SelectRow(index);
  ShowPopup(0, -1, -1);
  ShowUserInfo(rows_[size_t(index)].user.userId);
}

void CUserListBlock::OnDetails() {
  ShowPopup(0, -1, -1);
  if (IsUserRow(selected_)) ShowUserInfo(rows_[size_t(selected_)].user.userId);
}

void CUserListBlock::OnOpenMenu(const EngineEvent* event) {
  const int32_t index = RowAt(event);
  if (!IsUserRow(index)) return;
  SelectRow(index);
  const auto* mouse = reinterpret_cast<const MouseState*>(event->p2);
  ShowPopup(1, mouse->x, mouse->y);
}

void CUserListBlock::OnToggleLookOn() {
  ShowPopup(0, -1, -1);
  if (!IsUserRow(selected_) || !app_) return;
  const UserRecord& u = rows_[size_t(selected_)].user;
  const int32_t user_id = u.userId;
  if (!app_->IsLooker(user_id)) return;
  const uint32_t allow = IsLookOnAllowed(user_id) ? 0 : 1;
  CGameChannel* channel = app_->GetGameChannel();
  if (!channel || !channel->AnswerLookOn(uint32_t(user_id), allow)) return;
  if (allow)
    look_on_allowed_.insert(user_id);
  else
    look_on_allowed_.erase(user_id);
  // Both names come from the server: neither may plant markup in the line.
  const std::string own = EscapeMarkup(app_->GetUserName(app_->GetUserId()));
  const std::string other = EscapeMarkup(TextField(u.nickname));
  char line[256];
  std::snprintf(line, sizeof line, " <c=%d>%s%s%s看牌 \r\n", int(USERLIST_LOOK_ON_COLOUR),
                own.c_str(), allow ? "允许" : "禁止", other.c_str());
  app_->ShowSystemText(line);
}

void CUserListBlock::OnCall() {
  ShowPopup(0, -1, -1);
  if (!IsUserRow(selected_) || !app_) return;
  const int32_t user_id = rows_[size_t(selected_)].user.userId;
  const int32_t chair = app_->GetUserChair(user_id);
  if (chair == -1 || app_->IsRandomTableRoom()) return;
  PlaySound("SndFa", 1, nullptr);
  if (CGameChannel* channel = app_->GetGameChannel()) channel->CallPlayer(uint32_t(user_id));
  // The call shows here as it shows when the server reports one.
  const int32_t record[USERLIST_CALL_RECORD_WORDS] = {
      int32_t(app_->GetUserId()), int32_t(app_->GetRoomId()), int32_t(app_->GetTableNo()),
      int32_t(app_->GetMyChair()), user_id, chair, 0, 0, 0, 0};
  uint8_t bytes[sizeof record];
  std::memcpy(bytes, record, sizeof record);
  if (CTableNotifyHandler* handler = app_->GetNotifyHandler())
    handler->OnCalled(bytes, uint32_t(sizeof bytes));
}

void CUserListBlock::OnCopyName() {
  ShowPopup(0, -1, -1);
  // A clipboard that cannot be written stays as it was, without a word.
  if (IsRow(selected_)) plat::clipboard_set_text(TextField(rows_[size_t(selected_)].user.nickname));
}
