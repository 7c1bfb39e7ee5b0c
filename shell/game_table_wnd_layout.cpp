// The table window's layout of its children and the player's control of the
// borderless main window: fit to the work area, restore, minimise and drag.
#include <algorithm>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/glyph_text_control.h"
#include "platform/cursor.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "shell/advert_bar_services.h"
#include "shell/game_table_wnd.h"

namespace {

// Computes where the side bar and the game view stand and changes the borderless window's size and
// place. LayoutChildren sets the two rectangles first and then recentres the match objects inside
// the game view. ToggleFitWindow switches between the work area and a restored size, at the place
// kept in restoreX and restoreY, which dragging updates. The free functions at the end find the
// same rectangles by object name for callers without a table window at hand.
constexpr int32_t kRestoredSideBarWidth = 250;
constexpr int32_t kWideWorkArea = 1280;
constexpr int32_t kWideSideBarWidth = 282;

int32_t WorkAreaWidth() { return plat::work_area().width(); }

void MoveAndRedraw(CEngineObject* object, double x, double y) {
  if (!object) return;
  object->MoveTo(x, y);
  object->Invalidate();
}

}  // namespace

int32_t CGameTableWnd::GetSideBarWidth() {
  if (!fillsWorkArea) return kRestoredSideBarWidth;
  const int32_t W = WorkAreaWidth();
  // 1279 pixels give 284 and 1280 give 282: the jump is the system's own.
  const int32_t width = W >= kWideWorkArea ? kWideSideBarWidth : W * 2 / 9;
  // Two ninths of a small area can fall below the restored width: 1024 gives 227, which is raised
  // to 250.
  return std::max(width, kRestoredSideBarWidth);
}

// This is also the width ToggleFitWindow restores to: 1050 on a work area 1280 or wider, 800 on a
// narrower one.
int32_t CGameTableWnd::GetMinTrackWidth() { return WorkAreaWidth() < kWideWorkArea ? 800 : 1050; }

int32_t CGameTableWnd::GetMinTrackHeight() { return 600; }

// Compares sizes only, not positions, and also stores the answer in fillsWorkArea, which
// GetSideBarWidth reads; calling it is therefore not a pure query.
int32_t CGameTableWnd::IsFullWorkArea() {
  const plat::Rect window = plat::window_rect(plat::main_window());
  const plat::Rect area = plat::work_area();
  fillsWorkArea =
      window.width() == area.width() && window.height() == area.height() ? 1 : 0;
  return fillsWorkArea;
}

// ---- layout ----

RECT CGameTableWnd::SideBarRect(int32_t W, int32_t H) {
  RECT r{};
  // A collapsed side bar keeps its width but starts at the view's right edge, so it lies wholly
  // outside the view.
  r.left = SplitterCollapsed() ? W : W - shownSideBarWidth - kTableMarginRight;
  r.right = r.left + sideBarWidth;
  r.top = kTableMarginTop;
  r.bottom = H - kTableMarginBottom;
  return r;
}

RECT CGameTableWnd::GameViewRect(int32_t W, int32_t H) {
  RECT r{};
  r.left = kTableMarginLeft;
  r.top = kTableMarginTop;
  r.bottom = H - kTableMarginBottom;
  // The game view ends one splitter width before the side bar or, with the bar collapsed, before
  // the right margin.
  r.right = SplitterCollapsed() ? (W - kTableMarginRight) - SplitterWidth()
                                : SideBarRect(W, H).left - SplitterWidth();
  return r;
}

void CGameTableWnd::LayoutChildren() {
  const int32_t W = GetViewWidth();
  const int32_t H = GetViewHeight();
  if (W <= 0 || H <= 0) return;
  // The window's own rectangle is the whole view (what GetGameViewRect
  // falls back to without a game view).
  view_rect_ = RECT{0, 0, W, H};
  // The advert bar's web page is a native window, which does not follow the
  // engine's drawing order: it hides while the children move.
  auto* advert = dynamic_cast<CAdvertBarServices*>(FindBar(kAdvertBarName));
  const bool web_shown = advert && advert->IsWebPageShown();
  if (web_shown) advert->HideWebWindow();
  const RECT side = SideBarRect(W, H);
  const RECT game = GameViewRect(W, H);
  if (subSystem) subSystem->SetViewRect(&side);
  if (gameView) gameView->SetViewRect(&game);
  CreateTableBackground();
  // Runs after the game view has its new rectangle, because the objects are centred in it.
  RecentreMatchObjects();
  if (web_shown) advert->RestoreWebWindow();
}

void CGameTableWnd::RecentreMatchObjects() {
  RECT r{};
  if (gameView) {
    gameView->GetViewRect(&r);
  } else {
    r = view_rect_;
  }
  const double x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
  MoveAndRedraw(placedBoard, x + w / 2, y + h / 3);
  if (waitAnimation) {
    // The animation moves before the text, whose place is taken from the animation's new top, 5
    // pixels above it.
    MoveAndRedraw(waitAnimation, x + w / 2, y + h / 2);
    if (tablesLeftText)
      MoveAndRedraw(tablesLeftText, waitAnimation->GetX(),
                    waitAnimation->GetTop() - tablesLeftText->GetHeight() / 2 - 5);
  }
  MoveAndRedraw(matchResultDlg, x + w / 2, y + 3 * h / 5);
  MoveAndRedraw(countdownText, x + w / 2, y + h / 2);
  MoveAndRedraw(roundText, x + w / 2, y + h / 2);
  // MoveTo takes the centre, so half the button's size puts it exactly into the bottom-left
  // corner.
  if (btnGiveUp)
    MoveAndRedraw(btnGiveUp, x + btnGiveUp->GetWidth() / 2, y + h - btnGiveUp->GetHeight() / 2);
  MoveAndRedraw(btnSignUp, x + w / 2, y + 2 * h / 3);
  if (autoPlaying) {
    double mark_x = 0, mark_y = 0;
    AutoPlayMarkPoint(&mark_x, &mark_y);
    MoveAndRedraw(autoPlaying, mark_x, mark_y);
  }
}

