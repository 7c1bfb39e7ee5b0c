/*
 * Builds and runs the display of one player around a card table: name plate, badges, portrait,
 * score, marks, effects and chat bubble. Create makes the parts hidden for a fixed screen seat,
 * SetChair binds a table chair and shows the board, and Detach unbinds it again. Positions come
 * from the seat_geometry functions, fed by MakeSeatPlace, and Layout applies them after a change
 * of the view. Showing or hiding a plate badge goes through PlaceBadges, which redraws the name
 * when its room changes. Score counts and the chat timer report back as events to OnEvent. Parts
 * may be null when their creation failed, so methods test them before use.
 */
#include "table/game/game_player_board.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/render/text_renderer.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "shell/app_table_window.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"
#include "shell/truncate_with_ellipsis.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/table_pictures.h"
#include "table/game/game_app.h"
#include "table/game/view_helpers.h"

namespace {

// A greater depth is drawn nearer to the player. Parts on the plate add 0.1 or 1.0 to the plate's
// depth, so a change here must keep these ranges apart: plate 1000, chat 2000, marks 10500,
// effects and burn mark 52000.
constexpr double kPlateDepth = 1000.0;
constexpr double kMarkDepth = 10500.0;
constexpr double kTopDepth = 52000.0;
constexpr double kChatDepth = 2000.0;
// Above a board's own depth and the pictures and buttons it carries.
constexpr double kChatOverBoardRise = 10.0;
// The parts on the plate follow its moves, depth, size and turn.
constexpr uint32_t kPlatePartLink = 0x180A2;
// Joins the plate to the board and the text canvas to the bubble. PlaceChatBubble counts on it to
// carry depth, as it sets only the bubble's own.
constexpr uint32_t kBodyLink = 0x1BC0EB;
// This link does not carry depth: PlaceChatBubble shifts each face by hand.
constexpr uint32_t kChatFaceLink = 0x1900A2;

constexpr int32_t kBombBadgeWidth = 80, kBombBadgeHeight = 30;
constexpr int32_t kBombIconWidth = 50;
constexpr int32_t kChatTextWidth = 155, kChatTextHeight = 75;
// The picture's y is counted up from the plate's bottom edge: on a plate 50 high it is drawn at 50
// - 33 = 17.
constexpr int32_t kIconX = 44, kIconFromBottom = 33;
// The name never reaches into the plate's rounded rim; beside the character
// picture it keeps a few pixels from it.
constexpr int32_t kPlateEndMargin = 8;
constexpr int32_t kNameGap = 4;
constexpr int32_t kPlateNameSize = 14;
constexpr uint32_t kPlateNameColour = 0x22D6F4;
constexpr uint32_t kChatColour = 0x01CFFB;
constexpr const char* kFace = "宋体";

// Plate frames of the seats: 0 for the own seat and every other seat
// round the table, 2 for the rest.
int32_t PlateFrame(int32_t seat) { return seat % 2 ? 2 : 0; }
// The rectangle an object covers on the screen as turned by its angle (the
// side plates stand on end), in whole pixels.
RECT TurnedBounds(CEngineObject* o) {
  // The size of the box comes from the absolute sine and cosine, so turns of 90 and 270 degrees
  // give the same box: an object of 200 by 40 turned by 90 has c = 0 and s = 1 and covers 40 by
  // 200. GetX and GetY are the centre, and floor and ceil round outwards, so the box is never
  // smaller than the object.
  const double turn = o->GetAngle() * 3.14159265358979323846 / 180.0;
  // Whole quarter turns exactly: no stray pixel from the sine's rounding.
  const auto exact = [](double v) { return std::round(std::fabs(v) * 1e9) / 1e9; };
  const double c = exact(std::cos(turn)), s = exact(std::sin(turn));
  const double w = o->GetWidth() * c + o->GetHeight() * s;
  const double h = o->GetWidth() * s + o->GetHeight() * c;
  return RECT{int32_t(std::floor(o->GetX() - w / 2)), int32_t(std::floor(o->GetY() - h / 2)),
              int32_t(std::ceil(o->GetX() + w / 2)), int32_t(std::ceil(o->GetY() + h / 2))};
}

// The bubble's picture frame of a seat.
int32_t ChatFrame(int32_t seat) {
  // Seat 3 has a frame of its own, and its text also starts 25 lower than the others' in
  // ShowPlayerChat and LayoutChatText; the three places belong together.
  if (seat == 1 || seat == 2) return 3;
  if (seat == 3) return 4;
  return 0;
}

// Receives what the chat layout decides and puts it on the board's text canvas. DrawCharacter uses
// chatText untested, so whoever builds a sink must first make sure that the canvas exists. The
// character is copied into a string because a view into the text has no terminating zero of its
// own.
class BoardChatSink : public ChatLayoutSink {
 public:
  explicit BoardChatSink(CGamePlayerBoard* board) : board_(board) {}
  void DrawCharacter(std::string_view character, int32_t x, int32_t y) override {
    board_->chatText->DrawPlainText(x, y, std::string(character).c_str());
  }
  bool PlaceFace(const std::string& picture, int32_t& x, int32_t& y) override {
    return board_->PlaceChatFace(picture, x, y);
  }

 private:
  CGamePlayerBoard* board_;
};

}  // namespace

CGamePlayerBoard::~CGamePlayerBoard() {
  // The faces are the engine's; the list only lets go of them.
  chatFaces.clear();
}

// An application object of another type, or none, counts as the normal layout.
bool CGamePlayerBoard::IsWideLayout() {
  auto* game = dynamic_cast<CGameApp*>(GetGameApp());
  return game && game->IsWideLayout();
}

