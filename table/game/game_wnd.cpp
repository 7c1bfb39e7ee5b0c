/*
 * Fills the table window and keeps its size and its player detail board. LoadSkins loads the
 * picture and sound packs and notes the bad ones; CreateChildren then makes the system bar and the
 * game view and reports refused packs in the chat box, so the loading has to come first. A picture
 * found damaged later travels through a hook and a posted event to OnEvent. The window switches
 * between a fitted size and the full work area, and each way of showing the detail board ends in
 * PlaceBoard, which keeps it inside the view. The app pointer may be null and is tested before
 * use.
 */
#include "table/game/game_wnd.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/render/image_cache.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/glyph_text_control.h"
#include "net/net_log.h"
#include "panels/splitter_bar.h"
#include "panels/system_bar_host.h"
#include "panels/system_msg_box.h"
#include "platform/file_system.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "table/framework/table_pictures.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_view.h"

CGameWnd::CGameWnd(CGameApp* app) : CGameTableWnd(app), game_(app) {}

CGameWnd::~CGameWnd() {
  // The hook captures this window, so it must be gone before the window is. The flag keeps a
  // window that never set the hook from removing one set elsewhere.
  if (hooksDamagedPictures_) SetDamagedPictureHook(nullptr);
}

uint32_t CGameWnd::OnEvent(EngineEvent* event) {
  // Posted by the hook from LoadSkins. It returns 1 even without an app, so the base class does
  // not see the event.
  if (event && event->id == kGameWndEventDamagedPicture) {
    if (game_)
      game_->ShowSystemText(
          " <z=tv系统通知> <c=255>皮肤图片已损坏，部分图片无法显示，请重新安装游戏。\r\n");
    return 1;
  }
  if (event && event->id == kTableEventClose) {
    // The close message is posted, not sent, so this handler returns before the main window acts
    // on it.
    if (const plat::Hwnd main = plat::main_window())
      plat::post_message(main, plat::msg::close, 0, 0);
    return 1;
  }
  return CGameTableWnd::OnEvent(event);
}

void CGameWnd::LoadSkins() {
  // Without an app the folder is empty and the pack paths are relative. The counter pack is then
  // skipped, while the table pictures count as required.
  const std::string folder = game_ ? game_->GetExeDir() : std::string();
  const bool counter = game_ && game_->HasCardCounter();
  const bool required = !game_ || game_->TablePicturesRequired();
  for (int i = 0; i < int(std::size(kGameSkinPacks)); ++i) {
    if (i == kCardCounterPack && !counter) continue;
    const std::string path = folder + kGameSkinPacks[i];
    // The table packs come first in kGameSkinPacks, so the index alone tells them from the others.
    // When the pictures are not required, no pack counts as one.
    const bool table_pack = required && i < kTablePicturePacks;
    // Without another pack its pictures and sounds are missing; the table
    // still comes up.
    if (!plat::fs::exists(path)) {
      LogPrintf("skin pack missing: %s", path.c_str());
      // Only the first bad table pack is kept, and tablePackMissing_ belongs to that one. If a
      // table pack is refused and a later one is absent, the refused name stays and the flag is
      // not set.
      if (table_pack && brokenTablePack_.empty()) {
        brokenTablePack_ = kGameSkinPacks[i];
        tablePackMissing_ = true;
      }
      continue;
    }
    // Only a result above zero counts as loaded.
    if (LoadPackFile(path.c_str()) > 0) continue;
    LogPrintf("skin pack refused: %s", path.c_str());
    if (table_pack) {
      if (brokenTablePack_.empty()) brokenTablePack_ = kGameSkinPacks[i];
    } else {
      // Refused packs outside the table set wait here for their chat line from CreateChildren;
      // absent ones are only logged.
      brokenPacks_.push_back(kGameSkinPacks[i]);
    }
  }
  // Packs whose directories are whole may still lack or hold damaged table
  // pictures: checked before the hook below, which would tell the first
  // damaged one in the chat box of a table that cannot be played.
  if (required && brokenTablePack_.empty()) {
    int pack = 0;
    if (const char* picture = FirstBadTablePicture(&pack)) {
      LogPrintf("table picture missing or damaged: %s", picture);
      brokenTablePack_ = kGameSkinPacks[pack];
    }
  }
  // A pack whose directory is whole may still hold damaged pictures: the
  // first that fails to decode is told once, in the chat box, when the
  // engine next delivers events (never in the middle of a draw).
  SetDamagedPictureHook([this] {
    // The flag is set before the event is posted, so several damaged pictures still lead to a
    // single message.
    if (damagedPictureTold_) return;
    damagedPictureTold_ = true;
    EngineEvent told{GetId(), kGameWndEventDamagedPicture, 0, 0};
    PostEvent(&told);
  });
  hooksDamagedPictures_ = true;
}

