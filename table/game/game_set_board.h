// The game's settings board: a small draggable board on which the player
// switches the background music, the game's sound effects, the knock that
// marks a pass, and whether others may ask to see the own cards.  OK stores
// the choices in the application's game settings, writes them to the ini
// file and tells the game view; Cancel puts the boxes back.  Both hide it.
#pragma once

#include <cstdint>

#include "engine/scene/panel_object.h"

class CCanvasObject;
class CCheckBoxControl;
class CButtonControl;
class CImageObject;

// The rows' label events (the fourth label's from 80000107 to 80000110 all
// flip its box) and the buttons' events, all to the board itself.
inline constexpr uint32_t kSetBoardSoundEffect = 80000104;
inline constexpr uint32_t kSetBoardMusic = 80000105;
inline constexpr uint32_t kSetBoardPassKnock = 80000106;
inline constexpr uint32_t kSetBoardLookRequests = 80000107;
inline constexpr uint32_t kSetBoardLookRequestsLast = 80000110;
inline constexpr uint32_t kSetBoardOk = 19840378;
inline constexpr uint32_t kSetBoardCancel = 19840379;
inline constexpr double kSetBoardDepth = 80000.0;

class CGameSetBoard : public CPanelObject {
 public:
  CGameSetBoard() = default;
  ~CGameSetBoard() override;

  // The body, four rows of box and label, OK and Cancel; hidden.
  void OnCreate() override { Create(); }
  virtual void Create();
  uint32_t OnEvent(EngineEvent* event) override;
  // The boxes into the settings (the sound switch inverted), the three
  // fixed settings, then 80000084 to "MainGame" at once.
  virtual void Apply();
  // Each box from its stored setting.
  void ResetBoxes();

  // In this order: sound effects, music, mute the pass knock, refuse look
  // requests.  Owned by the engine.
  CCheckBoxControl* SoundEffectBox = nullptr;
  CCheckBoxControl* MusicBox = nullptr;
  CCheckBoxControl* PassKnockBox = nullptr;
  CCheckBoxControl* LookRequestBox = nullptr;
  CImageObject* Body = nullptr;
  CButtonControl* OkButton = nullptr;
  CButtonControl* CancelButton = nullptr;
  CCanvasObject* Labels[4] = {};

 private:
  void Flip(CCheckBoxControl* box);
  void Close();
};
