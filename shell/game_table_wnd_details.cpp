// The table window's player details: the detail board of a user record or
// of a match player record, where it stands (beside a point, or beside the
// user list and held), its hover fade, the hall's user card, and the
// character pictures the boards and boxes show.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/widgets/button_control.h"
#include "net/game_channel.h"
#include "platform/cursor.h"
#include "platform/window.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"
#include "shell/hall_messages.h"
#include "shell/match_player_record.h"
#include "shell/platform_helpers.h"
#include "shell/truncate_with_ellipsis.h"

namespace {

// Draws one shared detail board for whichever player is asked about and decides where it stands
// and when it fades. A click on a player's board ends in a request to the hall window, or offline
// in a board drawn from the UserRecord; in match mode the chair's record is drawn instead. The
// drawing methods set shownUserId and characterId1, which the fade, the character shop button and
// later requests rely on. They only paint, and LayoutUserListBar or ShowSmallPlayerBoard then
// places and shows the board. While detailBoardHold is set, the mouse entering or leaving the
// board does not fade it.
constexpr const char* kDetailPicture = "bit_playerdetail";
constexpr double kDetailDepth = 70000.0;
// The character picture of the boards: size kind 3, at (10, 10), 135 x 270.
constexpr int32_t kBoardPictureKind = 3;
constexpr int32_t kPictureX = 10, kPictureY = 10, kPictureW = 135, kPictureH = 270;
constexpr uint32_t kHeadingColour = 0x38D8E6;
constexpr uint32_t kFirstColour = 0x5BE8D6;
constexpr uint32_t kLineColour = 0xCDECD1;
// Kept clear between a line's end and the board's right edge (its frame).
constexpr int32_t kBoardTextMargin = 14;
// The hover fade's step.
constexpr double kFadeStep = 0.2;

void SetBoardFont(CCanvasObject* board, int32_t size, int32_t weight, uint32_t colour) {
  board->SetFont(size, weight, "宋体");
  board->SetTextColour(colour, 1.0);
}

// A field's text up to its NUL or its end.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  // The field may fill its array without a NUL, so the length is bounded by N.
  return std::string(field, strnlen(field, N));
}

// "a/games x 100" with two decimals (single precision), or `none` for no games.
std::string Rate(int32_t part, int64_t games, const char* none) {
  // Zero games returns the caller's text and avoids a division by 0. For example, 3 wins in 8
  // games give "37.50%".
  if (games == 0) return none;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", double(float(part) / float(games) * 100.0f));
  return text;
}

}  // namespace

// ---- the board ------------------------------------------------------------------

CButtonControl* CGameTableWnd::AddBoardButton(CEngineObject* board, const char* picture,
                                              const EngineEvent& notify, double x, double y,
                                              uint32_t flags, bool sounds) {
  // The button is registered with the window, then linked to the board as a child. It is placed in
  // the same coordinates as the board and 0.1 above its depth, so the board must already have its
  // position and depth.
  auto* button = new CButtonControl;
  AddObject(button);
  const ImageFrameRecord frame = LoadResource(picture, 0);
  button->Create(&frame, &notify, flags, 0);
  if (sounds) {
    button->SetSound(1, "SndTouchButton");
    button->SetSound(2, "SndHitButton");
  }
  button->MoveTo(x, y);
  button->SetZ(board->GetZ() + 0.1);
  board->AddChild(button, CONTROL_BODY_LINK);
  return button;
}

CCanvasObject* CGameTableWnd::DetailBoard(bool match) {
  // The board is built once and then reused, so the first call's match value settles its hover
  // listeners and the shop button's place. If the picture or the canvas is not available, nothing
  // is stored and the next call tries again.
  if (detailBoard) return detailBoard;
  const ImageFrameRecord picture = LoadResource(kDetailPicture, 0);
  if (!picture.image) return nullptr;
  CCanvasObject* board = CreateCanvas(picture.width, picture.height, kFrameKeyColour);
  if (!board) return nullptr;
  detailBoard = board;
  board->SetColourKey(kFrameKeyColour);
  board->SetZ(kDetailDepth);
  board->SetDraggable(true);
  const uint32_t self = GetId();
  board->AddListener(ORVALIS_EVENT_RBUTTON_CLICK, self, kTableEventDetailClosed, 0, 0);
  if (match) {
    board->AddListener(ORVALIS_EVENT_MOUSE_ENTER, self, kTableEventDetailEntered, 0, 0);
    board->AddListener(ORVALIS_EVENT_MOUSE_LEAVE, self, kTableEventDetailLeft, 0, 0);
  }
  const ImageFrameRecord cross = LoadResource("btn_redcrossEx", 0);
  const double cross_half = cross.image ? cross.width / 2.0 : 0.0;
  AddBoardButton(board, "btn_redcrossEx", EngineEvent{self, kTableEventDetailClosed, 0, 0},
                 board->GetRight() - cross_half - 10, board->GetTop() + 19, 0, true);
  detailShopButton = AddBoardButton(board, "btn_buycharacter", EngineEvent{self, kTableEventCharacterShop, 0, 0},
                 match ? board->GetLeft() + 75 : board->GetX(), board->GetTop() + 290, 0, true);
  board->SetTopmost();
  return board;
}

