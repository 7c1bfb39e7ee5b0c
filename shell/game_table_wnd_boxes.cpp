// The table window's pop-up boxes: message and quit boxes over the table,
// another player's exit request sliding up into the corner, and the
// character pictures their faces show.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "engine/core/engine_object.h"
#include "engine/render/image_cache.h"
#include "platform/file_system.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"
#include "shell/match_player_record.h"
#include "shell/table_boxes.h"

namespace {

// Builds the boxes that appear over the table and gives their buttons events addressed to this
// window, so each answer comes back through OnEvent. Message and quit boxes go straight to the
// application's CTableBoxes. An exit request is parsed, matched to a known user and given a face
// by GetPictureFile, then PopupBoard slides it up from below the view. The force-exit dialog is
// centred instead, and forceExitBox remembers it so that a second one does not open over it.
constexpr int32_t kExitRequestSeconds = 30;
// The longest reason of a force-exit request, in bytes.
constexpr int32_t kForceExitReasonBytes = 60;
// The sliding boards' margin from the view's bottom-right corner, and the
// speed of their slide.
constexpr int32_t kPopupMargin = 4;
constexpr double kPopupSpeed = 15.0;

// Any kind other than 1 and 2 gets the tall picture; the detail boards rely on this when they ask
// for kind 3.
const char* CharacterFile(int32_t kind) {
  switch (kind) {
    case 1: return "32x32.png";
    case 2: return "48x48.png";
    default: return "135x270.png";
  }
}

}  // namespace

int CGameTableWnd::ShowMsgBox1(const char* text, const EngineEvent* ok_event,
                               const EngineEvent* cancel_event, int seconds, int style,
                               const char* picture) {
  CTableBoxes* boxes = app_ ? app_->GetTableBoxes() : nullptr;
  return boxes && boxes->ShowMessageBox(this, app_, text, ok_event, cancel_event, seconds,
                                        uint32_t(style), picture)
             ? 1
             : 0;
}

// OK leads OnEvent to QuitGame, which leaves the game first; the cancel event leads it to
// CloseMainWindow, which only posts the close.
int CGameTableWnd::ShowQuitBox(const char* text, int seconds, int style, const char* picture) {
  const EngineEvent ok{GetId(), kTableEventQuitConfirmed, 0, 0};
  const EngineEvent cancel{GetId(), kTableEventQuitBoardOk, 0, 0};
  return ShowMsgBox1(text, &ok, &cancel, seconds, style, picture);
}

// Returns the resource key, such as "Character7Type1", not a path. A picture already registered
// wins; otherwise the character's file is registered on first use. When neither works, the loop
// runs once more for character 0, and if that fails too the result is empty, which callers must
// treat as no picture.
std::string CGameTableWnd::GetPictureFile(int32_t character, int32_t kind) {
  for (;;) {
    char key[64];
    std::snprintf(key, sizeof key, "Character%dType%d", int(character), int(kind));
    // Registered pictures are kept under their category's name.
    if (GetResourceData((std::string(key) + std::string(kImageCategory)).c_str())) return key;
    if (app_) {
      // The directory and file name are joined without a separator, so GetCharacterDir has to end
      // in one.
      const std::string path = app_->GetCharacterDir(character) + CharacterFile(kind);
      if (plat::fs::exists(path) && RegisterResourceFile(path.c_str(), key) != 0) return key;
    }
    if (character == 0) return {};
    character = 0;
  }
}

void CGameTableWnd::ShowExitRequestBox(const uint8_t* body, uint32_t length) {
  const std::optional<ExitRequestRecord> request = ReadExitRequest(body, length);
  if (!app_ || !request) return;
  const int32_t user_id = request->userId;
  const UserRecord* user = app_->FindUser(user_id);
  if (!user) return;
  CTableBoxes* boxes = app_->GetTableBoxes();
  if (!boxes) return;
  const std::string face = GetPictureFile(user->state, 1);
  // p1 carries the asking user's id and p2 the answer, 1 or 0; OnEvent passes both to
  // AnswerExitRequest. The step through uint32_t keeps a negative id from being sign-extended in a
  // wider p1.
  const EngineEvent agree{GetId(), kTableEventExitAnswer, uintptr_t(uint32_t(user_id)), 1};
  const EngineEvent refuse{GetId(), kTableEventExitAnswer, uintptr_t(uint32_t(user_id)), 0};
  CEngineObject* box = boxes->AddExitRequestBox(
      this, app_, user->nickname, request->text.c_str(), face.empty() ? nullptr : face.c_str(),
      &agree, &refuse, kExitRequestSeconds);
  if (!box) return;
  box->SetDraggable(true);
  box->SetZ(MSGBOX_BASE_DEPTH);
  CViewObject::PlaySound("SndHi", 1, nullptr);
  PopupBoard(box);
}

void CGameTableWnd::PopupBoard(CEngineObject* board) {
  if (!board) return;
  // Each popup raises the stored count and stands 10 depth units above the one before: the third
  // gets the base depth plus 30. A negative setting counts as 0.
  const int32_t count = std::max(GetIntSetting(kLayoutPopupCount), 0) + 1;
  SetIntSetting(kLayoutPopupCount, count);
  board->SetZ(MSGBOX_BASE_DEPTH + 10.0 * count);
  const int32_t W = GetViewWidth();
  const int32_t H = GetViewHeight();
  const int32_t w = int32_t(board->GetWidth());
  const int32_t h = int32_t(board->GetHeight());
  // MoveTo takes the board's centre. With a view 1000 wide and a board 200 wide, x is 896 and the
  // right edge stands at 996, 4 pixels inside.
  const int32_t x = W - w / 2 - kPopupMargin;
  board->MoveTo(x, H + h / 2);
  board->Show();
  board->Invalidate();
  StartMove(board, x, H - h / 2 - kPopupMargin, kPopupSpeed, 0.0, kPopupSpeed, nullptr);
  if (app_) app_->FlashMainWindow();
}

void CGameTableWnd::ShowForceExitDialog() {
  // One dialog at a time: OnEvent clears the pointer on OK and on cancel, which lets the next one
  // open.
  if (forceExitBox && forceExitBox->IsVisible()) return;
  std::string penalty = "积分";
  if (app_ && app_->IsSilverRoom()) penalty += "银两";
  char text[512];
  std::snprintf(text, sizeof text,
                "游戏还没结束，强退操作将扣除大量%s。输入理由请求其他玩家同意。（最多30个汉字，最多请求2次）",
                penalty.c_str());
  CTableBoxes* boxes = app_ ? app_->GetTableBoxes() : nullptr;
  if (!boxes) return;
  const EngineEvent ok{GetId(), kTableEventForceExitOk, 0, 0};
  const EngineEvent cancel{GetId(), kTableEventForceExitCancel, 0, 0};
  CEngineObject* box = boxes->AddExitReasonBox(this, app_, text, &ok, &cancel, 3,
                                               kForceExitReasonBytes, "请求强退");
  if (!box) return;
  box->SetDraggable(true);
  box->SetZ(MSGBOX_BASE_DEPTH);
  CViewObject::PlaySound("SndHi", 1, nullptr);
  RECT view{};
  if (gameView)
    gameView->GetViewRect(&view);
  else
    GetViewRect(&view);
  box->MoveTo((view.left + view.right) / 2, (view.top + view.bottom) / 2);
  box->Show();
  box->Invalidate();
  forceExitBox = box;
}
