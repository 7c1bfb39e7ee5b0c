#include "table/game/card_sprite.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"
#include "shell/tiny_global.h"
#include "table/framework/table_pictures.h"
#include "table/game/game_app.h"
#include "table/game/view_helpers.h"

namespace sprite_layout {

namespace {

using card_layout::kCardSizes;

int32_t Width(const RECT& r) { return r.right - r.left; }
int32_t Height(const RECT& r) { return r.bottom - r.top; }
POINT Offset(const RECT& view, int32_t x, int32_t y) { return {view.left + x, view.top + y}; }

}  // namespace

int32_t SizeMode(int32_t view_width) {
  if (view_width <= 870) return 1;
  if (view_width <= 1400) return 2;
  return 3;
}

CardSize BigSize(int32_t mode) {
  if (mode == 2) return kCardSizes[1];
  if (mode == 3) return kCardSizes[3];
  return kCardSizes[0];
}

CardSize SmallSize(int32_t mode) { return mode == 3 ? kCardSizes[1] : kCardSizes[0]; }
CardSize RowSize(int32_t mode) { return mode == 3 ? kCardSizes[3] : kCardSizes[2]; }

int32_t OwnSpacing(int32_t mode) {
  if (mode == 2) return 16;
  if (mode == 3) return 22;
  return 14;
}

int32_t OtherSpacing(int32_t mode) { return mode == 3 ? 16 : 13; }

int32_t SideOffset(const SpritePlace& p) { return p.plate_w / 2 + (p.wide ? 50 : 0); }

POINT HandPosition(const SpritePlace& p) {
  const int32_t W = Width(p.view), H = Height(p.view);
  const int32_t n = p.count, i = p.index, h = p.body_height, B = SideOffset(p);
  if (p.seat == 0) {
    const int32_t s = OwnSpacing(p.mode), bw = p.big.width;
    const int32_t x = W / 2 - ((n - 1) * s + bw) / 2 + i * s + bw / 2;
    return Offset(p.view, x, H - h / 2 - 35 - (p.raised ? 14 : 0));
  }
  const int32_t t = p.face_up ? OtherSpacing(p.mode) : kFaceDownSpacing;
  const int32_t edge = h / 2 + 35;
  switch (p.seat) {
    case 1: return Offset(p.view, edge, H / 2 + B + n * t / 2 - i * t);
    case 2: return Offset(p.view, edge, H / 2 - B - n * t / 2 + i * t);
    case 3: {
      const int32_t bw = p.big.width;
      return Offset(p.view, W / 2 - ((n - 1) * t + bw) / 2 + i * t + bw / 2, edge);
    }
    case 4: return Offset(p.view, W - edge, H / 2 - B - n * t / 2 + i * t);
    case 5: return Offset(p.view, W - edge, H / 2 + B + n * t / 2 - i * t);
    default: return Offset(p.view, 0, 0);
  }
}

POINT PlayedPosition(const SpritePlace& p) {
  const int32_t W = Width(p.view), H = Height(p.view);
  const int32_t n = p.count, i = p.index, s = OwnSpacing(p.mode), B = SideOffset(p);
  const int32_t bw = p.big.width, bh = p.big.height, sh = p.small.height, hb = p.plate_h;
  switch (p.seat) {
    case 0: return Offset(p.view, W / 2 - ((n - 1) * s) / 2 + i * s, H - bh / 2 - bh - 105);
    case 1:
    case 2:
      return Offset(p.view, bw / 2 + sh + hb + 20 + i * s, p.seat == 1 ? H / 2 + B : H / 2 - B);
    case 3: return Offset(p.view, W / 2 - ((n - 1) * s) / 2 + i * s, bh / 2 + sh + 52);
    case 4:
    case 5:
      return Offset(p.view, W - 20 - hb - bw / 2 - sh - n * s + (i + 1) * s,
                    p.seat == 4 ? H / 2 - B : H / 2 + B);
    default: return Offset(p.view, 0, 0);
  }
}

POINT RowPosition(const SpritePlace& p) {
  const int32_t W = Width(p.view);
  const int32_t step = RowSize(p.mode).width + 10;
  int32_t x = W / 2 - (p.count / 2 - p.index) * step;
  if (p.count % 2 == 0) x += step / 2;
  return Offset(p.view, x, 100);
}

POINT BoardTargetPoint(SpritePlace p) {
  p.count = 1;
  p.index = 1;
  POINT at = PlayedPosition(p);
  if (p.seat == 3) at.y = p.view.top + p.big.height / 2 + p.small.height + 37;
  return at;
}

RowBand PlayedBand(SpritePlace p) {
  p.count = 1;
  p.index = 0;
  const int32_t y = PlayedPosition(p).y;
  return {y - p.big.height / 2, y - p.big.height / 2 + p.big.height};
}

POINT AutoPlayMarkPoint(SpritePlace p) {
  int32_t upper = p.view.top, lower = p.view.bottom;
  for (int32_t seat = 0; seat < 6; ++seat) {
    p.seat = seat;
    const RowBand band = PlayedBand(p);
    if (seat >= 2 && seat <= 4)
      upper = std::max(upper, band.bottom);
    else
      lower = std::min(lower, band.top);
  }
  const int32_t x = p.view.left + Width(p.view) / 2;
  if (lower <= upper) return {x, p.view.top + Height(p.view) / 2};
  return {x, upper + (lower - upper + 1) / 2};
}

double HandDepth(int32_t seat, int32_t index) {
  return seat == 0 ? (index + 450) * 10.0 : (450 - index) * 10.0;
}
double PlayedDepth(int32_t seat, int32_t index) { return index - seat * 54 + 2540; }
double RowDepth(int32_t index) { return index * 10.0; }

int32_t HandRotation(int32_t seat) {
  if (seat == 1 || seat == 2) return 270;
  if (seat == 4 || seat == 5) return 90;
  return 0;
}

}  // namespace sprite_layout

