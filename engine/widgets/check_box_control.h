// A two-state check box: a picture of two frames (0 off, 1 on) that toggles
// when pressed and posts its owner the on or the off record, delivered on a
// later engine frame.  It has no hover look.
#pragma once

#include <cstdint>

#include "engine/render/image_record.h"
#include "engine/scene/panel_object.h"
#include "engine/widgets/control_notify_record.h"

class CImageObject;

class CCheckBoxControl : public CPanelObject {
 public:
  uint32_t GetKind() override { return 6; }
  uint32_t OnEvent(EngineEvent* event) override;

  // A picture that did not load gives a box that draws nothing and takes no
  // presses.  Answers the state; nothing is posted.
  virtual int32_t Create(const ImageFrameRecord* picture, int32_t state);
  virtual int32_t GetCheck() { return state_; }
  // As a press would: posts the on record for any state but 0, the off
  // record for 0, also when the box already was in that state.
  virtual void SetCheck(int32_t state);
  virtual void SetNotify(const ControlNotifyRecord* record);
  virtual void SetOffNotify(const ControlNotifyRecord* record);
  virtual void Toggle();

  CImageObject* GetImageObject() const { return image_; }

 private:
  void ShowState(bool on);
  void PostRecord(const ControlNotifyRecord& record);

  CImageObject* image_ = nullptr;
  int32_t state_ = 0;
  ControlNotifyRecord on_;
  ControlNotifyRecord off_;
};