// Only plain text is shortened. Markup is drawn as given, so the caller has to check beforehand
// that it fits. On a board 400 pixels wide, text at x 145 has 400 - 145 - 14 = 241 pixels.
void CGameTableWnd::DrawBoardLine(CCanvasObject* board, int32_t x, int32_t y, const char* text,
                                  bool markup) {
  if (!text) return;
  // A line stops inside the board's frame: a longer one ends in dots.
  const int64_t room = int64_t(board->GetPixelWidth()) - x - kBoardTextMargin;
  if (markup)
    board->DrawText(x, y, text);
  else
    board->DrawPlainText(x, y, FitWithEllipsis(*board, text, room).c_str());
}

void CGameTableWnd::DrawCharacterPicture(CCanvasObject* board, int32_t character) {
  // GetPictureFile has already tried character 0, so an empty key means there is nothing to draw
  // and the picture's place stays as the background left it.
  const std::string key = GetPictureFile(character, kBoardPictureKind);
  if (key.empty()) return;
  const ImageFrameRecord picture = LoadResource(key.c_str(), 0);
  if (picture.image) board->DrawImage(&picture, kPictureX, kPictureY, kPictureW, kPictureH, 0, 1.0);
}

void CGameTableWnd::ShowPlayerDetail(const uint8_t* bytes) {
  if (!bytes) return;
  UserRecord user;
  // The bytes carry no length: the caller must supply a whole UserRecord. Copying it out avoids
  // any demand on the alignment of the source.
  std::memcpy(&user, bytes, sizeof user);
  // Set before the board is fetched, so the ids change even when no board can be made.
  shownUserId = user.userId;
  characterId1 = user.state;
  CCanvasObject* board = DetailBoard(false);
  if (!board) return;
  board->Clear();
  const ImageFrameRecord back = LoadResource(kDetailPicture, 0);
  board->DrawImage(&back, 0, 0, -1, -1, 0, 1.0);

  SetBoardFont(board, 14, 700, kHeadingColour);
  DrawBoardLine(board, 195, 46, FieldText(user.nickname).c_str());

  char silver[64], wealth[64], score[64], level[64], title[16] = {};
  std::snprintf(silver, sizeof silver, "   银 子 ： %d 两", int(user.silver));
  std::snprintf(wealth, sizeof wealth, "财富等级 ： %s", GetWealthTitle(user.silver, title));
  std::snprintf(score, sizeof score, "   积 分 ： %d", int(user.score));
  std::snprintf(level, sizeof level, "   级 别 ： %s", FieldText(user.levelName).c_str());
  // In a silver room the silver and wealth lines come first, otherwise the score and level lines;
  // the other pair follows in the ordinary line colour.
  const bool silver_first = app_ && app_->IsSilverRoom();
  const char* first[2] = {silver_first ? silver : score, silver_first ? wealth : level};
  const char* second[2] = {silver_first ? score : silver, silver_first ? level : wealth};

  // Widened to 64 bits before adding, so large counts cannot overflow the sum.
  const int64_t games = int64_t(user.wins) + user.losses + user.draws;
  char lines[7][64];
  std::snprintf(lines[0], 64, "   经 验 ： %d", int(GetUserExperience(user)));
  std::snprintf(lines[1], 64, "断 线 率 ： %s",
                Rate(GetUserDisconnects(user), games, "0.00%").c_str());
  std::snprintf(lines[2], 64, "   网 速 ： %d", int(GetUserNetSpeed(user)));
  std::snprintf(lines[3], 64, "   赢 局 ： %d", int(user.wins));
  std::snprintf(lines[4], 64, "   输 局 ： %d", int(user.losses));
  std::snprintf(lines[5], 64, "   和 局 ： %d", int(user.draws));
  std::snprintf(lines[6], 64, "   胜 率 ： %s", Rate(user.wins, games, "100%").c_str());

  // Eleven lines, 18 pixels apart; the room's own currency leads in its colour.
  int32_t y = 70;
  // y is captured by reference and moves on with each call, so the three loops below continue one
  // column from 70 down to 250.
  const auto line = [&](const char* text) {
    DrawBoardLine(board, 145, y, text);
    y += 18;
  };
  SetBoardFont(board, 12, 400, kFirstColour);
  for (const char* text : first) line(text);
  board->SetTextColour(kLineColour, 1.0);
  for (const char* text : second) line(text);
  for (const char* text : lines) line(text);

  DrawCharacterPicture(board, user.state);
}

