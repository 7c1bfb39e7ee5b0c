/*
 * Lays out and draws one playing card of a table for three or four chairs. The card_layout
 * functions are plain arithmetic on a CardPlace; the control fills one from its fields and the
 * current view in MakePlace, and Draw turns state, seat and rowIndex into a picture, size, depth
 * and position. Create has to make the body image first, since Draw and ShowPicture do nothing
 * without it. While flying is set, Draw leaves the card's movement alone until the flight-end
 * event.
 */
#include "table/framework/card_hand_ctrl.h"

#include "engine/core/image_object.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"
#include "table/framework/table_pictures.h"

namespace card_layout {

namespace {

constexpr const char* kBackNames[4] = {"牌背面50x68", "牌背面71x96", "牌背面82x110",
                                       "牌背面98x132"};
constexpr const char* kFaceNames[4] = {"牌正面50x68", "牌正面71x96", "牌正面82x110",
                                       "牌正面98x132"};

// Indexes both name tables, so their order must follow kCardSizes. A size that matches no entry
// falls back to 1, which keeps the index in range.
int SizeIndex(CardSize size) {
  for (int i = 0; i < 4; ++i)
    if (kCardSizes[i].width == size.width && kCardSizes[i].height == size.height) return i;
  return 1;
}

int32_t Width(const RECT& r) { return r.right - r.left; }
int32_t Height(const RECT& r) { return r.bottom - r.top; }

POINT Offset(const RECT& view, int32_t x, int32_t y) { return {view.left + x, view.top + y}; }

}  // namespace

// The limits belong to the smaller mode: a width of 1000 gives 1, 1001 gives 2 and 1401 gives 3.
int32_t SizeMode(int32_t view_width) {
  if (view_width <= 1000) return 1;
  if (view_width <= 1400) return 2;
  return 3;
}

// A mode outside 2 and 3, an unset one included, takes the size of mode 1.
CardSize BigSize(int32_t mode) {
  if (mode == 2) return kCardSizes[2];
  if (mode == 3) return kCardSizes[3];
  return kCardSizes[1];
}

CardSize SmallSize(int32_t mode) { return mode == 3 ? kCardSizes[1] : kCardSizes[0]; }

const char* BackName(CardSize size) { return kBackNames[SizeIndex(size)]; }
const char* FaceName(CardSize size) { return kFaceNames[SizeIndex(size)]; }

int32_t OwnSpacing(int32_t mode) {
  if (mode == 2) return 20;
  if (mode == 3) return 22;
  return 16;
}

int32_t OtherSpacing(int32_t mode) { return mode == 3 ? 16 : 13; }

// Turns the hands at the sides of the view: seat 1 is on the left, the last seat on the right.
// Seat 2 of four sits opposite and stays upright like seat 0. The seat tests must agree with those
// in HandPosition.
int32_t HandRotation(int32_t seat, int32_t chairs) {
  if (seat == 1 && (chairs == 3 || chairs == 4)) return 270;
  if ((seat == 2 && chairs == 3) || (seat == 3 && chairs == 4)) return 90;
  return 0;
}

// Two piles stand side by side, the first deck right of the middle and the rest left of it.
POINT PilePosition(const CardPlace& p) {
  const int32_t W = Width(p.view), H = Height(p.view);
  const int32_t x = p.index < kCardsInDeck ? W / 2 + 2 + p.small.width / 2
                                           : W / 2 - p.small.width / 2 - 2;
  // Two cards share each step of 2 pixels: indexes 0 and 1 lie at H/2 - 216, 2 and 3 at H/2 - 214.
  const int32_t y = H / 2 - 216 + 2 * ((p.index % kCardsInDeck) / 2);
  return Offset(p.view, x, y);
}

POINT HandPosition(const CardPlace& p) {
  const int32_t W = Width(p.view), H = Height(p.view);
  const int32_t n = p.count, i = p.index, h = p.body_height;
  if (p.seat == 0) {
    const int32_t s = OwnSpacing(p.mode);
    // Centres the whole fan, whose width is n - 1 steps and one full card. With W 1000, 5 cards,
    // spacing 16 and width 71, the first card is at 500 - 67 + 35 = 468 and the last at 532.
    const int32_t x = W / 2 - ((n - 1) * s + p.big.width) / 2 + i * s + p.big.width / 2;
    const int32_t y = H - h / 2 - 48 - (p.raised ? 10 : 0);
    return Offset(p.view, x, y);
  }
  // Face-down cards need no readable corner, so they are packed 8 pixels apart.
  const int32_t t = p.face_up ? OtherSpacing(p.mode) : 8;
  const bool left = p.seat == 1 && (p.chairs == 3 || p.chairs == 4);
  const bool right = (p.seat == 2 && p.chairs == 3) || (p.seat == 3 && p.chairs == 4);
  // A higher index goes up on the left side, down on the right side, and leftwards for the seat
  // opposite.
  if (left) return Offset(p.view, h / 2 + 40, H / 2 + n * t / 2 - i * t);
  if (right) return Offset(p.view, W - (h / 2 + 40), H / 2 - n * t / 2 + i * t);
  if (p.seat == 2 && p.chairs == 4) return Offset(p.view, W / 2 + n * t / 2 - i * t, h / 2 + 40);
  return Offset(p.view, 0, 0);
}

POINT PlayedPosition(const CardPlace& p) {
  const int32_t W = Width(p.view), H = Height(p.view);
  const int32_t n = p.count, i = p.index, s = OwnSpacing(p.mode);
  const int32_t bw = p.big.width, bh = p.big.height;
  if (p.chairs != 3 && p.chairs != 4) return Offset(p.view, 0, 0);
  const bool left = p.seat == 1;
  const bool right = (p.seat == 2 && p.chairs == 3) || (p.seat == 3 && p.chairs == 4);
  // n / 2 is cut to a whole number before it is multiplied: of 5 cards index 2 is on the middle,
  // and of 4 cards index 2 is too, so an even row reaches further left.
  if (p.seat == 0) return Offset(p.view, W / 2 - (n / 2) * s + i * s, H - bh - bh / 2 - 100);
  if (left) return Offset(p.view, bw / 2 + bh + 85 + i * s, H / 2);
  // Counting back n steps holds the row's right end in place, so it grows to the left; the left
  // seat's row starts at a fixed column and grows to the right.
  if (right) return Offset(p.view, W - bh - bw / 2 - 85 - n * s + i * s, H / 2);
  if (p.seat == 2) return Offset(p.view, W / 2 - (n / 2) * s + i * s, bh + 40 + bh / 2);
  return Offset(p.view, 0, 0);
}

POINT RowPosition(const CardPlace& p) {
  const int32_t W = Width(p.view), H = Height(p.view);
  const int32_t step = p.big.width + 20;
  int32_t x = W / 2 - (p.count / 2 - p.index) * step;
  // An even row has no middle card, so it is moved half a step. Four cards 71 wide (step 91) stand
  // at -137, -46, 45 and 136 from the middle.
  if (p.count % 2 == 0) x += step / 2;
  return Offset(p.view, x, H / 4);
}

}  // namespace card_layout

