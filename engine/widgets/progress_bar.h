// A fraction between 0 and 1 shown as the left part of a fill picture over a
// back picture, with an optional thumb at the fill's end and an optional
// caption.  It is set directly, animated toward a target in timed steps, or
// (with a thumb and dragging on) moved by the user, who is then reported to
// a chosen object.
#pragma once

#include <cstdint>

#include "engine/core/engine_event.h"
#include "engine/render/image_record.h"
#include "engine/scene/panel_object.h"

class CCanvasObject;
class CImageObject;

// Notices to the bar's notify target, sent at once.  The pointers in p1 are
// valid only during the call.
// While the thumb is dragged: p1 points at three doubles {x - fill left, 0,
// fill width}.
constexpr uint32_t ORVALIS_EVENT_PROGRESS_DRAG = 19840362;
// A position the user chose (a release of the thumb, a press on the bar):
// p1 points at the position, a double from 0 to 1.
constexpr uint32_t ORVALIS_EVENT_PROGRESS_CHOSEN = 19840374;

// Events the bar raises on itself.
constexpr uint32_t PROGRESS_EVENT_DRAG = 80000001;
constexpr uint32_t PROGRESS_EVENT_STEP = 80000002;  // p1: the animation serial
constexpr uint32_t PROGRESS_EVENT_RELEASE = 80000003;
constexpr uint32_t PROGRESS_EVENT_PRESS = 80000004;
// The button went up anywhere: a drag that ends off the thumb ends there.
constexpr uint32_t PROGRESS_EVENT_BUTTON_UP = 80000005;

constexpr double PROGRESS_DEFAULT_STEP = 0.01;
constexpr uint32_t PROGRESS_DEFAULT_INTERVAL = 100;

// Parts of the bar follow it in everything but scaling.
constexpr uint32_t PROGRESS_PART_LINK = 0x1BC0AB;

class CProgressBar : public CPanelObject {
 public:
  void Show() override;
  void Hide() override;
  uint32_t OnEvent(EngineEvent* event) override;

  // The back picture is the body; the fill picture's width is the bar's
  // full length.
  virtual void Create(const ImageFrameRecord* back, const ImageFrameRecord* fill,
                      double position);
  // A thumb at the fill's end (or a new picture for it); `notify_target`
  // hears of what the user does.
  virtual void SetThumb(const ImageFrameRecord* picture, uint32_t notify_target);
  // Above 1 is stored as 1; below 0 is stored and drawn as 0.  Ignored
  // while the thumb is dragged; drops a pending completion event.
  virtual void SetPosition(double position);
  // Steps of |step| (0: 0.01) every `interval` ms toward `target`;
  // `completion`, when given, is sent on arrival.  A later call supersedes
  // a running animation.
  virtual void AnimateTo(double target, double step, uint32_t interval,
                         const EngineEvent* completion);
  virtual void Draw();
  virtual CCanvasObject* GetCaptionCanvas();
  // A size of 0 keeps the caption's font size.
  virtual void SetText(const char* text, uint32_t colour, int32_t size);
  // Only with a thumb.
  virtual void EnableDrag(bool on);
  virtual double GetPosition() { return position_; }
  virtual CCanvasObject* CreateCaptionCanvas();

  CImageObject* GetBack() const { return back_; }
  CCanvasObject* GetFillCanvas() const { return fill_canvas_; }
  CImageObject* GetThumb() const { return thumb_; }
  bool IsDragging() const { return dragging_; }
  uint64_t GetAnimationSerial() const { return serial_; }
  double GetStep() const { return step_; }
  uint32_t GetInterval() const { return interval_; }

 protected:
  void ScheduleStep();
  void StartThumbAnimation();
  void StopThumbAnimation();
  // The point's x held to the fill, as a fraction of it; false without a
  // fill to measure against.
  bool FractionAt(double x, double* fraction, double* offset);
  void SendNotice(uint32_t event_id, uintptr_t p1);
  void OnDrag(const EngineEvent* event);
  void OnPress(const EngineEvent* event);
  void OnRelease();
  void OnStep(const EngineEvent* event);

  ImageFrameRecord fill_{};
  CCanvasObject* caption_ = nullptr;
  CCanvasObject* fill_canvas_ = nullptr;
  CImageObject* thumb_ = nullptr;
  EngineEvent completion_{};
  uint64_t serial_ = 0;
  uint32_t notify_target_ = 0;
  bool dragging_ = false;
  double position_ = 0.0;
  double target_ = 0.0;
  double step_ = PROGRESS_DEFAULT_STEP;
  uint32_t interval_ = PROGRESS_DEFAULT_INTERVAL;
  CImageObject* back_ = nullptr;
  uint64_t thumb_animation_ = 0;
};