void CGameTableWnd::ShowMatchPlayerDetail(const uint8_t* bytes, uint32_t length) {
  // A record that cannot be read leaves the board and the shown ids as they were.
  const std::optional<MatchPlayerRecord> record = ReadMatchPlayerRecord(bytes, length);
  if (!record) return;
  const MatchPlayerRecord& r = *record;
  shownUserId = int32_t(r.userId);
  characterId1 = r.character;
  CCanvasObject* board = DetailBoard(true);
  if (!board) return;
  board->Clear();
  const ImageFrameRecord back = LoadResource(kDetailPicture, 0);
  board->DrawImage(&back, 0, 0, -1, -1, 0, 1.0);
  DrawCharacterPicture(board, r.character);

  SetBoardFont(board, 14, 700, kHeadingColour);
  DrawBoardLine(board, 190, 45, FieldText(r.nickname).c_str());

  SetBoardFont(board, 12, 400, kLineColour);
  ImageFrameRecord grade = LoadResource("bit_Duan", 0);
  // The grade picks a frame of the picture. A negative grade, or one past the last frame, draws no
  // picture; a picture of 10 frames accepts 0 to 9.
  if (grade.image && r.grade >= 0 && uint32_t(r.grade) < grade.image->frames) {
    grade.frame = r.grade;
    board->DrawImage(&grade, 205, 65, -1, -1, 0, 1.0);
  }
  const int64_t games = int64_t(r.wins) + r.losses + r.draws;
  char points[32], wins[16], losses[16], draws[16], tally[96];
  std::snprintf(points, sizeof points, "%d/%d", int(r.gradePoints), int(r.nextGradePoints));
  std::snprintf(wins, sizeof wins, "%d", int(r.wins));
  std::snprintf(losses, sizeof losses, "%d", int(r.losses));
  std::snprintf(draws, sizeof draws, "%d", int(r.draws));
  std::snprintf(tally, sizeof tally, "<c=%d>%d胜<c=%d>%d负<c=%d>%d平", 255, int(r.matchWins),
                65280, int(r.matchLosses), 1892862, int(r.matchDraws));
  const std::string rate = Rate(r.wins, games, "100%");
  struct Row {
    int32_t y;
    const char* label;
    const char* value;  // none: the grade picture
  };
  // The rows hold pointers into the local buffers and into rate, which must all outlive the
  // drawing loop.
  const Row rows[] = {{70, "段位", nullptr},     {100, "段位分", points}, {130, "赢", wins},
                      {150, "输", losses},       {170, "和", draws},      {190, "胜率", rate.c_str()},
                      {220, "本场", tally}};
  // The coloured tally when it fits the board, else its plain words cut.
  char plain_tally[64];
  std::snprintf(plain_tally, sizeof plain_tally, "%d胜%d负%d平", int(r.matchWins),
                int(r.matchLosses), int(r.matchDraws));
  // The width is estimated from the words without their colour tags, against the same room
  // DrawBoardLine would leave at x 205. If they are too wide, the plain version is drawn, because
  // that one can be cut.
  const bool tally_fits =
      board->EstimateTextWidth(plain_tally) <= board->GetPixelWidth() - 205 - kBoardTextMargin;
  for (const Row& row : rows) {
    DrawBoardLine(board, 155, row.y, row.label);
    // This compares addresses, not text: it picks out the row whose value is the tally buffer
    // itself.
    if (row.value == tally)
      DrawBoardLine(board, 205, row.y, tally_fits ? tally : plain_tally, tally_fits);
    else if (row.value)
      DrawBoardLine(board, 205, row.y, row.value);
  }
}

// ---- where the board stands ----------------------------------------------------

