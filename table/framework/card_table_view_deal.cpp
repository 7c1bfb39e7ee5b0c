// The card-table view's deal set-up and turn display: the deal header in the
// chat, the deal and table resets, the re-queue and end-of-game displays, the
// start of play, the own turn's buttons with the automatic pass, the turn
// clock, the sort-button bar, the remaining-card figures, the match standings
// and the game and match information panels.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/format_text.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "net/game_channel.h"
#include "rules/card_codes.h"
#include "shell/replay_wnd.h"
#include "shell/advert_bar_services.h"
#include "shell/card_game_app.h"
#include "shell/game_table_wnd.h"
#include "shell/hall_records.h"
#include "shell/tiny_global.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/hand_order.h"
#include "table/framework/play_search.h"
#include "table/framework/player_board.h"

namespace {

constexpr uint32_t kHeaderColour = 16711680;
constexpr const char* kTableDealLine = "\r\n<c=%d><size=16><第%d桌,第%d局>\r\n";
constexpr const char* kSilverLine = "\r\n<size=12>【第%d局】基础银：<c=255>%d<>两\r\n";
constexpr const char* kScoreLine = "\r\n<size=12>【第%d局】基础分：<c=255>%d<>分\r\n";
constexpr const char* kRoundLine = " <c=%d><size=16>淘汰赛第%s轮\r\n";
constexpr const char* kRefreshRanking = "刷新排名";

constexpr uint32_t kAutoPassMs = 1000;
constexpr uint32_t kClockPeriodMs = 1000;

// The information panels.
constexpr uint32_t kPanelKey = 0xFF00FF;
constexpr int32_t kPanelMargin = 10;
constexpr double kFadeStep = 0.1;
constexpr uint32_t kMatchTextColour = 8504723;
constexpr uint32_t kMatchNoteColour = 655045;
constexpr const char* kKnockoutSystem = "定局淘汰";
constexpr const char* kPanelFace = "宋体";

// Per-chair flag words follow the table play in the game state area; these
// bits mark a chair whose player is away.
constexpr int kChairFlagsWord = 1 + int(sizeof(CardCombination) / 4);
// Either bit is enough, because the test is for a non-zero result: a flag word of 0x20 alone
// counts as away.
constexpr int32_t kChairAwayBits = 0x8 | 0x20;

// Accepts null, so callers can pass controls or panels that were never created without testing
// them first.
void ShowAndRedraw(CEngineObject* object, bool show) {
  if (!object) return;
  if (show)
    object->Show();
  else
    object->Hide();
  object->Invalidate();
}

}  // namespace

// ---- the deal --------------------------------------------------------------------------------

void CCardTableView::ShowRoundHeader() {
  for (int32_t c = 0; c < ChairCount; ++c)
    if (CPlayerBoard* board = BoardOfChair(c)) board->HideCharacter();
  CCardGameApp* app = GetGameApp();
  if (!app) return;
  CTinyGlobal* state = GetAppGameData();
  const int deal = state ? state->GetGameNumber() : 0;
  // A replay prints no chat header but still goes through the deal reset and the panel below.
  if (!app->IsReplayMode()) {
    const int32_t round = app->GetMatchRound();
    // A match whose round is still below 1 gets the ordinary table and deal lines. From round 1
    // on, the single round line replaces both.
    if (!app->IsMatchMode() || round < 1) {
      ShowLine(FormatText(kTableDealLine, int(kHeaderColour), int(app->GetTableNo()), deal));
      if (app->IsSilverRoom())
        ShowLine(FormatText(kSilverLine, deal, state ? int(state->GetBaseSilver()) : 0));
      else
        ShowLine(FormatText(kScoreLine, deal, state ? int(state->GetBaseScore()) : 0));
    } else {
      ShowLine(FormatText(kRoundLine, 255, NumberToChineseWords(round).c_str()));
    }
  }
  ResetDeal();
  if (app->IsMatchMode())
    ShowMatchInfo();
  else
    ShowGameInfo();
  // The ranking refresh is the last step, so returning here for an empty match notice skips
  // nothing else.
  if (app->GetMatchNotice().empty()) return;
  if (auto* bar = dynamic_cast<CAdvertBarServices*>(FindObjectByName("AdvertBar")))
    bar->SendPageCommand(kRefreshRanking);
}

