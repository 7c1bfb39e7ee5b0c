/*
 * Draws and places one seat's board at the card table: a name plate, a status mark linked to it, a
 * counter of remaining cards, a character picture and a larger picture such as the ready sign.
 * Create builds the lasting parts and leaves the board hidden; SetChair binds it to an occupied
 * chair, draws and shows it, and Detach undoes that but keeps the objects for the next chair.
 * Layout derives the places from the seat position, the number of chairs and the view, with
 * position 0 at the bottom as the own seat. Turn and hover changes set a field and then redraw the
 * whole plate through DrawNamePlate. A part that could not be created stays null, and the methods
 * test for that before using it.
 */
#include "table/framework/player_board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/number_control.h"
#include "platform/gbk.h"
#include "shell/app_table_window.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"
#include "shell/truncate_with_ellipsis.h"
#include "table/framework/table_pictures.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;
constexpr double kPlateDepth = 1000.0;
constexpr double kPictureDepth = 10000.0;
// The parts on the plate follow its moves, depth and turn, and hide and come
// back with it.
constexpr uint32_t kPlatePartLink = LINK_MOVE | LINK_DEPTH | LINK_ROTATE | LINK_REDRAW |
                                    LINK_HIDE_RESTORE;

// Places inside the plate (its top-left corner is 0, 0).
constexpr int32_t kMarkX = 18;  // the status mark's centre, on the plate's middle line
constexpr int32_t kIconX = 36, kIconY = 8, kIconSize = 32;
// The icon ends at 36 + 32 = 68, which leaves 6 pixels before the name.
constexpr int32_t kNameX = 74;
constexpr int32_t kNameEndMargin = 8;
constexpr int32_t kNameSize = 14, kScoreSize = 12;
constexpr uint32_t kNameColour = 0x00FAE5;
constexpr uint32_t kScoreColour = 0xC7E0D0;
constexpr const char* kFace = "宋体";
// Distances from the view's edges.
constexpr int32_t kPlateMargin = 2;
constexpr int32_t kCharacterMargin = 8;
constexpr int32_t kPictureOffset = 150;
constexpr int32_t kPictureGap = 8;
// The turn clock's distance from the side edges and its offsets at the own
// seat per mode.
constexpr int32_t kClockSide = 180;
// Indexed by the mode given to GetClockAnchor: how far left of the view's middle the clock stands.
constexpr int32_t kClockOffsets[3] = {160, 80, 200};

// The 21 entries cover 0 to 20 inclusive; the range check in NumberToChineseWords must change
// together with this table.
constexpr const char* kNumberWords[21] = {
    "零",   "一",   "二",   "三",   "四",   "五",   "六",   "七",   "八",   "九",  "十",
    "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十"};

}  // namespace

// Numbers outside the table answer "N" and not an empty string.
std::string NumberToChineseWords(int32_t n) {
  if (n < 0 || n > 20) return "N";
  return kNumberWords[n];
}

// Flips each row of the canvas in place between column 0 and the mirror column; columns to the
// right of it stay as they are. Calling it twice restores the picture.
void MirrorCharacterPicture(CCanvasObject* canvas) {
  if (!canvas) return;
  auto* pixels = reinterpret_cast<uint32_t*>(canvas->GetPixels());
  const int32_t width = canvas->GetPixelWidth(), height = canvas->GetPixelHeight();
  // The canvas must be wider than the mirror column, as that column itself is read and written.
  if (!pixels || width <= kBoardMirrorColumn) return;
  for (int32_t row = 0; row < height; ++row) {
    uint32_t* line = pixels + size_t(row) * size_t(width);
    // Stops at the middle, since going on would swap the pairs back. For a last column of 9 the
    // pairs run from 0 and 9 to 4 and 5; for 8, column 4 meets itself.
    for (int32_t x = 0; x <= kBoardMirrorColumn / 2; ++x)
      std::swap(line[x], line[kBoardMirrorColumn - x]);
  }
  canvas->Invalidate();
}