// Both events handled here are sent by the board to its own id: the first by the count AddScore
// starts, the second by the timer of ShowPlayerChat. The rest goes to the base class.
uint32_t CGamePlayerBoard::OnEvent(EngineEvent* event) {
  if (event && event->id == kBoardEventScoreCounted) {
    OnScoreCounted();
    return 1;
  }
  if (event && event->id == kBoardEventChatTimeUp) {
    Conceal(chatBubble);
    ClearChatFaces();
    return 1;
  }
  return CPlayerBoard::OnEvent(event);
}

CNumberControl* CGamePlayerBoard::NewNumberDisplay(const char* digits, uint32_t flags,
                                                   const char* unit_picture, const char* unit) {
  auto* display = new CNumberControl;
  AddObject(display);
  // A display the board did not take still belongs to this method and is deleted here; an attached
  // one must not be. Callers have to cope with the null.
  if (!display->IsAttached()) {
    delete display;
    return nullptr;
  }
  display->LoadDigits(digits, flags);
  const ImageFrameRecord glyph = LoadTablePicture(this, unit_picture, 0);
  if (glyph.image) display->AddGlyph(unit, &glyph);
  display->SetSuffix(unit);
  display->SetZ(kPlateDepth + 0.1);
  display->Hide();
  return display;
}

// Needs to run before the other methods are of use. If the plate cannot be created it stops at
// once, and all the parts made later stay unset.
void CGamePlayerBoard::Create(int32_t seat) {
  position_ = seat;
  const ImageFrameRecord plate = LoadTablePicture(this, kBoardPlatePicture, 0);
  // A missing plate picture still gives a canvas of 1 by 1, so the board gets built. MakeSeatPlace
  // counts the same missing picture as 0 by 0.
  const int32_t w = plate.image ? plate.width : 1, h = plate.image ? plate.height : 1;
  plate_ = CreateCanvas(w, h, kColourKey);
  if (!plate_) return;
  plate_->SetColourKey(kColourKey);
  plate_->Clear();
  plate_->SetZ(kPlateDepth);
  const double plate_y = plate_->GetY();

  bombBadge = CreateCanvas(kBombBadgeWidth, kBombBadgeHeight, kColourKey);
  if (bombBadge) {
    bombBadge->SetColourKey(kColourKey);
    bombBadge->Clear();
    bombBadge->SetZ(kPlateDepth + 0.1);
    // Only a first place, as for the two marks below: PlaceBadges later moves the badge to its
    // spot in the row. For a plate 200 wide it starts 140 + 70 = 210 right of the plate's left
    // edge.
    bombBadge->MoveTo(plate_->GetLeft() + (w + kBombBadgeWidth) / 2 + 70, plate_y);
    bombBadge->Hide();
    plate_->AddChild(bombBadge, kPlatePartLink);
  }

  // The portrait is not linked to the plate, so it stays upright when a side plate turns; Layout
  // moves it and HideCharacter hides it separately.
  portrait = CreateCanvas(seat_geometry::kPortraitWidth, seat_geometry::kPortraitHeight,
                          kColourKey);
  if (portrait) {
    portrait->SetColourKey(kColourKey);
    portrait->Clear();
    portrait->SetZ(kPlateDepth + 0.1);
    portrait->RotateTo(0);
    portrait->Hide();
  }

  CGameAppBase* app = GetGameApp();
  const bool match = app && app->IsMatchMode();
  scoreDigits = match ? NewNumberDisplay("ScoreDigitMatch", 2, "ScoreUniteMatch", "分")
                      : NewNumberDisplay("ScoreDigit", 0, "ScoreUnite", "分");
  if (scoreDigits) {
    scoreDigits->MoveTo(plate_->GetX(), plate_y);
    plate_->AddChild(scoreDigits, kPlatePartLink);
  }
  // Unlike the score, the card count is not linked to the plate and does not follow its moves.
  rest_cards_ = NewNumberDisplay("放大版_数字_牌数", 2, "放大版_word_zhang", "张");

  const ImageFrameRecord status = LoadTablePicture(this, kBoardAutoPlayPicture, 0);
  mark_ = CreateImage(&status);
  if (mark_) {
    mark_->MoveTo(plate_->GetLeft() + 22, plate_y);
    mark_->SetZ(kPlateDepth + 0.1);
    mark_->Hide();
    plate_->AddChild(mark_, kPlatePartLink);
  }

  const ImageFrameRecord kai = LoadTablePicture(this, kKaiPicture, 0);
  const ImageFrameRecord xuan = LoadTablePicture(this, kXuanPicture, 0);
  const double right = plate_->GetRight();
  // Both wait hidden for their round: a board without a player shows none.
  kaiMark = CreateImage(&kai);
  if (kaiMark) {
    kaiMark->SetTopmost();
    kaiMark->SetZ(kPlateDepth + 1.0);
    kaiMark->MoveTo(right - kai.width / 2 - 13, plate_y);
    kaiMark->Hide();
    plate_->AddChild(kaiMark, kPlatePartLink);
  }
  xuanMark = CreateImage(&xuan);
  if (xuanMark) {
    xuanMark->SetTopmost();
    xuanMark->SetZ(kPlateDepth + 1.0);
    // Puts this mark directly left of the other one. With both 30 wide, the first is centred 28
    // from the plate's right edge and this one 58, so their edges meet at 43.
    xuanMark->MoveTo(right - xuan.width / 2 - kai.width - 13, plate_y);
    xuanMark->Hide();
    plate_->AddChild(xuanMark, kPlatePartLink);
  }

  plate_->SetTopmost();
  plate_->SetZ(kPlateDepth);
  plate_->SetTextColour(0xFFFFFF, 1.0);

  // These images are not linked to the plate either. Each begins hidden, and Layout has to place
  // them one by one.
  const auto mark = [this](const char* name, double depth) {
    const ImageFrameRecord record = LoadTablePicture(this, name, 0);
    CImageObject* image = CreateImage(&record);
    if (image) {
      image->SetTopmost();
      image->SetZ(depth);
      image->Hide();
    }
    return image;
  };
  passMark = mark(kPassPicture, kMarkDepth);
  giveUpMark = mark(kGiveUpPicture, kMarkDepth);
  burnMark = mark(kBurnPicture, kTopDepth);
  // The plate picture only fills the image until ShowFinishBadge puts in the one for the rank.
  finishBadge = mark(kBoardPlatePicture, kMarkDepth);

  SetBody(plate_, kBodyLink);
  char name[32];
  std::snprintf(name, sizeof name, "玩家姓名板%d", int(seat));
  SetName(name);

  // The bubble stands free of the plate and is placed by PlaceChatBubble alone. Its text canvas is
  // linked to it and follows; if either canvas is missing, ShowPlayerChat shows nothing.
  chatBubble = CreateCanvas(seat_geometry::kChatBubbleWidth, seat_geometry::kChatBubbleHeight,
                            kColourKey);
  if (chatBubble) {
    chatBubble->SetColourKey(kColourKey);
    chatBubble->Clear();
    chatBubble->SetTopmost();
    chatBubble->SetZ(kChatDepth);
    chatBubble->RotateTo(0);
    chatBubble->Hide();
    chatText = CreateCanvas(kChatTextWidth, kChatTextHeight, kColourKey);
    if (chatText) {
      chatText->SetColourKey(kColourKey);
      chatText->Clear();
      chatText->MoveTo(chatBubble->GetX(), chatBubble->GetY());
      chatText->SetZ(kChatDepth + 0.1);
      chatBubble->AddChild(chatText, kBodyLink);
    }
  }
  Hide();
}