// Puts the deal's state back to its start: selection, hints, cards, turn marks and the clock
// action. Unlike ResetTable it leaves the buttons and the information panel alone, so
// ShowRoundHeader can call it and then draw the panel.
void CCardTableView::ResetDeal() {
  // Refreshed before anything else because the board and chair loops below are bounded by it.
  ChairCount = ChairTotal();
  DragAnchor = -1;
  RaisedCount = 0;
  LastSelectButton = 0;
  ClearCombination(&HintRecord);
  ClearCombination(&HintBackup);
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    CCardHandCtrl* card = Cards[i];
    if (!card) continue;
    card->Reset();
    // Set after Reset and before Draw, so a card starts the deal with its own index in Cards as
    // its row index.
    card->rowIndex = i;
    card->Draw();
  }
  // Boards is indexed by position, not by chair. Every position below the count is visited, so no
  // chair mapping is needed here.
  for (int32_t p = 0; p < ChairCount; ++p)
    if (Boards[p]) Boards[p]->ClearTurnState();
  for (int32_t c = 0; c < ChairCount; ++c)
    if (int32_t* entry = GetChairEntry(c)) entry[3] = 0;
  if (ClockAction) CancelAction(ClockAction);
  // The handle must go to zero together with the cancel. StartTurnClock and RestartClockTicks take
  // a non-zero value to mean a running clock, and the latter would start ticking again from a
  // stale one.
  ClockAction = 0;
}

// Clears what the table shows: cards, pictures, turn marks, result board, information panel and
// buttons. It does not touch the clock action or the hint records, which belong to ResetDeal and
// the turn methods.
void CCardTableView::ResetTable() {
  for (CCardHandCtrl* card : Cards) {
    if (!card) continue;
    card->state = cardtable::kPlaceHidden;
    card->Draw();
  }
  for (int32_t c = 0; c < ChairCount; ++c) {
    if (CPlayerBoard* board = BoardOfChair(c)) {
      board->HidePicture();
      board->ClearTurnState();
    }
  }
  ShowAndRedraw(ResultBoard, false);
  ShowAndRedraw(InfoPanel, false);
  HidePlayButtons();
  ShowSortButtons(0);
  InvalidateAll();
}

// Rebuilds the display of a game already under way from the state the application and the game
// data hold: hands first, then clock and turn, panel, sorting and buttons, and last the marks for
// players who are away.
void CCardTableView::RestoreTableDisplay() {
  CCardGameApp* app = GetGameApp();
  CTinyGlobal* state = GetAppGameData();
  if (!app) return;
  for (int32_t c = 0; c < ChairCount; ++c)
    if (CPlayerBoard* board = BoardOfChair(c)) board->HideCharacter();
  // Only a seated player reports as present; a looker sends nothing.
  if (!IsLooker()) SendGameMessage(kGameMessagePresent, 0, nullptr, 0);
  for (int32_t c = 0; c < ChairCount; ++c) RelayoutHand(c);
  StartTurnClock();
  // The turn is set before ShowPlayButtons further down, which returns at once unless IsOwnTurn
  // holds.
  if (state) SetTurn(state->GetActingChair(), app->GetTurnSeconds());
  if (app->IsMatchMode())
    ShowMatchInfo();
  else
    ShowGameInfo();
  SortHand(kSortSizeDown);
  ShowSortButtons(1);
  ShowPlayButtons();
  const int32_t* area = GetGameStateArea();
  if (!area) return;
  for (int32_t c = 0; c < ChairCount; ++c) {
    // A player's own seat is skipped, since this client is plainly there. For a looker that chair
    // is checked like the others.
    if (c == OwnChair() && !IsLooker()) continue;
    if (area[kChairFlagsWord + c] & kChairAwayBits)
      if (CPlayerBoard* board = BoardOfChair(c)) board->SetOffline(1);
  }
}