CPlayerBoard::~CPlayerBoard() {
  // The engine objects are the board's own and go with it; only the state
  // is let go here.
  chair_ = -1;
  turn_mark_ = 0;
}

CGameAppBase* CPlayerBoard::GetGameApp() { return app_; }

int32_t CPlayerBoard::GetChairCount() {
  CGameAppBase* app = GetGameApp();
  // Without an application the count is 0, and Layout then puts any board at the own seat's place.
  return app ? int32_t(app->GetPlayerCount()) : 0;
}

RECT CPlayerBoard::GetViewArea() {
  RECT view;
  GetGameViewRect(&view);
  return view;
}

// Hover is stored before the redraw because the plate's frame is chosen from it. The event goes on
// to the panel in either case.
uint32_t CPlayerBoard::OnEvent(EngineEvent* event) {
  if (event && (event->id == kBoardEventPointerIn || event->id == kBoardEventPointerOut)) {
    hover_ = event->id == kBoardEventPointerIn;
    DrawNamePlate();
  }
  return CPanelObject::OnEvent(event);
}

void CPlayerBoard::Create(int32_t position) {
  position_ = position;
  const ImageFrameRecord plate = LoadTablePicture(this, kBoardPlatePicture, 0);
  const int32_t w = plate.image ? plate.width : 0, h = plate.image ? plate.height : 0;
  // A missing plate picture gives a 1 x 1 canvas, so the board still has a body to place and show.
  plate_ = CreateCanvas(std::max(w, 1), std::max(h, 1), kColourKey);
  if (!plate_) return;
  plate_->SetColourKey(kColourKey);
  plate_->Clear();
  plate_->SetZ(kPlateDepth);

  character_ = CreateCanvas(kBoardCharacterWidth, kBoardCharacterHeight, kColourKey);
  if (character_) {
    character_->SetColourKey(kColourKey);
    character_->Clear();
    // Gives each seat its own depth, 1000.8 for position 0 down to 1000.5 for position 3, so that
    // overlapping characters have a fixed order.
    character_->SetZ(kPlateDepth + (8 - position) * 0.1);
    character_->RotateTo(0);
    character_->Hide();
  }

  const ImageFrameRecord mark = LoadTablePicture(this, kBoardAutoPlayPicture, 0);
  mark_ = CreateImage(&mark);
  if (mark_) {
    // Placed against the plate before being linked; from then on the link carries the mark along
    // when the plate moves or turns.
    mark_->MoveTo(plate_->GetLeft() + kMarkX, plate_->GetY());
    mark_->SetZ(kPlateDepth + 0.1);
    mark_->Hide();
    plate_->AddChild(mark_, kPlatePartLink);
  }

  rest_cards_ = new CNumberControl;
  AddObject(rest_cards_);
  // A control that was not attached has no other owner yet, so it is deleted here, and the null
  // pointer switches the counter's methods off.
  if (!rest_cards_->IsAttached()) {
    delete rest_cards_;
    rest_cards_ = nullptr;
  } else {
    rest_cards_->LoadDigits(kBoardRestDigits, 0);
    const ImageFrameRecord unit = LoadTablePicture(this, kBoardRestUnit, 0);
    // The glyph is registered under the same text as the suffix below, so the unit after the
    // number can be drawn from the picture.
    if (unit.image) rest_cards_->AddGlyph("张", &unit);
    rest_cards_->SetSuffix("张");
    rest_cards_->SetZ(kPlateDepth + 0.1);
    rest_cards_->Hide();
  }

  plate_->SetTextColour(0xFFFFFF, 1.0);
  SetBody(plate_, 0x1BC0EB);
  char name[32];
  std::snprintf(name, sizeof name, "玩家姓名板%d", int(position));
  SetName(name);
  // Stays hidden until SetChair finds a user for it.
  Hide();
}