// One image serves as grade badge, offline sign and auto-play picture, so the last call wins.
// Showing it and resetting its alpha are left to the caller.
void CGamePlayerBoard::SetStatusPicture(const char* name, int32_t frame) {
  if (!mark_) return;
  const ImageFrameRecord record = LoadTablePicture(this, name, frame);
  mark_->SetImage(&record, true);
  mark_->SetFrame(frame);
}

void CGamePlayerBoard::RestoreGradeBadge() {
  if (!mark_) return;
  const int32_t grade = GetBadgeIndex();
  // The fade of SetOffline may have been stopped half way, which would leave the badge pale.
  mark_->SetAlpha(1.0);
  if (grade < 0) {
    Conceal(mark_);
    return;
  }
  SetStatusPicture(kBoardBadgePicture, grade);
  mark_->Show();
  mark_->Invalidate();
}

// Accepts null, so callers pass parts without testing them. The redraw request after hiding clears
// the place where the object stood.
void CGamePlayerBoard::Conceal(CEngineObject* object) {
  if (!object) return;
  object->Hide();
  object->Invalidate();
}

void CGamePlayerBoard::ShowAt(CImageObject* image, POINT at) {
  if (!image) return;
  image->MoveTo(at.x, at.y);
  image->Show();
  image->Invalidate();
}

// A chair out of range changes nothing, so -1 does not empty the board; that is Detach's task. The
// chair must be stored before the drawing calls, because DrawNamePlate returns at once while it is
// negative.
void CGamePlayerBoard::SetChair(int32_t chair) {
  CGameAppBase* app = GetGameApp();
  if (!app || chair < 0 || chair >= GetChairCount()) return;
  chair_ = chair;
  DrawNamePlate();
  RestoreGradeBadge();
  if (app->IsMatchMode()) {
    plat::seed_random(plat::Clock::tick_ms());
    DrawNamePlate();
  }
  ListenOnPlate(*app, chair);
  if (scoreDigits) {
    // A count still running from the previous player would otherwise go on changing the value
    // after it is set to 0.
    scoreDigits->StopCounting();
    scoreDigits->SetValue(0);
    Conceal(scoreDigits);
  }
  Conceal(bombBadge);
  // Comes after the bomb badge is hidden, since the row is worked out from what is visible at this
  // moment.
  PlaceBadges();
  Show();
  Invalidate();
  RefreshCharacter();
}

void CGamePlayerBoard::Detach() {
  if (plate_) plate_->RemoveListener(ORVALIS_EVENT_MOUSE_ENTER);
  Conceal(scoreDigits);
  Conceal(bombBadge);
  Conceal(rest_cards_);
  HideReady();
  HideMark();
  HideFinishBadge();
  Conceal(xuanMark);
  Conceal(kaiMark);
  // From here on DrawNamePlate does nothing. SetAutoPlay(0) below still ends a running fade of the
  // status image and passes through RestoreGradeBadge.
  chair_ = -1;
  turn_mark_ = 0;
  SetAutoPlay(0);
  Hide();
  Invalidate();
  HideCharacter();
}

// Clears what a round left on the board but, unlike Detach, keeps the chair and leaves the board
// visible. The name is drawn while old badges may still stand on the plate; hiding them below
// calls PlaceBadges, which draws it again if its room has grown.
void CGamePlayerBoard::ClearTurnState() {
  turn_mark_ = 0;
  if (scoreDigits) {
    scoreDigits->SetValue(0);
    Conceal(scoreDigits);
  }
  Conceal(rest_cards_);
  DrawNamePlate();
  HideReady();
  ShowBombCount(0);
  HideEffect();
  HideFinishBadge();
  ShowXuanMark(0);
  ShowKaiMark(0);
}

