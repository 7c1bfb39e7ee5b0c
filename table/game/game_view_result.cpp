// The end of a game: the finish badges and lines, every hand uncovered, the
// gains in the chat box and the result board with its two team blocks; the
// standoff after three games without a bid; closing the board into the
// next game.
#include <cstdio>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/glyph_text_control.h"
#include "shell/advert_bar_services.h"
#include "shell/truncate_with_ellipsis.h"
#include "table/game/game_app.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"
#include "table/game/result_board.h"
#include "net/markup_escape.h"
#include "table/game/view_helpers.h"

namespace {

// The sweep badge goes one above this, at 60001, and the buttons take the board's own GetZAbove(),
// so a change here moves the whole group together.
constexpr double kResultDepth = 60000.0;
// BuildResultBoard sizes the canvas from this picture in either kind of room; ShowResultBoard only
// picks which of the two pictures is drawn on it.
constexpr const char* kResultPicture = "结算框没银子";
constexpr const char* kSilverResultPicture = "游戏结果框";
constexpr const char* kResultOkPicture = "结果框确定";
constexpr const char* kResultClosePicture = "结果框关闭";
constexpr const char* kSweepPicture = "串三户";
constexpr uint32_t kEventDragResult = 80000107;
constexpr uint32_t kThreeTickMs = 1000;

}  // namespace

// Null until BuildResultBoard has made the board, so callers test the result before drawing.
CCanvasObject* CGameView::ResultCanvas() { return dynamic_cast<CCanvasObject*>(ResultBoard); }

CButtonControl* CGameView::ResultOkButton() {
  // BuildResultBoard leaves this slot unset for an onlooker, whose button is kept in
  // LookerOkButton; null is a normal answer here.
  return dynamic_cast<CButtonControl*>(ResultObjects[kResultOk]);
}

CImageObject* CGameView::ResultBadge() {
  return dynamic_cast<CImageObject*>(ResultObjects[kResultBadge]);
}

GameOverRecord CGameView::GameOver() {
  CGameTableState* state = TableState();
  // Without a table state the callers get a default record, so they read it with no null check of
  // their own.
  return state ? GameOverRecord(state->GetResultsBlock(), kResultsBytes) : GameOverRecord();
}

void CGameView::RefreshRanking() {
  CGameApp* app = GetApp();
  // With no ranking text held there is nothing to refresh, and the advert bar is not even looked
  // up.
  if (!app || app->rankingText.empty()) return;
  if (auto* bar = dynamic_cast<CAdvertBarServices*>(FindObjectByName(kAdvertBarName)))
    bar->SendPageCommand("刷新排名");
}

void CGameView::UncoverRemainingCards(const GameOverRecord& record) {
  // ChairCount is the table's size and kOverChairs the record's; both bound the loop so that
  // neither is read past its end.
  for (int32_t chair = 0; chair < ChairCount && chair < kOverChairs; ++chair) {
    // A chair's codes are shown only when every one of them is a card or empty.
    if (record.RemainingCardsValid(chair))
      ShowChairCards(chair, record.RemainingCards(chair), kOverRemainingPerChair);
    else
      WriteGameLog("game over: remaining cards of chair %d refused", chair);
    // A hand that is empty has no card to lay out again: its board only
    // shows that it holds none.
    if (CountCards(chair, kCardInHand) == 0)
      ShowRestCardCount(chair, 0);
    else
      LayoutHandOfChair(chair);
  }
}

// Shared by a finished game and a standoff; both call it before they touch boards or hands, so no
// clock or turn button stays up over the uncovered cards.
void CGameView::StopTable() {
  CGameApp* app = GetApp();
  if (app && !IsLooker()) app->FlashMainWindow();
  // The wait before the next lead may still run when the last play ended
  // the game: no turn follows, so no clock comes back after it.
  CancelNextTurn();
  StopClock();
  HideTurnButtons();
  HidePhaseControls(0);
  ShowSortButtons(0);
}

// ---- the end of a game --------------------------------------------------------------------

