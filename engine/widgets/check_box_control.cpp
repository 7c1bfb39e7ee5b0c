/*
 * Keeps an on/off state, shows it as a picture frame and posts the matching record when it is set.
 * Create prepares the picture without posting; Toggle and SetCheck show the new frame first and
 * then post.
 */
#include "engine/widgets/check_box_control.h"

#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"

int32_t CCheckBoxControl::Create(const ImageFrameRecord* picture, int32_t state) {
  const ImageFrameRecord none;
  image_ = CreateImage(picture ? picture : &none);
  // Reduced to 0 or 1 because the state doubles as the frame index: 5 becomes 1.
  state_ = state != 0;
  if (!image_) return state_;
  const bool loaded = picture && picture->image;
  image_->SetTopmost();
  // Input and the press listener both depend on a loaded picture; the image object itself is made
  // either way.
  image_->SetInputEnabled(loaded);
  image_->Invalidate();
  SetBody(image_, CONTROL_BODY_LINK);
  if (loaded) image_->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, GetId(), ORVALIS_EVENT_LBUTTON_DOWN, 0, 0);
  image_->SetFrame(state_);
  return state_;
}

uint32_t CCheckBoxControl::OnEvent(EngineEvent* event) {
  if (event && event->id == ORVALIS_EVENT_LBUTTON_DOWN) {
    Toggle();
    return 1;
  }
  return CPanelObject::OnEvent(event);
}

void CCheckBoxControl::ShowState(bool on) {
  if (!image_) return;
  image_->SetFrame(on ? 1 : 0);
  image_->Invalidate();
}

void CCheckBoxControl::PostRecord(const ControlNotifyRecord& record) {
  // An owner may set only one of the two records; the unset one is skipped here.
  if (record.target == 0 || record.id == 0) return;
  EngineEvent event = record;
  PostEvent(&event);
}

void CCheckBoxControl::Toggle() {
  state_ = !state_;
  ShowState(state_);
  PostRecord(state_ ? on_ : off_);
}

void CCheckBoxControl::SetCheck(int32_t state) {
  state_ = state != 0;
  if (!image_) return;
  ShowState(state_);
  PostRecord(state_ ? on_ : off_);
}

void CCheckBoxControl::SetNotify(const ControlNotifyRecord* record) { on_ = CopyNotifyRecord(record); }

void CCheckBoxControl::SetOffNotify(const ControlNotifyRecord* record) {
  off_ = CopyNotifyRecord(record);
}