void CGamePlayerBoard::DrawNamePlate() {
  CGameAppBase* app = GetGameApp();
  if (!plate_ || !app || chair_ < 0) return;
  // Clear of the badges that stand on the plate now.
  const seat_geometry::BadgeRow row = PlateBadgeRow();
  // Remembers the end of the room this drawing used. PlaceBadges compares it with the new row and
  // redraws only on a difference; without this line it would redraw at each call.
  name_to_ = row.name_to;
  plate_->Clear();
  const ImageFrameRecord frame = LoadTablePicture(this, kBoardPlatePicture, PlateFrame(position_));
  if (frame.image) plate_->DrawImage(&frame, 0, 0, -1, -1, 0, 1.0);
  const int32_t w = plate_->GetPixelWidth(), h = plate_->GetPixelHeight();
  const UserRecord* user = app->GetSeatUser(chair_);
  if (user) {
    const std::string icon = GetCharacterPicture(user->state, 1);
    // Zero stands for no picture and fails the test below, as the box starts at 8 or more. A
    // picture 24 wide gives 44 + 24 + 4 = 72.
    int32_t picture_end = 0;
    if (!icon.empty()) {
      const ImageFrameRecord face = LoadTablePicture(this, icon.c_str(), 0);
      if (face.image) {
        plate_->DrawImage(&face, kIconX, h - kIconFromBottom, -1, -1, 0, 1.0);
        picture_end = kIconX + std::max(face.width, 0) + kNameGap;
      }
    }
    plate_->SetTextColour(kPlateNameColour, 1.0);
    plate_->SetFont(kPlateNameSize, 400, kFace);
    name_x_ = w / 2 + seat_geometry::kNameBoxPastHalf;
    // The name is centred on the plate in its box, which ends before 宣, 开
    // and the bomb count where they stand in it.  It keeps beside the
    // character picture while it shows as much of itself there, and lies
    // over the picture where that room shows more; a name longer than the
    // box ends in dots.  A side plate turns with its text, which is cut
    // along the plate's length.
    const std::string name = TextField(user->nickname);
    NameBox box;
    box.left = std::max(row.name_from, kPlateEndMargin);
    box.right = std::min(w - kPlateEndMargin, row.name_to);
    box.top = h / 2 - kPlateNameSize / 2;
    // The centre stays the plate's middle even when badges shorten the box on one side.
    box.centre = w / 2;
    // Compares the text that remains after fitting in both boxes. On a plate 200 wide without
    // badges the full box is 8 to 192 and the one beside a picture ending at 72 is 120 wide: a
    // name of 110 stays whole in both and goes beside the picture, while one of 150 would be cut
    // there and takes the full box.
    if (picture_end > box.left && picture_end < box.right) {
      NameBox beside = box;
      beside.left = picture_end;
      if (PlaceName(*plate_, name, beside).text == PlaceName(*plate_, name, box).text)
        box = beside;
    }
    DrawName(*plate_, name, box);
  }
  plate_->Invalidate();
}

// Gathers the input of all the position functions afresh at each call, so a resized view or
// changed layout setting takes effect without anything to update. The seat is the fixed screen
// position, not the chair.
seat_geometry::SeatPlace CGamePlayerBoard::MakeSeatPlace() {
  seat_geometry::SeatPlace p;
  p.view = GetViewArea();
  const ImageFrameRecord plate = LoadTablePicture(this, kBoardPlatePicture, 0);
  p.plate_w = plate.image ? plate.width : 0;
  p.plate_h = plate.image ? plate.height : 0;
  p.wide = IsWideLayout();
  p.seat = position_;
  // A layout value that is not there counts as nothing.
  p.board_h = std::max(GetIntSetting(50016), 0);
  p.card_h = std::max(GetIntSetting(50019), 0);
  p.small_h = std::max(GetIntSetting(50021), 0);
  return p;
}

void CGamePlayerBoard::Layout() {
  const seat_geometry::SeatPlace place = MakeSeatPlace();
  const seat_geometry::BoardPlace board = seat_geometry::Board(place);
  // The board is set upright before it is moved and gets its seat's turn only afterwards.
  RotateTo(0);
  MoveTo(board.centre.x, board.centre.y);
  RotateTo(board.rotation);
  Invalidate();
  if (portrait && board.has_portrait) {
    portrait->MoveTo(int32_t(board.portrait_x), int32_t(board.portrait_y));
    portrait->Invalidate();
  }
  // Has to follow the turn, because it reads the plate's angle to find the badges' places.
  PlaceBadges();
  LayoutPicture();
  // Zeros ask for the default point, so a new layout also takes back an effect that was shown at a
  // point of its own.
  PlaceEffect(0, 0);
  PlacePassMarks();
  PlaceFinishBadge();
  PlaceBurnMark();
}

// Widths are passed for hidden marks too; the visibility flags tell which of them stand in the
// row. A caller must therefore show or hide a badge first and ask for the row afterwards.
seat_geometry::BadgeRow CGamePlayerBoard::PlateBadgeRow() {
  seat_geometry::PlateBadgeSizes sizes;
  seat_geometry::ShownBadges shown;
  if (xuanMark) {
    sizes.xuan_w = int32_t(xuanMark->GetWidth());
    shown.xuan = xuanMark->IsVisible() != 0;
  }
  if (kaiMark) {
    sizes.kai_w = int32_t(kaiMark->GetWidth());
    shown.kai = kaiMark->IsVisible() != 0;
  }
  sizes.bomb_w = kBombBadgeWidth;
  sizes.bomb_h = kBombBadgeHeight;
  shown.bomb = bombBadge && bombBadge->IsVisible();
  return seat_geometry::PlateBadges(MakeSeatPlace(), sizes, shown);
}

