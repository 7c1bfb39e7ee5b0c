/*
 * Implements a button as a panel whose body is a single image, with the image's frames as the
 * button's looks. Create makes the image and sets it as the body, and ListenToPicture has the
 * image's mouse events reported to the button. OnEvent turns those, the key event and the shown
 * and hidden events of ShowPanel into frame changes, sounds and the notify event. Input state is
 * kept on the image, because the panel forwards it to the body.
 */
#include "engine/widgets/button_control.h"

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/input_module.h"

void CButtonControl::Create(const ImageFrameRecord* picture, const ControlNotifyRecord* record,
                            uint32_t flags, uint32_t image_flags) {
  // Without a picture the image is still made, from an empty record, so that SetPicture has an
  // object to fill later.
  const ImageFrameRecord none;
  image_ = CreateImage(picture ? picture : &none);
  if (!image_) return;
  image_->SetFrame(BUTTON_FRAME_NORMAL);
  image_->SetTopmost();
  image_->AddFlags(image_flags);
  SetBody(image_, CONTROL_BODY_LINK);
  ListenToPicture();
  if (flags & BUTTON_FLAG_ENTER_KEY) {
    SetInputOwner(true);
    AddSelfListener(ORVALIS_EVENT_KEY_DOWN);
  }
  // Added to the flags already there, so a SetNotifyOnPress made before Create still counts.
  flags_ |= flags;
  if (record) notify_ = *record;
}

void CButtonControl::ListenToPicture() {
  // Without a picture nothing is there to point at: no listener switches
  // the image's input on until a picture comes.
  if (!HasPicture() || image_->HasListener(ORVALIS_EVENT_MOUSE_ENTER)) return;
  // The four are added together, which is why the test above can take the enter listener as the
  // sign for all of them.
  for (uint32_t id : {ORVALIS_EVENT_MOUSE_ENTER, ORVALIS_EVENT_MOUSE_LEAVE,
                      ORVALIS_EVENT_LBUTTON_DOWN, ORVALIS_EVENT_LBUTTON_CLICK})
    image_->AddListener(id, GetId(), id, 0, 0);
}

bool CButtonControl::HasPicture() const {
  ImageFrameRecord frame;
  return image_ && image_->GetImage()->GetFrameRecord(&frame)->image != nullptr;
}

// Asks the image directly, without the panel's check of link bits; a button without a picture is
// never hit.
bool CButtonControl::HitTest(int32_t x, int32_t y) {
  return HasPicture() && image_->HitTest(x, y);
}

bool CButtonControl::MouseOverButton() {
  MouseState state;
  GetMouseState(&state);
  return HitTest(state.x, state.y);
}

uint32_t CButtonControl::OnEvent(EngineEvent* event) {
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
      // The release point in view coordinates, as the input module's own
      // click test takes it: a release off the picture sends nothing.
      const MouseState* mouse = MouseRecord(event);
      if (mouse && HitTest(mouse->x, mouse->y) && IsInputEnabled()) OnClick();
      return 0;
    }
    case ORVALIS_EVENT_KEY_DOWN: {
      const MouseState* keys = MouseRecord(event);
      if (keys && keys->last_key_down == 13 && IsInputEnabled()) OnClick();
      return 0;
    }
    case ORVALIS_EVENT_PANEL_SHOWN: {
      if (!image_) return 0;
      MouseState state;
      GetMouseState(&state);
      // The test for zero keeps an empty hover id from matching an image whose id is 0.
      const bool over = state.hover != 0 && state.hover == image_->GetId();
      SetFrame(over ? BUTTON_FRAME_HOVER : BUTTON_FRAME_NORMAL);
      // ShowPanel has just switched the input on; for a button without a picture it goes off again
      // here.
      image_->SetInputEnabled(HasPicture());
      Invalidate();
      return 0;
    }
    case ORVALIS_EVENT_PANEL_HIDDEN:
      if (!image_) return 0;
      image_->SetInputEnabled(false);
      SetFrame(BUTTON_FRAME_DISABLED);
      Invalidate();
      return 0;
    default:
      return CPanelObject::OnEvent(event);
  }
}

void CButtonControl::SetNotify(const ControlNotifyRecord* record) {
  notify_ = CopyNotifyRecord(record);
}

void CButtonControl::SetPicture(const ImageFrameRecord* frame, bool resize) {
  if (!image_ || !frame) return;
  image_->SetImage(frame, resize);
  // If Create had no picture, the listeners are added here with the first real one; later calls
  // find them in place.
  ListenToPicture();
  Invalidate();
}