using namespace sprite_layout;

namespace {

constexpr double kCardMarkDepth = 52000.0;
constexpr double kOwnLabelDepth = 5000.0;
constexpr double kPlayLabelDepth = 2500.0;
constexpr uint32_t kLabelColour = 0x0A500A;
constexpr int32_t kDigitWidth = 28, kDigitHeight = 32;

}  // namespace

CCardSprite::~CCardSprite() = default;

void CCardSprite::Create() {
  CCardHandCtrl::Create();
  if (!body_image_) return;
  // Cards are chosen one press at a time: no sweep.
  body_image_->RemoveListener(ORVALIS_EVENT_LDRAG_MOVE);
  const ImageFrameRecord mark = LoadTablePicture(this, kCardMarkPicture, 0);
  markImage = CreateImage(&mark);
  if (markImage) {
    markImage->SetTopmost();
    markImage->SetZ(kCardMarkDepth);
    markImage->Hide();
  }
  countCanvas = CreateCanvas(kCountCanvasWidth, kCountCanvasHeight, kColourKey);
  if (countCanvas) {
    countCanvas->SetColourKey(kColourKey);
    countCanvas->Clear();
    countBlank_ = true;
    countCanvas->SetTopmost();
    countCanvas->SetZ(kOwnLabelDepth);
    countCanvas->MoveTo(body_image_->GetLeft() + 8 + kCountCanvasWidth / 2,
                        body_image_->GetBottom() - 17);
    countCanvas->Hide();
    body_image_->AddChild(countCanvas, kCountCanvasLink);
  }
}

bool CCardSprite::IsWideLayout() {
  auto* game = dynamic_cast<CGameApp*>(app_);
  return game && game->IsWideLayout();
}

int32_t CCardSprite::GetPhaseFlags() {
  CTinyGlobal* state = app_ ? app_->GetTableState() : nullptr;
  return state ? state->GetPhaseFlags() : 0;
}

void CCardSprite::ChooseCardSize() {
  RECT view;
  GetGameViewRect(&view);
  sizeMode = SizeMode(view.right - view.left);
  // The sizes come from the back pictures; a missing one keeps its name's.
  const auto sized = [this](CardSize nominal) {
    const ImageFrameRecord back = LoadTablePicture(this, card_layout::BackName(nominal), 0);
    return back.image ? CardSize{back.width, back.height} : nominal;
  };
  const CardSize big = sized(BigSize(sizeMode)), small = sized(SmallSize(sizeMode));
  bigWidth = big.width;
  bigHeight = big.height;
  smallWidth = small.width;
  smallHeight = small.height;
  ShowPicture(card_layout::BackName(BigSize(sizeMode)), 0);
  if (body_image_) body_image_->SetSize(bigWidth, bigHeight);
}

