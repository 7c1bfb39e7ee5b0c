// The table window's creation, its frame (top bar, borders, window buttons,
// title) and the table under the game view.
#include "shell/game_table_wnd.h"

#include <algorithm>
#include <cmath>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/core/object_module.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/canvas_sizing.h"
#include "platform/screen.h"
#include "shell/game_app_base.h"

namespace {

// The title canvas is placed by its centre, so half of this width (100) is added to the top bar's
// left edge to make the two left edges meet.
constexpr int32_t kTitleWidth = 200;
constexpr int32_t kButtonRightGap = 4;

// A picture's size, 0 for a missing one.
int32_t WidthOf(const ImageFrameRecord& r) { return r.image ? r.width : 0; }
int32_t HeightOf(const ImageFrameRecord& r) { return r.image ? r.height : 0; }

}  // namespace

// Both widths start equal. CollapseOnNarrowArea later sets only shownSideBarWidth to 0, so
// sideBarWidth keeps the full width while the bar is collapsed.
CGameTableWnd::CGameTableWnd(CGameAppBase* app) : app_(app) {
  const int32_t width = GetSideBarWidth();  // with fillsWorkArea at its initial 1
  sideBarWidth = width;
  shownSideBarWidth = width;
}

CGameTableWnd::~CGameTableWnd() = default;

// The order matters: the skins are loaded before InitLayoutValues, which measures a scroll
// picture, and CreateFrameSkin makes the canvases and buttons that CreateTableBackground then
// sizes, draws and places. A layout step whose canvas is still null returns without drawing.
void CGameTableWnd::CreateMatchWaitUI() {
  SetName("GameFrame");
  LoadSkins();
  InitLayoutValues();
  CreateFrameSkin();
  CreateTableBackground();
  CreateChildren();
  if (app_ && app_->IsMatchMode()) CreateMatchWaitObjects();
}

// The view and the sub-system hear of the finished start before the application enters the game.
// Each of the three may be absent.
void CGameTableWnd::OnInitDone() {
  if (gameView) gameView->OnInitDone();
  if (subSystem) subSystem->OnInitDone();
  if (app_) app_->EnterGame();
}

void CGameTableWnd::InitLayoutValues() {
  SetIntSetting(kLayoutTabRow, 28);
  SetIntSetting(kLayoutListRow, 26);
  SetIntSetting(kLayoutTableColumn, 70);
  SetIntSetting(kLayoutListHeader, 22);
  // The scroll thickness is taken from the skin picture's height. It becomes 0 when the setting is
  // absent or its picture can't be loaded.
  const char* scroll_back = GetStringSetting(kScrollBackSetting);
  SetIntSetting(kLayoutScrollThickness,
                scroll_back ? HeightOf(LoadResource(scroll_back, 0)) : 0);
  SetIntSetting(kLayoutPopupCount, 1);
}

// The pointer is stored even when null, so the users of gameView test it before each use. The
// object is named before it joins the window's objects.
void CGameTableWnd::SetGameView(CViewObject* view) {
  gameView = view;
  if (!view) return;
  view->SetName("MainGame");
  AddObject(view);
}

void CGameTableWnd::SetSubSystem(CViewObject* host) {
  subSystem = host;
  if (!host) return;
  host->SetName("SubSystem");
  AddObject(host);
}

// ---- the frame's canvases and buttons ----

