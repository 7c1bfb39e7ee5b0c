// This game's table window, the engine's root object: the skin packs it
// loads, the two children it makes (the side bar's host and the game view),
// the close button, the fit and fill rule of the window, the elimination
// round's title and the message box it offers the view.  Everything else is
// the shell's table window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// The packs that hold the table's own pictures (frame, felt, cards, plates,
// buttons): without them the table cannot be played.
inline constexpr int kTablePicturePacks = 2;
// The pictures without which the table cannot be played: the cards of every
// size, the players' plates and the buttons of a turn.  Each must be in the
// table's packs and decode, or the start ends; they live in the common pack.
inline constexpr const char* kTablePictures[] = {
    "牌背面50x68",  "牌背面71x96",  "牌背面82x110",  "牌背面98x132", "牌正面50x68",
    "牌正面71x96",  "牌正面82x110", "牌正面98x132",  "PlayerBoardSmall",
    "btn_StartGame", "btnThrow",    "btnPass",       "btnRemaind"};
inline constexpr int kTablePicturesPack = 1;
// The frame pack's pictures without which the table shows no frame, title
// bar, window buttons or felt: checked as the table's pictures are.
inline constexpr const char* kFramePictures[] = {
    "Frame_Top",     "Frame_Left",    "Frame_Right",   "Frame_Bottom",  "FramePatternLeft",
    "FramePatternMiddle", "FramePatternRight", "GameIcon", "btnFrameClose", "btnFrameFit",
    "btnFrameMax",   "btnFrameMin",   "TablePatten",   "TableCornerLT", "TableCornerRT",
    "TableCornerLB", "TableCornerRB"};
inline constexpr int kFramePicturesPack = 0;
// Posted to the window when a picture first fails to decode.
inline constexpr uint32_t kGameWndEventDamagedPicture = 80000191;

// The side bar's widths after fitting the window, and the narrowest work
// area on which the filled window keeps its side bar open.
inline constexpr int32_t kFittedSideBarWidth = 250;
inline constexpr int32_t kFittedCollapseLimit = 2000;
inline constexpr int32_t kSideBarMinArea = 801;

class CGameWnd : public CGameTableWnd {
 public:
  explicit CGameWnd(CGameApp* app);
  ~CGameWnd() override;

  // The close button posts the main window's close; the rest is the shell's.
  uint32_t OnEvent(EngineEvent* event) override;
  // One of the table's own packs missing or refused, or one of the table's
  // own pictures (kFramePictures, kTablePictures) missing or not decoding,
  // stops start-up
  // (BrokenTablePack).  Any other pack refused (damaged, empty) is a system
  // line once the side bar is up; any other pack missing is a log line.
  // Where the application does not require the table's pictures (a test
  // without skins), every missing or refused pack is a log line or a system
  // line only.
  void LoadSkins() override;
  // The first of the table's own packs that is missing, refused or holds a
  // table picture that is missing or damaged ("" when none), and whether
  // the pack itself was missing.
  const std::string& BrokenTablePack() const { return brokenTablePack_; }
  bool TablePackMissing() const { return tablePackMissing_; }
  // The side bar's host (see NewSystemBarHost) and the game view; a child
  // that cannot be made is stored as none, and every use checks.
  void CreateChildren() override;
  void ToggleFitWindow() override;
  // "btnHelp2": the match help page (the program ini's match page address),
  // or a system line when the setting gives none.
  void OnHelpButton() override;
  // The detail board of any user at the table, whatever the room: its
  // top-left corner at the point, kept inside the view, fading in at depth
  // 70000.  An unknown user hides it.
  void OnPlayerBoardClicked(int32_t user_id, int32_t x, int32_t y) override;
  // The board beside the point, on the side of the view's middle the point
  // is not, kept inside the view, at depth 90000.
  void ShowSmallPlayerBoard(int32_t user_id, int32_t x, int32_t y) override;
  // The board at the view's right edge beside the user list (without one,
  // a third of the view's width down), `hold` stored, at depth 90000.
  void LayoutUserListBar(int32_t user_id, int32_t hold) override;
  // Across the view's middle, in the free band between the upper and the
  // lower seats' played rows (sprite_layout::AutoPlayMarkPoint).
  void AutoPlayMarkPoint(double* x, double* y) override;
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

  // The two children: the side bar's host (a CSystemBarHost, which builds
  // its bars when the window adds it) and the game view.
  virtual CViewObject* NewSystemBarHost();
  virtual CViewObject* NewGameView();

 protected:
  CTableSplitter* NewSplitterBar() override;

 private:
  // Centres the detail board at (x, y), kept inside `view`, at `depth`
  // with `alpha`; its shop button only for another user's board.
  void PlaceBoard(const RECT& view, double x, double y, double depth, double alpha);
  // The first of kFramePictures and kTablePictures that is missing or does
  // not decode, or null, and the pack (its index) it belongs in.  Each is
  // decoded once and dropped again: only the pictures in use stay cached.
  const char* FirstBadTablePicture(int* pack);
  CGameApp* game_;
  std::string brokenTablePack_;
  bool tablePackMissing_ = false;
  std::vector<std::string> brokenPacks_;  // the others, told in the chat box
  bool hooksDamagedPictures_ = false;
  bool damagedPictureTold_ = false;
};
