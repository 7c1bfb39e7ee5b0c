// The safe box: how much silver the server keeps for the player apart from
// what he carries into the game, with the two transfers (into the game
// through the take dialog and the key pad, into the safe box through the
// save dialog), the pay page behind its advert picture and a close button.
#pragma once

#include <cstdint>
#include <span>

#include "panels/system_dialog.h"

class CButtonControl;
class CCanvasObject;
class CGameAppBase;
class CSaveDepositDlg;
class CTakeDepositDlg;

// The answer of the safe-box query: eight words, word 1 the silver kept.
struct SafeBoxInfo {
  int32_t words[8] = {};
  int32_t Silver() const { return words[1]; }
  std::span<uint8_t, 32> Bytes() { return std::span<uint8_t, 32>(reinterpret_cast<uint8_t*>(words), 32); }
};
static_assert(sizeof(SafeBoxInfo) == 32);

// The protect-password query: word 0 the own user id going out; word 1 of
// the answer the challenge the key pad folds into its answer.
struct ProtectPasswordQuery {
  int32_t words[6] = {};
  int32_t Challenge() const { return words[1]; }
  std::span<uint8_t, 24> Bytes() { return std::span<uint8_t, 24>(reinterpret_cast<uint8_t*>(words), 24); }
};
static_assert(sizeof(ProtectPasswordQuery) == 24);

constexpr int32_t SAFEBOX_WIDTH = 366, SAFEBOX_HEIGHT = 235;
constexpr double SAFEBOX_DEPTH = 89900.0;
constexpr uint32_t SAFEBOX_EVENT_ADVERT = 19840330;  // the engine's click on the advert

class CSafeBoxDlg : public SystemDialog {
 public:
  void SetApp(CGameAppBase* app) { app_ = app; }
  void MoveTo(double x, double y) override;
  uint32_t OnEvent(EngineEvent* event) override;

  // Names the dialog, keeps the amount and builds frame, texts and buttons.
  virtual void SetupTemplate(int32_t amount);
  virtual void LayoutFrame();
  // Draws the content again (so it also redraws the amount).
  virtual void CreateTexts();
  virtual void CreateButtons();
  virtual void OpenSaveDialog();
  virtual void OpenTakeDialog();

  // Negative amounts are ignored.
  void SetAmount(int32_t amount) {
    if (amount >= 0) amount_ = amount;
  }
  int32_t GetAmount() const { return amount_; }
  // Kept only when both are positive.
  void SetFrameSize(int32_t width, int32_t height);
  // The visible save and take dialogs go to the centre of the view.
  void UpdateLayout();
  // The two transfer buttons enabled as the room and the seat allow now.
  void EnableTransfers();
  // Asks the server again (no wait text) and redraws a changed amount.
  void RefreshAmount();

  CCanvasObject* GetContentCanvas() const { return content_; }
  CCanvasObject* GetAdvertCanvas() const { return advert_; }
  CButtonControl* GetTakeButton() const { return take_button_; }
  CButtonControl* GetSaveButton() const { return save_button_; }
  CButtonControl* GetCloseButton() const { return close_button_; }
  CButtonControl* GetCloseBox() const { return close_box_; }
  CSaveDepositDlg* GetSaveDialog() const { return save_; }
  CTakeDepositDlg* GetTakeDialog() const { return take_; }

 private:
  CButtonControl* MakeButton(const char* image, uint32_t event_id, const char* caption);
  void CentreOnView(CEngineObject* object);

  int32_t amount_ = 0;
  int32_t frame_width_ = SAFEBOX_WIDTH;
  int32_t frame_height_ = SAFEBOX_HEIGHT;
  CGameAppBase* app_ = nullptr;
  CCanvasObject* content_ = nullptr;  // these are owned by the object module
  CCanvasObject* advert_ = nullptr;
  CButtonControl* take_button_ = nullptr;
  CButtonControl* save_button_ = nullptr;
  CButtonControl* close_button_ = nullptr;
  CButtonControl* close_box_ = nullptr;
  CSaveDepositDlg* save_ = nullptr;
  CTakeDepositDlg* take_ = nullptr;
};