void CGameView::ShowFinishOrder() {
  CGameApp* app = GetApp();
  if (!app) return;
  const GameOverRecord record = GameOver();
  // AutoTakeDeposit sets this again once RunAutoDeposit reports enough silver, so each finished
  // game calls for a new check.
  DepositChecked = 0;
  // Only this one mismatch counts: robot mode still engaged while AutoPlayOn is already clear. The
  // button's own handler deals with it.
  if (!AutoPlayOn && AutoPlayEngaged) OnAutoPlayButton();
  StopTable();

  for (int32_t chair = 0; chair < ChairCount; ++chair) {
    auto* board = dynamic_cast<CGamePlayerBoard*>(BoardOfChair(chair));
    if (!board) continue;
    board->ShowPassMark(0);
    board->ShowGiveUpMark(0);
    // A player whose badge came during play has had the line then; a place
    // outside 1..6 names no rank to announce.
    const int32_t place = record.FinishPlace(chair);
    // Read before ShowFinishBadge is called, since the badge's visibility is the only sign that
    // the line was already written. A player who came third during play has a visible badge and
    // gets no second line.
    const bool shown = board->finishBadge && board->finishBadge->IsVisible();
    if (!shown && place >= 1 && place <= 6) {
      board->ShowFinishBadge(place, 0);
      app->ShowSystemText(FinishLine(app->GetChairUserName(chair), place).c_str());
    }
    board->HideMark();
  }

  UncoverRemainingCards(record);
  const bool silver = app->IsSilverRoom();
  const int32_t own = OwnChair();
  for (int32_t chair = 0; chair < ChairCount && chair < kOverChairs; ++chair) {
    // The amount and its unit hang on the same flag: silver with 两 in a silver room, points with 分
    // elsewhere. Change one and the other must follow.
    const int32_t gain = silver ? record.SilverChange(chair) : record.ScoreChange(chair);
    const int32_t colour = chair == own ? kOwnGainColour : kOtherGainColour;
    app->ShowSystemText(
        GainLine(colour, app->GetChairUserName(chair), gain, silver ? "两" : "分").c_str());
  }
  app->ShowSystemText("\r\n");
  app->ShowSystemText("\r\n");
  app->ShowSystemText(" <c=0><size=14>===本局结束===\r\n");
  ShowResultBoard();
  RefreshRanking();
}

// A standoff opens no result board, so the start button is offered right here instead of when a
// board is closed.
void CGameView::OnStandoff() {
  CGameApp* app = GetApp();
  if (!app) return;
  const GameOverRecord record = GameOver();
  StopTable();
  const int32_t chair = record.StandoffChair();
  // A chair outside the record's range skips only the lines and marks that name a player; the
  // notice, the uncovered hands and the start button still follow.
  if (chair >= 0 && chair < kOverChairs) {
    HideBoardEffects();
    app->ShowSystemText(MarkupLine(" <z=tv系统通知><c=%d> %s<>不叫\r\n", int(kOwnGainColour),
                                   app->GetChairUserName(chair))
                            .c_str());
    ShowBidWord(chair, 1, 0, 0);
  }
  app->ShowSystemText(" <z=tv系统通知> 连续3次无人叫分，可以退出游戏，或点击开始继续游戏！\r\n");
  UncoverRemainingCards(record);
  for (int32_t c = 0; c < ChairCount; ++c)
    if (CPlayerBoard* board = BoardOfChair(c)) board->HideMark();
  PlaySound("Snd_standoff", 1, nullptr);
  RefreshRanking();
  if (!IsLooker()) ShowStartButton();
}

// ---- the result board ---------------------------------------------------------------------

CButtonControl* CGameView::NewResultButton(CCanvasObject* board, const char* picture_name,
                                           double x, double y) {
  auto* button = new CButtonControl;
  AddObject(button);
  // A button that did not attach still belongs to this function and is deleted here; once attached
  // it must not be.
  if (!button->IsAttached()) {
    delete button;
    return nullptr;
  }
  const ImageFrameRecord picture = LoadResource(picture_name, 0);
  // OK and close send the same event, so both buttons end in the same handling.
  const ControlNotifyRecord notify{GetId(), kViewEventCloseResult, 0, 0};
  button->Create(&picture, &notify, 0, 4);
  button->MoveTo(x, y);
  button->SetZ(board->GetZAbove());
  button->SetSound(1, "SndTouchButton");
  button->SetSound(2, "SndHitButton");
  // Linked as a child, the button follows when ShowResultBoard later moves and shows the board;
  // its place is therefore worked out from where the board stands now.
  board->AddChild(button, kChildLink);
  return button;
}

