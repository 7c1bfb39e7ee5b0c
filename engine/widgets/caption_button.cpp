/*
 * Paints a text button on one canvas and turns that canvas's mouse events into looks and a
 * notification. Create makes the canvas the panel's body and registers the listeners; OnEvent
 * passes each event to a handler, and the handlers repaint through DrawState. Every repaint starts
 * from a cleared canvas and the stored caption, font size and border. The look last drawn is not
 * stored, so whoever repaints has to name the state.
 */
#include "engine/widgets/caption_button.h"

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"

namespace {

// Flips the 24 colour bits and drops anything above them: 0x102030 gives 0xEFDFCF.
uint32_t Inverted(uint32_t colour) { return (colour ^ 0xFFFFFF) & 0xFFFFFF; }

}  // namespace

CCanvasObject* CCaptionButton::Create(const char* caption, int32_t width, int32_t height,
                                      int32_t font_size, uint32_t background, uint32_t border,
                                      const ControlNotifyRecord* record) {
  caption_ = caption ? caption : "";
  font_size_ = font_size;
  background_ = background;
  border_ = border;
  canvas_ = CreateCanvas(width, height, background);
  if (!canvas_) return nullptr;
  canvas_->DrawBorder(border, 1);
  canvas_->SetTopmost();
  canvas_->SetInputEnabled(true);
  canvas_->Invalidate();
  SetBody(canvas_, CONTROL_BODY_LINK);
  const uint32_t self = GetId();
  // Each listener forwards the canvas's event to this button under the same id, so OnEvent can
  // switch on it directly.
  for (uint32_t id : {ORVALIS_EVENT_MOUSE_ENTER, ORVALIS_EVENT_MOUSE_LEAVE,
                      ORVALIS_EVENT_LBUTTON_DOWN, ORVALIS_EVENT_LBUTTON_CLICK})
    canvas_->AddListener(id, self, id, 0, 0);
  // A null record leaves notify_ as it was, whereas SetNotify clears it.
  if (record) notify_ = *record;
  DrawState(CAPTION_STATE_NORMAL);
  return canvas_;
}

void CCaptionButton::DrawCaption() {
  canvas_->DrawTextFitted(caption_.c_str(), font_size_, 0, 0);
}

void CCaptionButton::DrawState(int32_t state) {
  if (!canvas_) return;
  canvas_->Clear();
  switch (state) {
    case CAPTION_STATE_NORMAL:
      canvas_->DrawBorder(border_, 1);
      DrawCaption();
      break;
    case CAPTION_STATE_HOVER:
      canvas_->DrawBorder(Inverted(border_), 1);
      DrawCaption();
      break;
    // Order matters here: the tint comes before the border, so the border keeps its full inverted
    // colour. The disabled look tints last and dims its border too.
    case CAPTION_STATE_PRESSED:
      DrawCaption();
      canvas_->TintPixels(0x000000, 0.5);
      canvas_->DrawBorder(Inverted(border_), 1);
      break;
    case CAPTION_STATE_DISABLED:
      DrawCaption();
      canvas_->DrawBorder(border_, 1);
      canvas_->TintPixels(0x000000, 0.2);
      break;
    default:
      break;
  }
  canvas_->Invalidate();
}

uint32_t CCaptionButton::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case ORVALIS_EVENT_MOUSE_ENTER:
      OnMouseEnter();
      return 0;
    case ORVALIS_EVENT_MOUSE_LEAVE:
      OnMouseLeave();
      return 0;
    case ORVALIS_EVENT_LBUTTON_DOWN:
      OnMouseDown();
      return 0;
    case ORVALIS_EVENT_LBUTTON_CLICK: {
      const auto* mouse = reinterpret_cast<const MouseState*>(event->p2);
      // p2 carries the mouse state; a click counts only if it lies on the canvas and the button
      // takes input.
      if (mouse && HitTest(mouse->x, mouse->y) && IsInputEnabled()) OnClick();
      return 0;
    }
    case ORVALIS_EVENT_PANEL_SHOWN: {
      if (!canvas_) return 0;
      MouseState state;
      GetMouseState(&state);
      // The look follows where the pointer is now, as the button may appear beneath it. Hover 0 is
      // ruled out before the ids are compared.
      const bool over = state.hover != 0 && state.hover == canvas_->GetId();
      DrawState(over ? CAPTION_STATE_HOVER : CAPTION_STATE_NORMAL);
      canvas_->SetInputEnabled(true);
      Invalidate();
      return 0;
    }
    case ORVALIS_EVENT_PANEL_HIDDEN:
      if (!canvas_) return 0;
      canvas_->SetInputEnabled(false);
      DrawState(CAPTION_STATE_DISABLED);
      Invalidate();
      return 0;
    default:
      return CPanelObject::OnEvent(event);
  }
}

void CCaptionButton::OnMouseEnter() {
  if (!IsInputEnabled()) return;
  DrawState(CAPTION_STATE_HOVER);
  if (hand_cursor_) SetHandCursor();
}

void CCaptionButton::OnMouseLeave() {
  if (!IsInputEnabled()) return;
  DrawState(CAPTION_STATE_NORMAL);
  if (hand_cursor_) SetArrowCursor();
}

void CCaptionButton::OnMouseDown() {
  if (IsInputEnabled()) DrawState(CAPTION_STATE_PRESSED);
}

void CCaptionButton::OnClick() {
  // Repainted before the event goes out, whether or not there is a record to send.
  DrawState(CAPTION_STATE_HOVER);
  if (notify_.id == 0) return;
  // A copy is sent, so a receiver cannot alter the stored record for later clicks.
  EngineEvent event = notify_;
  SendEvent(&event);
}

void CCaptionButton::SetNotify(const ControlNotifyRecord* record) {
  notify_ = CopyNotifyRecord(record);
}

bool CCaptionButton::HitTest(int32_t x, int32_t y) { return canvas_ && canvas_->HitTest(x, y); }

void CCaptionButton::SetTextColour(uint32_t colour) {
  if (!canvas_) return;
  canvas_->SetTextColour(colour, 1.0);
  // The caption is already pixels on the canvas, so a new colour shows only after a redraw.
  DrawState(CAPTION_STATE_NORMAL);
}

void CCaptionButton::SetCaption(const char* text) {
  caption_ = text ? text : "";
  DrawState(CAPTION_STATE_NORMAL);
}

void CCaptionButton::SetHandCursor() { SetControlCursor(this, true); }

void CCaptionButton::SetArrowCursor() { SetControlCursor(this, false); }