SpritePlace CCardSprite::MakeTablePlace() {
  SpritePlace p;
  GetGameViewRect(&p.view);
  const ImageFrameRecord plate = LoadTablePicture(this, kSmallPlatePicture, 0);
  p.plate_w = plate.image ? plate.width : 0;
  p.plate_h = plate.image ? plate.height : 0;
  p.wide = IsWideLayout();
  return p;
}

SpritePlace CCardSprite::MakeSpritePlace() {
  return MakeSpritePlace(drawTable_ ? *drawTable_ : MakeTablePlace());
}

void CCardSprite::Draw(const SpritePlace* table) {
  drawTable_ = table;
  Draw();
  drawTable_ = nullptr;
}

SpritePlace CCardSprite::MakeSpritePlace(const SpritePlace& table) {
  SpritePlace p;
  p.view = table.view;
  p.plate_w = table.plate_w;
  p.plate_h = table.plate_h;
  p.wide = table.wide;
  p.mode = sizeMode >= 1 && sizeMode <= 3 ? sizeMode : 1;
  p.big = {bigWidth, bigHeight};
  p.small = {smallWidth, smallHeight};
  p.count = rowCount;
  p.index = rowIndex;
  p.seat = seat;
  p.raised = raised != 0;
  p.face_up = faceUp != 0;
  p.body_height = body_image_ ? int32_t(body_image_->GetHeight()) : bigHeight;
  return p;
}

POINT CCardSprite::GetPilePosition() { return CCardHandCtrl::GetPilePosition(); }
POINT CCardSprite::GetHandPosition() { return HandPosition(MakeSpritePlace()); }
POINT CCardSprite::GetPlayedPosition() { return PlayedPosition(MakeSpritePlace()); }
POINT CCardSprite::GetRowPosition() { return RowPosition(MakeSpritePlace()); }
int32_t CCardSprite::GetOwnSpacing() { return OwnSpacing(sizeMode); }
int32_t CCardSprite::GetOtherSpacing() { return OtherSpacing(sizeMode); }

POINT CCardSprite::GetBoardTargetPoint(int32_t target_seat) {
  SpritePlace p = MakeSpritePlace();
  p.seat = target_seat;
  return BoardTargetPoint(p);
}

void CCardSprite::Draw() {
  handLookKept_ = false;
  if (!body_image_) return;
  SetAlpha(1.0);
  // Turned once, straight to the turn it ends with: a turn there and back
  // would carry the count label around the body each time and leave it a
  // rounding error away from where it was.
  body_image_->RotateTo(state == kCardInHand && seat != 0 ? HandRotation(seat) : 0);
  body_image_->SetTint(kCardTintNone);
  if (markImage) {
    markImage->Hide();
    markImage->Invalidate();
  }
  const int32_t mode = sizeMode >= 1 && sizeMode <= 3 ? sizeMode : 1;
  const auto show = [this](CardSize size) {
    if (faceUp && HasValidCode())
      ShowPicture(card_layout::FaceName(size), GetFaceFrame(code));
    else
      ShowPicture(card_layout::BackName(size), 0);
  };
  switch (state) {
    case kCardInRow: {
      const CardSize size = RowSize(mode);
      show(size);
      body_image_->SetSize(size.width, size.height);
      const POINT at = GetRowPosition();
      SetZ(RowDepth(rowIndex));
      x = at.x;
      y = at.y;
      MoveTo(x, y);
      break;
    }
    case kCardInHand:
      if (seat == 0) {
        show(BigSize(mode));
        if (marked) {
          SetAlpha(kCardAlphaMarked);
          body_image_->SetTint(kCardTintSelected);
        } else if (hover) {
          SetAlpha(kCardAlphaHovered);
          body_image_->SetTint(kCardTintSelected);
        }
        body_image_->SetSize(bigWidth, bigHeight);
      } else {
        show(SmallSize(mode));
        body_image_->SetSize(smallWidth, smallHeight);
      }
      {
        const POINT at = GetHandPosition();
        SetZ(HandDepth(seat, rowIndex));
        x = at.x;
        y = at.y;
        MoveTo(x, y);
      }
      if (seat == 0 && markImage && markFlag && faceUp && HasValidCode()) {
        markImage->MoveTo(body_image_->GetLeft() + 9, body_image_->GetBottom() - 9);
        markImage->Show();
        markImage->Invalidate();
      }
      break;
    case kCardPlayed: {
      // A card without a valid code has no face: it shows its back.
      const CardSize size = BigSize(mode);
      if (HasValidCode())
        ShowPicture(card_layout::FaceName(size), GetFaceFrame(code));
      else
        ShowPicture(card_layout::BackName(size), 0);
      body_image_->SetAlpha(1.0);
      body_image_->SetSize(size.width, size.height);
      SetZ(PlayedDepth(seat, rowIndex));
      const POINT at = GetPlayedPosition();
      x = at.x;
      y = at.y;
      if (!flying) MoveTo(x, y);
      break;
    }
    default:  // not shown, gone, or no state of this game
      Hide();
      Invalidate();
      return;
  }
  // Every other hand stays shown face down: nothing in this game hides them.
  Show();
  DrawCountLabel();
  Invalidate();
  handLookKept_ = state == kCardInHand;
  if (handLookKept_) {
    handKey_ = MakeLookKey();
    handLook_ = KeepLook();
    handLookWhole_ = true;
  }
}