void CGamePlayerBoard::PlaceBadges() {
  if (!plate_) return;
  const seat_geometry::BadgeRow row = PlateBadgeRow();
  // A point of the plate's middle line, `along` from its start, as the
  // plate stands turned (the engine turns with y upwards).
  const double turn = plate_->GetAngle() * 3.14159265358979323846 / 180.0;
  // Keeps the sign, unlike the rounding in TurnedBounds, because here the direction along the
  // plate matters.
  const auto exact = [](double v) { return std::round(v * 1e9) / 1e9; };
  const double c = exact(std::cos(turn)), s = exact(std::sin(turn));
  const auto place = [&](CEngineObject* badge, double along) {
    if (!badge) return;
    // The distance from the plate's middle, negative before it. On a plate 200 long, 150 along
    // gives 50: unturned the badge lies 50 to the right, and at 90 degrees it lies 50 higher on
    // the screen, as y is subtracted.
    const double d = along - plate_->GetPixelWidth() / 2.0;
    badge->MoveTo(plate_->GetX() + d * c, plate_->GetY() - d * s);
    badge->Invalidate();
  };
  place(xuanMark, row.xuan);
  place(kaiMark, row.kai);
  place(bombBadge, row.bomb);
  // DrawNamePlate reads the row but does not call back here, so the two cannot loop.
  if (row.name_to != name_to_) DrawNamePlate();
}

void CGamePlayerBoard::LayoutPicture() {
  if (!picture_) return;
  // The point depends on whether the portrait is visible, so a change of the portrait matters to
  // this picture as well.
  const POINT at = seat_geometry::ReadyMarkPoint(MakeSeatPlace(), IsCharacterShown() != 0);
  picture_->MoveTo(at.x, at.y);
  picture_->Invalidate();
}

void CGamePlayerBoard::SetTurnMark(int32_t on) {
  // Every turn tells all six boards: only a changed mark redraws (the plate
  // reads its icon from the hall's folder).
  if (turn_mark_ == on) return;
  turn_mark_ = on;
  DrawNamePlate();
}

void CGamePlayerBoard::ShowReady() {
  ShowPicture(IsWideLayout() ? "放大版_animation_Ready" : kBoardReadyPicture);
}

// Fills the caller's point and returns the same pointer; null comes straight back. Without an
// application, IsSelfLooker counts as false.
POINT* CGamePlayerBoard::GetClockAnchor(POINT* out, int32_t kind) {
  if (!out) return out;
  CGameAppBase* app = GetGameApp();
  *out = seat_geometry::PromptPoint(MakeSeatPlace(), kind, app && app->IsSelfLooker());
  return out;
}

void CGamePlayerBoard::AddScore(int32_t delta) {
  if (delta == 0 || !scoreDigits) return;
  scoreDigits->Show();
  scoreDigits->StopCounting();
  const int32_t from = scoreDigits->GetValue();
  // Makes the count take at most five steps whatever its size: a change of 100 gives 20 + 1 = 21
  // and needs five, a change of 3 gives 1 and needs three. The added 1 keeps the step from being
  // zero. The absolute value is taken in 64 bits because the lowest 32-bit number has no positive
  // counterpart.
  const int32_t step = int32_t(std::abs(int64_t(delta)) / 5 + 1);
  const EngineEvent done{GetId(), kBoardEventScoreCounted, 0, 0};
  scoreDigits->CountTo(int32_t(int64_t(from) + delta), step, 100, &done);
  scoreDigits->Invalidate();
}

void CGamePlayerBoard::SetAutoPlay(int32_t on) {
  if (!mark_) return;
  // SetOffline fades this same image, and a fade left running would go on changing whatever is set
  // below.
  CancelActionsOf(mark_->GetId());
  if (on) {
    // This game shows no auto-play animation on the board.
    SetStatusPicture(kBoardAutoPlayPicture, 0);
    Conceal(mark_);
    return;
  }
  RestoreGradeBadge();
}

void CGamePlayerBoard::SetOffline(int32_t on) {
  // Stored before the test, so the state is kept even when the image could not be created.
  offline_ = on;
  if (!mark_) return;
  CancelActionsOf(mark_->GetId());
  if (!on) {
    RestoreGradeBadge();
    return;
  }
  SetStatusPicture(kBoardOfflinePicture, 0);
  mark_->Show();
  mark_->Invalidate();
  StartFade(mark_, 0.1, 3, 200, 1.0, 0.3, nullptr);
}

// Updates the number without calling Show itself. Zero, a negative number, a missing view or a
// play that is not opened hides the display instead.
void CGamePlayerBoard::SetRestCardCount(int32_t n) {
  if (!rest_cards_) return;
  auto* view = dynamic_cast<IGameViewFlags*>(FindObjectByName(kGameViewName));
  if (n > 0 && view && view->IsPlayOpened()) {
    rest_cards_->SetValue(n);
    rest_cards_->Invalidate();
    return;
  }
  Conceal(rest_cards_);
}

void CGamePlayerBoard::ShowRestCardsAt(int32_t x, int32_t y) {
  CPlayerBoard::ShowRestCardsAt(x, y);
}

void CGamePlayerBoard::HideRestCards() { Conceal(rest_cards_); }

void CGamePlayerBoard::RefreshCharacter() {
  CGameAppBase* app = GetGameApp();
  const UserRecord* user = app && chair_ >= 0 ? app->GetSeatUser(chair_) : nullptr;
  const int32_t id = user ? user->state : 0;
  // The id can differ from 0 only when the application exists, so the last test may use app
  // without checking it. On an early return the portrait keeps both its picture and its
  // visibility.
  if (id == 0 || id == 1 || !portrait || !app->GetAppTableWnd()) return;
  portrait->Clear();
  const std::string key = GetCharacterPicture(id, 3);
  const ImageFrameRecord picture = LoadTablePicture(this, key.c_str(), 0);
  if (picture.image)
    portrait->DrawImage(&picture, 0, 0, seat_geometry::kPortraitWidth,
                        seat_geometry::kPortraitHeight, 0, 1.0);
  // Runs even when the picture did not load: the empty canvas then counts as shown for
  // IsCharacterShown.
  portrait->Show();
  portrait->Invalidate();
}

