// This game's table window, the engine's root object: the skin packs it
// loads, the two children it makes (the side bar's host and the game view),
// the close button, the fit and fill rule of the window, the elimination
// round's title and the message box it offers the view.  Everything else is
// the shell's table window.
#pragma once

#include <cstdint>

#include "shell/game_table_wnd.h"

class CGameApp;
class CSystemMsgBox;

// The skin packs, from the program's folder, in load order; the card
// counter's only where the room offers it.
inline constexpr const char* kGameSkinPacks[] = {
    "skins\\frame.wzr",           "skins\\common.wzr",          "skins\\cardmaster.wzr",
    "skins\\聊天框资源包.wzr",    "skins\\wzface_mipomipo.wzr", "skins\\wzfaces_mipomipo.wzr",
    "skins\\FemaleSound.wzr",     "skins\\MaleSound.wzr",       "skins\\大分辨率对应.wzr"};
inline constexpr int kCardCounterPack = 2;

// The side bar's widths after fitting the window, and the narrowest work
// area on which the filled window keeps its side bar open.
inline constexpr int32_t kFittedSideBarWidth = 250;
inline constexpr int32_t kFittedCollapseLimit = 2000;
inline constexpr int32_t kSideBarMinArea = 801;

class CGameWnd : public CGameTableWnd {
 public:
  explicit CGameWnd(CGameApp* app);

  // The close button posts the main window's close; the rest is the shell's.
  uint32_t OnEvent(EngineEvent* event) override;
  void LoadSkins() override;
  // The side bar's host (see NewSystemBarHost) and the game view; a child
  // that cannot be made is stored as none, and every use checks.
  void CreateChildren() override;
  void ToggleFitWindow() override;
  // The platform forum's match page, through the hall.
  virtual void OpenMatchPage();
  // "定局淘汰第%d轮" with round 1 on the match screen's round title.
  virtual void ShowEliminationRound();
  // A message box over the table (the pop-up count goes up, depth 90000 +
  // 2 x count, "Snd_msg"); the two last words are passed through.
  virtual CSystemMsgBox* ShowSystemMsgBox(const char* text, const EngineEvent* ok,
                                          const EngineEvent* cancel, int32_t seconds,
                                          uint32_t style, const char* face, const char* ok_image,
                                          const char* cancel_image);

  // Seams for the children still to come: the side bar's host (the system
  // bar host) and the game view.  Both make none for now.
  virtual CViewObject* NewSystemBarHost() { return nullptr; }
  virtual CViewObject* NewGameView() { return nullptr; }

 protected:
  CTableSplitter* NewSplitterBar() override;

 private:
  CGameApp* game_;
};