CCardSprite::LookKey CCardSprite::MakeLookKey() {
  return {state,      seat,        faceUp, code,     marked,
          hover,      sizeMode,    bigWidth, bigHeight, smallWidth,
          smallHeight, count,      markFlag, (GetPhaseFlags() & kPhaseGameOn) ? 1 : 0};
}

namespace {

// Depth, size, alpha, turn and showing.
bool SameState(const ObjectInfo& a, const ObjectInfo& b) {
  return a.z == b.z && a.angle == b.angle && a.alpha == b.alpha && a.width == b.width &&
         a.height == b.height && a.visible == b.visible;
}

bool SameInfo(const ObjectInfo& a, const ObjectInfo& b) {
  return a.x == b.x && a.y == b.y && SameState(a, b) && a.flags == b.flags &&
         a.layer == b.layer && a.clip.left == b.clip.left && a.clip.top == b.clip.top &&
         a.clip.right == b.clip.right && a.clip.bottom == b.clip.bottom;
}

// The same place relative to each one's body.
bool SamePlaceOnBody(const ObjectInfo& a, const ObjectInfo& a_body, const ObjectInfo& b,
                     const ObjectInfo& b_body) {
  return a.x - a_body.x == b.x - b_body.x && a.y - a_body.y == b.y - b_body.y;
}

// The same look but for the place: the body's, and the mark's and the
// label's on it (the mark's while it shows).
template <typename A, typename B>
bool SameLookElsewhere(const A& a, const B& b) {
  if (!SameState(a.body, b.body) || a.tint != b.tint || a.frame != b.frame ||
      a.picture != b.picture)
    return false;
  if (!SameState(a.mark, b.mark) || a.markPicture != b.markPicture ||
      (a.mark.visible && !SamePlaceOnBody(a.mark, a.body, b.mark, b.body)))
    return false;
  return SameState(a.label, b.label) && SamePlaceOnBody(a.label, a.body, b.label, b.body);
}

// Nothing at all changed.
template <typename A, typename B>
bool SameLook(const A& a, const B& b) {
  return SameInfo(a.card, b.card) && SameInfo(a.body, b.body) && SameInfo(a.mark, b.mark) &&
         SameInfo(a.label, b.label) && a.tint == b.tint && a.frame == b.frame &&
         a.picture == b.picture && a.markPicture == b.markPicture;
}

// Stands for a part the card does not have.
const ObjectInfo kNoPart{};

}  // namespace

CCardSprite::LookNow CCardSprite::ReadLook() {
  // The card answers for its body (position, depth, size, alpha, turn and
  // showing); the parts' places count relative to the body: a move carries
  // the count label along, and a shown mark is placed on the body again.
  CImageHolder* picture = body_image_->GetImage();
  return {Info(),
          body_image_->Info(),
          markImage ? markImage->Info() : kNoPart,
          countCanvas ? countCanvas->Info() : kNoPart,
          picture->GetTint(),
          picture->GetFrame(),
          picture->GetImageRecord(),
          markImage ? markImage->GetImage()->GetImageRecord() : nullptr};
}

CCardSprite::LookValues CCardSprite::KeepLook() {
  const LookNow now = ReadLook();
  return {now.card, now.body, now.mark, now.label, now.tint, now.frame, now.picture,
          now.markPicture};
}