void CGamePlayerBoard::HideCharacter() { Conceal(portrait); }

int32_t CGamePlayerBoard::IsCharacterShown() { return portrait && portrait->IsVisible() ? 1 : 0; }

void CGamePlayerBoard::ShowBombCount(int32_t n) {
  if (!bombBadge) return;
  if (n == 0) {
    Conceal(bombBadge);
    // Hiding comes first, then the row is laid out anew, which gives the badge's room back to the
    // name.
    PlaceBadges();
    return;
  }
  bombBadge->Clear();
  const ImageFrameRecord icon = LoadTablePicture(this, kBombPicture, 0);
  if (icon.image) bombBadge->DrawImage(&icon, 0, 0, kBombIconWidth, kBombBadgeHeight, 0, 1.0);
  // Without the pen the badge shows the icon alone. The number starts at 45 and so lies over the
  // last five pixels of the icon, which is 50 wide.
  if (auto* pen = dynamic_cast<CGlyphTextControl*>(FindObjectByName(kDigitPenName))) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(n));
    pen->DrawText(bombBadge, 45.0, 7.0, text, 1);
  }
  bombBadge->Show();
  bombBadge->Invalidate();
  PlaceBadges();
}

// ---- marks and effects ----------------------------------------------------

POINT CGamePlayerBoard::GetEffectPoint() { return seat_geometry::EffectPoint(MakeSeatPlace()); }

// The image is made at the first effect and reused from then on. It can still be null afterwards,
// so both callers test it again.
void CGamePlayerBoard::SetEffectPicture(const char* picture, int32_t frame) {
  const ImageFrameRecord record = LoadTablePicture(this, picture, frame);
  if (!effectImage) {
    effectImage = CreateImage(&record);
    if (!effectImage) return;
    effectImage->SetTopmost();
    effectImage->SetZ(kTopDepth);
  } else {
    // An earlier PlayEffect may still have its hide waiting, which would make the new picture
    // vanish too early.
    CancelActionsOf(effectImage->GetId());
    effectImage->SetImage(&record, true);
  }
  effectImage->SetFrame(frame);
}

void CGamePlayerBoard::PlayEffect(const char* picture, int32_t x, int32_t y) {
  SetEffectPicture(picture, 0);
  if (!effectImage) return;
  PlaceEffect(x, y);
  effectImage->Show();
  effectImage->Invalidate();
  // The groups run one after the other: the frames play first, then the image is hidden. In a
  // single group the hide would not wait for the animation.
  BeginGroup();
  StartFrameAnimation(effectImage, 0, 1, 0, 0, nullptr);
  NextGroup();
  StartShowHide(effectImage, 0, nullptr);
  EndGroup();
}

// Unlike PlayEffect it starts no animation and no hide, so the picture stays until HideEffect or
// another effect replaces it.
void CGamePlayerBoard::ShowEffect(const char* picture, int32_t frame, int32_t x, int32_t y) {
  SetEffectPicture(picture, frame);
  if (!effectImage) return;
  PlaceEffect(x, y);
  effectImage->Show();
  effectImage->Invalidate();
}

void CGamePlayerBoard::PlaceEffect(int32_t x, int32_t y) {
  if (!effectImage) return;
  // Both coordinates zero mean the default point, so the screen's corner itself cannot be asked
  // for; (0, 5) is taken as given.
  const POINT at = x == 0 && y == 0 ? seat_geometry::DefaultEffectPoint(MakeSeatPlace())
                                    : POINT{x, y};
  effectImage->MoveTo(at.x, at.y);
  effectImage->Invalidate();
}

void CGamePlayerBoard::HideEffect() {
  if (!effectImage) return;
  CancelActionsOf(effectImage->GetId());
  Conceal(effectImage);
}

void CGamePlayerBoard::ShowXuanMark(int32_t on) {
  if (!xuanMark) return;
  // Must come before PlaceBadges, which reads the mark's visibility to lay out the row.
  on ? xuanMark->Show() : xuanMark->Hide();
  xuanMark->Invalidate();
  PlaceBadges();
}

void CGamePlayerBoard::ShowKaiMark(int32_t on) {
  if (!kaiMark) return;
  on ? kaiMark->Show() : kaiMark->Hide();
  kaiMark->Invalidate();
  PlaceBadges();
}

void CGamePlayerBoard::PlayBurnAnimation() {
  if (!burnMark) return;
  // Drops the hide of a run that has not ended, so a second burn plays in full. The place is not
  // set here; it is the one PlaceBurnMark gave it at the last layout.
  CancelActionsOf(burnMark->GetId());
  burnMark->Show();
  burnMark->Invalidate();
  BeginGroup();
  StartFrameAnimation(burnMark, 0, 1, 0, 0, nullptr);
  NextGroup();
  StartShowHide(burnMark, 0, nullptr);
  EndGroup();
}

void CGamePlayerBoard::PlacePassMarks() {
  const POINT at = seat_geometry::PassMarksPoint(MakeSeatPlace());
  for (CImageObject* m : {passMark, giveUpMark}) {
    if (!m) continue;
    m->MoveTo(at.x, at.y);
    m->Invalidate();
  }
}

POINT CGamePlayerBoard::GetPassMarkPoint() {
  return seat_geometry::PassMarkPoint(MakeSeatPlace());
}

void CGamePlayerBoard::ShowPassMark(int32_t on) {
  if (on)
    ShowAt(passMark, GetPassMarkPoint());
  else
    Conceal(passMark);
}