using namespace card_layout;

CCardHandCtrl::~CCardHandCtrl() = default;

void CCardHandCtrl::Create() {
  const ImageFrameRecord small = LoadTablePicture(this, BackName(kCardSizes[0]), 0);
  const ImageFrameRecord big = LoadTablePicture(this, BackName(kCardSizes[1]), 0);
  // The pictures are named by their sizes; a missing one keeps its nominal size.
  smallWidth = small.image ? small.width : kCardSizes[0].width;
  smallHeight = small.image ? small.height : kCardSizes[0].height;
  bigWidth = big.image ? big.width : kCardSizes[1].width;
  bigHeight = big.image ? big.height : kCardSizes[1].height;
  body_image_ = CreateImage(&big);
  if (!body_image_) return;
  SetBody(body_image_, kCardBodyLink);
  CEngineObject* view = FindObjectByName(kGameViewName);
  // Without the game view the card can still be drawn, but no mouse listeners are set.
  if (!view) return;
  const uintptr_t self = reinterpret_cast<uintptr_t>(this);
  const struct {
    uint32_t trigger, event;
  } listeners[] = {{ORVALIS_EVENT_LBUTTON_DOWN, kCardEventLeftDown},
                   {ORVALIS_EVENT_LBUTTON_UP, kCardEventLeftUp},
                   {ORVALIS_EVENT_RBUTTON_DOWN, kCardEventRightDown},
                   {ORVALIS_EVENT_LDRAG_MOVE, kCardEventDrag},
                   {ORVALIS_EVENT_MOUSE_ENTER, kCardEventEnter},
                   {ORVALIS_EVENT_MOUSE_LEAVE, kCardEventLeave}};
  // The events go to the view, not to this control; the card's own pointer goes with each so the
  // view can tell which card was meant.
  for (const auto& l : listeners) body_image_->AddListener(l.trigger, view->GetId(), l.event, self, 0);
}