// ---- the main window ----

void CGameTableWnd::ToggleFitWindow() {
  const plat::Hwnd window = plat::main_window();
  const plat::Rect area = plat::work_area();
  if (!IsFullWorkArea()) {
    // Set before GetSideBarWidth, which would otherwise return the restored width. The side bar
    // widths are in turn set before the window's rectangle, so a layout that follows the resize
    // uses the new values.
    fillsWorkArea = 1;
    sideBarWidth = shownSideBarWidth = GetSideBarWidth();
    CollapseOnNarrowArea(area.width());
    plat::set_window_rect(window, plat::Rect{0, 0, area.width(), area.height()});
    fitted = 1;
    if (btnFit) {
      const ImageFrameRecord picture = LoadResource("btnFrameFit", 0);
      btnFit->SetPicture(&picture, true);
    }
  } else {
    fillsWorkArea = 0;
    sideBarWidth = shownSideBarWidth = kRestoredSideBarWidth;
    const int32_t width = GetMinTrackWidth();
    CollapseOnNarrowArea(width);
    plat::set_window_rect(window, plat::Rect{restoreX, restoreY, restoreX + width,
                                             restoreY + GetMinTrackHeight()});
    fitted = 0;
    if (btnFit) {
      const ImageFrameRecord picture = LoadResource("btnFrameMax", 0);
      btnFit->SetPicture(&picture, true);
    }
  }
}

void CGameTableWnd::MinimizeWindow() {
  const plat::Hwnd window = plat::main_window();
  plat::show_window(window, plat::Show::minimise);
  plat::invalidate(window, nullptr);
}

void CGameTableWnd::BeginDrag(int32_t x, int32_t y) {
  const plat::Rect window = plat::window_rect(plat::main_window());
  // The point comes relative to the window and is kept in screen coordinates, as DragWindow
  // compares it with the cursor's screen position.
  dragX = window.left + x;
  dragY = window.top + y;
}

// -1 in either coordinate means no drag is running, and DragWindow then does nothing.
void CGameTableWnd::EndDrag() { dragX = dragY = -1; }

void CGameTableWnd::DragWindow() {
  if (dragX == -1 || dragY == -1) return;
  const plat::Hwnd window = plat::main_window();
  const plat::Point cursor = plat::cursor_pos();
  const plat::Rect rect = plat::window_rect(window);
  const int32_t Wd = rect.width(), Hd = rect.height();
  if (!IsFullWorkArea()) {
    // Adds the cursor's movement since the last step, so going from 500 to 520 shifts the window
    // 20 to the right. The drag point is then renewed below, or the same movement would be added
    // again.
    restoreX += cursor.x - dragX;
    restoreY += cursor.y - dragY;
    plat::set_window_rect(window, plat::Rect{restoreX, restoreY, restoreX + Wd, restoreY + Hd});
    plat::invalidate(window, nullptr);
    dragX = cursor.x;
    dragY = cursor.y;
    return;
  }
  // A window of no size has no place under the cursor to keep (the ratios
  // below would divide by 0).
  if (Wd <= 0 || Hd <= 0) return;
  // Dragging a fitted window restores it under the cursor.
  restoreX = int32_t(int64_t(cursor.x) * (Wd - GetMinTrackWidth()) / Wd);
  // The horizontal ratio keeps the cursor at the same share of the narrower window. With a width
  // of 1920 restored to 1050 and the cursor at 960, restoreX is 960 * 870 / 1920 = 435, so the
  // cursor is still at the middle. The product is taken in 64 bits, and ToggleFitWindow then reads
  // the new place.
  restoreY = int32_t(int64_t(cursor.y) * (Hd - GetViewHeight()) / Hd);
  ToggleFitWindow();
}

// ---- the free look-ups ----

namespace {

CViewObject* MainRoot() {
  COrvalisWnd* host = COrvalisWnd::FromHandle(plat::main_window());
  return host ? host->GetRootObject() : nullptr;
}

// Returns out itself. It holds the named view's rectangle, or the root's when no view has that
// name, or an empty one without a root. A null out is returned untouched.
RECT* RectOf(const char* name, RECT* out) {
  if (!out) return out;
  *out = RECT{};
  CViewObject* root = MainRoot();
  if (!root) return out;
  root->GetViewRect(out);
  if (auto* view = dynamic_cast<CViewObject*>(root->FindObjectByName(name)))
    view->GetViewRect(out);
  return out;
}

}  // namespace

RECT* GetGameViewRect(RECT* out) { return RectOf("MainGame", out); }

RECT* GetSubSystemRect(RECT* out) { return RectOf("SubSystem", out); }