// Tries the frame pictures, then the table pictures, and returns the first name without an image,
// or null if all load. The pack number has a meaning only together with a returned name.
const char* CGameWnd::FirstBadTablePicture(int* pack) {
  struct Needed {
    int pack;
    std::span<const char* const> names;
  };
  for (const Needed& needed : {Needed{kFramePicturesPack, kFramePictures},
                               Needed{kTablePicturesPack, kTablePictures}}) {
    for (const char* name : needed.names) {
      const ImageFrameRecord picture = LoadResource(name, 0);
      *pack = needed.pack;
      if (!picture.image) return name;
      ReloadImage(name, false);
    }
  }
  return nullptr;
}

CViewObject* CGameWnd::NewSystemBarHost() { return new CSystemBarHost(game_); }

CViewObject* CGameWnd::NewGameView() { return new CGameView; }

void CGameWnd::CreateChildren() {
  // A factory may return null; that part is then left out and the rest of the window is still
  // built.
  if (CViewObject* host = NewSystemBarHost()) SetSubSystem(host);
  // Both widths start equal, which means an open side bar; a collapsed one has a shown width of 0.
  SetSideBarWidth(GetSideBarWidth());
  SetShownSideBarWidth(GetSideBarWidth());
  if (CViewObject* view = NewGameView()) SetGameView(view);
  // The chat box is up now: each refused pack gets its line.
  if (game_)
    for (const std::string& pack : brokenPacks_)
      game_->ShowSystemText(
          (" <z=tv系统通知> <c=255>资源包" + pack +
           "已损坏，部分图片和声音将无法显示，请重新安装游戏。\r\n")
              .c_str());
}

CTableSplitter* CGameWnd::NewSplitterBar() {
  auto* bar = new CSplitterBar;
  // The bar is already added to this window when the caller gets it, so the caller must not add it
  // again.
  AddObject(bar);
  return bar;
}

void CGameWnd::ToggleFitWindow() {
  const plat::Hwnd window = plat::main_window();
  // The present state decides the direction: a window that fills the work area goes back to the
  // fitted size, any other fills it.
  if (IsFullWorkArea()) {
    fitted = 1;
    fillsWorkArea = 0;
    sideBarWidth = shownSideBarWidth = kFittedSideBarWidth;
    const int32_t width = GetMinTrackWidth();
    // A side bar closed before keeps no width either.
    if (width <= kFittedCollapseLimit && splitter) {
      // The collapse is asked for only if the bar is open, but the shown width drops to 0 either
      // way, since it was set to the fitted width just above.
      if (splitter->IsExpanded()) splitter->SetCollapsed(1);
      shownSideBarWidth = 0;
    }
    // Only the position is restored; the size is the minimum one. With restoreX at 100 and a width
    // of 800 the right edge is at 900.
    plat::set_window_rect(window, plat::Rect{restoreX, restoreY, restoreX + width,
                                             restoreY + GetMinTrackHeight()});
    if (btnFit) {
      // The button shows what the next press will do: the maximise picture while fitted, the fit
      // picture while the work area is filled.
      const ImageFrameRecord picture = LoadResource("btnFrameMax", 0);
      btnFit->SetPicture(&picture, true);
    }
    return;
  }
  fitted = 0;
  fillsWorkArea = 1;
  sideBarWidth = shownSideBarWidth = GetSideBarWidth();
  const plat::Rect area = plat::work_area();
  if (splitter) {
    // On a work area narrower than kSideBarMinArea the side bar is closed to leave the room to the
    // table; otherwise it is opened, even if it was closed before.
    if (area.width() < kSideBarMinArea) {
      if (splitter->IsExpanded()) splitter->SetCollapsed(1);
      shownSideBarWidth = 0;
    } else {
      splitter->SetCollapsed(0);
      shownSideBarWidth = GetSideBarWidth();
    }
  }
  // The flags and widths are set before the resize, so a layout started by it already finds the
  // new state.
  plat::set_window_rect(window, area);
  if (btnFit) {
    const ImageFrameRecord picture = LoadResource("btnFrameFit", 0);
    btnFit->SetPicture(&picture, true);
  }
}