// The canvas is made on first use, at the image's size and position of that moment, and the same
// one is returned from then on.
CCanvasObject* CButtonControl::GetCaptionCanvas() {
  if (caption_canvas_ || !image_) return caption_canvas_;
  CCanvasObject* canvas = CreateCanvas(int32_t(image_->GetWidth()), int32_t(image_->GetHeight()),
                                       ENGINE_EMPTY_COLOUR);
  if (!canvas) return nullptr;
  canvas->SetTopmost();
  canvas->MoveTo(image_->GetX(), image_->GetY());
  canvas->SetZ(image_->GetZ() + 0.01);
  image_->AddChild(canvas, CONTROL_BODY_LINK);
  if (image_->IsVisible()) canvas->Show();
  caption_canvas_ = canvas;
  return canvas;
}

void CButtonControl::SetSound(int32_t index, const char* name) {
  // The caller was trusted to keep to 0-3; a stray index wrote past the names.
  if (index < 0 || index > 3) return;
  sounds_[index] = name ? name : "";
}

// The index is not checked here: the handlers below pass 0 for leaving, 1 for entering and 2 for
// pressing. An empty name plays nothing.
void CButtonControl::PlayStateSound(int32_t index) {
  if (!sounds_[index].empty()) PlaySound(sounds_[index].c_str(), 1, nullptr);
}

void CButtonControl::OnMouseEnter() {
  // A held button ignores the pointer coming and going, which keeps the pressed frame that
  // SetChecked gave it.
  if (!IsInputEnabled() || (flags_ & BUTTON_FLAG_HELD)) return;
  SetFrame(BUTTON_FRAME_HOVER);
  PlayStateSound(1);
  if (hand_cursor_) SetHandCursor();
}

void CButtonControl::OnMouseLeave() {
  if (!IsInputEnabled() || (flags_ & BUTTON_FLAG_HELD)) return;
  SetFrame(BUTTON_FRAME_NORMAL);
  PlayStateSound(0);
  if (hand_cursor_) SetArrowCursor();
}

void CButtonControl::OnMouseDown() {
  if (!IsInputEnabled()) return;
  SetFrame(BUTTON_FRAME_PRESSED);
  PlayStateSound(2);
  // This test and the opposite one in OnClick make sure that a press and its release send the
  // notify event once, not twice. An id of 0 means there is nothing to send.
  if ((flags_ & BUTTON_FLAG_NOTIFY_ON_PRESS) && notify_.id != 0) SendNotify();
}

// Input is not tested here because OnEvent has done so before the call.
void CButtonControl::OnClick() {
  SetFrame(BUTTON_FRAME_HOVER);
  if (!(flags_ & BUTTON_FLAG_NOTIFY_ON_PRESS) && notify_.id != 0) SendNotify();
}

// Changes the look only: without BUTTON_FLAG_HELD, the next enter or leave event replaces the
// frame.
void CButtonControl::ShowPressed() { SetFrame(BUTTON_FRAME_PRESSED); }

void CButtonControl::ShowNormal() { SetFrame(BUTTON_FRAME_NORMAL); }

void CButtonControl::SetFrame(int32_t frame) {
  if (!image_) return;
  image_->SetFrame(frame);
  image_->Invalidate();
}

int32_t CButtonControl::GetFrame() { return image_ ? image_->GetFrame() : 0; }

void CButtonControl::SendNotify() {
  // The receiver gets a copy: what it does to the record stays with it.
  EngineEvent event = notify_;
  SendEvent(&event);
}

void CButtonControl::SetCaption(const char* text, uint32_t colour, int32_t font_size) {
  CCanvasObject* canvas = GetCaptionCanvas();
  if (!canvas || !text) return;
  canvas->SetTextColour(colour, 1.0);
  canvas->SetFont(font_size, 400, "宋体");
  // The text is centred on the middle of the canvas: 120 by 30 pixels gives the point (60, 15).
  canvas->DrawTextCentred(canvas->GetPixelWidth() / 2, canvas->GetPixelHeight() / 2, text);
  canvas->Invalidate();
}

void CButtonControl::SetNotifyOnPress() { flags_ |= BUTTON_FLAG_NOTIFY_ON_PRESS; }

void CButtonControl::ClearNotifyOnPress() { flags_ &= ~BUTTON_FLAG_NOTIFY_ON_PRESS; }

void CButtonControl::SetChecked(bool on) {
  if (on) {
    flags_ |= BUTTON_FLAG_HELD;
    SetFrame(BUTTON_FRAME_PRESSED);
  } else {
    flags_ &= ~BUTTON_FLAG_HELD;
    // Enter and leave events were ignored while the button was held, so the pointer's place is
    // asked for now instead of being taken from the last frame.
    SetFrame(MouseOverButton() ? BUTTON_FRAME_HOVER : BUTTON_FRAME_NORMAL);
  }
  Invalidate();
}

bool CButtonControl::IsChecked() { return flags_ & BUTTON_FLAG_HELD; }

void CButtonControl::SetHandCursor() { SetControlCursor(this, true); }

void CButtonControl::SetArrowCursor() { SetControlCursor(this, false); }