void CCardTableView::ShowStartButtonAgain() {
  PlaceStartButton();
  ShowAndRedraw(StartButton, true);
  ShowIdleKickNotice();
}

// Does nothing while a game is running. The game information and table record are reset before
// ResetTable, and all three steps come before the test for the application, so the table is
// cleared even without one.
void CCardTableView::ClearTableAfterGame() {
  if (GameRunning()) return;
  CCardGameApp* app = GetGameApp();
  if (CGameTableWnd* wnd = GetAppInfoObject()) wnd->ResetGameInfo();
  if (CTinyGlobal* state = GetAppGameData()) state->ResetTableRecord();
  ResetTable();
  if (!app) return;
  // With ranking entries present the other players' boards stay attached.
  if (app->GetMatchRankingBlock().entryCount == 0) {
    // Boards go by position; the own one stays.
    const int32_t seated = int32_t(app->GetSeatedCount());
    // Bounded by both the seated count and the board slots; with four seated, positions 1, 2 and 3
    // are detached.
    for (int32_t p = 1; p < seated && p < kViewBoardSlots; ++p)
      if (Boards[p]) Boards[p]->Detach();
  }
  if (app->IsMatchMode())
    if (CGameChannel* channel = app->GetGameChannel()) channel->Request201221();
}

// ---- the turn ------------------------------------------------------------------------------------

void CCardTableView::PlaceReplayDealtCards() {
  CCardGameApp* app = GetGameApp();
  if (!app || !IsReplaying() || !Replay) return;
  // The run is also the length passed with codes, so the upper clamp keeps it within the array,
  // and the lower one asks for at least one card.
  const int32_t run = std::clamp(app->GetMaxHandCards(), 1, kViewCardCount);
  int32_t codes[kViewCardCount];
  for (int32_t chair = 0; chair < ChairTotal(); ++chair)
    if (Replay->GetDealtCards(chair, codes, run) > 0) SetChairCards(chair, codes, run);
  SortHand(1);
}

// Starts play in a fixed order: replay cards, clock, turn, buttons. PlaceReplayDealtCards returns
// at once outside a replay, so it can be called unconditionally.
void CCardTableView::BeginPlay() {
  CCardGameApp* app = GetGameApp();
  CTinyGlobal* state = GetAppGameData();
  PlaceReplayDealtCards();
  StartTurnClock();
  if (app && state) SetTurn(state->GetActingChair(), app->GetTurnSeconds());
  ShowPlayButtons();
  ShowSortButtons(1);
  AutoPlayTickCount = 0;
}

