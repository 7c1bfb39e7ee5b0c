// The table rebuilt from the table state for a client that enters a running
// game (or comes back after a lost connection), and the turn handed to a
// chair: its clock, where the clock stands, and the boards' turn marks.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/widgets/number_control.h"
#include "net/net_log.h"
#include "table/framework/hand_order.h"
#include "table/framework/table_cards.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_play_search.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"
#include "table/game/play_notice.h"
#include "table/game/result_board.h"
#include "table/game/view_helpers.h"

namespace {

constexpr uint32_t kMessagePresent = 19840325;

// A chair's flags: the player is away.
constexpr int32_t kChairOffline = 0x8 | 0x20;

// Where the clock waits while nobody's turn shows.
constexpr int32_t kParked = kParkedClockAt;

// Display states a card entry of a record may carry.
bool IsCardState(int32_t state) {
  return state == kCardInPile || state == kCardInHand || state == kCardPlayed ||
         state == kCardNotShown || state == kCardGone || state == kCardInRow;
}

// A card entry the table can show: an owner at the table, a display state,
// a card code or -1, and a place in a row a hand can hold.
bool IsShowableEntry(const CardEntry& e) {
  return IsChair(e.chair) && IsCardState(e.where) && e.code >= -1 && e.code < kCardCodeCount &&
         e.position >= -1 && e.position < kStartBlockHandCards && e.playCount >= 0 &&
         e.playCount <= kStartBlockHandCards;
}

}  // namespace

void CGameView::RestoreTableDisplay() {
  CGameApp* app = GetApp();
  if (!app) return;
  CGameTableState& state = app->GetGameTableState();
  TableRecord& record = *state.GetTableRecord();
  const int32_t own = OwnChair();
  const bool looker = IsLooker();

  // 1.-2.
  for (int32_t seat = 0; seat < kGameChairCount; ++seat)
    if (CGamePlayerBoard* board = GameBoardAtSeat(seat)) board->HideCharacter();
  if (!looker) {
    // After a lost connection the channel is dead: nothing is sent on it.
    if (!app->IsDisconnected()) SendGameMessage(kMessagePresent, 0, nullptr, 0);
    if (IsChair(own)) state.exitRequestsSent = record.chairs[own].privateValue;
  }

  // 3. Every card from its entry; an entry the table cannot show leaves
  // its card reset.  The cards are drawn once laid out.
  int32_t refused = 0;
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    CCardSprite* card = Sprite(i);
    if (!card) continue;
    card->Reset();
    const CardEntry& entry = record.state.cards[i];
    if (IsShowableEntry(entry)) {
      card->code = entry.code;
      card->state = entry.where;
      card->ownerChair = entry.chair;
      card->seat = SeatOfChair(entry.chair);
      card->rowIndex = entry.position;
      card->rowCount = entry.playCount;
      card->faceUp = entry.code != -1 ? 1 : 0;
    } else {
      ++refused;
    }
  }
  if (refused) LogPrintf("table restore: %d card entries refused", int(refused));

  // 4.
  LayOutRestoredCards();
  ShowBaseScoreBoard();

  // 5. The phase: what the table showed before goes, the restored phase
  // shows its own.
  CancelNextTurn();
  HidePhaseControls(0);
  HideTurnButtons();
  RestorePhase();

  // 6. The view's copies.
  for (int32_t c = 0; c < kGameChairCount; ++c) {
    FinishRank[c] = record.state.placeValue[c];
    OpenPoint[c] = record.state.bonusFlag[c];
    DeclareFlags[c] = record.state.bonusKind[c];
    RevoltFlags[c] = record.state.doubleMark[c];
  }

  // 7. The boards.
  for (int32_t chair = 0; chair < kGameChairCount; ++chair) {
    CGamePlayerBoard* board = GameBoardOfChair(chair);
    if (!board) continue;
    if ((chair != own || looker) && (record.state.chairFlags[chair] & kChairOffline))
      board->SetOffline(1);
    if (record.state.bonusKind[chair] == 1) board->ShowXuanMark(1);
    if (record.state.bonusFlag[chair] == 1) board->ShowKaiMark(1);
    const int32_t place = record.state.placeValue[chair];
    if (record.state.doubleMark[chair] == 1) {
      // The board would show the special badge whatever the place; a
      // revolutionary gets it only once the place is known.
      if (place >= 1 && place <= 6) board->ShowFinishBadge(place, 1);
      HideRevolutionaryHand(chair);
      LayoutHandOfChair(chair);
    }
    if (record.state.finished[chair] != 0 && place >= 1 && place <= 6) {
      board->ShowFinishBadge(place, 0);
      app->ShowSystemText(FinishLine(app->GetChairUserName(chair), place).c_str());
    }
  }

  // 8.
  app->RefreshAdvertBar();
}