// The plate's pointer listeners (hover on the board) and press listeners (the
// chair's user details at the table window), replacing any earlier ones.
void CPlayerBoard::ListenOnPlate(CGameAppBase& app, int32_t chair) {
  if (!plate_) return;
  // Listeners are removed by trigger first, so binding a chair again does not leave two of them on
  // one event.
  for (uint32_t trigger : {ORVALIS_EVENT_MOUSE_ENTER, ORVALIS_EVENT_MOUSE_LEAVE,
                           ORVALIS_EVENT_LBUTTON_DOWN, ORVALIS_EVENT_RBUTTON_DOWN})
    plate_->RemoveListener(trigger);
  // The user id is stored in the listeners now and not looked up at the press, so this has to run
  // again when another user takes the chair.
  const uintptr_t user = uintptr_t(uint32_t(app.GetChairUserId(chair)));
  CAppTableWindow* table = app.GetAppTableWnd();
  const uint32_t table_id = table ? table->GetId() : 0;
  // Pointer events come back to the board, where OnEvent turns them into hover; presses go to the
  // table window with the user id.
  plate_->AddListener(ORVALIS_EVENT_MOUSE_ENTER, GetId(), kBoardEventPointerIn, 0, 0);
  plate_->AddListener(ORVALIS_EVENT_MOUSE_LEAVE, GetId(), kBoardEventPointerOut, 0, 0);
  plate_->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, table_id, kBoardEventDetail, user, 0);
  plate_->AddListener(ORVALIS_EVENT_RBUTTON_DOWN, table_id, kBoardEventDetailRight, user, 0);
}

void CPlayerBoard::SetChair(int32_t chair) {
  CGameAppBase* app = GetGameApp();
  // A refused chair leaves the board as it was, including any earlier chair.
  if (!app || chair < 0 || chair >= GetChairCount() || !app->GetSeatUser(chair)) return;
  // Must come first: the plate, the badge and the character all look up their data through this
  // field.
  chair_ = chair;
  DrawNamePlate();
  ShowBadge();
  if (app->IsMatchMode()) {
    const ChairRecord* record = app->GetChairRecord(chair);
    SetMatchValue(chair, record ? record->totalScore : 0);
  }
  ListenOnPlate(*app, chair);
  Show();
  Invalidate();
  RefreshCharacter();
}

void CPlayerBoard::Detach() {
  if (plate_) plate_->RemoveListener(ORVALIS_EVENT_MOUSE_ENTER);
  HideReady();
  HidePicture();
  if (rest_cards_) {
    rest_cards_->Hide();
    rest_cards_->Invalidate();
  }
  // Cleared before the auto-play call below, which ends in ShowBadge: with no chair there is no
  // badge, and the mark is hidden.
  chair_ = -1;
  turn_mark_ = 0;
  SetAutoPlay(0);
  Hide();
  Invalidate();
  // The character is not linked to the plate, so hiding the board does not take it along.
  HideCharacter();
}

void CPlayerBoard::ClearTurnState() {
  turn_mark_ = 0;
  if (rest_cards_) {
    rest_cards_->Hide();
    rest_cards_->Invalidate();
  }
  DrawNamePlate();
}