void CGamePlayerBoard::ShowGiveUpMark(int32_t on) {
  if (on)
    ShowAt(giveUpMark, GetPassMarkPoint());
  else
    Conceal(giveUpMark);
}

void CGamePlayerBoard::PlaceBurnMark() {
  if (!burnMark) return;
  const POINT at = seat_geometry::BurnMarkPoint(MakeSeatPlace());
  burnMark->MoveTo(at.x, at.y);
  burnMark->Invalidate();
}

POINT CGamePlayerBoard::GetFinishBadgePoint() {
  return seat_geometry::FinishBadgePoint(MakeSeatPlace());
}

void CGamePlayerBoard::PlaceFinishBadge() {
  if (!finishBadge) return;
  const POINT at = GetFinishBadgePoint();
  finishBadge->MoveTo(at.x, at.y);
  finishBadge->Invalidate();
}

void CGamePlayerBoard::ShowFinishBadge(int32_t rank, int32_t special) {
  if (!finishBadge) return;
  // Ranks 1 to 6 have a picture each, and another rank leaves the badge as it is. A special finish
  // ignores the rank: (3, 0) loads vozuv_3, (0, 1) loads vozuv_7.
  if (!special && (rank < 1 || rank > 6)) return;
  char name[16];
  std::snprintf(name, sizeof name, "vozuv_%d", int(special ? 7 : rank));
  const ImageFrameRecord record = LoadTablePicture(this, name, 0);
  finishBadge->SetImage(&record, true);
  finishBadge->SetFrame(0);
  ShowAt(finishBadge, GetFinishBadgePoint());
}

void CGamePlayerBoard::HideFinishBadge() { Conceal(finishBadge); }

// ---- the chat bubble --------------------------------------------------------

void CGamePlayerBoard::ShowPlayerChat(const char* text) {
  if (!chatBubble || !chatText) return;
  const RECT view = GetViewArea();
  if (view.bottom - view.top < seat_geometry::kChatMinViewHeight) return;
  Conceal(chatBubble);
  ClearChatFaces();
  // Otherwise the timer of the previous message would run out during this one and hide it early.
  CancelAction(chatTimer);
  chatBubble->Clear();
  const ImageFrameRecord back = LoadTablePicture(this, kChatPicture, ChatFrame(position_));
  if (back.image)
    chatBubble->DrawImage(&back, int32_t((seat_geometry::kChatBubbleWidth - back.width) * 0.5),
                          int32_t((seat_geometry::kChatBubbleHeight - back.height) * 0.5), -1, -1,
                          0, 1.0);
  chatText->Clear();
  chatText->SetTextColour(kChatColour, 1.0);
  chatText->SetFont(15, 400, kFace);
  // The faces' layout keeps 127 bytes of the text; plain text goes whole to
  // the canvas, which lays it out within itself.
  if (!text) text = "";
  if (HasEmoticonCode(text))
    LayoutChatText(text);
  else
    chatText->DrawPlainText(20, position_ == 3 ? 25 : 0, text);  // typed by a player
  chatText->Invalidate();
  // Follows the text layout because it also shifts the depth of the faces, which must already be
  // in chatFaces.
  PlaceChatBubble();
  chatBubble->Show();
  chatBubble->Invalidate();
  const EngineEvent done{GetId(), kBoardEventChatTimeUp, 0, 0};
  // When the time is up the event reaches OnEvent, which hides the bubble and destroys its faces.
  // The handle is kept so that the next message can cancel the wait.
  chatTimer = StartWaitFrames(kChatShowMs, &done);
}

void CGamePlayerBoard::PlaceChatBubble() {
  if (!chatBubble) return;
  const seat_geometry::SeatPlace place = MakeSeatPlace();
  if (place.view.bottom - place.view.top < seat_geometry::kChatMinViewHeight) {
    Conceal(chatBubble);
    return;
  }
  constexpr int32_t w = seat_geometry::kChatBubbleWidth, h = seat_geometry::kChatBubbleHeight;
  // Filled in step with obstacles.boards, so one index means the same board in both lists.
  std::vector<CEngineObject*> boards;
  const seat_geometry::BubbleObstacles obstacles = ChatObstacles(&boards);
  const seat_geometry::BubblePlace at = seat_geometry::PlaceBubble(
      seat_geometry::ChatBubbleCentre(place), w, h, place.view, obstacles);
  chatBubble->MoveTo(at.centre.x, at.centre.y);
  // Over a board it could not clear, the bubble is drawn above the board
  // and what stands on it, so that its words stay in sight.
  double depth = kChatDepth;
  // The highest board under the bubble decides. One at 5000 lifts the bubble to 5010, while one at
  // 1500 leaves it at 2000, since the depth never falls below kChatDepth.
  if (at.over_board)
    for (size_t i = 0; i < boards.size() && i < obstacles.boards.size(); ++i)
      if (seat_geometry::BoxOverlaps(at.centre, w, h, {&obstacles.boards[i], 1}))
        depth = std::max(depth, boards[i]->GetZ() + kChatOverBoardRise);
  // Taken before the bubble's depth changes, so the faces can be shifted by the same amount and
  // keep their order above the text. A rise from 2000 to 5010 adds 3010 to each; a later placement
  // clear of boards takes it off again.
  const double dz = depth - chatBubble->GetZ();
  if (dz != 0) {
    chatBubble->SetZ(depth);  // the text follows
    for (CEngineObject* face : chatFaces) face->SetZ(face->GetZ() + dz);
  }
  chatBubble->Invalidate();
}