void CGameWnd::OnHelpButton() {
  if (!game_) return;
  OpenPageForPlayer(game_->GetMatchPageUrl(), " <z=tv系统通知> <c=255>本房间没有帮助页面。\r\n",
                    false);
}

// ---- the player detail board -----------------------------------------------------

namespace {

constexpr double kClickedBoardDepth = 70000.0;
constexpr double kPlacedBoardDepth = 90000.0;
constexpr double kBoardFadeStep = 0.2;

}  // namespace

// Here x and y are the board's centre, and detailBoard must exist, which the callers check. In a
// view from 0 to 800 a board 200 wide asked for at 750 is moved to 700. One 1000 wide ends at 500,
// with its left edge at 0, because the lower limit is applied last.
void CGameWnd::PlaceBoard(const RECT& view, double x, double y, double depth, double alpha) {
  CCanvasObject* board = detailBoard;
  const double half_w = board->GetWidth() / 2, half_h = board->GetHeight() / 2;
  // A board larger than the view keeps its top-left corner in it.
  x = std::max(std::min(x, view.right - half_w), view.left + half_w);
  y = std::max(std::min(y, view.bottom - half_h), view.top + half_h);
  board->SetZ(depth);
  board->SetAlpha(alpha);
  board->MoveTo(x, y);
  board->Show();
  board->Invalidate();
  if (detailShopButton) {
    // The shop button is hidden on the player's own board. This reads shownUserId, so the id must
    // be set before the board is placed.
    const bool own = game_ && shownUserId == int32_t(game_->GetUserId());
    if (own)
      detailShopButton->Hide();
    else
      detailShopButton->Show();
    detailShopButton->Invalidate();
  }
}

void CGameWnd::OnPlayerBoardClicked(int32_t user_id, int32_t x, int32_t y) {
  const UserRecord* user = game_ ? game_->FindUser(user_id) : nullptr;
  if (!user) {
    // An unknown user clears both ids as well as hiding the board, so that no earlier player stays
    // recorded as shown.
    shownUserId = characterId1 = -1;
    if (detailBoard) {
      detailBoard->Hide();
      detailBoard->Invalidate();
    }
    return;
  }
  ShowPlayerDetail(reinterpret_cast<const uint8_t*>(user));
  // Tested after ShowPlayerDetail, since the lines below use the board directly.
  if (!detailBoard) return;
  // Adding half the size turns the click into a centre: for a board of 200 by 100, a click at 300,
  // 200 gives 400, 250, so the top-left corner lies on the click unless the view's edge moves it.
  // The alpha of 0 is the start of the fade below.
  PlaceBoard(GameViewArea(), x + detailBoard->GetWidth() / 2, y + detailBoard->GetHeight() / 2,
             kClickedBoardDepth, 0.0);
  // A fade still running from an earlier click is cancelled first; otherwise two would change the
  // alpha at once.
  CancelActionsOf(detailBoard->GetId());
  StartAlphaPulse(detailBoard, kBoardFadeStep, 1.0, 0, nullptr);
}