void CGameTableWnd::PlaceDetailBoard(double x, double y) {
  // The callers have checked that detailBoard exists. Full alpha is restored because an earlier
  // fade may have left the board partly or wholly transparent.
  detailBoard->SetZ(kDetailDepth);
  detailBoard->Show();
  detailBoard->SetAlpha(1.0);
  detailBoard->MoveTo(x, y);
  detailBoard->Invalidate();
}

void CGameTableWnd::LayoutUserListBar(int32_t /*user_id*/, int32_t hold) {
  // The hold is stored even without a board. The board stands against the right edge of the game
  // view.
  detailBoardHold = hold;
  if (!detailBoard) return;
  const RECT r = GameViewArea();
  const double half_w = detailBoard->GetWidth() / 2, half_h = detailBoard->GetHeight() / 2;
  const double x = r.right - half_w;
  double y = r.top + (r.bottom - r.top) / 3.0;
  // The board's top lines up with the list's top unless that would push it past the bottom. With
  // the list at 100, a half height of 150 and a bottom of 600, y is min(250, 450) = 250.
  if (CEngineObject* list = FindObjectByName("UserListBar"))
    y = std::min(list->GetTop() + half_h, r.bottom - half_h);
  PlaceDetailBoard(x, y);
}

void CGameTableWnd::ShowSmallPlayerBoard(int32_t /*user_id*/, int32_t x, int32_t y) {
  if (!detailBoard) return;
  const RECT r = GameViewArea();
  const double half_w = detailBoard->GetWidth() / 2, half_h = detailBoard->GetHeight() / 2;
  const ImageFrameRecord small = LoadResource("PlayerBoardSmall", 0);
  const double m = small.image ? small.height : 0;
  // The board opens from the point towards the middle of the view. In an 800 x 600 view at the
  // origin, with a 300 x 300 board and a margin of 20, the point (700, 590) gives (550, 440), and
  // the limit 600 - 150 - 20 lowers y to 430. If the view is too low for both vertical limits, the
  // top one wins.
  double bx = x > (r.left + r.right) / 2.0 ? x - half_w : x + half_w;
  double by = y > (r.top + r.bottom) / 2.0 ? y - half_h : y + half_h;
  by = std::max(std::min(by, r.bottom - half_h - m), r.top + half_h + m);
  bx = std::max(bx, r.left + half_w + m);
  PlaceDetailBoard(bx, by);
}

bool CGameTableWnd::IsShowingUserDetail(int32_t user_id) {
  return detailBoard && detailBoard->IsVisible() && shownUserId == user_id;
}

// ---- clicks, hover and the server's answer -----------------------------------

void CGameTableWnd::OnPlayerBoardClicked(int32_t user_id, int32_t /*x*/, int32_t /*y*/) {
  if (!app_) return;
  // At a random table a player may open only their own details; a looker is not held to this.
  if (app_->IsRandomTableRoom() && !app_->IsSelfLooker() &&
      user_id != app_->GetCommandLine().userId)
    return;
  if (!app_->IsMatchMode()) {
    ShowUserInfo(user_id, 1);
    return;
  }
  // A user without a chair has no match record, so the shown ids are cleared and the board is
  // hidden rather than left showing someone else.
  const ChairRecord* chair = app_->FindChairInfo(user_id);
  if (!chair) {
    shownUserId = characterId1 = -1;
    if (detailBoard) {
      detailBoard->Hide();
      detailBoard->Invalidate();
    }
    return;
  }
  // The chair is turned into the same record the server's bytes are read into, so both sources
  // share one drawing path.
  const MatchPlayerRecord record = MakeMatchPlayerRecord(*chair);
  ShowMatchPlayerDetail(reinterpret_cast<const uint8_t*>(&record), sizeof record);
}

// Fades the board out at once, but only while it still shows this user, so a late leave event
// cannot remove another player's details. Running actions are cancelled first, so that a fade-in
// does not work against it. From full alpha, steps of 0.2 take about five to reach 0, and the hide
// event is handed to the pulse for its end.
void CGameTableWnd::StartDelayedEvent(int32_t user_id) {
  if (!detailBoard || shownUserId != user_id) return;
  CancelActionsOf(detailBoard->GetId());
  const EngineEvent hide{detailBoard->GetId(), ORVALIS_EVENT_HIDE, 0, 0};
  StartAlphaPulse(detailBoard, -kFadeStep, 0.0, 0, &hide);
}