void CPlayerBoard::DrawNamePlate() {
  CGameAppBase* app = GetGameApp();
  // Returns before clearing, so a board without a chair keeps its last drawing.
  if (!plate_ || !app || chair_ < 0) return;
  const UserRecord* user = app->GetSeatUser(chair_);
  plate_->Clear();
  // The turn wins over hover: a board whose turn it is looks the same under the pointer.
  const int32_t frame = turn_mark_ ? kPlateFrameTurn : hover_ ? kPlateFrameHover : kPlateFrameNormal;
  const ImageFrameRecord picture = LoadTablePicture(this, kBoardPlatePicture, frame);
  if (picture.image) plate_->DrawImage(&picture, 0, 0, -1, -1, 0, 1.0);
  // A chair without a user shows the bare plate, with the old name and icon already cleared.
  if (!user) {
    plate_->Invalidate();
    return;
  }
  const std::string icon = GetCharacterPicture(user->state, 1);
  if (!icon.empty()) {
    const ImageFrameRecord face = LoadTablePicture(this, icon.c_str(), 0);
    if (face.image) plate_->DrawImage(&face, kIconX, kIconY, kIconSize, kIconSize, 0, 1.0);
  }
  // The extra byte ends a nickname that fills its whole field without a terminator.
  char nickname[sizeof user->nickname + 1] = {};
  std::memcpy(nickname, user->nickname, sizeof user->nickname);
  // ShortenName writes 11 bytes at most, terminator included.
  char shown[16] = {};
  ShortenName(nickname, shown);
  const int32_t plate_height = plate_->GetPixelHeight();
  plate_->SetTextColour(kNameColour, 1.0);
  plate_->SetFont(kNameSize, 400, kFace);
  name_x_ = kNameX;
  // The shortened name still keeps to the plate, short of its rounded end.
  NameBox box;
  box.left = name_x_;
  box.right = plate_->GetPixelWidth() - kNameEndMargin;
  // Outside a match the name is centred on the plate's height; in a match it moves to the top to
  // make room for the score.
  if (!app->IsMatchMode()) {
    box.top = (plate_height - kNameSize) / 2;
    DrawName(*plate_, shown, box);
  } else {
    box.top = 4;
    DrawName(*plate_, shown, box);
    // The turn mark serves as a frame number here and not just as a flag, so the value given to
    // SetTurnMark also picks the picture behind the score.
    const ImageFrameRecord back = LoadTablePicture(this, kBoardMatchScorePicture, turn_mark_);
    const int32_t top = plate_height / 2 + 1;
    int32_t centre_x = name_x_ + (plate_->GetPixelWidth() - name_x_) / 2;
    int32_t centre_y = top + (plate_height - top) / 2;
    if (back.image) {
      plate_->DrawImage(&back, name_x_, top, -1, -1, 0, 1.0);
      centre_x = name_x_ + back.width / 2;
      centre_y = top + back.height / 2;
    }
    const ChairRecord* record = app->GetChairRecord(chair_);
    char score[32];
    std::snprintf(score, sizeof score, "积分:%d", int(record ? record->totalScore : 0));
    plate_->SetTextColour(kScoreColour, 1.0);
    plate_->SetFont(kScoreSize, 400, kFace);
    plate_->DrawTextCentred(centre_x, centre_y, score);
  }
  plate_->Invalidate();
}

void CPlayerBoard::Layout() {
  if (!plate_) return;
  const RECT view = GetViewArea();
  const int32_t W = view.right - view.left, H = view.bottom - view.top;
  const int32_t h = plate_->GetPixelHeight();
  const int32_t chairs = GetChairCount();
  // The own seat's place, kept by any position that no case below matches. In a view 768 high, a
  // plate of 48 is centred at 768 - 24 - 2 = 742.
  int32_t x = W / 2, y = H - h / 2 - kPlateMargin, angle = 0;
  const bool four = chairs == 4;
  if ((chairs == 3 || four) && position_ == 1) {
    // The plate stands turned at the side seats, so half its height, not its width, is the
    // distance to the edge.
    x = h / 2 + kPlateMargin;
    y = H / 2;
    angle = 270;
  } else if ((chairs == 3 && position_ == 2) || (four && position_ == 3)) {
    x = W - h / 2 - kPlateMargin;
    y = H / 2;
    angle = 90;
  } else if (four && position_ == 2) {
    y = h / 2 + kPlateMargin;
  }
  // Back to upright first, so that each layout moves and turns the board from the same pose,
  // whatever angle it had before.
  RotateTo(0);
  MoveTo(view.left + x, view.top + y);
  RotateTo(angle);
  Invalidate();
  // The character goes before the picture, which takes its place from the character when that is
  // shown.
  LayoutCharacter();
  LayoutPicture();
}

