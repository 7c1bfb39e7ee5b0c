// The key pad on which the player enters the protect password of his safe
// box before silver is taken out of it: ten digit keys whose digits are
// shuffled at every showing, a backspace and an OK key, and the password
// shown as stars.  The password never leaves the key pad: it is folded with
// the challenge of the password query into one number, the answer, and the
// take dialog or the input bar is told that the answer is ready.
#pragma once

#include <cstdint>

#include "panels/system_dialog.h"

class CButtonControl;
class CFrameAppServices;
class CInputBox;

// Events the key pad's buttons raise on it (p1: the key index for a digit).
constexpr uint32_t KEYPAD_EVENT_OK = 80000015;
constexpr uint32_t KEYPAD_EVENT_CLOSE = 80000016;
constexpr uint32_t KEYPAD_EVENT_DIGIT = 80000017;
constexpr uint32_t KEYPAD_EVENT_BACK = 80000018;
// What the told dialog receives, {0, id, 0, 0}, delivered at once.
constexpr uint32_t KEYPAD_TAKE_DIALOG_EVENT = 80000012;
constexpr uint32_t KEYPAD_INPUT_BAR_EVENT = 80000021;

// Who is told of a confirmed password.
constexpr int32_t KEYPAD_FOR_TAKE_DIALOG = 0;
constexpr int32_t KEYPAD_FOR_INPUT_BAR = 1;

constexpr int32_t KEYPAD_DIGIT_KEYS = 10;
constexpr int32_t KEYPAD_KEYS = 12;  // the digits, then "←" and "确定"
constexpr int32_t KEYPAD_MIN_DIGITS = 8;
constexpr int32_t KEYPAD_MAX_DIGITS = 16;
constexpr int32_t KEYPAD_WIDTH = 190;
constexpr int32_t KEYPAD_HEIGHT = 180;
constexpr double KEYPAD_DEPTH = 89980.0;

inline constexpr const char* KEYPAD_NAME = "NumKeyPadDlg";
inline constexpr const char* KEYPAD_KEY_IMAGE = "系统通知框_按钮";

class CNumKeyPadDlg : public SystemDialog {
 public:
  // Moves the frame (the body) to the point.
  void MoveTo(double x, double y) override;
  // Reshuffles the digits, then shows.
  void Show() override;
  uint32_t OnEvent(EngineEvent* event) override;

  // Names the key pad, keeps the challenge and builds the frame, the
  // password box and the keys.
  virtual void SetupTemplate(int32_t challenge);
  virtual void CreateInputs();
  virtual void CreateButtons();
  // Checks the length (the box about it when it is wrong), folds the
  // password into the answer, tells the take dialog or the input bar,
  // wipes the digits and hides.
  virtual void Submit();
  // (SystemDialog::HideDialog comes here in the order of operations.)
  // The digit shown on key `key` (0-9); a seventeenth is ignored.
  virtual void AppendDigit(int32_t key);
  virtual void DeleteLastDigit();
  virtual void ClearDigits();
  // Only when all twelve keys exist: a new order, and the keys labelled.
  virtual void LayoutKeys();

  // For i from 0 to n - 1 a random j below n, a[i] and a[j] swapped; the
  // order goes on from the previous one.
  void ShuffleKeys(int32_t* order, int32_t count);
  void LabelKeys(const int32_t* order, int32_t count);
  // One star a digit in the password box.
  void ShowMask();
  int32_t GetValue() const { return answer_; }
  void SetRequestCode(int32_t code) { request_code_ = code; }
  void SetChallenge(int32_t challenge) { challenge_ = challenge; }

  // Where the length box goes; none shows nothing.
  void SetApp(CFrameAppServices* app) { app_ = app; }

  // Groups of four digits from the left (the last holds the rest, at most
  // four groups), each read as a number, summed with challenge / 10000 and
  // challenge % 10000 (truncated toward zero).  Digits only.
  static int32_t FoldPassword(const char* digits, int32_t challenge);

  int32_t GetRequestCode() const { return request_code_; }
  int32_t GetChallenge() const { return challenge_; }
  const int32_t* GetDigitOrder() const { return order_; }
  const char* GetPassword() const { return password_; }
  CButtonControl* GetKey(int32_t index) const;
  CButtonControl* GetCloseButton() const { return close_; }
  CInputBox* GetPasswordBox() const { return box_; }

 private:
  // Moves the object's top-left corner to (x, y) of the content area.
  void PlaceInContent(CEngineObject* object, double x, double y);
  CButtonControl* MakeKey(const char* image, uint32_t event_id, uintptr_t p1);
  int32_t PasswordLength() const;

  int32_t request_code_ = KEYPAD_FOR_TAKE_DIALOG;
  int32_t challenge_ = 0;
  int32_t answer_ = 0;
  int32_t order_[KEYPAD_DIGIT_KEYS] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  char password_[20] = {};
  CButtonControl* keys_[KEYPAD_KEYS] = {};  // the parts are owned by the object module
  CButtonControl* close_ = nullptr;
  CInputBox* box_ = nullptr;
  CFrameAppServices* app_ = nullptr;
};