void CGameView::LayOutRestoredCards() {
  // The rows every chair's refresh and the own hand's order give the cards,
  // worked out on a copy of them: each chair's hand closes up in its row
  // order and counts itself, another seat's hand is then indexed afresh by
  // rank, and the own hand is ordered in the sort mode with its count marks.
  std::array<cardtable::TableCard, kViewCardCount> copy;
  cardtable::ReadTableCards(Cards, copy);
  const int32_t main_rank = MainRank();
  for (int32_t chair = 0; chair < kGameChairCount; ++chair) {
    std::vector<size_t> hand;
    for (size_t i = 0; i < copy.size(); ++i)
      if (copy[i].place == kCardInHand && copy[i].owner == chair) hand.push_back(i);
    std::stable_sort(hand.begin(), hand.end(),
                     [&copy](size_t a, size_t b) { return copy[a].rowIndex < copy[b].rowIndex; });
    for (size_t k = 0; k < hand.size(); ++k) {
      copy[hand[k]].rowCount = int32_t(hand.size());
      copy[hand[k]].rowIndex = int32_t(k);
    }
    cardtable::RelayoutHand(copy, chair, SeatOfChair(chair) == 0, main_rank);
  }
  const int32_t own = OwnChair();
  cardtable::SortHand(copy, own, SortMode, 1, Cards[0] ? Cards[0]->GetOwnSpacing() : 0);
  std::array<int32_t, kViewCardCount> marks;
  game_play::ComputeCountMarks(copy, own, marks);

  // Each card drawn once, as it ends; one already hidden as a drawing would
  // hide it is left.
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    CCardSprite* card = Sprite(i);
    if (!card) continue;
    card->rowIndex = copy[size_t(i)].rowIndex;
    card->rowCount = copy[size_t(i)].rowCount;
    if (marks[size_t(i)] != game_play::kKeepMark) card->count = marks[size_t(i)];
    if (!card->DrawnHidden()) card->Draw();
  }
  for (int32_t chair = 0; chair < kGameChairCount; ++chair)
    ShowRestCardCount(chair, CountCards(chair, kCardInHand));
}