// Sets up the buttons for the own turn, and does nothing in a replay or on another chair's turn.
// Without a play on the table the player leads, so there is nothing to pass on or to beat and only
// the throw button is offered. Otherwise pass and hint appear too, and the hand is searched for an
// answer.
void CCardTableView::ShowPlayButtons() {
  CCardGameApp* app = GetGameApp();
  if (!app || app->IsReplayMode() || !IsOwnTurn()) return;
  app->FlashMainWindow();
  if (ThrowButton) {
    ThrowButton->Show();
    ThrowButton->ShowPanel(false);
    ThrowButton->Invalidate();
  }
  CardCombination table;
  if (!GetTablePlay(&table)) {
    ShowAndRedraw(PassButton, false);
    ShowAndRedraw(HintButton, false);
    UpdateThrowButton();
    ClearTableCards(-1);
    if (PassButton) PassButton->ShowPanel(false);
    if (HintButton) HintButton->ShowPanel(false);
    return;
  }
  ShowAndRedraw(PassButton, true);
  ShowAndRedraw(HintButton, true);
  UpdateThrowButton();
  int32_t hand[cardtable::kCardListSize];
  const int32_t n = GetOwnHand(hand);
  int32_t out[cardtable::kCardListSize];
  CardCombination found;
  // Only the search's success matters here; the cards it writes to out and found are not used. An
  // empty hand skips the search.
  if (n > 0 && !FindBeatingPlay(hand, n, out, cardtable::kCardListSize, &table, &found,
                                cardtable::kPlayMask, 1)) {
    // A short hand that nothing helps passes by itself after a second.
    const bool hopeless =
        n < 4 && (n < table.count ||
                  (table.type == CT_SINGLE && GetCardRank(table.cards[0]) == kBigJokerRank));
    // Three cards against a five-card play are hopeless, and so are three cards against a single
    // big joker. Three cards that cannot beat a pair are not, as 3 is not below 2, so the player
    // gets the prompt. Four or more cards never pass by themselves here.
    if (hopeless) {
      const EngineEvent pass{GetId(), kViewEventPassShortcut, 0, 0};
      // The pass arrives later as an event addressed to this view, so the rest of this method
      // still runs and the buttons are shown meanwhile.
      StartDelay(kAutoPassMs, &pass);
    } else {
      PlayThrowPrompt();
    }
  }
  // Hints left from an earlier turn were made against a different play on the table, so they are
  // dropped.
  ClearCombination(&HintRecord);
  ClearCombination(&HintBackup);
  if (PassButton) PassButton->ShowPanel(true);
  if (HintButton) HintButton->ShowPanel(true);
}

void CCardTableView::StartTurnClock() {
  // One clock at a time: a second start would count twice a second.
  if (ClockAction) CancelAction(ClockAction);
  const EngineEvent tick{GetId(), kViewEventClockTick, 0, 0};
  // A replay's clock shows the seconds its record gave and does not run:
  // nothing at a watched table may time out and act.
  ClockAction = IsReplaying() ? 0 : StartEventAction(kClockPeriodMs, -1, &tick);
  // A replay's turns have no time-out and its clock would stand still at
  // the record's seconds (paused or not): it is not shown.
  ShowAndRedraw(Clock, !IsReplaying());
  // Auto-play is the server's to start and stop (its notices): a clock that
  // cleared it here would show 托管 while the server plays the seat.
}

// Begins a fresh one-second period for a running clock. With no clock action it does nothing, so
// it cannot start a clock in a replay or after StopTurnClock.
void CCardTableView::RestartClockTicks() {
  if (!ClockAction) return;
  CancelAction(ClockAction);
  const EngineEvent tick{GetId(), kViewEventClockTick, 0, 0};
  ClockAction = StartEventAction(kClockPeriodMs, -1, &tick);
}

void CCardTableView::StopTurnClock() {
  if (ClockAction) CancelAction(ClockAction);
  ClockAction = 0;
  ShowAndRedraw(Clock, false);
}

// Replays and random-table rooms return before any change, even for a hide request. A looker gets
// only the button for asking to view cards, whatever show says.
void CCardTableView::ShowSortButtons(int32_t show) {
  CCardGameApp* app = GetGameApp();
  if (!app || app->IsReplayMode() || app->IsRandomTableRoom()) return;
  if (IsLooker()) {
    ShowAndRedraw(AskCardViewButton, true);
    return;
  }
  ShowAndRedraw(CheckResultButton, true);
  for (CButtonControl* button : {SelectSinglesButton, SelectPairsButton, SelectTriplesButton,
                                 SelectBombsButton, SortSizeButton, SortCountButton,
                                 AutoPlayButton})
    ShowAndRedraw(button, show != 0);
  // With show at 0 this undoes the Show above, so the button ends hidden with the rest of the bar.
  if (!show) ShowAndRedraw(CheckResultButton, false);
}