void CGameView::BuildResultBoard() {
  // The board is built once and kept: closing only hides it, and the next game draws on the same
  // canvas.
  if (ResultBoard) return;
  const ImageFrameRecord picture = LoadResource(kResultPicture, 0);
  CCanvasObject* board = CreateCanvas(picture.image ? picture.width : 0,
                                      picture.image ? picture.height : 0, kColourKey);
  if (!board) return;
  board->SetColourKey(kColourKey);
  board->SetTopmost();
  board->SetZ(kResultDepth);
  board->AddListener(ORVALIS_EVENT_LDRAG_MOVE, GetId(), kEventDragResult, 0, 0);
  ResultBoard = board;

  // GetX() is the point MoveTo sets, which ShowResultBoard puts at the middle of the view; the
  // close button is measured from the left edge instead.
  CButtonControl* ok = NewResultButton(board, kResultOkPicture, board->GetX(), board->GetTop() + 287);
  // An onlooker's board has the button, but the view does not keep it.
  if (!IsLooker())
    ResultObjects[kResultOk] = ok;
  else
    LookerOkButton = ok;
  ResultCloseButton =
      NewResultButton(board, kResultClosePicture, board->GetLeft() + 474, board->GetTop() + 20);

  const ImageFrameRecord sweep = LoadResource(kSweepPicture, 0);
  if (CImageObject* badge = CreateImage(&sweep)) {
    badge->SetTopmost();
    badge->SetZ(board->GetZ() + 1);
    // Stays hidden until ShowResultBoard finds a sweep to mark.
    badge->Hide();
    board->AddChild(badge, kChildLink);
    ResultObjects[kResultBadge] = badge;
  }
}

