/*
 * Shows a fraction as a picture revealed from the left, with an optional thumb at its end and a
 * caption on top. The back image is the control's body, and the fill canvas, thumb and caption are
 * its children, so Create has to come first and SetThumb before EnableDrag. Program calls,
 * animation steps and the mouse all write position_ and then call Draw. Mouse input and animation
 * steps arrive as events to the bar itself and are sorted out in OnEvent.
 */
#include "engine/widgets/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"

namespace {

// The engine's default font size when the core has none set.
constexpr int32_t kDefaultCaptionFont = 14;

}  // namespace

void CProgressBar::Create(const ImageFrameRecord* back, const ImageFrameRecord* fill,
                          double position) {
  if (back_) return;
  // A missing picture is replaced by an empty record, so the bar is still built without a back or
  // a fill.
  const ImageFrameRecord none;
  back_ = CreateImage(back ? back : &none);
  if (!back_) return;
  SetBody(back_, CONTROL_BODY_LINK);
  fill_ = fill ? *fill : none;
  fill_canvas_ = CreateCanvas(std::max(fill_.width, 0), std::max(fill_.height, 0),
                              ENGINE_EMPTY_COLOUR);
  if (!fill_canvas_) return;
  fill_canvas_->MoveTo(back_->GetX(), back_->GetY());
  // The small z offsets fix the stacking: the fill is 0.01 above the back, the thumb 0.02 and the
  // caption 0.03.
  fill_canvas_->SetZ(back_->GetZ() + 0.01);
  back_->AddChild(fill_canvas_, PROGRESS_PART_LINK);
  SetPosition(position);
}

void CProgressBar::SetThumb(const ImageFrameRecord* picture, uint32_t notify_target) {
  if (!fill_canvas_ || !picture) return;
  if (thumb_) {
    thumb_->SetImage(picture, true);
  } else {
    thumb_ = CreateImage(picture);
    if (!thumb_) return;
    thumb_->SetZ(fill_canvas_->GetZ() + 0.01);
    back_->AddChild(thumb_, PROGRESS_PART_LINK);
    // A thumb added to a bar already on screen has to be shown here, as the bar's own Show has
    // already run.
    if (back_->IsVisible()) thumb_->Show();
  }
  if (IsVisible()) {
    // StartThumbAnimation does nothing while one is running, so the old animation is stopped
    // first.
    StopThumbAnimation();
    StartThumbAnimation();
  }
  notify_target_ = notify_target;
  Draw();
}

void CProgressBar::SetPosition(double position) {
  // While the user holds the thumb, program updates are ignored so that they don't pull it away.
  if (dragging_) return;
  if (position > 1.0) position = 1.0;
  position_ = position;
  Draw();
  // A completion event still waiting from AnimateTo is discarded, so it will not be sent.
  completion_ = EngineEvent{};
}

void CProgressBar::AnimateTo(double target, double step, uint32_t interval,
                             const EngineEvent* completion) {
  completion_ = completion ? *completion : EngineEvent{};
  step_ = std::fabs(step);
  // The negated comparison also catches NaN. Zero, NaN and infinity fall back to the default step,
  // and the sign is dropped because OnStep picks the direction.
  if (!(step_ > 0) || !std::isfinite(step_)) step_ = PROGRESS_DEFAULT_STEP;
  target_ = target;
  interval_ = interval;
  // Outdates a step still waiting from an earlier animation: one posted with serial 7 arrives when
  // serial_ is 107, and OnStep ignores it.
  serial_ += 100;
  ScheduleStep();
}

void CProgressBar::ScheduleStep() {
  // Each step is a single delay carrying the current serial; OnStep schedules the next one until
  // the target is reached.
  const EngineEvent step{GetId(), PROGRESS_EVENT_STEP, uintptr_t(serial_), 0};
  StartDelay(interval_, &step);
}

