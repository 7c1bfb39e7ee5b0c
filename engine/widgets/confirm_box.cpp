#include "engine/widgets/confirm_box.h"

#include <cstdio>

#include "engine/core/canvas_object.h"
#include "engine/widgets/caption_button.h"

CCanvasObject* CConfirmBox::Create(int32_t w, int32_t h, const EngineEvent* ok,
                                   const EngineEvent* cancel, int32_t seconds) {
  if (background_) return background_;  // built once
  const uint32_t caption_colour =
      uint32_t(GetIntSetting(CONFIRM_CAPTION_COLOUR_SETTING)) & 0xFFFFFF;
  background_ = CreateCanvas(w, h, ENGINE_EMPTY_COLOUR);
  if (!background_) return nullptr;
  SetBody(background_, CONFIRM_BODY_LINK);
  if (ok) {
    ok_button_ = MakeButton("确定", CONFIRM_EVENT_OK, caption_colour);
    ok_event_ = *ok;
  }
  if (cancel) {
    cancel_button_ = MakeButton("取消", CONFIRM_EVENT_CANCEL, caption_colour);
    cancel_event_ = *cancel;
  }
  AddListener(ORVALIS_EVENT_LDRAG_MOVE, GetId(), ORVALIS_EVENT_DRAG_MOVE, 0, 0);
  background_->SetInputEnabled(true);

  if (seconds > 0) {
    seconds_left_ = seconds > CONFIRM_MAX_SECONDS ? CONFIRM_MAX_SECONDS : seconds;
    countdown_canvas_ =
        CreateCanvas(CONFIRM_COUNTDOWN_WIDTH, CONFIRM_COUNTDOWN_HEIGHT, ENGINE_EMPTY_COLOUR);
    if (countdown_canvas_) {
      countdown_canvas_->SetZ(GetZ() + 0.002);
      countdown_canvas_->Show();
      if (ok_button_) {
        // Beside the OK button, 5 pixels right of its caption.
        CCanvasObject* caption = ok_button_->GetCanvas();
        const double caption_width = caption ? caption->GetWidth() : 0;
        countdown_canvas_->MoveTo(
            ok_button_->GetX() + caption_width / 2 + 5 + CONFIRM_COUNTDOWN_WIDTH / 2,
            ok_button_->GetY());
      }
      // An object has one parent here: the box, whose drags it must follow
      // (the OK button's link would not move it).
      AddChild(countdown_canvas_, CONFIRM_PART_LINK);
      DrawCountdown();
    }
    StartSecond();
  }
  SetTopmost();
  BringToFront();
  Invalidate();
  return background_;
}

CCaptionButton* CConfirmBox::MakeButton(const char* caption, uint32_t event_id,
                                        uint32_t colour) {
  auto* button = new CCaptionButton;
  AddObject(button);
  if (!button->IsAttached()) {
    delete button;
    return nullptr;
  }
  const EngineEvent click{GetId(), event_id, 0, 0};
  button->Create(caption, CONFIRM_BUTTON_WIDTH, CONFIRM_BUTTON_HEIGHT, CONFIRM_BUTTON_FONT_SIZE,
                 ENGINE_EMPTY_COLOUR, ENGINE_EMPTY_COLOUR, &click);
  button->SetTextColour(colour);
  button->SetZ(GetZ() + 0.001);
  AddChild(button, CONFIRM_PART_LINK);
  return button;
}

void CConfirmBox::StartSecond() {
  const EngineEvent second{GetId(), CONFIRM_EVENT_SECOND, 0, 0};
  wait_serial_ = StartWaitFrames(1000, &second);
}

void CConfirmBox::DrawCountdown() {
  if (!countdown_canvas_) return;
  countdown_canvas_->SetFont(20, 400, "宋体");
  countdown_canvas_->SetTextColour(0xFFFFFF, 1.0);
  countdown_canvas_->Clear();
  char text[16];
  std::snprintf(text, sizeof text, "%d", seconds_left_);
  countdown_canvas_->DrawText(0, 0, text);
  countdown_canvas_->Invalidate();
}

void CConfirmBox::Answer(const EngineEvent& record) {
  EngineEvent event = record;
  PostEvent(&event);  // the queue sends nothing for a record without target or event
  Close();
}

uint32_t CConfirmBox::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    // A closing box has answered: a second click during the fade, or the
    // countdown's last tick, would post a second, contrary answer.
    case CONFIRM_EVENT_OK:
      if (!closing_) Answer(ok_event_);
      return 0;
    case CONFIRM_EVENT_CANCEL:
      if (!closing_) Answer(cancel_event_);
      return 0;
    case CONFIRM_EVENT_SECOND:
      if (closing_) return 0;
      wait_serial_ = 0;
      if (seconds_left_ == 0) {
        Answer(cancel_event_);
      } else {
        --seconds_left_;
        DrawCountdown();
        StartSecond();
      }
      return 0;
    case ORVALIS_EVENT_LDRAG_MOVE:
    case ORVALIS_EVENT_DRAG_MOVE:
      if (closing_) return 0;
      return CPanelObject::OnEvent(event);
    default:
      return CPanelObject::OnEvent(event);
  }
}

void CConfirmBox::Close() {
  if (closing_) return;
  closing_ = true;
  // The wait is an action of its own, not the countdown canvas's: it is
  // cancelled by its serial, or it would still tick after the close.
  if (wait_serial_) CancelAction(wait_serial_);
  wait_serial_ = 0;
  if (countdown_canvas_) CancelActionsOf(countdown_canvas_->GetId());
  BeginGroup();
  StartAlphaPulse(this, -0.1, 0.0, 0, nullptr);
  NextGroup();
  StartRemoveObject(this, nullptr);
  EndGroup();
}
