// The bottom strip of the side panel: the chat line with its send and
// quick-phrase buttons, the row of small bar buttons the host gives it, and
// the quick deposit: a menu of six preset amounts of silver that brings the
// silver carried at the table to the one picked (storing the surplus in the
// safe box or taking the shortfall out of it, after the protect password
// when there is one), with the entries that open the preset dialog and the
// safe box.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "engine/scene/panel_object.h"

class CButtonControl;
class CCanvasObject;
class CGameAppBase;
class CNumKeyPadDlg;
class CPopupMenu;
class CRichEdit;
class CSafeBoxDlg;
class CSetDepositDlg;
class CTextList;

// Events the bar's parts raise.
constexpr uint32_t INPUT_BAR_EVENT_SEND = 80000074;     // to the host: submit the field
constexpr uint32_t INPUT_BAR_EVENT_TEXT = 80000075;     // to the host: p1 the text, p2 the field
constexpr uint32_t INPUT_BAR_EVENT_PHRASES = 80000076;  // to the host: toggle the phrase list
constexpr uint32_t INPUT_BAR_EVENT_PHRASE = 80000077;   // to the host: p1 the phrase, p2 the list
constexpr uint32_t INPUT_BAR_EVENT_SAFE_BOX = 80000078;
constexpr uint32_t INPUT_BAR_EVENT_SET_DEPOSIT = 80000079;
constexpr uint32_t INPUT_BAR_EVENT_PRESET = 80000080;   // p1 the preset's index
constexpr uint32_t INPUT_BAR_EVENT_SET_SILVER = 80000081;  // p1 the amount to carry
constexpr uint32_t INPUT_BAR_EVENT_KEYPAD_DONE = 80000021;
constexpr uint32_t INPUT_BAR_EVENT_POPUP_LOST = 80010000;  // p2 the mouse state

constexpr int32_t INPUT_BAR_BUTTONS = 20;
constexpr int32_t INPUT_BAR_PRESETS = 6;
constexpr int32_t INPUT_BAR_FIELD_WIDTH = 168;
constexpr uint32_t INPUT_BAR_FIELD_FLAGS = 0x42000;
constexpr uint32_t INPUT_BAR_TEXT_COLOUR = 0x414A28;
constexpr double INPUT_BAR_PHRASE_DEPTH = 10000.0;
constexpr double INPUT_BAR_SAFE_BOX_DEPTH = 89900.0;
constexpr double INPUT_BAR_KEYPAD_DEPTH = 89980.0;
constexpr double INPUT_BAR_SET_DEPOSIT_DEPTH = 89990.0;

inline constexpr const char* INPUT_BAR_IMAGE = "SystemInputBar";
inline constexpr const char* INPUT_BAR_SEND_IMAGE = "btnSendChat";
inline constexpr const char* INPUT_BAR_PHRASE_IMAGE = "btnQuickChat";
inline constexpr const char* INPUT_BAR_DEPOSIT_BUTTON = "系统栏划银按钮";
inline constexpr const char* INPUT_BAR_HOST = "SubSystem";

class CSystemInputBar : public CPanelObject {
 public:
  CSystemInputBar() = default;
  ~CSystemInputBar() override;

  void SetApp(CGameAppBase* app) { app_ = app; }
  // The engine's creation hook builds the bar.
  void OnCreate() override { Build(); }
  virtual void Build();
  uint32_t OnEvent(EngineEvent* event) override;

  virtual void Layout();
  // False when all twenty entries are taken.
  virtual bool AddBarButton(CEngineObject* button);
  // Takes a button out of the row (the object stays its owner's); the row
  // closes up.
  void RemoveBarButton(CEngineObject* button);
  bool HasBarButton(const CEngineObject* button) const;
  virtual void InsertText(const char* markup);
  virtual void ClearInput();
  virtual void SubmitInput();
  virtual void AddQuickPhrase(const char* text);
  virtual void ToggleQuickPhrases();
  virtual void CreateDepositPopup(int32_t item_width, int32_t item_height);
  virtual void ToggleDepositPopup(bool show);
  virtual void OpenSafeBox();
  virtual void OpenSetDeposit();
  virtual void OpenKeyPad(bool show, int32_t challenge, int32_t request_code);
  virtual void TakeToTarget(int32_t amount, int32_t answer);
  virtual int32_t OnKeyPadDone();
  virtual void ReadFixedAmounts();
  virtual void RefreshPresetItems();
  virtual void SetSilverTo(int32_t target);

  // The lines the field holds; 0 for a cleared or unused field.
  int32_t HasInputText();
  // The bar's size (the picture's until set); lays out again.
  using CEngineObject::SetSize;
  void SetSize(int32_t width, int32_t height);

  const int32_t* GetPresets() const { return presets_; }
  int32_t GetSelectedPreset() const { return selected_; }
  CRichEdit* GetInputField() const { return field_; }
  CButtonControl* GetSendButton() const { return send_; }
  CButtonControl* GetPhraseButton() const { return phrase_button_; }
  CTextList* GetPhraseList() const { return phrase_list_; }
  CPopupMenu* GetDepositPopup() const { return popup_; }
  CSafeBoxDlg* GetSafeBox() const { return safe_box_; }
  CSetDepositDlg* GetSetDepositDlg() const { return set_deposit_; }
  CNumKeyPadDlg* GetKeyPad() const { return key_pad_; }
  CEngineObject* GetBarButton(int32_t index) const;

 private:
  uint32_t HostId();
  int32_t CurrentSilver();
  void ShowResult(const char* text);
  void CentreOnView(CEngineObject* object);
  void DrawBackground(int32_t width, int32_t height);
  void DrawInputBox(int32_t width);

  CGameAppBase* app_ = nullptr;
  // A deque: the phrase rows point at these texts, which never move.
  std::deque<std::string> phrases_;
  CEngineObject* buttons_[INPUT_BAR_BUTTONS] = {};  // the parts are owned by the object module
  CRichEdit* field_ = nullptr;
  CButtonControl* phrase_button_ = nullptr;
  CButtonControl* send_ = nullptr;
  CTextList* phrase_list_ = nullptr;
  CCanvasObject* body_ = nullptr;
  CCanvasObject* box_ = nullptr;
  CSafeBoxDlg* safe_box_ = nullptr;
  CSetDepositDlg* set_deposit_ = nullptr;
  CPopupMenu* popup_ = nullptr;
  int32_t selected_ = 0;
  int32_t presets_[INPUT_BAR_PRESETS] = {};
  CNumKeyPadDlg* key_pad_ = nullptr;
  // The amount the open key pad will take toward (a room-limit prompt's or
  // a preset's), 0 for none.
  int32_t keypad_target_ = 0;
  int32_t width_ = 0;  // 0: the picture's
  int32_t height_ = 0;
};
