// The safe box's three small amount dialogs: the preset dialog, which edits
// the six amounts of the input bar's quick-deposit menu and keeps them in
// the user's own file, and the save and take dialogs, which ask how much
// silver to move into or out of the safe box and run the transfer with its
// confirmation, requests and result boxes.  Each is made once by its opener
// and then only shown and hidden.
#pragma once

#include <cstdint>
#include <string>

#include "panels/recent_amount_list.h"
#include "panels/system_dialog.h"

class CButtonControl;
class CCanvasObject;
class CComboInput;
class CGameAppBase;
class CGameObject;
class CInputBox;

// The safe box's own events (the safe-box dialog handles them).
constexpr uint32_t SAFEBOX_EVENT_TAKE = 80000002;
constexpr uint32_t SAFEBOX_EVENT_SAVE = 80000003;
constexpr uint32_t SAFEBOX_EVENT_CLOSE = 80000004;
constexpr uint32_t SAFEBOX_EVENT_REFRESH = 80000005;
// The save and take dialogs' events.
constexpr uint32_t DEPOSIT_EVENT_DONE_OK = 80000006;  // OK of the success box
constexpr uint32_t DEPOSIT_EVENT_SAVE_OK = 80000007;
constexpr uint32_t DEPOSIT_EVENT_SAVE_CANCEL = 80000008;
constexpr uint32_t DEPOSIT_EVENT_SAVE_CONFIRMED = 80000009;
constexpr uint32_t DEPOSIT_EVENT_TAKE_OK = 80000010;
constexpr uint32_t DEPOSIT_EVENT_TAKE_CANCEL = 80000011;
constexpr uint32_t DEPOSIT_EVENT_PASSWORD_DONE = 80000012;
constexpr uint32_t DEPOSIT_EVENT_SET_OK = 80000019;
constexpr uint32_t DEPOSIT_EVENT_SET_CANCEL = 80000020;

// Reply codes of the safe-box requests the dialogs act on.
constexpr uint32_t SAFEBOX_NO_PASSWORD = 60000;  // the account has no protect password
constexpr uint32_t SAFEBOX_AMOUNT_CUT = 60092;   // the amount was rewritten to the most allowed

constexpr int32_t DEPOSIT_PRESETS = 6;
constexpr int32_t DEPOSIT_AMOUNT_CHARS = 8;
constexpr int32_t SET_DEPOSIT_WIDTH = 260, SET_DEPOSIT_HEIGHT = 270;
constexpr int32_t AMOUNT_DLG_WIDTH = 260, AMOUNT_DLG_HEIGHT = 190;
constexpr double SET_DEPOSIT_DEPTH = 89990.0;
constexpr double SAVE_DEPOSIT_DEPTH = 89970.0;
constexpr double TAKE_DEPOSIT_DEPTH = 89960.0;

inline constexpr const char* SAFEBOX_NAME = "SafeBoxDlg";
inline constexpr const char* INPUT_BAR_NAME = "InputBar";
inline constexpr const char* SET_DEPOSIT_NAME = "SetDepositDlg";
inline constexpr const char* SAVE_DEPOSIT_NAME = "SaveDepositDlg";
inline constexpr const char* TAKE_DEPOSIT_NAME = "TakeDepositDlg";
inline constexpr const char* DEPOSIT_BUTTON_IMAGE = "系统通知框_按钮";
inline constexpr const char* DEPOSIT_BOX_FACE = "wzf打牌";
constexpr int32_t DEPOSIT_BOX_SECONDS = 10;
constexpr int32_t DEPOSIT_BOX_STYLE = 0x30;          // OK; the countdown answers OK
constexpr int32_t DEPOSIT_CONFIRM_STYLE = 0x35;      // OK and Cancel; the countdown answers Cancel
constexpr uint32_t DEPOSIT_CAPTION_COLOUR = 0x2E23;
constexpr int32_t DEPOSIT_CAPTION_SIZE = 12;
constexpr uint32_t DEPOSIT_RULE_COLOUR = 0x64A08C;
// The wait notices while the safe box is asked.
inline constexpr const char* DEPOSIT_SAVE_WAIT = "正在存银子，请您稍候......";
inline constexpr const char* DEPOSIT_QUERY_WAIT = "正在查询保护密码，请稍等......";
inline constexpr const char* DEPOSIT_TAKE_WAIT = "正在取银子，请您稍等......";

// The safe box's message box: the system box with the card player's face,
// a 10-second countdown and, when `ok_event` is not 0, {target, ok_event}
// sent when OK is pressed (Cancel sends nothing).  An empty text (a failure
// that brought none) shows "操作失败！".
void ShowDepositBox(CGameAppBase* app, const char* text, uint32_t target, uint32_t ok_event,
                    int32_t style = DEPOSIT_BOX_STYLE);
// Delivers {0, id, 0, 0} at once to the object with that engine name.
void TellDialog(CGameObject* from, const char* name, uint32_t id);

// What the three dialogs share: the frame from the system box template, a
// content canvas 15 pixels inside it, OK and Cancel buttons and a close box.
class CDepositDlg : public SystemDialog {
 public:
  void SetApp(CGameAppBase* app) { app_ = app; }
  // Moves the frame (the body) to the point.
  void MoveTo(double x, double y) override;