void CProgressBar::Draw() {
  if (!fill_canvas_) return;
  // A copy is clamped: a position below 0 stays stored as it was given.
  double shown = position_;
  // Written as a negation so that NaN is shown as 0 too.
  if (!(shown > 0)) shown = 0;
  if (shown > 1) shown = 1;
  const int32_t width = fill_.width > 0 ? int32_t(fill_.width * shown) : 0;
  fill_canvas_->Clear();
  if (width > 0 && fill_.height > 0 && fill_.image) {
    ImageFrameRecord part = fill_;
    // Narrowing the source along with the destination reveals part of the picture instead of
    // squeezing it: a 200-pixel fill at 0.25 draws its first 50 pixels at full scale.
    part.width = width;
    fill_canvas_->DrawImage(&part, 0, 0, width, fill_.height, 0, 1.0);
  }
  fill_canvas_->Invalidate();
  if (thumb_) {
    // Objects are placed by their centre, so the thumb's middle sits on the end of the fill;
    // OnDrag relies on this when it measures from the thumb's x.
    thumb_->MoveTo(fill_canvas_->GetLeft() + width, fill_canvas_->GetY());
    thumb_->Invalidate();
  }
}

CCanvasObject* CProgressBar::GetCaptionCanvas() {
  if (!caption_) CreateCaptionCanvas();
  return caption_;
}

CCanvasObject* CProgressBar::CreateCaptionCanvas() {
  if (caption_ || !fill_canvas_ || !back_) return caption_;
  const int32_t width = fill_canvas_->GetPixelWidth(), height = fill_canvas_->GetPixelHeight();
  caption_ = CreateCanvas(width, height, ENGINE_EMPTY_COLOUR);
  if (!caption_) return nullptr;
  int32_t size = GetIntSetting(5);
  if (size <= 0) size = kDefaultCaptionFont;
  // Keeps the caption within the bar: at a height of 18 the font is at most 12.
  size = std::min(size, 2 * height / 3);
  caption_->SetFont(size, 400, "宋体");
  caption_->MoveTo(back_->GetX(), back_->GetY());
  caption_->SetZ(fill_canvas_->GetZ() + 0.02);
  back_->AddChild(caption_, PROGRESS_PART_LINK);
  if (fill_canvas_->IsVisible()) caption_->Show();
  caption_->Invalidate();
  return caption_;
}

void CProgressBar::SetText(const char* text, uint32_t colour, int32_t size) {
  CCanvasObject* caption = GetCaptionCanvas();
  if (!caption) return;
  // Size 0 keeps the current font; an explicit size is not limited by the bar's height.
  if (size != 0) caption->SetFont(size, 400, "宋体");
  caption->SetTextColour(colour, 1.0);
  caption->Clear();
  caption->DrawTextCentred(caption->GetPixelWidth() / 2, caption->GetPixelHeight() / 2,
                           text ? text : "");
  caption->Invalidate();
}

void CProgressBar::EnableDrag(bool on) {
  if (!thumb_) return;
  const uint32_t self = GetId();
  if (on) {
    thumb_->AddListener(ORVALIS_EVENT_LDRAG_MOVE, self, PROGRESS_EVENT_DRAG, 0, 0);
    thumb_->AddListener(ORVALIS_EVENT_LBUTTON_CLICK, self, PROGRESS_EVENT_RELEASE, 0, 0);
    thumb_->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, self, PROGRESS_EVENT_PRESS, 0, 0);
    thumb_->AddListener(ORVALIS_EVENT_LBUTTON_UP, self, PROGRESS_EVENT_BUTTON_UP, 0, 0);
    // The back listens for presses too, so a press beside the thumb makes the bar jump there.
    back_->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, self, PROGRESS_EVENT_PRESS, 0, 0);
  } else {
    for (uint32_t trigger : {ORVALIS_EVENT_LDRAG_MOVE, ORVALIS_EVENT_LBUTTON_CLICK,
                             ORVALIS_EVENT_LBUTTON_DOWN, ORVALIS_EVENT_LBUTTON_UP})
      thumb_->RemoveListener(trigger);
    back_->RemoveListener(ORVALIS_EVENT_LBUTTON_DOWN);
    // The release that would normally clear this can no longer arrive, and SetPosition would stay
    // blocked.
    dragging_ = false;
  }
}

void CProgressBar::Show() {
  CPanelObject::Show();
  StartThumbAnimation();
}

void CProgressBar::Hide() {
  CPanelObject::Hide();
  StopThumbAnimation();
}

void CProgressBar::StartThumbAnimation() {
  // The stored serial means one is running, so repeated Show calls don't stack animations.
  if (!thumb_ || thumb_animation_) return;
  thumb_animation_ = StartFrameAnimation(thumb_, 0, 0xFFFFFFFF, 0, GetActionInterval(), nullptr);
}