void CGameView::RestorePhase() {
  CGameApp* app = GetApp();
  CGameTableState& state = app->GetGameTableState();
  TableRecord& record = *state.GetTableRecord();
  const int32_t phase = state.GetPhaseFlags();
  const int32_t acting = state.GetActingChair();
  const int32_t own = OwnChair();
  const bool looker = IsLooker();
  const bool my_turn = acting == own && !looker;
  const int32_t spent = state.GetPhaseSpentSeconds();
  // A phase's time less what has passed of it, held to the words' range:
  // the record's words are the server's and may be anything.
  auto left = [&](int32_t seconds) {
    return int32_t(std::clamp<int64_t>(int64_t(seconds) - spent, INT32_MIN, INT32_MAX));
  };
  auto turn = [&](int32_t seconds) { SetTurn(acting, left(seconds)); };

  if (phase & kPhaseBid) {
    turn(state.GetTurnSeconds());
    ShowBidButtons(1);
  } else if (phase & kPhaseBuyThree) {
    ShowPrompt(1, WaitBuyThreePrompt, 0);
    turn(state.GetTributeSeconds());
    if (my_turn) SendBuyThree();
  } else if (phase & kPhaseBuyThreeShown) {
    // The deals are made: nobody acts while they show.
    ParkClock();
    if (my_turn) SendBuyThreeDone();
  } else if (phase & kPhaseDeclare) {
    SetTurn(own, left(state.GetDeclareSeconds()));
    for (int32_t c = 0; c < kGameChairCount; ++c)
      if (c == own && !looker && state.GetXuanFlag(c) == 0) ShowDeclareBoard(1);
  } else if (phase & kPhaseRevolution) {
    if (my_turn) {
      turn(state.GetRevolutionSeconds());
      ShowRevolutionBoard(1);
    }
  } else if (phase & kPhaseClaimLead) {
    turn(state.GetRevolutionSeconds());
    if (my_turn) ShowClaimLeadBoard(1);
  } else if (phase & kPhaseTribute) {
    ShowPaymentDue(kPaymentTribute, acting, left(state.GetTributeSeconds()));
    ShowPrompt(1, WaitTributePrompt, 0);
    const int32_t kind = state.GetTributeKind();
    if (my_turn && kind >= 2 && kind <= 5) SendTribute(kind);
  } else if (phase & kPhaseReturnTribute) {
    // What is owed first: the own return's clock takes its place clear of
    // the button.
    PaymentDueKind = kPaymentReturn;
    PaymentDueChair = acting;
    turn(state.GetReturnTributeSeconds());
    std::copy(std::begin(record.state.gameWords), std::end(record.state.gameWords),
              ReturnTributeRecord);
    const int32_t kind = state.GetReturnKind();
    if (my_turn) {
      if (kind >= 6 && kind <= 9) ShowReturnTributeBoard(1, kind, state.GetReturnCardCount());
      DeselectAll();
      ShowReturnButton(1);
    } else {
      ShowPrompt(1, WaitReturnPrompt, 0);
    }
  } else {
    PlayOpened = 1;
    PlayOpened2 = 1;
    // The hands are laid out as the chairs' refresh lays them out; the
    // other hands' counts show again now that play is open.
    for (int32_t chair = 0; chair < kGameChairCount; ++chair)
      ShowRestCardCount(chair, CountCards(chair, kCardInHand));
    if (phase & kPhaseBurn) {
      turn(state.GetDeclareSeconds());
      ShowSortButtons(1);
      for (int32_t c = 0; c < kGameChairCount; ++c)
        if (state.GetBurnChoice(c) != 0 && c == own && !looker) ShowBurnButtons(1);
    } else {
      turn(state.GetTurnSeconds());
      // The record names the game's leader, not who must lead now: with a
      // play on the table the own chair answers it, and 让 is not offered.
      const int32_t* area = GetGameStateArea();
      const bool free = area && area[0] == -1;
      MustLead = state.GetLeadingChair() == own && my_turn && free ? 1 : 0;
      UpdateTurnPrompt();
      ShowSortButtons(1);
    }
  }
  ScrambleStarted = state.GetScrambleFlag();
}

// ---- the turn -----------------------------------------------------------------------------------

int32_t CGameView::TurnPromptKind() {
  // The own return's clock stands clear of the 还贡 button.
  if (OwnReturnDue()) return kReturnClockKind;
  CGameApp* app = GetApp();
  const int32_t phase = app ? app->GetGameTableState().GetPhaseFlags() : 0;
  if (phase & kPhaseBid) return 2;
  if (!(phase & kPhasePlay) &&
      (phase & (kPhaseDeclare | kPhaseRevolution | kPhaseClaimLead | kPhaseBurn)))
    return 4;
  const int32_t* area = GetGameStateArea();
  if (area && area[0] == -1) return 1;
  return MustLead ? 0 : 5;
}

void CGameView::SetTurn(int32_t chair, int32_t seconds) {
  CGameApp* app = GetApp();
  // A chair off the table has no board, entry or clock place.
  if (!app || !IsChair(chair)) {
    LogPrintf("turn refused: chair %d", int(chair));
    return;
  }
  CGameTableState& state = app->GetGameTableState();
  const int32_t phase = state.GetPhaseFlags();
  const bool play = (phase & kPhasePlay) != 0;
  if (Clock) {
    if (seconds >= 0) {
      Clock->SetValue(seconds);
      RestartClockTicks();
    }
    POINT at{kParked, kParked};
    const bool parked = !play && ((phase & kPhaseBuyThreeShown) ||
                                  ((phase & kPhaseRevolution) && chair != OwnChair()));
    if (!parked) {
      if (CGamePlayerBoard* board = GameBoardOfChair(chair))
        board->GetClockAnchor(&at, TurnPromptKind());
    }
    Clock->MoveTo(at.x, at.y);
    Clock->Invalidate();
  }
  if (play && chair != state.GetActingChair()) ClearPlayMarks(chair);
  state.GetTableRecord()->chairs[chair].turnSeconds = seconds;
  state.SetActingChair(chair);
  const int32_t seated = std::min<int32_t>(int32_t(app->GetSeatedCount()), kGameChairCount);
  for (int32_t c = 0; c < seated; ++c)
    if (CGamePlayerBoard* board = GameBoardOfChair(c)) board->SetTurnMark(c == chair ? 1 : 0);
}