  // The content canvas: the frame's layout rectangle less 30 pixels each
  // way, centred in it.
  virtual void LayoutFrame();

  CCanvasObject* GetContentCanvas() const { return content_; }
  CButtonControl* GetOkButton() const { return ok_; }
  CButtonControl* GetCancelButton() const { return cancel_; }
  CButtonControl* GetCloseButton() const { return close_; }

 protected:
  // Names the dialog, builds the frame at the size and titles it; false
  // when it was built before or the frame could not be made.
  bool BuildFrame(const char* name, const char* title, int32_t width, int32_t height);
  // "确定" and "取消" side by side low in the content, and the close box.
  void MakeButtons(uint32_t ok_event, uint32_t cancel_event);
  CButtonControl* MakeButton(const char* image, uint32_t event_id);
  // Moves the object's top-left corner to (x, y) of the content canvas.
  void PlaceInContent(CEngineObject* object, double x, double y);
  // Content text in 宋体 of that size and weight, black.
  void DrawContentText(int32_t x, int32_t y, const char* text, int32_t size = 12,
                       int32_t weight = 400);
  void DrawRule(int32_t y);

  CGameAppBase* app_ = nullptr;
  CCanvasObject* content_ = nullptr;  // the parts are owned by the object module
  CButtonControl* ok_ = nullptr;
  CButtonControl* cancel_ = nullptr;
  CButtonControl* close_ = nullptr;
};

class CSetDepositDlg : public CDepositDlg {
 public:
  uint32_t OnEvent(EngineEvent* event) override;

  virtual void SetupTemplate();
  virtual void CreateTexts();
  virtual void CreateInputs();
  virtual void CreateButtons();
  // Each box's amount (atoi's reading; an empty box is 0) kept and written
  // as Fix0..Fix5 of [FIXDEPOSIT] in the user's file, the six in one
  // replacement of the file; then the dialog hides.
  virtual void SaveFixedAmounts();

  void SetFixedAmounts(const int32_t* amounts);
  const int32_t* GetFixedAmounts() const { return amounts_; }
  CInputBox* GetAmountBox(int32_t index) const;

 private:
  int32_t amounts_[DEPOSIT_PRESETS] = {};
  CInputBox* boxes_[DEPOSIT_PRESETS] = {};
};

// The save and take dialogs: an amount entry with the recent amounts, the
// game title, and the list of amounts kept under [DEPOSIT] `key`.
class CAmountDepositDlg : public CDepositDlg {
 public:
  // The entry's amount as atoi reads it, kept; below 1 the box asking for
  // an amount is shown and false returned.
  bool ReadAmount();
  // The entry takes the keyboard focus when it exists.
  void FocusAmount();

  void ReadRecentAmounts();
  void FillRecentAmounts();
  // After a successful transfer: a new amount joins the list, the entry's
  // drop-down list and the ini key; a listed one changes nothing.
  void WriteRecentAmounts();

  int32_t GetAmount() const { return amount_; }
  const std::string& GetGameTitle() const { return title_; }
  CComboInput* GetAmountEntry() const { return entry_; }
  const RecentAmountList& GetRecentAmounts() const { return recent_; }

 protected:
  explicit CAmountDepositDlg(const char* key) : key_(key) {}
  // The entry, 100 wide, at most 8 characters, its top-left at (x, y) of
  // the content; then the recent amounts are read and offered.
  void MakeAmountEntry(int32_t x, int32_t y);
  // The game title in 宋体 20, weight 800, after the text at (x, y).
  void DrawTitleAfter(int32_t x, int32_t y, const char* text);

  int32_t amount_ = 0;
  std::string title_;
  CComboInput* entry_ = nullptr;  // owned by the object module
  RecentAmountList recent_;

 private:
  const char* key_;
};

class CSaveDepositDlg : public CAmountDepositDlg {
 public:
  CSaveDepositDlg() : CAmountDepositDlg("Save") {}
  uint32_t OnEvent(EngineEvent* event) override;

  virtual void SetupTemplate(const char* game_title);
  virtual void CreateTexts();
  virtual void CreateInputs();
  virtual void CreateButtons();
  // The amount checked, then the confirmation box; the dialog hides.
  virtual void ConfirmSave();
  virtual void SendSave();

  void SetSourceTitle(const char* title) { title_ = title ? title : ""; }
};

class CTakeDepositDlg : public CAmountDepositDlg {
 public:
  CTakeDepositDlg() : CAmountDepositDlg("Take") {}
  uint32_t OnEvent(EngineEvent* event) override;

  virtual void SetupTemplate(const char* game_title);
  virtual void CreateTexts();
  virtual void CreateInputs();
  virtual void CreateButtons();
  // The amount checked, then the protect-password query: the key pad, a
  // take without it, or the query's failure text.
  virtual void SendQueryPassword();
  virtual void SendTake(int32_t answer);
  // The take with the key pad's answer (the input bar's key pad).
  void SendTakeAfterKeyPad();

  void SetTargetTitle(const char* title) { title_ = title ? title : ""; }
};