// Serves the other players' positions 1 to 3; the own position 0 and anything outside that range
// are ignored.
void CCardTableView::ShowRemainingCount(int32_t chair, int32_t count) {
  const int32_t position = ChairToPosition(chair);
  if (position < 1 || position > 3 || !Boards[position]) return;
  CPlayerBoard* board = Boards[position];
  // Stored before the test below, so a count of zero still reaches the board although no card is
  // left to place the figure beside.
  board->SetRestCardCount(count);
  if (count < 1) return;
  // Position 1 beside its first card, 3 beside its last; 2 beside its last
  // with three chairs, its first with four.
  const bool last = position == 3 || (position == 2 && ChairTotal() == 3);
  // Row indexes start at 0, so with five cards left the last one is at index 4.
  CCardHandCtrl* card = FindCardAtRowIndex(chair, last ? count - 1 : 0);
  if (!card) return;
  RECT view;
  GetViewRect(&view);
  const double half = card->GetWidth() / 2;
  const double centre = (view.left + view.right) / 2.0;
  // Half a card further from the middle of the table than the card.
  const double x = card->GetX() < centre ? card->GetX() + half : card->GetX() - half;
  // half comes from the card's width, so a card 72 wide and 96 high at y 200 gives 200 + 48 + 36 =
  // 284.
  board->ShowRestCardsAt(int32_t(x), int32_t(card->GetY() + card->GetHeight() / 2 + half));
}

// Copies match scores onto the boards. Without ranking entries only the own board is updated;
// otherwise an entry's user id is turned into a chair and the chair into a position, which picks
// the board.
void CCardTableView::RefreshMatchStandings() {
  CCardGameApp* app = GetGameApp();
  if (!app) return;
  const MatchRankingBlock& block = app->GetMatchRankingBlock();
  if (block.entryCount == 0) {
    // The block always holds its first entry (zero when never filled).
    if (Boards[0]) Boards[0]->SetMatchValue(OwnChair(), block.entries[0].score);
    return;
  }
  // The received count may exceed the array, so it is capped at the entries the block can hold.
  const int32_t n = block.entryCount < kMatchRankingEntries ? block.entryCount
                                                            : kMatchRankingEntries;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t chair = app->GetUserChair(block.entries[i].userId);
    const int32_t position = ChairToPosition(chair);
    if (position < 0 || position >= kViewBoardSlots || !Boards[position]) return;
    Boards[position]->SetMatchValue(chair, block.entries[i].score);
  }
}

void CCardTableView::RedrawOwnPlate() {
  if (Boards[0]) Boards[0]->DrawNamePlate();
}

// ---- the information panels ----------------------------------------------------------------------

CCanvasObject* CCardTableView::InfoCanvas(const char* picture_name) {
  const ImageFrameRecord picture = LoadResource(picture_name, 0);
  // The canvas is made once, with the size of the first picture, and reused by both information
  // panels. Later pictures are drawn into it without resizing it.
  auto* canvas = dynamic_cast<CCanvasObject*>(InfoPanel);
  if (!canvas) {
    // Without a picture there is no size to create a canvas from. A canvas that already exists is
    // still cleared and returned, only without a background.
    if (!picture.image) return nullptr;
    canvas = CreateCanvas(picture.width, picture.height, kPanelKey);
    if (!canvas) return nullptr;
    canvas->SetColourKey(kPanelKey);
    InfoPanel = canvas;
  }
  // The text and digits are drawn straight into the canvas, so the previous contents must go
  // first.
  canvas->Clear();
  if (picture.image) canvas->DrawImage(&picture, 0, 0, -1, -1, 0.0, 1.0);
  return canvas;
}

// Needs InfoPanel to be set; both callers get there only after InfoCanvas has returned a canvas.
void CCardTableView::PlaceInfoPanel(int32_t margin) {
  RECT view;
  GetViewRect(&view);
  // MoveTo takes the panel's centre, hence the half sizes: with the view's left edge at 0, margin
  // 10 and width 200, x is 110 and the panel's left edge lands at 10.
  InfoPanel->MoveTo(view.left + margin + InfoPanel->GetWidth() / 2,
                    view.top + margin + InfoPanel->GetHeight() / 2);
  CCardGameApp* app = GetGameApp();
  InfoPanel->Show();
  // Outside a replay the panel starts fully transparent and fades in by steps of 0.1 up to 1.0. A
  // replay shows it at full strength at once.
  if (app && !app->IsReplayMode()) {
    InfoPanel->SetAlpha(0.0);
    StartAlphaPulse(InfoPanel, kFadeStep, 1.0, GetActionInterval(), nullptr);
  } else {
    InfoPanel->SetAlpha(1.0);
  }
  InfoPanel->Invalidate();
}