void CProgressBar::StopThumbAnimation() {
  if (!thumb_animation_) return;
  CancelAction(thumb_animation_);
  thumb_animation_ = 0;
}

// ---- the user and the animation ----

bool CProgressBar::FractionAt(double x, double* fraction, double* offset) {
  // Without a fill width there is nothing to measure against.
  if (!fill_canvas_ || fill_.width <= 0) return false;
  const double left = fill_canvas_->GetLeft();
  // Positions beyond the ends count as the ends. With left 100 and a fill of 200, x 150 gives
  // offset 50 and fraction 0.25, and x 350 gives 1.
  x = std::clamp(x, left, left + fill_.width);
  *offset = x - left;
  *fraction = *offset / fill_.width;
  return true;
}

void CProgressBar::SendNotice(uint32_t event_id, uintptr_t p1) {
  EngineEvent event{notify_target_, event_id, p1, 0};
  SendEvent(&event);
}

void CProgressBar::OnDrag(const EngineEvent* event) {
  const MouseState* mouse = MouseRecord(event);
  double fraction, offset;
  if (!mouse || !thumb_ || !FractionAt(thumb_->GetX() + mouse->dx, &fraction, &offset)) return;
  dragging_ = true;
  position_ = fraction;
  Draw();
  // Offset, 0 and full width in pixels. The array lives on this stack frame, so a receiver must
  // copy what it needs and not keep the pointer.
  double notice[3] = {offset, 0, double(fill_.width)};
  SendNotice(ORVALIS_EVENT_PROGRESS_DRAG, reinterpret_cast<uintptr_t>(notice));
}

void CProgressBar::OnPress(const EngineEvent* event) {
  const MouseState* mouse = MouseRecord(event);
  double fraction, offset;
  if (!mouse || !FractionAt(mouse->x, &fraction, &offset)) return;
  position_ = fraction;
  Draw();
  SendNotice(ORVALIS_EVENT_PROGRESS_CHOSEN, reinterpret_cast<uintptr_t>(&position_));
}

void CProgressBar::OnRelease() {
  // Cleared before the width check, so a bar without a fill leaves the dragging state too.
  dragging_ = false;
  if (fill_.width <= 0) return;  // nothing the user could have chosen
  SendNotice(ORVALIS_EVENT_PROGRESS_CHOSEN, reinterpret_cast<uintptr_t>(&position_));
}

void CProgressBar::OnStep(const EngineEvent* event) {
  if (event->p1 != uintptr_t(serial_)) return;  // superseded by a later AnimateTo
  // From 0 to 0.25 by 0.1 the bar goes to 0.1 and 0.2, then lands exactly on 0.25. Landing by
  // assignment prevents overshoot and leaves no rounding error.
  if (std::fabs(position_ - target_) >= step_) {
    position_ += position_ < target_ ? step_ : -step_;
    Draw();
    ++serial_;
    ScheduleStep();
    return;
  }
  position_ = target_;
  Draw();
  if (completion_.id == 0) return;
  EngineEvent completion = completion_;
  // Cleared before sending, so the event goes out once and a receiver that starts a new animation
  // keeps the completion it sets.
  completion_ = EngineEvent{};
  SendEvent(&completion);
}

uint32_t CProgressBar::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case PROGRESS_EVENT_DRAG:
      OnDrag(event);
      return 1;
    case PROGRESS_EVENT_RELEASE:
      OnRelease();
      return 1;
    case PROGRESS_EVENT_PRESS:
      OnPress(event);
      return 1;
    case PROGRESS_EVENT_BUTTON_UP: {
      // A release off the thumb raises no click: without this the bar
      // would stay dragging and ignore SetPosition from then on.
      const MouseState* mouse = MouseRecord(event);
      // A release on the thumb is left to the click event, so the choice is not announced twice.
      if (dragging_ && thumb_ && mouse && !thumb_->HitTest(mouse->x, mouse->y)) OnRelease();
      return 1;
    }
    case PROGRESS_EVENT_STEP:
      OnStep(event);
      return 1;
    default:
      return CPanelObject::OnEvent(event);
  }
}
