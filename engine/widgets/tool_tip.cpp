/*
 * Shows a bordered text bubble beside another object. Attach sets the text and adds listeners to
 * the target, whose mouse events reach OnEvent as show and hide events. Showing places the bubble
 * and starts a fade; hiding cancels it. OnCreate must have made the canvas before SetText, or the
 * text is dropped.
 */
#include "engine/widgets/tool_tip.h"

#include <algorithm>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"

void CToolTip::OnCreate() {
  canvas_ = CreateCanvas(10, 10, TOOLTIP_BACKGROUND);
  if (!canvas_) return;
  canvas_->SetTopmost();
  canvas_->SetFont(TOOLTIP_FONT_SIZE, 400, "宋体");
  canvas_->SetTextColour(0x000000, 1.0);
  canvas_->Invalidate();
  SetBody(canvas_, CONTROL_BODY_LINK);
}

int32_t CToolTip::Measure(const char* text, int32_t max_width) {
  if (!canvas_) return 0;
  if (!text) text = "";
  TextStyle format;
  canvas_->GetTextFormat(&format);
  // Each byte counts as half the font size: 10 bytes at size 12 give 60. A max_width of 40 would
  // cut that to 40, and the bubble becomes 46 wide with both insets.
  const int64_t estimate = int64_t(std::strlen(text)) * format.size / 2;
  const int32_t width = int32_t(std::clamp<int64_t>(std::min<int64_t>(max_width, estimate), 0,
                                                    INT32_MAX - 2 * TOOLTIP_TEXT_INSET));
  // Margins left by an earlier call must not count in the measurement, because the insets are
  // added by hand.
  canvas_->SetMargins(0, 0);
  const int32_t height = canvas_->MeasureTextHeight(text, width) + 2 * TOOLTIP_TEXT_INSET;
  canvas_->ScalePixels(width + 2 * TOOLTIP_TEXT_INSET, height);
  canvas_->Resize(width + 2 * TOOLTIP_TEXT_INSET, height);
  // The text's origin: wrapped lines start at the inset as the first does.
  canvas_->SetMargins(TOOLTIP_TEXT_INSET, TOOLTIP_TEXT_INSET);
  return TOOLTIP_TEXT_INSET;
}

void CToolTip::DrawFrame() {
  if (!canvas_) return;
  canvas_->Clear();
  canvas_->DrawBorder(TOOLTIP_BORDER, 1);
  canvas_->Invalidate();
}

void CToolTip::SetText(const char* text, int32_t max_width) {
  if (!canvas_) return;
  Measure(text, max_width);
  // DrawFrame clears the canvas, so the text has to be drawn after it.
  DrawFrame();
  canvas_->DrawText(TOOLTIP_TEXT_INSET, TOOLTIP_TEXT_INSET, text ? text : "");
  canvas_->Invalidate();
}

void CToolTip::Attach(CEngineObject* target, const char* text, int32_t max_width) {
  if (!target) return;
  SetText(text, max_width);
  // The target travels by id: a show event still queued when the target
  // goes finds nothing instead of a freed object.
  target->AddListener(ORVALIS_EVENT_MOUSE_ENTER, GetId(), ORVALIS_EVENT_SHOW, target->GetId(), 0);
  target->AddListener(ORVALIS_EVENT_MOUSE_LEAVE, GetId(), ORVALIS_EVENT_HIDE, 0, 0);
}

uint32_t CToolTip::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case ORVALIS_EVENT_SHOW:
      if (CEngineObject* target = FindObjectById(uint32_t(event->p1))) PlaceNear(target);
      Show(TOOLTIP_FADE_STEP, false);
      return 1;
    case ORVALIS_EVENT_HIDE:
      Hide();
      return 1;
    default:
      return CPanelObject::OnEvent(event);
  }
}

void CToolTip::PlaceNear(CEngineObject* target) {
  if (!target) return;
  const double width = GetWidth(), height = GetHeight();
  // The bubble's left edge at the target's centre, its bottom on the
  // target's top edge.
  double x = target->GetX() + width / 2;
  double y = target->GetTop() - height / 2;
  const double view_width = GetViewWidth();
  // x is the bubble's centre: in a view 800 wide, a bubble of 100 centred at 780 moves to 750. The
  // left edge is checked last, so it wins when the bubble is wider than the view.
  if (x + width / 2 > view_width) x = view_width - width / 2;
  if (x - width / 2 < 0) x = width / 2;
  if (y - height / 2 < 0) y = height / 2;
  BringToFront();
  MoveTo(x, y);
  Invalidate();
}

void CToolTip::Show(double step, bool auto_hide) {
  // Stops an earlier fade or pending hide from running alongside the new one. A bubble still
  // visible keeps its current alpha and fades on from there.
  CancelActionsOf(GetId());
  if (!IsVisible()) {
    SetAlpha(0.0);
    CPanelObject::Show();
    Invalidate();
  }
  BeginGroup();
  StartAlphaPulse(this, step, 1.0, GetActionInterval(), nullptr);
  if (auto_hide) {
    // The hide goes in a later group so that it waits for the fade to finish.
    NextGroup();
    StartShowHide(this, 0, nullptr);
  }
  EndGroup();
}

void CToolTip::Hide() {
  CancelActionsOf(GetId());
  CPanelObject::Hide();
  Invalidate();
}
