// A small text bubble attached to another object: white, a 1-pixel pink
// border, black "宋体" 12 text.  It fades in above its target when the mouse
// enters the target and disappears when the mouse leaves, kept inside the
// view.
#pragma once

#include <cstdint>

#include "engine/scene/panel_object.h"

class CCanvasObject;

constexpr uint32_t TOOLTIP_BACKGROUND = 0xFFFFFF;
constexpr uint32_t TOOLTIP_BORDER = 0xE7BFC8;
constexpr int32_t TOOLTIP_FONT_SIZE = 12;
constexpr int32_t TOOLTIP_TEXT_INSET = 3;
// Added to the alpha at every run of the fade when the mouse enters the
// target: full opacity after five runs.
constexpr double TOOLTIP_FADE_STEP = 0.2;

class CToolTip : public CPanelObject {
 public:
  using CPanelObject::Show;

  // Makes the bubble canvas, the body.
  void OnCreate() override;
  uint32_t OnEvent(EngineEvent* event) override;

  virtual void SetText(const char* text, int32_t max_width);
  // Sets the text and has the target's mouse enter and leave show and hide
  // the tooltip.  The listeners stay on the target.
  virtual void Attach(CEngineObject* target, const char* text, int32_t max_width);
  // Fades in by `step` a run from alpha 0 (when hidden); with `auto_hide` it
  // hides again once opaque.
  virtual void Show(double step, bool auto_hide);
  // Cancels the fade and hides the bubble.
  void Hide() override;
  virtual void DrawFrame();
  virtual void PlaceNear(CEngineObject* target);
  // Sizes the bubble for the text: 3 on success, 0 without a canvas.
  virtual int32_t Measure(const char* text, int32_t max_width);
  virtual CCanvasObject* GetCanvas() { return canvas_; }

 private:
  CCanvasObject* canvas_ = nullptr;
};
