/*
 * Draws the bar beside the table window's side bar and folds that side bar away or brings it back.
 * Build makes a body canvas and an arrow canvas once; Arrange fits them to the object's current
 * size and place and repaints through Layout. The arrow alone listens to the mouse, and a press
 * runs Toggle, which flips collapsed_, sets the window's shown width and redraws the arrow.
 */
#include "panels/splitter_bar.h"

#include <cmath>

#include "engine/core/canvas_object.h"
#include "engine/widgets/canvas_sizing.h"

namespace {

constexpr uint32_t kBodyLink = 0x1BC0EB;
// The arrow follows the bar's moves, depth and visibility.
constexpr uint32_t kArrowLink = 0x198020;
constexpr const char* kBackground = "左右分隔条_bg";
constexpr const char* kArrowShown = "箭头右";
constexpr const char* kArrowCollapsed = "箭头左";
// The table window's engine name.
constexpr const char* kTableWndName = "GameFrame";

// A side as a canvas buffer takes it.
int32_t Pixels(double length) {
  // Written as a negated test so that NaN gives 0 as well. 0.9 gives 0, and 70000 is held to
  // 65535.
  if (!(length >= 1)) return 0;
  return length > 0xFFFF ? 0xFFFF : int32_t(length);
}

}  // namespace

void CSplitterBar::Build() {
  if (body_canvas_) return;  // built once
  SetName("SplitterBar");
  const ImageFrameRecord arrow = LoadResource(kArrowShown, 0);
  const int32_t w = arrow.width < 1 ? SPLITTER_ARROW_WIDTH : arrow.width;
  const int32_t h = arrow.height < 1 ? SPLITTER_ARROW_HEIGHT : arrow.height;

  // The height of 10 is provisional; Arrange gives the body its real size.
  body_canvas_ = CreateCanvas(w, 10, ENGINE_EMPTY_COLOUR);
  if (!body_canvas_) return;
  SetBody(body_canvas_, kBodyLink);
  body_canvas_->Show();
  body_canvas_->Invalidate();

  arrow_ = CreateCanvas(w, h, ENGINE_EMPTY_COLOUR);
  if (!arrow_) return;
  const uint32_t self = GetId();
  arrow_->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, self, SPLITTER_EVENT_PRESS, 0, 0);
  arrow_->AddListener(ORVALIS_EVENT_MOUSE_ENTER, self, SPLITTER_EVENT_ENTER, 0, 0);
  arrow_->AddListener(ORVALIS_EVENT_MOUSE_LEAVE, self, SPLITTER_EVENT_LEAVE, 0, 0);
  // A slightly greater depth keeps the arrow in front of the body.
  arrow_->SetZ(GetZ() + 0.001);
  AddChild(arrow_, kArrowLink);
  arrow_->Show();
  arrow_->Invalidate();
}

void CSplitterBar::Arrange() {
  if (!body_canvas_) return;
  // The place is read before the body is resized, then given to body and arrow alike, so the arrow
  // stays centred on the bar.
  const double x = GetX(), y = GetY();
  SizeCanvas(this, body_canvas_, Pixels(std::trunc(GetWidth())), Pixels(std::trunc(GetHeight())));
  body_canvas_->MoveTo(x, y);
  if (arrow_) {
    arrow_->SetZ(GetZ() + 0.001);
    arrow_->MoveTo(x, y);
  }
  Layout();
}

void CSplitterBar::Layout() {
  if (body_canvas_) {
    const ImageFrameRecord back = LoadResource(kBackground, 0);
    body_canvas_->Clear();
    body_canvas_->DrawImage(&back, 0, 0, 0, 0, 0, 1.0);
    body_canvas_->Invalidate();
  }
  DrawArrow(0);
}

const char* CSplitterBar::ArrowPicture() const {
  return collapsed_ ? kArrowCollapsed : kArrowShown;
}

// Frame 0 is the arrow at rest, frame 1 the arrow under the cursor.
void CSplitterBar::DrawArrow(int32_t frame) {
  if (!arrow_) return;
  const ImageFrameRecord picture = LoadResource(ArrowPicture(), frame);
  arrow_->Clear();
  arrow_->DrawImage(&picture, 0, 0, 0, 0, 0, 1.0);
  arrow_->Invalidate();
}

// Stores the flag only: the arrow's picture and the table window stay as they are until Layout or
// Toggle runs.
int32_t CSplitterBar::SetCollapsed(int32_t flag) {
  collapsed_ = flag;
  return collapsed_;
}

CGameTableWnd* CSplitterBar::TableWnd() {
  // Null when no object has that name or it is of another class.
  return dynamic_cast<CGameTableWnd*>(FindObjectByName(kTableWndName));
}

// The width the side bar gets back is the window's at this moment, not one
// the bar remembered.
void CSplitterBar::Toggle() {
  PlaySound("SndHitButton", 1, nullptr);
  CGameTableWnd* wnd = TableWnd();
  // Without a table window the state and the arrow still change.
  if (IsExpanded()) {
    collapsed_ = 1;
    if (wnd) wnd->SetShownSideBarWidth(0);
  } else {
    collapsed_ = 0;
    if (wnd) wnd->SetShownSideBarWidth(wnd->GetSideBarWidth());
  }
  // The children are laid out after the shown width is set, since they must fit the new width.
  if (wnd) wnd->LayoutChildren();
  DrawArrow(0);
}

uint32_t CSplitterBar::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case SPLITTER_EVENT_ENTER:
      // If the arrow canvas could not be made, its events are swallowed without effect.
      if (!arrow_) return 1;
      DrawArrow(1);
      PlaySound("SndTouchButton", 1, nullptr);
      return 1;
    case SPLITTER_EVENT_LEAVE:
      if (arrow_) DrawArrow(0);
      return 1;
    case SPLITTER_EVENT_PRESS:
      if (arrow_) Toggle();
      return 1;
    default:
      return CPanelObject::OnEvent(event);
  }
}