bool CCardSprite::MoveInHand(const SpritePlace* table) {
  if (!handLookKept_ || !body_image_ || state != kCardInHand) return false;
  if (MakeLookKey() != handKey_) return false;
  const LookNow now = ReadLook();
  if (!SameLookElsewhere(now, handLook_)) return false;
  // What Draw changes when only the place in the row differs, in its order:
  // the depth (the count label follows it, and a shown label is put back on
  // its own), the place (the body and the label follow), the mark.  A card
  // whose place in the row is the same keeps its depth, and so does its
  // label: both are as the last draw or move left them.
  const double depth = HandDepth(seat, rowIndex);
  const POINT at = HandPosition(table ? MakeSpritePlace(*table) : MakeSpritePlace());
  x = at.x;
  y = at.y;
  const bool in_place = now.body.x == x && now.body.y == y && now.body.z == depth;
  // Already where it goes, and untouched since the last draw or move
  // reported it as it is: the move would change nothing, and there is
  // nothing to report.
  if (in_place && handLookWhole_ && SameLook(now, handLook_)) return true;
  const bool new_depth = now.body.z != depth;
  if (new_depth) SetZ(depth);
  MoveTo(x, y);
  if (markImage && markImage->IsVisible()) {
    markImage->MoveTo(body_image_->GetLeft() + 9, body_image_->GetBottom() - 9);
    markImage->Invalidate();
  }
  if (new_depth && countCanvas && countCanvas->IsVisible()) countCanvas->SetZ(kOwnLabelDepth);
  Invalidate();
  if (in_place) {
    // Reported as it is: kept whole, so that the next such move is none.
    handLook_ = KeepLook();
    handLookWhole_ = true;
  } else {
    // The parts kept their looks and their places on the body: only the
    // depths are new of what the next move compares.  (Were a place a
    // rounding error off, that comparison fails and the card is drawn.)
    handLookWhole_ = false;
    if (new_depth) {
      handLook_.body.z = body_image_->GetZ();
      if (countCanvas) handLook_.label.z = countCanvas->GetZ();
    }
  }
  return true;
}

bool CCardSprite::DrawnHidden() {
  if (!body_image_ || state == kCardInRow || state == kCardInHand || state == kCardPlayed)
    return false;
  if (IsVisible() || GetAlpha() != 1.0 || body_image_->IsVisible() ||
      body_image_->GetAngle() != 0 || body_image_->GetImage()->GetTint() != kCardTintNone)
    return false;
  if (markImage && markImage->IsVisible()) return false;
  return !(countCanvas && countCanvas->IsVisible());
}

void CCardSprite::DrawCountLabel() {
  if (!countCanvas) return;
  const bool own_count = state == kCardInHand && count > 0 && seat == 0 && code != -1 &&
                         faceUp && (GetPhaseFlags() & kPhaseGameOn);
  const bool play_count = !own_count && count >= kPlayCountMin && count <= kPlayCountMax &&
                          state == kCardPlayed && code != -1;
  // Only this card draws on its label: a label it left blank is blank still.
  if (own_count || play_count || !countBlank_) countCanvas->Clear();
  countBlank_ = !own_count && !play_count;
  const double left = body_image_->GetLeft(), bottom = body_image_->GetBottom();
  const double centre_x = left + kCountCanvasWidth / 2.0;
  if (own_count) {
    countCanvas->SetTopmost();
    countCanvas->SetTextColour(kLabelColour, 1.0);
    countCanvas->SetFont(20, 800, "宋体");
    countCanvas->MoveTo(centre_x, bottom - 8);
    countCanvas->SetZ(kOwnLabelDepth);
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(count));
    countCanvas->DrawText(1, 0, text);
    countCanvas->Show();
  } else if (play_count) {
    countCanvas->SetTextColour(kLabelColour, 1.0);
    const auto digit = [this](int32_t d, int32_t at) {
      const ImageFrameRecord frame = LoadTablePicture(this, kCardCountDigits, d);
      if (frame.image) countCanvas->DrawImage(&frame, at, 0, kDigitWidth, kDigitHeight, 0, 1.0);
    };
    if (count < 10) {
      digit(count, 1);
    } else {
      digit(count / 10, 1);
      digit(count % 10, 25);
    }
    countCanvas->MoveTo(centre_x, bottom - 17);
    countCanvas->SetZ(kPlayLabelDepth);
    countCanvas->Show();
  } else {
    countCanvas->Hide();
  }
  countCanvas->Invalidate();
}
