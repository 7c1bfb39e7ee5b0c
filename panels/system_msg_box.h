// The framed pop-up box that the table window, the game window and the table
// view put over the table: a message, an optional face picture, one or two
// picture buttons, a close button in the title bar, an optional countdown
// that answers by itself and an optional link that OK opens in the browser.
// The box answers its opener exactly once, with the opener's OK or Cancel
// event, delivered at once, and then destroys itself; nothing is modal.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/engine_event.h"
#include "engine/widgets/framed_panel.h"
#include "shell/table_boxes.h"

class CButtonControl;
class CCanvasObject;
class CGameAppServices;
class CImageObject;

// Events the box sends itself (its timer and its buttons).
constexpr uint32_t MSGBOX_EVENT_TICK = 80000001;
constexpr uint32_t MSGBOX_EVENT_OK = 80000002;
constexpr uint32_t MSGBOX_EVENT_CANCEL = 80000003;

// Style values.
constexpr uint32_t MSGBOX_STYLE_TWO_BUTTONS = 0x01;   // OK and Cancel; close answers Cancel
constexpr uint32_t MSGBOX_STYLE_EXPIRY_CANCEL = 0x04;  // the countdown's end answers Cancel
constexpr uint32_t MSGBOX_STYLE_FACE = 0x10;
constexpr uint32_t MSGBOX_STYLE_ANIMATED_FACE = 0x20;
// The program's own: the text carries another player's name and is drawn as
// plain text, reading no tags (net/ passes the same bit as kBoxPlainText).
constexpr uint32_t MSGBOX_STYLE_PLAIN_TEXT = 0x40;

// Skin pictures and sounds.
inline constexpr const char* MSGBOX_TEMPLATE = "系统信息框模板";
inline constexpr const char* MSGBOX_NOTIFY_TEMPLATE = "系统通知框模板";
inline constexpr const char* MSGBOX_OK_IMAGE = "系统信息框_确定";
inline constexpr const char* MSGBOX_CANCEL_IMAGE = "系统信息框_取消";
inline constexpr const char* MSGBOX_CLOSE_IMAGE = "系统信息框_关闭";
inline constexpr const char* MSGBOX_FACE_BACK_IMAGE = "系统通知框_头像背景";
inline constexpr const char* MSGBOX_AGREE_IMAGE = "同意";
inline constexpr const char* MSGBOX_REFUSE_IMAGE = "拒绝";
inline constexpr const char* MSGBOX_HOVER_SOUND = "SndTouchButton";
inline constexpr const char* MSGBOX_PRESS_SOUND = "SndHitButton";

// The engine core's integer settings the boxes read.
constexpr int32_t MSGBOX_FONT_SIZE_SETTING = 5;
constexpr int32_t MSGBOX_POPUP_COUNT_SETTING = 50012;
constexpr int32_t MSGBOX_DEFAULT_FONT_SIZE = 14;

// The parts of a box follow it in every respect except its size.
constexpr uint32_t MSGBOX_PART_LINK = 0x1BC0AB;
// A part stands this far above the box.
constexpr double MSGBOX_PART_RISE = 0.02;
// The close button in the title bar, here and in the dialogs framed like the
// box: its right edge 7 in from the frame's, its top 1 below the frame's.
constexpr int32_t MSGBOX_CLOSE_RIGHT_INSET = 7;
constexpr int32_t MSGBOX_CLOSE_TOP = 1;

class CSystemMsgBox : public CFramedPanel {
 public:
  uint32_t OnEvent(EngineEvent* event) override;
  // The title in 宋体 12 at (5, 6) of the title canvas.
  void DrawTitle() override;