void CGameWnd::ShowSmallPlayerBoard(int32_t /*user_id*/, int32_t x, int32_t y) {
  if (!detailBoard) return;
  const RECT r = GameViewArea();
  const double half_w = detailBoard->GetWidth() / 2, half_h = detailBoard->GetHeight() / 2;
  // The board opens towards the middle of the view. With a view from 0 to 800 and a board 200
  // wide, x at 600 gives a centre of 500 and x at 200 gives 300. A point exactly in the middle
  // opens right and down.
  const double bx = x > (r.left + r.right) / 2.0 ? x - half_w : x + half_w;
  const double by = y > (r.top + r.bottom) / 2.0 ? y - half_h : y + half_h;
  PlaceBoard(r, bx, by, kPlacedBoardDepth, 1.0);
}

void CGameWnd::LayoutUserListBar(int32_t /*user_id*/, int32_t hold) {
  // The hold value is kept even when there is no board to place.
  detailBoardHold = hold;
  if (!detailBoard) return;
  const RECT r = GameViewArea();
  const double half_w = detailBoard->GetWidth() / 2, half_h = detailBoard->GetHeight() / 2;
  double y = r.top + (r.right - r.left) / 3.0;
  // If the user list bar exists, the board's top edge lines up with it; half the height is added
  // because PlaceBoard takes a centre.
  if (CEngineObject* list = FindObjectByName("UserListBar")) y = list->GetTop() + half_h;
  PlaceBoard(r, r.right - half_w, y, kPlacedBoardDepth, 1.0);
}

// ---- pages and titles ---------------------------------------------------------------

void CGameWnd::OpenMatchPage() {
  if (!game_) return;
  // The page is not opened here: the address is built from the room's host field and handed to the
  // hall as text.
  const std::string host = TextField(game_->GetRoomInfo().webHost);
  const std::string url = "http://" + host + "/saiqu/";
  game_->SendStringToHall(url.c_str(), 1);
}

void CGameWnd::ShowEliminationRound() {
  if (!roundText) return;
  char text[64];
  std::snprintf(text, sizeof text, "定局淘汰第%d轮", 1);
  roundText->SetText(text);
  roundText->Show();
  roundText->Invalidate();
}

CSystemMsgBox* CGameWnd::ShowSystemMsgBox(const char* text, const EngineEvent* ok,
                                          const EngineEvent* cancel, int32_t seconds,
                                          uint32_t style, const char* face, const char* ok_image,
                                          const char* cancel_image) {
  // The leading :: picks the free function; without it the name would find this method instead.
  return ::ShowSystemMsgBox(this, game_, text, ok, cancel, seconds, style, face, ok_image,
                            cancel_image);
}

// Collects the same sizes that the card sprites lay themselves out by and lets sprite_layout work
// out the point, so the mark stays in step with the played cards.
void CGameWnd::AutoPlayMarkPoint(double* x, double* y) {
  sprite_layout::SpritePlace p;
  p.view = GameViewArea();
  // The played cards' sizes as the sprites choose them, from their backs.
  p.mode = sprite_layout::SizeMode(p.view.right - p.view.left);
  // Uses the real size of the card back for a nominal size, and the nominal size itself if the
  // picture does not load. The mode must be set before this is called, since both sizes passed to
  // it depend on it.
  const auto sized = [this](card_layout::CardSize nominal) {
    const ImageFrameRecord back = LoadTablePicture(this, card_layout::BackName(nominal), 0);
    return back.image ? card_layout::CardSize{back.width, back.height} : nominal;
  };
  p.big = sized(sprite_layout::BigSize(p.mode));
  p.small = sized(sprite_layout::SmallSize(p.mode));
  const ImageFrameRecord plate = LoadTablePicture(this, kSmallPlatePicture, 0);
  // A plate picture that does not load takes up no room, so the layout goes on with 0 by 0.
  p.plate_w = plate.image ? plate.width : 0;
  p.plate_h = plate.image ? plate.height : 0;
  p.wide = game_ && game_->IsWideLayout();
  const POINT at = sprite_layout::AutoPlayMarkPoint(p);
  *x = at.x;
  *y = at.y;
}
