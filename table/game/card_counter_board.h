// The card counter (记牌器) of the game view: a small draggable board that
// shows how many cards nobody has seen yet, one rank glyph per unseen card
// grouped by rank, and on request one row panel per player with the cards
// that player has played so far in front of backs for the cards still in
// that hand.  Seen means: in the own hand, or played by anybody.
#pragma once

#include <cstdint>

#include "engine/render/image_record.h"
#include "engine/scene/panel_object.h"

class CCanvasObject;
class CTextList;

// The board's control events: a player entry of the menu (p1 the chair), the
// menu button, "全部展开", "全部关闭".
inline constexpr uint32_t kCounterEventPlayer = 80000001;
inline constexpr uint32_t kCounterEventMenu = 80000002;
inline constexpr uint32_t kCounterEventExpandAll = 80000003;
inline constexpr uint32_t kCounterEventCloseAll = 80000004;

// A card of a player that nobody has seen yet.
inline constexpr int32_t kUnknownCard = 99999999;
inline constexpr int32_t kCounterCards = 216;
inline constexpr int32_t kCounterSeats = 6;
inline constexpr int32_t kCounterRowCards = 49;
inline constexpr double kCounterDepth = 11000.0;

// The board's pictures.
inline constexpr const char* kCounterPicture = "bit_cardmaster";
inline constexpr const char* kCounterRankPicture = "bit_cardrank";
inline constexpr const char* kCounterRowPicture = "bit_cardmaster_player";
inline constexpr const char* kCounterClosePicture = "btn_redcross";
inline constexpr const char* kCounterMenuPicture = "btn_popmenu";
inline constexpr const char* kCounterSmallCardPicture = "bit_cardmaster_small";

class CCardCounterBoard : public CPanelObject {
 public:
  CCardCounterBoard();
  ~CCardCounterBoard() override;

  // Made when the view adds it.
  void OnCreate() override { Create(); }
  uint32_t OnEvent(EngineEvent* event) override;

  // Body, close button, menu button and the right-press listener; once.
  virtual void Create();
  virtual void DrawPlayerRows(int32_t chair);
  // Sorts the unseen cards and redraws the body.
  virtual void DrawRemainCounts();
  // The menu's player entries take the current user names.
  virtual void RefreshMenuNames();
  virtual void Clear();
  // A code outside 0..215 is refused; nothing happens once all 216 places
  // are used.
  virtual void AddCard(int32_t code);
  // Every place holding the code empties; a shown board redraws either way.
  virtual void RemoveCard(int32_t code);
  // Into the row of the chair's seat: a real code takes the first place that
  // is empty or holds an unknown card, an unknown card the first empty one.
  // A chair without a seat, or a full row, takes nothing.
  virtual void AddPlayerCard(int32_t chair, int32_t code);
  virtual void ShowPopupMenu(int32_t x, int32_t y);
  virtual void ShowPlayerRow(int32_t chair);
  // Every shown row panel again, then the board in the view's lower right.
  virtual void Relayout();
  // Next to that seat's player board, inside the game view.
  virtual void PlaceRow(int32_t seat);
  // Frame code mod 54 of the small card picture.
  virtual ImageFrameRecord GetSmallCardImage(int32_t code);

  // Steps from the own chair to the chair, counting upward; -1 for a chair
  // outside the table.
  int32_t GetSeatOffset(int32_t chair);

  int32_t GetUnseenCount() const { return unseenCount_; }
  const int32_t* GetUnseenCards() const { return unseen_; }
  // Row of a seat 0..5 (null outside).
  const int32_t* GetPlayerRow(int32_t seat) const;
  CCanvasObject* GetBodyCanvas() const { return bodyCanvas_; }
  CTextList* GetPopupMenu() const { return menu_; }
  // Row panel of a seat 0..5, null until first shown.
  CCanvasObject* GetRowPanel(int32_t seat) const;

 private:
  int32_t ChairTotal();
  int32_t OwnChair();
  CCanvasObject* MakeRowPanel(int32_t seat);
  void HideMenu();

  // In the order the board keeps them.
  int32_t unseen_[kCounterCards];
  int32_t rows_[kCounterSeats][kCounterRowCards];
  int32_t unseenCount_ = 0;
  CTextList* menu_ = nullptr;
  CCanvasObject* rowPanels_[kCounterSeats] = {};
  CCanvasObject* bodyCanvas_ = nullptr;
};