  // Builds the whole box.  Either result may be null (an all-zero result:
  // the answer only closes the box); `seconds` of 0 or less is no countdown;
  // `face` counts only with MSGBOX_STYLE_FACE; null button pictures are the
  // defaults.
  virtual void CreateTexts(const char* text, const EngineEvent* ok, const EngineEvent* cancel,
                           int32_t seconds, uint32_t style, const char* face,
                           const char* ok_image, const char* cancel_image);
  virtual void LayoutButtons(const EngineEvent* ok, const EngineEvent* cancel,
                             const char* ok_image, const char* cancel_image);
  virtual CButtonControl* CreateOkButton(const char* image);
  virtual CButtonControl* CreateCancelButton(const char* image);
  virtual CButtonControl* CreateCloseButton();
  virtual void StartCountdown(int32_t seconds);
  virtual void CreateFace(const char* name);
  // Sets the text area's size and answers true, or answers false for the
  // base sizing (17 characters wide, at least 4 lines high).
  virtual bool MeasureText(CCanvasObject* canvas, const char* text, int32_t font_size);
  virtual void DrawText(CCanvasObject* canvas, const char* text);
  virtual int32_t GetButtonHeight();
  virtual int32_t GetTextHeight() { return text_height_; }
  virtual int32_t GetTextWidth() { return text_width_; }
  virtual int32_t GetCharsPerLine() { return 17; }
  virtual int32_t GetMinLines() { return 4; }
  virtual int32_t GetFaceWidth() { return face_width_; }
  virtual int32_t GetSpareValue() { return 0; }
  virtual int32_t GetFontSize();
  virtual int32_t GetLineHeight() { return GetFontSize() * 3 / 2; }
  virtual int32_t GetMargin() { return GetFontSize(); }
  virtual const char* SetupTemplate() { return MSGBOX_TEMPLATE; }
  virtual std::string SetTitleFromApp();
  virtual void UpdateCountdown();
  virtual void OnOk();
  virtual void OnCancel();
  // The address OK opens (after CreateTexts); `flag` asks for it signed.
  virtual void SetLink(const char* link, int32_t flag);

  // Where the box finds the application's title and signed addresses; none
  // gives an empty title and opens a link unsigned.
  void SetApp(CGameAppServices* app) { app_ = app; }

  int32_t GetCountdown() const { return countdown_; }
  uint32_t GetStyle() const { return style_; }
  bool HasAnswered() const { return answered_; }
  CCanvasObject* GetCountdownCanvas() const { return countdown_canvas_; }
  CCanvasObject* GetTextCanvas() const { return text_canvas_; }
  CButtonControl* GetOkButton() const { return ok_button_; }
  CButtonControl* GetCancelButton() const { return cancel_button_; }
  CButtonControl* GetCloseButton() const { return close_button_; }
  CImageObject* GetFace() const { return face_; }
  const EngineEvent& GetOkResult() const { return ok_result_; }
  const EngineEvent& GetCancelResult() const { return cancel_result_; }
  const std::string& GetLink() const { return link_; }

 protected:
  // The text at (x, y) of the canvas in 宋体 of the box's size and `weight`.
  void DrawPlainText(CCanvasObject* canvas, int32_t x, int32_t y, const char* text,
                     int32_t weight);
  // Starts the once-a-second tick, seconds + 3 times.
  void StartTicks(int32_t seconds);
  // Redraws the number from the seconds left.
  void DrawCountdown();
  // Marks the box answered: false when it had answered already.
  bool BeginAnswer();
  // Stops the countdown, delivers `result` at once and destroys the box.
  void Answer(EngineEvent result);
  // The expiry of the countdown: Cancel with MSGBOX_STYLE_EXPIRY_CANCEL, else OK.
  void AnswerExpiry();
  // Moves `object`'s top-left corner to (x, y) of the frame.
  void PlaceInFrame(CEngineObject* object, double x, double y);
  CButtonControl* MakeButton(const char* image, uint32_t event_id);
  RECT ContentRect() const;

  int32_t countdown_ = 0;
  CCanvasObject* countdown_canvas_ = nullptr;  // the parts are owned by the object module
  CButtonControl* ok_button_ = nullptr;
  CButtonControl* cancel_button_ = nullptr;
  CImageObject* face_ = nullptr;
  uint32_t style_ = 0;
  int32_t text_width_ = 0;
  int32_t text_height_ = 0;
  EngineEvent ok_result_{};
  EngineEvent cancel_result_{};
  std::string link_;
  int32_t link_flag_ = 0;

  CButtonControl* close_button_ = nullptr;
  CCanvasObject* text_canvas_ = nullptr;
  CGameAppServices* app_ = nullptr;
  int32_t face_width_ = 0;
  bool answered_ = false;
};

// Opens a box the way the table window does: the pop-up count (integer
// setting 50012) goes up by one, a new box is added under `opener`, built
// with the arguments, shown, made draggable, centred in the engine's view at
// depth 90000 + 2 x count, and "Snd_msg" plays.  The box, for a link or a
// title of the caller's own; null when the engine has no room for it.
CSystemMsgBox* ShowSystemMsgBox(CGameObject* opener, CGameAppServices* app, const char* text,
                                const EngineEvent* ok, const EngineEvent* cancel,
                                int32_t seconds, uint32_t style, const char* face,
                                const char* ok_image = nullptr,
                                const char* cancel_image = nullptr);

// A box's button: the picture `image` notifying `event_id` to `owner`, with
// the boxes' sounds, just above the owner; null without the picture or room.
CButtonControl* MakeBoxButton(CPanelObject* owner, const char* image, uint32_t event_id);