uint32_t CCardHandCtrl::OnEvent(EngineEvent* event) {
  if (event && event->id == kCardEventFlightEnd) {
    // Cleared before Draw, which would otherwise skip MoveTo and not settle the card at its final
    // place.
    flying = 0;
    Draw();
    return 0;
  }
  return CPanelObject::OnEvent(event);
}

// Cards of a further deck share the first deck's faces. A code of -1 would give a negative frame,
// so Draw tests HasValidCode first.
int32_t CCardHandCtrl::GetFaceFrame(int32_t card) { return card % kCardsInDeck; }

// Replaces the sizes Create measured with those for the view's present width. It shows the back
// whatever the card's state, so a face returns only with the next Draw.
void CCardHandCtrl::ChooseCardSize() {
  RECT view;
  GetGameViewRect(&view);
  sizeMode = SizeMode(view.right - view.left);
  const CardSize big = BigSize(sizeMode), small = SmallSize(sizeMode);
  bigWidth = big.width;
  bigHeight = big.height;
  smallWidth = small.width;
  smallHeight = small.height;
  ShowPicture(BackName(big), 0);
  if (body_image_) body_image_->SetSize(bigWidth, bigHeight);
}

void CCardHandCtrl::ShowPicture(const char* name, int32_t frame) {
  if (!body_image_) return;
  const ImageFrameRecord picture = LoadTablePicture(this, name, frame);
  body_image_->SetImage(&picture, false);
  body_image_->SetFrame(frame);
}

void CCardHandCtrl::Draw() {
  if (!body_image_) return;
  // Alpha, turn and tint are put back first, because the branches below set them only where they
  // differ and an earlier state's values would remain.
  SetAlpha(1.0);
  body_image_->RotateTo(0);
  body_image_->SetTint(kCardTintNone);
  // Guards against a size mode not chosen yet, so the picture's name and size come from a real
  // entry.
  const int32_t mode = sizeMode >= 1 && sizeMode <= 3 ? sizeMode : 1;
  const CardSize big{bigWidth, bigHeight};
  const CardSize big_picture = BigSize(mode);
  POINT at{};
  double depth = 0;
  switch (state) {
    case kCardInPile:
      ShowPicture(BackName(kCardSizes[0]), 0);
      body_image_->SetSize(kCardSizes[0].width, kCardSizes[0].height);
      at = GetPilePosition();
      depth = -rowIndex;
      break;
    case kCardInHand:
      if (seat == 0) {
        if (faceUp && HasValidCode())
          ShowPicture(FaceName(big_picture), GetFaceFrame(code));
        else
          ShowPicture(BackName(big_picture), 0);
        // A mark takes precedence over the mouse being on the card.
        if (marked) {
          SetAlpha(kCardAlphaMarked);
          body_image_->SetTint(kCardTintSelected);
        } else if (hover) {
          SetAlpha(kCardAlphaHovered);
          body_image_->SetTint(kCardTintSelected);
        }
        body_image_->SetSize(big.width, big.height);
        at = GetHandPosition();
        // Depth rises with the index in the own hand and falls with it in the others' hands, so
        // the two overlap in opposite order.
        depth = rowIndex * 10 + 1000;
      } else {
        body_image_->RotateTo(HandRotation(seat, GetChairCount()));
        const CardSize small_picture = mode == 3 ? kCardSizes[1] : kCardSizes[0];
        if (faceUp && HasValidCode())
          ShowPicture(FaceName(small_picture), GetFaceFrame(code));
        else
          ShowPicture(BackName(small_picture), 0);
        body_image_->SetSize(smallWidth, smallHeight);
        at = GetHandPosition();
        depth = 1000 - rowIndex * 10;
      }
      break;
    case kCardPlayed:
      // A played card shows its face; a card without a valid code has none
      // and shows its back.
      if (HasValidCode())
        ShowPicture(FaceName(big_picture), GetFaceFrame(code));
      else
        ShowPicture(BackName(big_picture), 0);
      body_image_->SetAlpha(1.0);
      body_image_->SetSize(big_picture.width, big_picture.height);
      at = GetPlayedPosition();
      // Each seat has a band of 324 depths, a lower seat above a higher one: index 5 gives 5245
      // for seat 0 and 4921 for seat 1.
      depth = rowIndex + 2000 + (10 - seat) * 324;
      break;
    default:
      Hide();
      Invalidate();
      return;
  }
  SetZ(depth);
  x = at.x;
  y = at.y;
  // The target is stored even in flight, but moving there now would cut the flight short.
  if (!flying) MoveTo(x, y);
  Show();
  Invalidate();
}

