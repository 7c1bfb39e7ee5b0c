// This game's card: the framework's card laid out for a table of six.  The
// own hand runs along the bottom, two hands stand turned on each side and
// one across the top; played cards lie before each player's board; the
// special phases show cards in a row across the middle.  Own cards carry a
// count label (the cards of their rank), and a large play its size in
// digit pictures on its first card.
//
// The places are pure functions of the view and the card's fields
// (sprite_layout below), so the game view and the tests compute the same.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "table/framework/card_hand_ctrl.h"

class CCanvasObject;

// Card states of this game beyond the framework's: gone after a lost
// connection, and shown in the middle row.
inline constexpr int32_t kCardGone = 7;
inline constexpr int32_t kCardInRow = 8;

inline constexpr const char* kCardMarkPicture = "cardmark";
inline constexpr const char* kCardCountDigits = "牌张数字";
inline constexpr const char* kSmallPlatePicture = "PlayerBoardSmall";
inline constexpr int32_t kCountCanvasWidth = 70;
inline constexpr int32_t kCountCanvasHeight = 34;
// How the count label follows the card's body: moves, depth, turn, redraw,
// showing and hiding, but not the body's size, which would stretch the
// label over the whole card.
inline constexpr uint32_t kCountCanvasLink = 0x1980A3 & ~uint32_t(0x80);
// A table's play shows its size from 5 to 35 cards.
inline constexpr int32_t kPlayCountMin = 5;
inline constexpr int32_t kPlayCountMax = 35;
// Bit 0 of the table state's phase flags: a game is under way.
inline constexpr int32_t kPhaseGameOn = 0x1;

namespace sprite_layout {

using card_layout::CardSize;

// Mode 1 up to 870 pixels, 2 up to 1400, 3 wider.
int32_t SizeMode(int32_t view_width);
CardSize BigSize(int32_t mode);
CardSize SmallSize(int32_t mode);
// The middle row's card.
CardSize RowSize(int32_t mode);
int32_t OwnSpacing(int32_t mode);
// Face up; a face-down hand is 3 apart.
int32_t OtherSpacing(int32_t mode);
inline constexpr int32_t kFaceDownSpacing = 3;

struct SpritePlace {
  RECT view{};
  int32_t mode = 1;
  CardSize big{0, 0};
  CardSize small{0, 0};
  int32_t count = 0;       // cards in the row
  int32_t index = 0;       // place in the row
  int32_t seat = 0;        // 0 the own seat, then clockwise from the lower left
  bool raised = false;
  bool face_up = false;
  int32_t body_height = 0; // the card as drawn
  int32_t plate_w = 0;     // "PlayerBoardSmall"
  int32_t plate_h = 0;
  bool wide = false;       // the application's wide layout
};

// Half the plate's width, plus 50 on the wide layout.
int32_t SideOffset(const SpritePlace& p);
POINT HandPosition(const SpritePlace& p);
POINT PlayedPosition(const SpritePlace& p);
POINT RowPosition(const SpritePlace& p);
POINT BoardTargetPoint(SpritePlace p);
// The view rows a seat's played row covers, whatever its length: half a
// big card above and below the row's centre line.
struct RowBand {
  int32_t top = 0, bottom = 0;
};
RowBand PlayedBand(SpritePlace p);
// The auto-play mark's centre: across the middle of the view, and halfway
// down the free band between the played rows of the upper seats (2, 3, 4)
// and those of the lower seats (0, 1, 5), so that no play lies under it; the
// view's centre when the rows leave no band.
POINT AutoPlayMarkPoint(SpritePlace p);

// Depths by state.
double HandDepth(int32_t seat, int32_t index);
double PlayedDepth(int32_t seat, int32_t index);
double RowDepth(int32_t index);
// The body's turn in another player's hand.
int32_t HandRotation(int32_t seat);

}  // namespace sprite_layout

class CCardSprite : public CCardHandCtrl {
 public:
  CCardSprite() = default;
  ~CCardSprite() override;