void CPlayerBoard::LayoutCharacter() {
  if (!character_) return;
  const RECT view = GetViewArea();
  const int32_t W = view.right - view.left, H = view.bottom - view.top;
  const int32_t plate_h = plate_ ? plate_->GetPixelHeight() : 0;
  const int32_t plate_w = plate_ ? plate_->GetPixelWidth() : 0;
  const int32_t chairs = GetChairCount();
  const int32_t half_w = kBoardCharacterWidth / 2, half_h = kBoardCharacterHeight / 2;
  // The own seat's picture stands at the bottom left; the others' by their
  // plates, towards the top.
  int32_t x = kCharacterMargin + half_w, y = H - kCharacterMargin - half_h;
  if ((chairs == 3 || chairs == 4) && position_ == 1) {
    // The turned plate takes up its height along this axis, so the character begins one margin
    // beyond it.
    x = plate_h + kCharacterMargin + half_w;
    y = kCharacterMargin + half_h;
  } else if ((chairs == 3 && position_ == 2) || (chairs == 4 && position_ == 3)) {
    x = W - plate_h - kCharacterMargin - half_w;
    y = kCharacterMargin + half_h;
  } else if (chairs == 4 && position_ == 2) {
    // At the top seat the plate lies flat, and the character stands to the left of it.
    x = W / 2 - plate_w / 2 - kCharacterMargin - half_w;
    y = kCharacterMargin + half_h;
  }
  character_->MoveTo(view.left + x, view.top + y);
  character_->Invalidate();
}

void CPlayerBoard::LayoutPicture() {
  if (!picture_) return;
  const RECT view = GetViewArea();
  const int32_t W = view.right - view.left, H = view.bottom - view.top;
  const int32_t chairs = GetChairCount();
  const bool right = (chairs == 3 && position_ == 2) || (chairs == 4 && position_ == 3);
  const bool left = (chairs == 3 || chairs == 4) && position_ == 1;
  const bool top = chairs == 4 && position_ == 2;
  const int32_t pw = int32_t(picture_->GetWidth());
  if (IsCharacterShown()) {
    // The picture goes on the side facing the table's middle, which is the left one only for the
    // right-hand seat. The halves are whole-number divisions: a picture 61 wide counts as 30.
    const double side = kBoardCharacterWidth / 2 + kPictureGap + pw / 2;
    picture_->MoveTo(character_->GetX() + (right ? -side : side), character_->GetY());
  } else {
    const int32_t plate_h = plate_ ? plate_->GetPixelHeight() : 0;
    int32_t x = W / 2, y = H - plate_h - kPictureOffset;
    if (left) {
      x = plate_h + kPictureOffset;
      y = H / 2;
    } else if (right) {
      x = W - plate_h - kPictureOffset;
      y = H / 2;
    } else if (top) {
      y = plate_h + kPictureOffset;
    }
    picture_->MoveTo(view.left + x, view.top + y);
  }
  picture_->Invalidate();
}

void CPlayerBoard::SetTurnMark(int32_t on) {
  turn_mark_ = on;
  DrawNamePlate();
}

// Shares its image object with ShowPicture, so the ready sign replaces whatever picture is up, and
// HideReady hides whichever one is showing.
void CPlayerBoard::ShowReady() { ShowPicture(kBoardReadyPicture); }

void CPlayerBoard::HideReady() { HidePicture(); }

void CPlayerBoard::ShowPicture(const char* image_name) {
  const ImageFrameRecord record = LoadTablePicture(this, image_name, 0);
  // The image is made on first use and kept; later calls only exchange its content.
  if (!picture_) {
    picture_ = CreateImage(&record);
    if (!picture_) return;
    picture_->SetZ(kPictureDepth);
  } else {
    picture_->SetImage(&record, true);
  }
  // Runs after the new image is set, because the place beside the character depends on the
  // picture's width.
  LayoutPicture();
  picture_->Show();
  picture_->Invalidate();
}

void CPlayerBoard::HidePicture() {
  if (!picture_) return;
  picture_->Hide();
  picture_->Invalidate();
}

