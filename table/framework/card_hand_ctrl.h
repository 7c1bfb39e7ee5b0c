// The card-table framework's card: one panel per physical card of the table.
// A card knows its code, its owner, its place in its owner's row and whether
// it is raised, marked, hovered or face up; from that it picks its picture
// (back or face, at one of four sizes), its turn, its depth and its place in
// the game view, and it hands mouse input on itself to the game view
// ("MainGame") as control events.  Which cards a press or a sweep selects is
// the view's business: the card only carries the flags and draws them.
//
// The places are pure functions of the game view's rectangle, the card
// sizes, the row and the seat (card_layout below), so that a game's own card
// can reuse or replace them.
#pragma once

#include <cstdint>

#include "engine/core/rect.h"
#include "engine/scene/panel_object.h"

class CGameAppBase;
class CImageObject;

// Codes 0..215: four decks of 54 cards (52 small joker, 53 big joker).
inline constexpr int32_t kCardCodeCount = 216;
inline constexpr int32_t kCardsInDeck = 54;

// Card states.
inline constexpr int32_t kCardInPile = 0;
inline constexpr int32_t kCardInHand = 1;
inline constexpr int32_t kCardPlayed = 2;
inline constexpr int32_t kCardNotShown = 3;

// Control events a card raises on the game view (p1 the card, p2 the input
// module's mouse state), and the one it takes itself when a flight ends.
inline constexpr uint32_t kCardEventLeftDown = 80000114;
inline constexpr uint32_t kCardEventLeftUp = 80000115;
inline constexpr uint32_t kCardEventRightDown = 80000116;
inline constexpr uint32_t kCardEventDrag = 80000117;
inline constexpr uint32_t kCardEventEnter = 80000119;
inline constexpr uint32_t kCardEventLeave = 80000120;
inline constexpr uint32_t kCardEventFlightEnd = 80000121;

// The name of the game view the events go to.
inline constexpr const char* kGameViewName = "MainGame";
// How the body follows the card: position, depth, turn, alpha, size, showing.
inline constexpr uint32_t kCardBodyLink = 0x1BC0EB;
// The tint of a marked or hovered card, and no tint.
inline constexpr uint32_t kCardTintSelected = 0x50FF0000;
inline constexpr uint32_t kCardTintNone = 0xFF00FF;
inline constexpr double kCardAlphaMarked = 0.7;
inline constexpr double kCardAlphaHovered = 0.9;

namespace card_layout {

// The four card sizes, smallest first: the pictures "牌背面<w>x<h>" and
// "牌正面<w>x<h>" exist in each.
struct CardSize {
  int32_t width;
  int32_t height;
};
inline constexpr CardSize kCardSizes[4] = {{50, 68}, {71, 96}, {82, 110}, {98, 132}};

// Size mode 1, 2 or 3 for a game view of that width (up to 1000, up to 1400,
// wider).
int32_t SizeMode(int32_t view_width);
// The own (big) and other players' (small) card sizes of a mode; mode 1 for
// any value outside 1..3.
CardSize BigSize(int32_t mode);
CardSize SmallSize(int32_t mode);
// The picture names of the back and the face of a size.
const char* BackName(CardSize size);
const char* FaceName(CardSize size);
// Step between cards of the own hand and of played rows: 16, 20, 22.
int32_t OwnSpacing(int32_t mode);
// Step between face-up cards of another hand: 16 in mode 3, else 13.
int32_t OtherSpacing(int32_t mode);
// The body's turn in degrees for a card in another player's hand.
int32_t HandRotation(int32_t seat, int32_t chairs);

// What a place depends on.  Points come back offset by the view's corner.
struct CardPlace {
  RECT view;               // the game view's rectangle
  int32_t mode = 0;        // size mode
  CardSize big{0, 0};
  CardSize small{0, 0};
  int32_t count = 0;       // cards in the row
  int32_t index = -1;      // place in the row
  int32_t seat = -1;       // 0 the own seat
  int32_t chairs = 0;      // chair count of the table
  bool raised = false;
  bool face_up = false;
  int32_t body_height = 0; // the card's height as drawn
};

POINT PilePosition(const CardPlace& p);
POINT HandPosition(const CardPlace& p);
POINT PlayedPosition(const CardPlace& p);
POINT RowPosition(const CardPlace& p);

}  // namespace card_layout

class CCardHandCtrl : public CPanelObject {
 public:
  CCardHandCtrl() = default;
  ~CCardHandCtrl() override;

  // The application whose chair count lays the cards out.
  void SetApp(CGameAppBase* app) { app_ = app; }
  CGameAppBase* GetApp() const { return app_; }

  // Body from the 71x96 back, sizes from the two small backs, and the six
  // listeners that raise the control events on "MainGame".
  virtual void Create();
  // Flight end (80000121): flying off, drawn at its place; anything else
  // goes to the panel.
  uint32_t OnEvent(EngineEvent* event) override;

  virtual int32_t GetFaceFrame(int32_t code);
  virtual void ChooseCardSize();
  virtual void Draw();
  // Not shown, nobody's, no code, face down, lowered.
  virtual void Reset();
  virtual POINT GetPilePosition();
  virtual POINT GetHandPosition();
  virtual POINT GetPlayedPosition();
  virtual int32_t GetOwnSpacing();
  virtual int32_t GetOtherSpacing();
  virtual int32_t GetBigCardHeight();
  virtual POINT GetRowPosition();
  virtual void Raise();
  virtual void RaiseStamped();
  virtual void Lower();

  // The chair count of the application, 0 without one.
  int32_t GetChairCount();
  // The place inputs from the fields and the game view's rectangle.
  card_layout::CardPlace MakePlace();
  CImageObject* GetBodyImage() const { return body_image_; }

  // Fields, in their order.
  int32_t sizeMode = 0;
  int32_t bigWidth = 0;
  int32_t bigHeight = 0;
  int32_t smallWidth = 0;
  int32_t smallHeight = 0;
  int32_t rowIndex = -1;
  int32_t rowCount = 0;
  int32_t x = -10000;
  int32_t y = -10000;
  int32_t code = -1;
  int32_t state = 0;
  int32_t ownerChair = -1;
  int32_t seat = -1;
  int32_t flying = 0;
  int32_t raised = 1;
  int32_t marked = 0;
  int32_t faceUp = 0;
  int32_t hover = 0;
  uint32_t raiseTime = 0;

 protected:
  // Puts the picture on the body (a missing one is reported and leaves the
  // body empty) and answers it.
  void ShowPicture(const char* name, int32_t frame);
  bool HasValidCode() const { return code >= 0 && code < kCardCodeCount; }

  CImageObject* body_image_ = nullptr;  // the body, owned by the engine
  CGameAppBase* app_ = nullptr;
};