  // The framework card with five listeners (no sweep), the mark image and
  // the count label.
  void Create() override;
  void ChooseCardSize() override;
  void Draw() override;
  POINT GetPilePosition() override;
  POINT GetHandPosition() override;
  POINT GetPlayedPosition() override;
  int32_t GetOwnSpacing() override;
  int32_t GetOtherSpacing() override;
  POINT GetRowPosition() override;
  // Where a card flying to or from a seat's board starts or ends.
  POINT GetBoardTargetPoint(int32_t seat);

  // Draw with the table's part of the place (MakeTablePlace) at hand, as
  // MoveInHand takes it; without it the card reads it itself.
  void Draw(const sprite_layout::SpritePlace* table);

  sprite_layout::SpritePlace MakeSpritePlace();
  // The part of a place that is the table's, the same for every card: the
  // view, the seat plate's size and the layout.  A caller that places many
  // cards at once reads it once and hands it to each card.
  sprite_layout::SpritePlace MakeTablePlace();
  sprite_layout::SpritePlace MakeSpritePlace(const sprite_layout::SpritePlace& table);
  // True when Draw would leave the card as it is: it is placed nowhere, and
  // it and its parts are hidden, with the look that Draw restores.
  bool DrawnHidden();
  // A card in a hand that only changed its place in the row, or the row's
  // length, since it was last drawn: when every other field Draw reads is as
  // it was then, and the card, its body, mark and count label still look as
  // they were left, the card is only given its new depth and place (its mark
  // and label with it), which is all Draw would change, and true comes back.
  // Otherwise nothing is done and false comes back: the caller draws it.
  // `table` is the table's part of the place (MakeTablePlace) when the
  // caller has it at hand; without it the card reads it itself.
  bool MoveInHand(const sprite_layout::SpritePlace* table = nullptr);

  CImageObject* GetMarkImage() const { return markImage; }
  CCanvasObject* GetCountCanvas() const { return countCanvas; }

  // Fields, after the framework's.
  CImageObject* markImage = nullptr;     // owned by the engine
  int32_t markFlag = 0;
  CCanvasObject* countCanvas = nullptr;  // owned by the engine
  int32_t count = 0;
  // A payment (tribute or return) carries the card to its receiver: its
  // landing puts it into that hand.  Each payment that takes the card counts
  // one more, so the landing of a flight given up for a newer one is known.
  bool paymentInFlight = false;
  uint32_t paymentSerial = 0;

 protected:
  // The application's wide layout, and the table state's phase flags.
  virtual bool IsWideLayout();
  virtual int32_t GetPhaseFlags();

 private:
  void DrawCountLabel();
  // The table's part of the place while a Draw(table) runs.
  const sprite_layout::SpritePlace* drawTable_ = nullptr;
  // The count label holds no drawing: cleared, and nothing drawn on it since.
  bool countBlank_ = false;

  // What the last Draw of a card in a hand read (but its place in the row)
  // and how it and a later MoveInHand left the card: MoveInHand compares
  // both.
  static constexpr size_t kLookKeys = 14;
  using LookKey = std::array<int32_t, kLookKeys>;
  // The geometry and state blocks of the card and its parts, and their
  // pictures: as kept, and as they stand (read in place).
  struct LookValues {
    ObjectInfo card, body, mark, label;
    uint32_t tint = 0;
    int32_t frame = 0;
    const void* picture = nullptr;
    const void* markPicture = nullptr;
  };
  struct LookNow {
    const ObjectInfo &card, &body, &mark, &label;
    uint32_t tint = 0;
    int32_t frame = 0;
    const void* picture = nullptr;
    const void* markPicture = nullptr;
  };
  LookNow ReadLook();
  LookKey MakeLookKey();
  LookValues KeepLook();
  bool handLookKept_ = false;
  LookKey handKey_{};
  LookValues handLook_{};
  // handLook_ holds the whole look as reported last, places too (not only
  // the parts' places on the body).
  bool handLookWhole_ = false;
};