// Hides the board but keeps it for reuse; -1 stands for no user and no character.
void CGameTableWnd::ResetGameInfo() {
  shownUserId = -1;
  characterId1 = characterId2 = -1;
  detailBoardHold = 0;
  if (!detailBoard) return;
  CancelActionsOf(detailBoard->GetId());
  detailBoard->Hide();
  detailBoard->Invalidate();
}

void CGameTableWnd::OnDetailBoardEvent(const EngineEvent& event) {
  if (!detailBoard) return;
  switch (event.id) {
    case kTableEventPlayerBoardLeft: {
      // Onto the detail board itself: it stays.
      MouseState mouse;
      const uint32_t under = GetMouseState(&mouse) ? mouse.hover : 0;
      if (under && (under == detailBoard->GetId() || detailBoard->Contains(under))) return;
      StartDelayedEvent(int32_t(event.p1));
      return;
    }
    case kTableEventDetailEntered:
      if (detailBoardHold) return;
      // Cancels a fade-out already under way, then brings the alpha back up to 1.
      CancelActionsOf(detailBoard->GetId());
      StartAlphaPulse(detailBoard, kFadeStep, 1.0, 0, nullptr);
      return;
    case kTableEventDetailLeft: {
      if (detailBoardHold) return;
      const auto* at = reinterpret_cast<const MouseState*>(event.p2);
      // The pointer can leave the board for one of its child buttons and still be inside the
      // board's rectangle; that does not count as leaving. The right and bottom edges are outside.
      if (at && at->x >= detailBoard->GetLeft() && at->x < detailBoard->GetRight() &&
          at->y >= detailBoard->GetTop() && at->y < detailBoard->GetBottom())
        return;
      StartDelayedEvent(shownUserId);
      return;
    }
    case kTableEventDetailClosed:
      detailBoardHold = 0;
      detailBoard->Hide();
      detailBoard->Invalidate();
      return;
    default:
      return;
  }
}

void CGameTableWnd::RefreshMatchPlayers(const uint8_t* body, uint32_t length) {
  const std::optional<MatchPlayerRecord> record = ReadMatchPlayerRecord(body, length);
  if (!record) return;
  // Drawing comes first because it may create the board, which LayoutUserListBar needs in order to
  // place it. The hold of 1 keeps the board up when the mouse passes over and away.
  ShowMatchPlayerDetail(body, length);
  LayoutUserListBar(int32_t(record->userId), 1);
}

void CGameTableWnd::RequestMatchInfo() {
  // Asks only about a player whose board is on screen; an id of -1 means nobody is shown.
  if (!detailBoard || !detailBoard->IsVisible() || shownUserId < 0 || !app_) return;
  if (CGameChannel* channel = app_->GetGameChannel()) channel->Request201230(uint32_t(shownUserId));
}

// ---- the user card ---------------------------------------------------------------

void CGameTableWnd::ShowUserCardAtCursor() {
  // The 0 leaves the board standing while the hall is asked for the card.
  if (detailBoard && detailBoard->IsVisible() && shownUserId >= 0) ShowUserInfo(shownUserId, 0);
}

void CGameTableWnd::ShowUserInfo(int32_t user_id, int32_t hide_board) {
  if (!app_) return;
  // Offline, the board is drawn from the local user record and placed at the cursor, which must
  // first be converted from screen to client coordinates. Otherwise the hall window gets the
  // user's id and this window's handle, and without a hall window nothing is sent.
  if (app_->IsOffline()) {
    UserRecord* user = app_->FindUser(user_id);
    if (!user) return;
    ShowPlayerDetail(reinterpret_cast<const uint8_t*>(user));
    const plat::Point at = plat::screen_to_client(app_->GetMainWnd(), plat::cursor_pos());
    ShowSmallPlayerBoard(user_id, at.x, at.y);
    return;
  }
  if (hide_board && detailBoard) {
    detailBoard->Hide();
    detailBoard->Invalidate();
  }
  if (const plat::Hwnd hall = app_->GetHallWnd())
    plat::post_message(hall, kHallShowUser, app_->GetMainWnd(), uint32_t(user_id));
}

std::string GetCharacterPicture(int32_t character, int32_t kind) {
  COrvalisWnd* host = COrvalisWnd::FromHandle(plat::main_window());
  // The cast yields null when the main window's root is something other than the table window, and
  // the result is then empty.
  auto* wnd = host ? dynamic_cast<CGameTableWnd*>(host->GetRootObject()) : nullptr;
  return wnd ? wnd->GetPictureFile(character, kind) : std::string();
}
