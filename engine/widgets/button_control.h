// The engine's push button: a picture of four frames (normal, hover,
// pressed, disabled) that follows the mouse, plays a sound per state, can
// show a hand cursor and sends its owner one notification per click.  The
// picture is the panel's body; the engine raises the mouse events on it and
// listeners hand them to the button.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/image_record.h"
#include "engine/scene/panel_object.h"
#include "engine/widgets/control_notify_record.h"

class CCanvasObject;
class CImageObject;

// Frames of the button picture.
constexpr int32_t BUTTON_FRAME_NORMAL = 0;
constexpr int32_t BUTTON_FRAME_HOVER = 1;
constexpr int32_t BUTTON_FRAME_PRESSED = 2;
constexpr int32_t BUTTON_FRAME_DISABLED = 3;

// Button flags.
constexpr uint32_t BUTTON_FLAG_HELD = 0x1;             // kept pressed (SetChecked)
constexpr uint32_t BUTTON_FLAG_NOTIFY_ON_PRESS = 0x2;  // notify at the press, not the click
constexpr uint32_t BUTTON_FLAG_ENTER_KEY = 0x4;        // Enter clicks the focused button

// The visuals of a control follow their panel in every respect and go with it.
constexpr uint32_t CONTROL_BODY_LINK = 0x1BC0EB;

class CButtonControl : public CPanelObject {
 public:
  uint32_t GetKind() override { return 8; }
  uint32_t OnEvent(EngineEvent* event) override;
  // The picture's own test; a button without a picture is never hit.
  bool HitTest(int32_t x, int32_t y) override;

  // `picture` comes from LoadResource; one that did not load gives a button
  // that draws nothing and takes no input.  `image_flags` go to the picture
  // (4: hit only where its pixels are not transparent).
  virtual void Create(const ImageFrameRecord* picture, const ControlNotifyRecord* record,
                      uint32_t flags, uint32_t image_flags);
  virtual void SetNotify(const ControlNotifyRecord* record);
  virtual void SetPicture(const ImageFrameRecord* frame, bool resize);
  // A transparent canvas over the picture, made on the first call.
  virtual CCanvasObject* GetCaptionCanvas();
  // Index 0 plays on leave, 1 on enter, 2 on press, 3 is kept; others are ignored.
  virtual void SetSound(int32_t index, const char* name);
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual void OnMouseDown();
  virtual void OnClick();
  virtual void ShowPressed();
  virtual void ShowNormal();
  virtual void SetFrame(int32_t frame);
  virtual int32_t GetFrame();
  virtual void SendNotify();
  // Drawn once on the caption canvas, in "宋体" of that size; it stays over
  // every frame.
  virtual void SetCaption(const char* text, uint32_t colour, int32_t font_size);
  virtual void SetNotifyOnPress();
  virtual void ClearNotifyOnPress();
  virtual void SetChecked(bool on);
  virtual bool IsChecked();
  virtual bool IsHandCursorEnabled() { return hand_cursor_; }
  virtual void EnableHandCursor(bool on) { hand_cursor_ = on; }
  virtual void SetHandCursor();
  virtual void SetArrowCursor();
  // A word the owner keeps with the button; the button itself never reads it.
  virtual void SetStoredFlag(int32_t flag) { stored_flag_ = flag; }
  virtual int32_t GetStoredFlag() { return stored_flag_; }

  CImageObject* GetImageObject() const { return image_; }
  const ControlNotifyRecord& GetNotify() const { return notify_; }
  uint32_t GetButtonFlags() const { return flags_; }
  const std::string& GetSound(int32_t index) const { return sounds_[index & 3]; }

 protected:
  void PlayStateSound(int32_t index);
  bool HasPicture() const;
  void ListenToPicture();
  bool MouseOverButton();

  CCanvasObject* caption_canvas_ = nullptr;
  CImageObject* image_ = nullptr;
  ControlNotifyRecord notify_;
  std::string sounds_[4];
  uint32_t flags_ = 0;
  bool hand_cursor_ = false;
  int32_t stored_flag_ = 0;
};