void CGameTableWnd::CreateFrameSkin() {
  const ImageFrameRecord top = LoadResource("Frame_Top", 0);
  const ImageFrameRecord bottom = LoadResource("Frame_Bottom", 0);
  const ImageFrameRecord left = LoadResource("Frame_Left", 0);
  const ImageFrameRecord right = LoadResource("Frame_Right", 0);
  const int32_t W = GetViewWidth();
  const int32_t H = GetViewHeight();
  // A missing picture and one of height 0 both fall back to the default size. CreateFrame,
  // LayoutSide and LayoutFrameBottom repeat this choice for their own canvases, so a change here
  // must be made there too.
  const int32_t top_height = HeightOf(top) ? HeightOf(top) : defaultTopHeight;
  const int32_t left_width = WidthOf(left) ? WidthOf(left) : defaultSideWidth;
  const int32_t right_width = WidthOf(right) ? WidthOf(right) : defaultSideWidth;
  const int32_t bottom_height = HeightOf(bottom) ? HeightOf(bottom) : defaultBottomHeight;
  auto colour = [](const ImageFrameRecord& r) {
    return r.image ? kFrameKeyColour : kFrameFallbackColour;
  };

  // Each part is made only while its pointer is null, so a second call fills the gaps and leaves
  // the rest alone. The listeners are added inside this branch so that they are registered once
  // per canvas.
  if (!frameTop) {
    frameTop = CreateCanvas(W, top_height, colour(top));
    if (frameTop) {
      // The top bar moves, fits and restores the window.
      const uint32_t self = GetId();
      frameTop->AddListener(ORVALIS_EVENT_LBUTTON_DBLCLK, self, kTableEventFit, 0, 0);
      frameTop->AddListener(ORVALIS_EVENT_LDRAG_MOVE, self, kTableEventDrag, 0, 0);
      frameTop->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, self, kTableEventDragBegin, 0, 0);
      frameTop->AddListener(ORVALIS_EVENT_LBUTTON_UP, self, kTableEventDragEnd, 0, 0);
      // Losing the focus ends a drag just as the button's release does; without it a drag whose
      // release goes elsewhere would stay open.
      frameTop->AddListener(ORVALIS_EVENT_FOCUS_LOST, self, kTableEventDragEnd, 0, 0);
    }
  }
  if (!frameLeft) frameLeft = CreateCanvas(left_width, H, colour(left));
  if (!frameRight) frameRight = CreateCanvas(right_width, H, colour(right));
  if (!frameBottom) frameBottom = CreateCanvas(W, bottom_height, colour(bottom));

  if (!btnClose) btnClose = MakeWindowButton("btnFrameClose", kTableEventClose);
  if (!btnFit) btnFit = MakeWindowButton("btnFrameFit", kTableEventFit);
  if (!btnMin) btnMin = MakeWindowButton("btnFrameMin", kTableEventMinimise);
  if (!btnSettings) btnSettings = MakeWindowButton("btnSet2", kTableEventSettings);
  if (!btnHelp) btnHelp = MakeWindowButton("btnHelp2", kTableEventHelp);
  if (!btnShop) btnShop = MakeWindowButton("btnShop2", kTableEventShop);

  if (!splitter) splitter = NewSplitterBar();
  // This comes after the splitter is made, because the call does nothing while the pointer is
  // null.
  CollapseOnNarrowArea(plat::work_area().width());
}

CButtonControl* CGameTableWnd::MakeWindowButton(const char* picture, uint32_t event_id) {
  auto* button = new CButtonControl;
  AddObject(button);
  const ImageFrameRecord frame = LoadResource(picture, 0);
  // The record names this window as the receiver, so each button differs only in its picture and
  // event id.
  const ControlNotifyRecord notify{GetId(), event_id, 0, 0};
  button->Create(&frame, &notify, 0, 0);
  button->SetSound(1, "SndTouchButton");
  button->SetSound(2, "SndHitButton");
  return button;
}

// The limit is inclusive: a width of 800 collapses the side bar, 801 leaves it. A bar that is
// already collapsed is left as it is, and so is shownSideBarWidth.
void CGameTableWnd::CollapseOnNarrowArea(int32_t width) {
  if (width > 800 || !splitter || !splitter->IsExpanded()) return;
  splitter->SetCollapsed(1);
  shownSideBarWidth = 0;
}

int32_t CGameTableWnd::SplitterWidth() {
  CEngineObject* bar = splitter ? splitter->GetSplitterObject() : nullptr;
  return bar ? int32_t(bar->GetWidth()) : 0;
}

