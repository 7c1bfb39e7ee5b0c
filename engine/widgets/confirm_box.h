// A draggable box with an optional "确定" and "取消" button, each of which
// posts the caller's event and closes the box, and an optional countdown of
// up to 99 seconds that closes it as if Cancel had been pressed.  It closes
// with a fade, after which the engine destroys it.  The box answers once:
// after the close it ignores its buttons and its countdown.
#pragma once

#include <cstdint>

#include "engine/core/engine_event.h"
#include "engine/scene/panel_object.h"

class CCanvasObject;
class CCaptionButton;

constexpr uint32_t CONFIRM_EVENT_OK = 19840392;
constexpr uint32_t CONFIRM_EVENT_CANCEL = 19840393;
constexpr uint32_t CONFIRM_EVENT_SECOND = 19840394;
constexpr uint32_t CONFIRM_BODY_LINK = 0x1BC0EB;
constexpr uint32_t CONFIRM_PART_LINK = 0x1BC0AB;
constexpr int32_t CONFIRM_BUTTON_WIDTH = 80;
constexpr int32_t CONFIRM_BUTTON_HEIGHT = 30;
constexpr int32_t CONFIRM_BUTTON_FONT_SIZE = 18;
constexpr int32_t CONFIRM_COUNTDOWN_WIDTH = 40;
constexpr int32_t CONFIRM_COUNTDOWN_HEIGHT = 20;
constexpr int32_t CONFIRM_MAX_SECONDS = 99;
// The engine core's integer setting that holds the buttons' caption colour.
constexpr int32_t CONFIRM_CAPTION_COLOUR_SETTING = 11;

class CConfirmBox : public CPanelObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override;

  // A missing record gives no button; `seconds` of 0 or less no countdown.
  // Answers the background canvas, on which the caller draws the message.
  virtual CCanvasObject* Create(int32_t w, int32_t h, const EngineEvent* ok,
                                const EngineEvent* cancel, int32_t seconds);
  virtual CCanvasObject* GetBackgroundCanvas() { return background_; }
  virtual CCaptionButton* GetOkButton() { return ok_button_; }
  virtual CCaptionButton* GetCancelButton() { return cancel_button_; }
  // Never set by the box.
  virtual CEngineObject* GetSpareMember() { return spare_; }
  virtual CCanvasObject* GetCountdownCanvas() { return countdown_canvas_; }
  virtual void DrawCountdown();
  virtual void Close();

  int32_t GetSecondsLeft() const { return seconds_left_; }
  bool IsClosing() const { return closing_; }

 private:
  CCaptionButton* MakeButton(const char* caption, uint32_t event_id, uint32_t colour);
  void StartSecond();
  void Answer(const EngineEvent& record);

  CCanvasObject* background_ = nullptr;  // the parts are owned by the object module
  CCaptionButton* ok_button_ = nullptr;
  CCaptionButton* cancel_button_ = nullptr;
  CEngineObject* spare_ = nullptr;
  CCanvasObject* countdown_canvas_ = nullptr;
  int32_t seconds_left_ = 0;
  EngineEvent ok_event_{};
  EngineEvent cancel_event_{};
  uint64_t wait_serial_ = 0;  // the pending one-second wait, 0 when none
  bool closing_ = false;
};
