// A rectangular text button drawn on its own canvas: background, a 1-pixel
// border and the caption, in four drawn states (normal, hover, pressed,
// disabled), with one notification per click.  The confirm box's "确定" and
// "取消" are of this kind; the text list's rows derive from it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/panel_object.h"
#include "engine/widgets/control_notify_record.h"

class CCanvasObject;

constexpr int32_t CAPTION_STATE_NORMAL = 0;
constexpr int32_t CAPTION_STATE_HOVER = 1;
constexpr int32_t CAPTION_STATE_PRESSED = 2;
constexpr int32_t CAPTION_STATE_DISABLED = 3;

class CCaptionButton : public CPanelObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override;

  // `font_size` 0 fits the caption to the button.  Answers the canvas (the
  // body), or null when none could be made.
  virtual CCanvasObject* Create(const char* caption, int32_t width, int32_t height,
                                int32_t font_size, uint32_t background, uint32_t border,
                                const ControlNotifyRecord* record);
  virtual CCanvasObject* GetCanvas() { return canvas_; }
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual void OnMouseDown();
  virtual void OnClick();
  virtual void DrawState(int32_t state);
  virtual void SetNotify(const ControlNotifyRecord* record);
  // The canvas's test; false before Create.
  bool HitTest(int32_t x, int32_t y) override;
  virtual void SetTextColour(uint32_t colour);
  virtual std::string GetCaption() { return caption_; }
  virtual void SetCaption(const char* text);
  virtual bool IsHandCursorEnabled() { return hand_cursor_; }
  virtual void EnableHandCursor(bool on) { hand_cursor_ = on; }
  virtual void SetHandCursor();
  virtual void SetArrowCursor();

  const ControlNotifyRecord& GetNotify() const { return notify_; }
  uint32_t GetBackground() const { return background_; }
  uint32_t GetBorder() const { return border_; }
  int32_t GetFontSize() const { return font_size_; }

 protected:
  void DrawCaption();

  CCanvasObject* canvas_ = nullptr;
  ControlNotifyRecord notify_;
  uint32_t background_ = 0;
  uint32_t border_ = 0;
  std::string caption_;
  int32_t font_size_ = 0;
  bool hand_cursor_ = false;
};