// ---- the table ----

void CGameTableWnd::CreateTableBackground() {
  const int32_t W = GetViewWidth();
  const int32_t H = GetViewHeight();
  const ImageFrameRecord pattern = LoadResource("TablePatten", 0);
  const int32_t pw = WidthOf(pattern), ph = HeightOf(pattern);
  // A picture of size 0 would never advance the tiling: nothing is tiled.
  if (pw > 0 && ph > 0) {
    // Tiles start at the top left and the last ones may run past the edge. With W = 1000 and pw =
    // 300 they start at 0, 300, 600 and 900, the last reaching 200 beyond the view.
    for (int32_t y = 0; y < H; y += ph)
      for (int32_t x = 0; x < W; x += pw) DrawImageToView(&pattern, x, y, pw, ph, 0);
  }

  if (gameView) {
    RECT r{};
    gameView->GetViewRect(&r);
    const int32_t x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
    const ImageFrameRecord halo = LoadResource("TableHalo", 0);
    // The halo is a square on the shorter side, centred in the game view. For a view of 800 by
    // 600, s is 600 and the square starts 400 - 300 = 100 from the left and 0 from the top.
    const int32_t s = std::min(w, h);
    // A size of 0 stands for the view's in the drawing call: skipped.
    if (halo.image && s > 0) DrawImageToView(&halo, x + w / 2 - s / 2, y + h / 2 - s / 2, s, s, 0);
    struct Corner {
      const char* name;
      bool right, bottom;
    };
    // The two flags choose the edge each picture is held against: a right or bottom corner is
    // moved back by its own size so that it ends on the view's edge. A corner the skin lacks is
    // skipped and the others are still drawn.
    for (const Corner c : {Corner{"TableCornerLT", false, false}, Corner{"TableCornerRT", true, false},
                           Corner{"TableCornerLB", false, true}, Corner{"TableCornerRB", true, true}}) {
      const ImageFrameRecord corner = LoadResource(c.name, 0);
      const int32_t cw = WidthOf(corner), ch = HeightOf(corner);
      if (cw <= 0 || ch <= 0) continue;
      DrawImageToView(&corner, c.right ? x + w - cw : x, c.bottom ? y + h - ch : y, cw, ch, 0);
    }
  }

  // The background changed under every object: the whole view is painted
  // at the next frame (not now; the caller may move more before it).
  if (CObjectModule* objects = GetObjectModule()) {
    RECT view{};
    objects->GetViewRect(&view);
    objects->AddDirtyRect(view);
  }

  CreateFrame();
  LayoutFrameLeft();
  LayoutFrameRight();
  LayoutFrameBottom();
  LayoutSplitterBackground();
}

// ---- the top bar ----

void CGameTableWnd::CreateFrame() {
  // DrawTitle reads frameTop without a test of its own and relies on this return.
  if (!frameTop) return;
  const ImageFrameRecord top = LoadResource("Frame_Top", 0);
  const ImageFrameRecord pattern_left = LoadResource("FramePatternLeft", 0);
  const ImageFrameRecord pattern_right = LoadResource("FramePatternRight", 0);
  const ImageFrameRecord pattern_middle = LoadResource("FramePatternMiddle", 0);
  const int32_t W = GetViewWidth();
  const int32_t T = HeightOf(top) ? HeightOf(top) : defaultTopHeight;
  // The half is rounded up: a height of 30 gives 15, 31 gives 16. The bar, its buttons and the
  // title all share this centre line.
  const int32_t yc = (T + 1) / 2;

  SizeCanvas(this, frameTop, W, T);
  // The canvas is kept from one layout to the next, so the old picture has to go before the new
  // one is drawn.
  frameTop->Clear();
  const int32_t tw = WidthOf(top);
  if (tw > 0) {
    // The loop runs to the canvas's own pixel width, and the test above keeps the step from being
    // 0, which would never end.
    for (int32_t x = 0; x < frameTop->GetPixelWidth(); x += tw)
      frameTop->DrawImage(&top, x, 0, -1, -1, 0, 1.0);
  }
  // The patterns go over the tiles, the middle one last, so on a narrow window it covers the ends
  // of the other two.
  if (pattern_left.image) frameTop->DrawImage(&pattern_left, 0, 0, -1, -1, 0, 1.0);
  if (pattern_right.image)
    frameTop->DrawImage(&pattern_right, W - pattern_right.width, 0, -1, -1, 0, 1.0);
  if (pattern_middle.image)
    frameTop->DrawImage(&pattern_middle, W / 2 - pattern_middle.width / 2, 0, -1, -1, 0, 1.0);
  frameTop->SetZ(kFrameTopDepth);
  frameTop->MoveTo(W / 2, yc);
  frameTop->Show();
  frameTop->Invalidate();

  PlaceWindowButtons(W, yc);
  DrawTitle(T, yc);
}