POINT* CPlayerBoard::GetClockAnchor(POINT* out, int32_t mode) {
  if (!out) return out;
  const RECT view = GetViewArea();
  const int32_t W = view.right - view.left, H = view.bottom - view.top;
  const int32_t chairs = GetChairCount();
  CGameAppBase* app = GetGameApp();
  int32_t x = 0, y = 0;
  if (position_ == 0) {
    // A setting that is not there counts as nothing.
    const int32_t a = std::max(GetIntSetting(50019), 0), b = std::max(GetIntSetting(50016), 0);
    const bool looker = app && app->IsSelfLooker();
    // Lookers get the clock in the middle, and an unknown mode counts as mode 0. In a view 1024
    // wide, mode 1 gives 512 - 80 = 432.
    x = W / 2 - (looker ? 0 : kClockOffsets[mode >= 0 && mode <= 2 ? mode : 0]);
    y = H - 48 - a - b;
  } else if ((chairs == 3 || chairs == 4) && position_ == 1) {
    x = kClockSide;
    y = H / 2;
  } else if ((chairs == 3 && position_ == 2) || (chairs == 4 && position_ == 3)) {
    x = W - kClockSide;
    y = H / 2;
  } else if (chairs == 4 && position_ == 2) {
    x = W / 2;
    y = kClockSide;
  } else {
    *out = {int32_t(GetX()), int32_t(GetY())};
    // The board's own position is answered as it stands, without the view's origin that the seat
    // cases add.
    return out;
  }
  *out = {view.left + x, view.top + y};
  return out;
}

void CPlayerBoard::ShortenName(const char* source, char* target) {
  if (!target) return;
  if (!source) {
    target[0] = '\0';
    return;
  }
  const size_t length = std::strlen(source);
  // Up to 9 bytes fit unshortened and are copied with their terminator.
  if (length < 10) {
    std::memcpy(target, source, length + 1);
    return;
  }
  // Cut on the last character boundary within 8 bytes: a double-byte
  // character across byte 8 is left out whole.
  const size_t keep = plat::gbk::cut(std::string_view(source, length), 8);
  std::memcpy(target, source, keep);
  // The three bytes are two dots and the terminator, so `target` needs room for 11. A
  // twelve-letter name keeps its first 8 letters and gains the dots.
  std::memcpy(target + keep, "..", 3);
}

// Both arguments are ignored: the plate reads the total from the chair record, so the record must
// be up to date before this call.
void CPlayerBoard::SetMatchValue(int32_t, int32_t) { DrawNamePlate(); }

int32_t CPlayerBoard::GetBadgeIndex() {
  CGameAppBase* app = GetGameApp();
  // A board without a chair or application answers -1, which ShowBadge takes as no badge.
  return app && chair_ >= 0 ? app->GetChairValue(chair_) : -1;
}

void CPlayerBoard::SetMarkPicture(const char* name, int32_t frame) {
  if (!mark_) return;
  const ImageFrameRecord record = LoadTablePicture(this, name, frame);
  mark_->SetImage(&record, true);
  mark_->SetFrame(frame);
}

void CPlayerBoard::ShowBadge() {
  if (!mark_) return;
  const int32_t badge = GetBadgeIndex();
  if (badge < 0) {
    HideMark();
    return;
  }
  SetMarkPicture(kBoardBadgePicture, badge);
  mark_->Show();
  mark_->Invalidate();
}

void CPlayerBoard::SetAutoPlay(int32_t on) {
  if (!mark_) return;
  // Ends an earlier fade on the mark first, as it would otherwise go on changing the alpha under
  // the new state.
  CancelActionsOf(mark_->GetId());
  if (on) {
    SetMarkPicture(kBoardAutoPlayPicture, 0);
    mark_->Show();
    mark_->Invalidate();
    StartFade(mark_, 0.1, -1, 200, 1.0, 0.3, nullptr);
    return;
  }
  // The cancelled fade may have stopped anywhere between 1.0 and 0.3, so full strength is restored
  // before the badge comes back.
  mark_->SetAlpha(1.0);
  ShowBadge();
}