void CGameView::ShowResultBoard() {
  CGameApp* app = GetApp();
  if (!app) return;
  BuildResultBoard();
  CCanvasObject* board = ResultCanvas();
  if (!board) return;
  const GameOverRecord record = GameOver();
  const bool silver = app->IsSilverRoom();
  CButtonControl* ok = ResultOkButton();
  // The OK panel is on only while no game is playing; with one running, closing the board would
  // lead to no start button anyway.
  if (ok) ok->ShowPanel(!app->IsGamePlaying());

  // The canvas still holds the previous game's rows, so it is wiped before the background goes on.
  board->Clear();
  const ImageFrameRecord back = LoadResource(silver ? kSilverResultPicture : kResultPicture, 0);
  board->DrawImage(&back, 0, 0, -1, -1, 0, 1.0);

  CImageObject* badge = ResultBadge();
  bool badge_shown = badge && badge->IsVisible();
  const int32_t own = OwnChair();
  // Names are cut at this edge, which depends on the badge's width; without a badge the width
  // counts as 0.
  const int32_t name_right =
      ResultNameRight(silver, badge ? int32_t(badge->GetWidth()) : 0);
  for (const ResultRow& row : ResultRows(own)) {
    board->SetFont(kResultNameFont, 400, "宋体");
    board->SetTextColour(row.own ? kResultOwnColour : kResultOtherColour, 1.0);
    const POINT name_at = ResultNamePoint(silver, row);
    NameBox box;
    box.left = name_at.x;
    box.right = name_right;
    box.top = name_at.y;
    DrawName(*board, app->GetChairUserName(row.chair), box);
    // A silver room prints silver and score on every row. Otherwise only the row numbered 1 prints
    // a score, so a block shows one figure and not one per player.
    if (silver) {
      const int32_t y = ResultValueY(row);
      board->DrawText(kResultSilverX, y, ResultValueText(record.SilverChange(row.chair)).c_str());
      board->DrawText(kResultScoreX, y, ResultValueText(record.ScoreChange(row.chair)).c_str());
    } else if (row.number == 1) {
      const std::string text = ResultValueText(record.ScoreChange(row.chair));
      const POINT at = ResultScorePoint(row, text);
      board->DrawText(at.x, at.y, text.c_str());
    }
    const int32_t place = record.FinishPlace(row.chair);
    // The badge needs a sweep and a first row whose player placed 1 to 3: place 2 moves it beside
    // that block, place 4 leaves it alone.
    if (badge && record.Sweep() && row.number == 1 && place >= 1 && place <= 3) {
      const POINT at = ResultBadgePoint(silver, row.own);
      badge->MoveTo(board->GetLeft() + at.x, board->GetTop() + at.y);
      badge_shown = true;
    }
  }
  // Drops the state left from an earlier board: a badge visible after one sweep must not stay for
  // a game without one.
  if (!record.Sweep()) badge_shown = false;

  DrawNextBase(board, record, silver);
  // An own chair outside the record counts as a gain of 0, and 0 plays the losing sound, since
  // only a gain above 0 wins.
  const int32_t own_gain = own >= 0 && own < kOverChairs ? record.ScoreChange(own) : 0;
  PlaySound(own_gain > 0 ? "Snd_win" : "Snd_lose", 1, nullptr);

  RECT r;
  GetViewRect(&r);
  board->MoveTo(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
  Redraw(board, true);
  // Showing the board shows its children: the badge takes its state after it.
  Redraw(badge, badge_shown);
  // Must come after the board is shown, because that shows its children and would bring these
  // buttons back.
  if (record.NoButtons()) {
    Redraw(ok, false);
    // An onlooker's OK too: such results leave nothing to confirm.
    Redraw(LookerOkButton, false);
    Redraw(ResultCloseButton, false);
  }

  // A counter still running from an earlier board would tick twice.
  if (ThreeTickAction) CancelAction(ThreeTickAction);
  // OnThreeTickTimer takes one off per tick and cancels itself on the tick that finds 0, so a
  // start of n lasts n + 1 ticks.
  ThreeTickCounter = kThreeTickStart;
  const EngineEvent tick{GetId(), kGameEventThreeTick, 0, 0};
  ThreeTickAction = StartEventAction(kThreeTickMs, 0, &tick);
  KeepChatBubblesClear();
}

void CGameView::DrawNextBase(CCanvasObject* board, const GameOverRecord& record, bool silver) {
  const ImageFrameRecord label = LoadResource(silver ? "下局基础银" : "下局基础分", 0);
  board->DrawImage(&label, silver ? 8 : 44, silver ? 280 : 276, -1, -1, 0, 1.0);
  const int32_t x = silver ? 102 : 138, y = silver ? 280 : 276;
  // An int32_t prints in at most 11 characters and the unit adds a few bytes, so 32 is enough.
  char text[32];
  // The base score board's digits are used while that board exists, and the unit is written with
  // them: a silver base of 20 reads 20两. The fallback pen writes the bare 20, and outside silver
  // rooms takes ScoreRoomBase() instead of NextBase().
  if (auto* digits = dynamic_cast<CGlyphTextControl*>(BaseScoreObjects[kBaseDigits]);
      BaseScoreBoard() && digits) {
    std::snprintf(text, sizeof text, silver ? "%d两" : "%d分", record.NextBase());
    digits->DrawText(board, x, y, text, GLYPH_ANCHOR_LEFT);
  } else if (auto* pen = dynamic_cast<CGlyphTextControl*>(FindObjectByName("DigitPen2"))) {
    std::snprintf(text, sizeof text, "%d", silver ? record.NextBase() : record.ScoreRoomBase());
    pen->DrawText(board, x, y, text, GLYPH_ANCHOR_LEFT);
  }
}

void CGameView::OnCloseResultButton() {
  Redraw(ResultBoard, false);
  CGameApp* app = GetApp();
  // During a running game closing only hides the board; ready marks and the start button belong to
  // the wait between games.
  if (!app || app->IsGamePlaying()) return;
  // Despite its name this runs on each close outside a game, not only after a lost connection.
  OnConnectionLost();
  CGameTableState* state = TableState();
  for (int32_t chair = 0; chair < ChairCount; ++chair) {
    CPlayerBoard* board = BoardOfChair(chair);
    if (!board) continue;
    // Chairs may have emptied while the board was up: an empty one loses its board's player, a
    // taken one shows whether it is ready.
    if (!app->IsChairTaken(chair))
      board->Detach();
    else if (state && state->IsChairReady(chair))
      board->ShowReady();
    else
      board->HideReady();
  }
  if (IsLooker()) return;
  // Has to precede the countdown below, since ShowStartCountdown does nothing while the start
  // button is not visible. In robot mode neither appears.
  if (!AutoPlayEngaged) ShowStartButton();
  const bool game_on = state && state->IsPhaseFlag1();
  if (app->HasOption40() && app->HasOption80() && !game_on && !AutoPlayEngaged) {
    if (CountdownTickAction) {
      CancelAction(CountdownTickAction);
      CountdownTickAction = 0;
    }
    // ShowStartCountdown reads CountdownSeconds and gives up at 0 or less, so the time is worked
    // out first.
    ComputeStartCountdown();
    ShowStartCountdown();
  }
}