// Buttons are packed from the right edge inwards, each placed by its centre. With W = 1000 and
// every button 30 wide, close is at 981, fit at 951 and minimise at 921; L is then 906, which puts
// help at 891, settings at 861 and shop at 831.
void CGameTableWnd::PlaceWindowButtons(int32_t W, int32_t yc) {
  auto width = [](CButtonControl* b) { return b ? int32_t(b->GetWidth()) : 0; };
  auto place = [yc](CButtonControl* b, double x) {
    if (!b) return;
    b->SetZ(kFrameTopDepth + 0.1);
    // An odd width gives a centre on a half pixel, which is rounded: 31 wide at W = 1000 gives
    // 980.5, placed at 981.
    b->MoveTo(std::round(x), yc);
    b->Show();
    b->Invalidate();
  };
  const int32_t wClose = width(btnClose), wFit = width(btnFit), wMin = width(btnMin);
  place(btnClose, W - wClose / 2.0 - kButtonRightGap);
  place(btnFit, W - wClose - wFit / 2.0 - kButtonRightGap);
  place(btnMin, W - wClose - wFit - wMin / 2.0 - kButtonRightGap);
  // A button missing from the skin is 0 wide: the next one takes its place.
  double L = W - wClose - wFit - wMin - kButtonRightGap;
  for (CButtonControl* b : {btnHelp, btnSettings, btnShop}) {
    if (!b) continue;
    place(b, L - width(b) / 2.0);
    L -= width(b);
  }
}

// The icon and text are drawn once, when the canvas is made; later calls only move it. A title,
// colour or bar height that changes afterwards is therefore not redrawn here. The top bar must
// already be in place, since its depth and position are read.
void CGameTableWnd::DrawTitle(int32_t T, int32_t yc) {
  if (!titleCanvas) {
    titleCanvas = CreateCanvas(kTitleWidth, T, kFrameKeyColour);
    if (!titleCanvas) return;
    titleCanvas->SetFont(12, 400, "宋体");
    titleCanvas->SetTextColour(app_ ? app_->GetTitleTextColor() : 0, 1.0);
    const ImageFrameRecord icon = LoadResource("GameIcon", 0);
    if (icon.image) titleCanvas->DrawImage(&icon, 10, yc - icon.height / 2, -1, -1, 0, 1.0);
    const std::string title = app_ ? app_->GetTitle() : std::string();
    // The text starts 15 past the icon's width: at 47 for an icon 32 wide, at 15 when there is
    // none.
    titleCanvas->DrawText(WidthOf(icon) + 15, yc - 7, title.c_str());
    // The tiny step keeps the title's depth between that of the bar and that of the buttons, which
    // are 0.1 from the bar.
    titleCanvas->SetZ(frameTop->GetZ() + 0.0000001);
    titleCanvas->MoveTo(frameTop->GetLeft() + kTitleWidth / 2, frameTop->GetY());
    titleCanvas->Show();
    frameTop->AddChild(titleCanvas, kTitleLink);
  } else {
    titleCanvas->MoveTo(frameTop->GetLeft() + kTitleWidth / 2, frameTop->GetY());
  }
  titleCanvas->Invalidate();
}