void CPlayerBoard::SetOffline(int32_t on) {
  // Recorded even without a mark, so IsOffline answers correctly when there is nothing to show.
  offline_ = on;
  if (!mark_) return;
  CancelActionsOf(mark_->GetId());
  if (on) {
    // Uses the same mark as the auto-play sign, so the later of the two calls decides what is
    // seen.
    SetMarkPicture(kBoardOfflinePicture, 0);
    mark_->Show();
    mark_->Invalidate();
    StartFade(mark_, 0.1, -1, 200, 1.0, 0.3, nullptr);
    return;
  }
  mark_->SetAlpha(1.0);
  ShowBadge();
}

int32_t CPlayerBoard::IsOffline() { return offline_; }

void CPlayerBoard::HideMark() {
  if (!mark_) return;
  mark_->Hide();
  mark_->Invalidate();
}

void CPlayerBoard::SetRestCardCount(int32_t n) {
  if (!rest_cards_) return;
  // Below one card the counter disappears and does not show a zero.
  if (n < 1) {
    rest_cards_->Hide();
    rest_cards_->Invalidate();
    return;
  }
  // Sets the number only. A counter hidden earlier stays hidden until ShowRestCardsAt.
  rest_cards_->SetValue(n);
  rest_cards_->Invalidate();
}

void CPlayerBoard::ShowRestCardsAt(int32_t x, int32_t y) {
  if (!rest_cards_) return;
  rest_cards_->MoveTo(x, y);
  rest_cards_->Show();
  rest_cards_->Invalidate();
}

int32_t CPlayerBoard::GetRestCardWidth() {
  return rest_cards_ ? int32_t(rest_cards_->GetWidth()) : 0;
}

int32_t CPlayerBoard::GetRestCardHeight() {
  return rest_cards_ ? int32_t(rest_cards_->GetHeight()) : 0;
}

// Only stores the seat: Layout must follow to move the parts, and the character keeps the depth
// that Create gave it.
void CPlayerBoard::SetPosition(int32_t position) { position_ = position; }

void CPlayerBoard::RefreshCharacter() { DrawCharacter(); }

void CPlayerBoard::HideCharacter() {
  if (!character_) return;
  character_->Hide();
  character_->Invalidate();
}

int32_t CPlayerBoard::IsCharacterShown() { return character_ && character_->IsVisible() ? 1 : 0; }

void CPlayerBoard::Refresh(int32_t plate, int32_t character) {
  if (plate) DrawNamePlate();
  if (character) DrawCharacter();
}

// True for the right-hand seat with three or four chairs, and for the top seat with four.
bool CPlayerBoard::IsMirrored() {
  const int32_t chairs = GetChairCount();
  return (chairs == 4 && (position_ == 2 || position_ == 3)) || (chairs == 3 && position_ == 2);
}

void CPlayerBoard::DrawCharacter() {
  if (!character_) return;
  CGameAppBase* app = GetGameApp();
  const UserRecord* user = app && chair_ >= 0 ? app->GetSeatUser(chair_) : nullptr;
  const int32_t number = user ? user->state : 0;
  // An empty chair counts as 0 here, so it ends in the same way as the numbers 0 and 1: the canvas
  // is wiped and hidden.
  if (number == 0 || number == 1) {
    character_->Clear();
    HideCharacter();
    return;
  }
  const std::string key = GetCharacterPicture(number, 3);
  const ImageFrameRecord picture = LoadTablePicture(this, key.c_str(), 0);
  // Wiped before drawing, so nothing of an earlier character shows through; if the picture is
  // missing, the canvas stays empty.
  character_->Clear();
  if (picture.image) character_->DrawImage(&picture, 0, 0, -1, -1, 0, 1.0);
  // Works on the pixels just drawn. As the canvas starts afresh each time, a second refresh does
  // not flip the picture back.
  if (IsMirrored()) MirrorCharacterPicture(character_);
  character_->Show();
  character_->Invalidate();
}