// Changes the fields only; the picture on the table stays as it was until the next Draw, which
// then hides the card.
void CCardHandCtrl::Reset() {
  state = kCardNotShown;
  ownerChair = -1;
  seat = -1;
  rowIndex = -1;
  rowCount = 0;
  flying = 0;
  raised = 0;
  marked = 0;
  hover = 0;
  // After a deal another chair's card must read as unknown.
  code = -1;
  faceUp = 0;
}

int32_t CCardHandCtrl::GetChairCount() { return app_ ? int32_t(app_->GetPlayerCount()) : 0; }

card_layout::CardPlace CCardHandCtrl::MakePlace() {
  CardPlace p;
  GetGameViewRect(&p.view);
  p.mode = sizeMode;
  p.big = {bigWidth, bigHeight};
  p.small = {smallWidth, smallHeight};
  p.count = rowCount;
  p.index = rowIndex;
  p.seat = seat;
  p.chairs = GetChairCount();
  p.raised = raised != 0;
  p.face_up = faceUp != 0;
  // Read from the image as it stands, so Draw sets the body's size before it asks for a position.
  p.body_height = body_image_ ? int32_t(body_image_->GetHeight()) : bigHeight;
  return p;
}

POINT CCardHandCtrl::GetPilePosition() { return PilePosition(MakePlace()); }
POINT CCardHandCtrl::GetHandPosition() { return HandPosition(MakePlace()); }
POINT CCardHandCtrl::GetPlayedPosition() { return PlayedPosition(MakePlace()); }
POINT CCardHandCtrl::GetRowPosition() { return RowPosition(MakePlace()); }
int32_t CCardHandCtrl::GetOwnSpacing() { return OwnSpacing(sizeMode); }
int32_t CCardHandCtrl::GetOtherSpacing() { return OtherSpacing(sizeMode); }
int32_t CCardHandCtrl::GetBigCardHeight() { return bigHeight; }

// Drops the mark as well, so Draw shows the card untinted unless the mouse is on it. The lift of
// 10 pixels applies to seat 0's hand alone.
void CCardHandCtrl::Raise() {
  raised = 1;
  marked = 0;
  Draw();
}

void CCardHandCtrl::RaiseStamped() {
  raised = 1;
  raiseTime = GetTime();
  marked = 0;
  Draw();
}

// Leaves raiseTime as it was, so a stamp outlasts the raise it belongs to.
void CCardHandCtrl::Lower() {
  raised = 0;
  marked = 0;
  Draw();
}