// ---- the borders ----

void CGameTableWnd::LayoutFrameLeft() { LayoutSide(frameLeft, "Frame_Left", true); }

void CGameTableWnd::LayoutFrameRight() { LayoutSide(frameRight, "Frame_Right", false); }

// Both side borders share this code and run the view's full height. The flag picks the edge: with
// W = 1000 and a width of 5 the centre is at 2.5 on the left and 997.5 on the right.
void CGameTableWnd::LayoutSide(CCanvasObject* canvas, const char* picture, bool left) {
  if (!canvas) return;
  const ImageFrameRecord image = LoadResource(picture, 0);
  const int32_t W = GetViewWidth();
  const int32_t H = GetViewHeight();
  const int32_t width = WidthOf(image) ? WidthOf(image) : defaultSideWidth;
  SizeCanvas(this, canvas, width, H);
  canvas->Clear();
  if (image.image) canvas->DrawImage(&image, 0, 0, 0, 0, 0, 1.0);
  canvas->SetZ(kFrameSideDepth);
  canvas->MoveTo(left ? width / 2.0 : W - width / 2.0, H / 2.0);
  canvas->Show();
  canvas->Invalidate();
}

void CGameTableWnd::LayoutFrameBottom() {
  if (!frameBottom) return;
  const ImageFrameRecord bottom = LoadResource("Frame_Bottom", 0);
  const int32_t W = GetViewWidth();
  const int32_t H = GetViewHeight();
  const int32_t height = HeightOf(bottom) ? HeightOf(bottom) : defaultBottomHeight;
  SizeCanvas(this, frameBottom, W, height);
  frameBottom->Clear();
  if (bottom.image) frameBottom->DrawImage(&bottom, 0, 0, 0, 0, 0, 1.0);
  // The side borders' tops close the bar's corners.
  const int32_t rows = HeightOf(bottom) - 1;
  struct Side {
    const char* name;
    bool right;
  };
  for (const Side s : {Side{"Frame_Left", false}, Side{"Frame_Right", true}}) {
    ImageFrameRecord side = LoadResource(s.name, 0);
    // The limit is one row less than the bottom picture's height, so a missing bottom picture
    // gives -1 and no corner is drawn, even though the bar itself has its default height.
    if (HeightOf(side) <= 0 || rows <= 0) continue;
    // Only this local record is shortened. For a bottom picture 6 high, a taller side picture is
    // drawn with a height of 5.
    side.height = std::min(side.height, rows);
    frameBottom->DrawImage(&side, s.right ? W - side.width : 0, 0, side.width, side.height, 0,
                           1.0);
  }
  frameBottom->SetZ(kFrameBottomDepth);
  frameBottom->MoveTo(W / 2.0, H - height / 2.0);
  frameBottom->Show();
  frameBottom->Invalidate();
}

void CGameTableWnd::LayoutSplitterBackground() {
  CEngineObject* bar = splitter ? splitter->GetSplitterObject() : nullptr;
  if (!bar) return;
  const ImageFrameRecord back = LoadResource("左右分隔条_bg", 0);
  RECT r{};
  // Without a game view the rectangle stays all zero, and the bar gets height 0 at the view's
  // origin.
  if (gameView) gameView->GetViewRect(&r);
  const int32_t w = WidthOf(back);
  const int32_t h = r.bottom - r.top;
  bar->SetSize(w, h);
  // The bar's left edge touches the game view's right edge: with r.right = 800 and a picture 8
  // wide the centre is at 804. The vertical half is rounded up, as for the top bar.
  bar->MoveTo(r.right + w / 2.0, r.top + (h + 1) / 2);
  bar->Show();
  bar->Invalidate();
  // The splitter arranges itself last, once its bar has its new size and place.
  splitter->Arrange();
}