void CCardTableView::ShowGameInfo() {
  CCanvasObject* canvas = InfoCanvas("游戏信息框");
  if (!canvas) return;
  // The digit control is built on first use and kept for later calls. It stays hidden because it
  // serves only to draw its glyphs into the panel's canvas.
  if (!InfoDigits) {
    InfoDigits = new CNumberControl;
    AddObject(InfoDigits);
    InfoDigits->LoadDigits("digit_Pen", 2);
    const ImageFrameRecord unit = LoadResource("str_分", 0);
    // Registers the unit as a glyph so that text such as 20分 can be drawn entirely from pictures.
    InfoDigits->AddGlyph("分", &unit);
    InfoDigits->Hide();
  }
  CTinyGlobal* state = GetAppGameData();
  const ImageFrameRecord base = LoadResource("str_基础分", 0);
  canvas->DrawImage(&base, 10, 10, -1, -1, 0.0, 1.0);
  InfoDigits->DrawText(canvas, 80, 10,
                       FormatText("%d分", state ? int(state->GetBaseScore()) : 0).c_str(),
                       GLYPH_ANCHOR_LEFT);
  const ImageFrameRecord turn = LoadResource("str_翻牌", 0);
  canvas->DrawImage(&turn, 10, 40, -1, -1, 0.0, 1.0);
  const ImageFrameRecord corner = LoadResource("牌角", 0);
  canvas->DrawImage(&corner, 85, 40, -1, -1, 0.0, 1.0);
  PlaceInfoPanel(kPanelMargin);
}

// Leaves the panel as it is when the own user's record cannot be found. The rows are drawn as
// text, unlike the picture digits of ShowGameInfo.
void CCardTableView::ShowMatchInfo() {
  CCardGameApp* app = GetGameApp();
  if (!app || !app->FindUser(int32_t(app->GetUserId()))) return;
  CCanvasObject* canvas = InfoCanvas("比赛信息框");
  if (!canvas) return;
  CTinyGlobal* state = GetAppGameData();
  const std::string system = MatchSystemName();
  const bool knockout = system == kKnockoutSystem;
  canvas->SetTextColour(kMatchTextColour, 1.0);
  int32_t y = 30;
  // A knockout match gets an extra centred line with the deal number, which pushes the three rows
  // from y 30, 50 and 70 down to 40, 60 and 80.
  if (knockout) {
    canvas->SetFont(20, 400, kPanelFace);
    canvas->DrawTextCentred(canvas->GetPixelWidth() / 2, 25,
                            FormatText("本轮第%d局", state ? int(state->GetGameNumber()) : 0).c_str());
    y = 40;
  }
  canvas->SetFont(12, 400, kPanelFace);
  canvas->DrawText(20, y, FormatText("基础分  : %d分", state ? int(state->GetBaseScore()) : 0).c_str());
  canvas->DrawText(20, y + 20, FormatText("赛制    : %s", system.c_str()).c_str());
  canvas->DrawText(20, y + 40, FormatText("赛制说明: <color=%d>%s", int(kMatchNoteColour),
                                      app->GetMatchText2().c_str())
                                   .c_str());
  PlaceInfoPanel(0);
}

// Returns an empty name without the application, which ShowMatchInfo then treats as not a
// knockout.
std::string CCardTableView::MatchSystemName() {
  CCardGameApp* app = GetGameApp();
  if (!app) return {};
  const char* field = app->GetSnapshotHead().text144;
  // The length is capped at the field's size, so a name that fills the field with no terminating
  // zero is still read only to its end.
  return std::string(field, strnlen(field, sizeof app->GetSnapshotHead().text144));
}