seat_geometry::BubbleObstacles CGamePlayerBoard::ChatObstacles(
    std::vector<CEngineObject*>* boards) {
  seat_geometry::BubbleObstacles obstacles;
  auto* view = dynamic_cast<CCardTableView*>(FindObjectByName(kGameViewName));
  // Without the view the lists stay empty, and the bubble is placed with nothing to avoid.
  if (!view) return obstacles;
  // Every seat's plate, as turned at its seat.
  for (CPlayerBoard* board : view->Boards) {
    CCanvasObject* plate = board ? board->GetPlate() : nullptr;
    if (plate && board->IsVisible() && plate->IsVisible())
      obstacles.plates.push_back(TurnedBounds(plate));
  }
  if (auto* flags = dynamic_cast<IGameViewFlags*>(view))
    for (CEngineObject* board : flags->ShownFeltBoards()) {
      obstacles.boards.push_back(TurnedBounds(board));
      if (boards) boards->push_back(board);
    }
  // Two rectangles a chair: round the cards in its hand and round those it
  // played.
  constexpr int32_t kChairs = 8;
  // The first half holds the cards in hand, the second the played ones: chair 2 uses places 2 and
  // 10. The rectangles start without values, and only those marked in any may be read.
  RECT seats[2 * kChairs];
  bool any[2 * kChairs] = {};
  for (CCardHandCtrl* card : view->Cards) {
    if (!card || !card->IsVisible()) continue;
    if (card->state != kCardInHand && card->state != kCardPlayed) continue;
    // The chair becomes an index below, so a card without a valid owner has to be skipped here.
    if (card->ownerChair < 0 || card->ownerChair >= kChairs) continue;
    const int32_t seat = card->ownerChair + (card->state == kCardPlayed ? kChairs : 0);
    const RECT r = TurnedBounds(card);
    RECT& a = seats[seat];
    // The first card sets the rectangle whole; later ones can only widen it.
    if (!any[seat]) {
      a = r;
      any[seat] = true;
      continue;
    }
    a.left = std::min(a.left, r.left);
    a.top = std::min(a.top, r.top);
    a.right = std::max(a.right, r.right);
    a.bottom = std::max(a.bottom, r.bottom);
  }
  for (int32_t seat = 0; seat < 2 * kChairs; ++seat)
    if (any[seat]) obstacles.others.push_back(seats[seat]);
  // And the turn's buttons, which stand above the own hand, and the clock.
  for (CEngineObject* item :
       {static_cast<CEngineObject*>(view->StartButton), static_cast<CEngineObject*>(view->PassButton),
        static_cast<CEngineObject*>(view->HintButton), static_cast<CEngineObject*>(view->ThrowButton),
        static_cast<CEngineObject*>(view->Clock)})
    if (item && item->IsVisible()) obstacles.others.push_back(TurnedBounds(item));
  return obstacles;
}

void CGamePlayerBoard::ClearChatFaces() {
  // Unlinks the faces before they are destroyed, so the text canvas keeps no child that is gone.
  if (chatText) chatText->RemoveAllChildren();
  for (CEngineObject* face : chatFaces) DestroyObject(face, true);
  chatFaces.clear();
  chatFaces.shrink_to_fit();
}

// Expects the font to be set on chatText already, as ShowPlayerChat does, because the character
// widths are measured in that font. A separate renderer measures one sample of each kind, and the
// layout uses these two widths for the whole text.
void CGamePlayerBoard::LayoutChatText(const char* text) {
  if (!chatText) return;
  chatText->SetSpacing(0, 0);
  // The widths of a two-byte and a one-byte character in the text's font.
  TextStyle format{};
  chatText->GetTextFormat(&format);
  CTextRenderer renderer;
  renderer.CreateGlyphBitmap();
  renderer.RecreateFont(&format);
  int32_t wide = 0, narrow = 0;
  renderer.MeasureTextSize(0, 0, "我", &wide, nullptr);
  renderer.MeasureTextSize(0, 0, "w", &narrow, nullptr);
  BoardChatSink sink(this);
  // Seat 3 gets 59 instead of 34, the same shift of 25 that plain text has there.
  LayoutChatTokens(text ? text : "", 30, position_ == 3 ? 59 : 34, wide, narrow, sink);
}

void CGamePlayerBoard::DrawChatRun(std::string_view run, int32_t& x, int32_t& y,
                                   int32_t wide_width, int32_t narrow_width, int32_t tall) {
  // The sink draws on chatText without testing it. The leading :: below picks the free function,
  // which this method's own name would otherwise hide. The position is passed by reference, so the
  // caller sees how far the run went.
  if (!chatText) return;
  BoardChatSink sink(this);
  ::DrawChatRun(run, x, y, wide_width, narrow_width, tall, sink);
}

// Answers false when the picture is missing, the face does not fit or its image cannot be created;
// in these cases nothing is added to the canvas or the list.
bool CGamePlayerBoard::PlaceChatFace(const std::string& picture, int32_t& x, int32_t& y) {
  if (!chatText) return false;
  const ImageFrameRecord record = LoadTablePicture(this, picture.c_str(), 0);
  if (!record.image) return false;
  int32_t cx = 0, cy = 0;
  if (!FitChatFace(x, y, chatText->GetLeft(), chatText->GetTop(), chatText->GetBottom(), &cx,
                   &cy))
    return false;
  CImageObject* face = CreateImage(&record);
  if (!face) return false;
  // The canvas is the parent, but chatFaces is what ClearChatFaces destroys from, so a face must
  // be entered in both.
  chatText->AddChild(face, kChatFaceLink);
  face->SetZ(chatText->GetZAbove());
  face->MoveTo(cx, cy);
  // The one-time effects pass 1 where this passes the largest value, so the face keeps moving
  // while the bubble is shown.
  StartFrameAnimation(face, 0, 0xFFFFFFFF, 0, 0, nullptr);
  chatFaces.push_back(face);
  // Moves the text position on by one cell, so the next character or face starts beside this one.
  x += kChatFaceCell;
  return true;
}
