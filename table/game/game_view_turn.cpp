// The game view around the own turn: the table record's areas, the turn
// buttons shown, hidden and placed, the automatic action when the own turn
// runs out, the count of cards left beside the other hands, the boards after
// entering a table, the start button and the waiting animation.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "table/game/card_counter_board.h"
#include "rules/card_rules_table.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_play_search.h"
#include "table/game/game_player_board.h"
#include "table/game/game_table_state.h"
#include "table/game/game_view.h"
#include "table/game/view_helpers.h"

namespace {

constexpr uint32_t kKeepAlivePeriodMs = 3000;
constexpr uint32_t kHopelessPassMs = 1000;

void ShowObject(CEngineObject* object) {
  if (!object) return;
  object->Show();
  object->Invalidate();
}

void HideObject(CEngineObject* object) {
  if (!object) return;
  object->Hide();
  object->Invalidate();
}

// Works on the button's panel alone and leaves its place to LayoutTurnButtons; a null button is
// skipped, as in the two helpers above.
void ShowButtonInput(CButtonControl* button, bool on) {
  if (button) button->ShowPanel(on);
}

// Null counts as not shown, so the callers can test boards and prompts that may not exist without
// a check of their own.
bool Shown(CEngineObject* object) { return object && object->IsVisible(); }

bool TakesInput(CEngineObject* object) { return object && object->IsInputEnabled(); }

}  // namespace

// ---- the table record's areas ----------------------------------------------------------

int32_t* CGameView::GetGameStateArea() {
  // The address of the state field in the table record, seen as 32-bit words. Null without a table
  // state, so callers have to test it before they index.
  CGameTableState* state = TableState();
  return state ? reinterpret_cast<int32_t*>(&state->GetTableRecord()->state) : nullptr;
}

// Null for a chair outside 0 to kRecordChairs - 1 as well as without a table state; the check
// comes before the array is indexed.
int32_t* CGameView::GetChairEntry(int32_t chair) {
  CGameTableState* state = TableState();
  if (!state || chair < 0 || chair >= kRecordChairs) return nullptr;
  return reinterpret_cast<int32_t*>(&state->GetTableRecord()->chairs[chair]);
}

// ---- the turn buttons --------------------------------------------------------------------

void CGameView::ShowPlayButtons() {
  // Sets up the own turn in a fixed order: show the buttons, let AfterSelectionChange judge the
  // current selection, handle the automatic throw or pass, then lay the row out. Nothing happens
  // for a looker, in a replay or while another chair is acting.
  CGameTableState* state = TableState();
  CGameApp* app = GetApp();
  if (!state || !app || IsLooker() || IsReplaying() || state->GetActingChair() != OwnChair())
    return;
  app->FlashMainWindow();
  if (auto* own = dynamic_cast<CGamePlayerBoard*>(Boards[0])) {
    own->ShowPassMark(0);
    own->ShowGiveUpMark(0);
  }
  ShowObject(ThrowButton);
  // Input starts off, so a state left by an earlier turn cannot count when the three rule below
  // tests TakesInput after AfterSelectionChange.
  ShowButtonInput(ThrowButton, false);
  ShowObject(HintButton);
  CardCombination table;
  // GetTablePlay returns false when there is no play to beat. The own player then leads freely,
  // and passing or yielding makes no sense.
  const bool free = !GetTablePlay(&table);
  if (free) {
    HideObject(PassButton);
    HideObject(YieldButton);
  } else {
    ShowObject(PassButton);
    if (MustLead) {
      ShowObject(YieldButton);
      ShowButtonInput(YieldButton, true);
    } else {
      HideObject(YieldButton);
    }
  }
  AfterSelectionChange();
  if (free) {
    ClearPlayMarks(-1);
    ShowButtonInput(PassButton, false);
    ShowButtonInput(YieldButton, false);
    // Under the three rule the last threes of a hand go out at once.
    std::array<int32_t, 64> hand;
    const int32_t n = CollectOwnHand(hand.data());
    // A hand that holds a three and has only one value is all threes. Three threes are thrown at
    // once, while two threes and a king make two values and wait for the player. The code >= 0
    // test keeps empty entries away from GetCardRank.
    if (IsThreeRuleRoom() && n > 0 &&
        std::any_of(hand.begin(), hand.begin() + n,
                    [](int32_t code) { return code >= 0 && GetCardRank(code) == 2; }) &&
        CountOwnValues() == 1) {
      SelectAllOwnCards();
      AfterSelectionChange();
      // The throw is pressed only if AfterSelectionChange left the button enabled. Otherwise the
      // cards are lowered again, so that the player starts with nothing selected.
      if (Shown(ThrowButton) && TakesInput(ThrowButton)) {
        OnThrowButton();
      } else {
        DeselectAll();
      }
      LayoutTurnButtons();
      return;
    }
  } else {
    std::array<int32_t, 64> hand;
    const int32_t n = CollectOwnHand(hand.data());
    if (n > 0) {
      CardCombination found;
      std::array<int32_t, 64> out;
      // A hand too short to answer and without a beating play passes by
      // itself a second later.
      if (!FindBeatingPlay(hand.data(), n, out.data(), game_play::kHandLimit, &table, &found,
                           game_play::kPlayReadMask, 1) &&
          n < table.count) {
        // Both conditions are needed: three cards against a play of five pass by themselves, but
        // five cards without a beating play still wait for the player's own press. The pass
        // arrives as an event to this view after the delay, so the buttons are already laid out by
        // then.
        const EngineEvent pass{GetId(), kViewEventPassShortcut, 0, 0};
        StartWaitFrames(kHopelessPassMs, &pass);
      }
    }
    // Both hint records and the mode are reset together, so a search from an earlier turn does not
    // carry over to the new table play.
    ClearCombination(&HintRecord);
    ClearCombination(&HintBackup);
    HintMode = 0;
    ShowButtonInput(PassButton, true);
    ShowButtonInput(HintButton, true);
  }
  // This has to come last, because the layout reads whether the pass button is visible, which was
  // decided above.
  LayoutTurnButtons();
}

void CGameView::HidePlayButtons() {
  HideObject(PassButton);
  HideObject(ThrowButton);
  HideObject(HintButton);
  HideObject(YieldButton);
}

void CGameView::LayoutTurnButtons() {
  // The row's height is taken from the pass button, so even a row that does not show it needs the
  // object to exist.
  if (!Cards[0] || !PassButton) return;
  RECT r;
  GetViewRect(&r);
  const int32_t L = r.left, T = r.top, W = r.right - r.left, H = r.bottom - r.top;
  // One height for the whole row: up from the view's bottom by the big card, the board, a gap of
  // 30 and half a button. With the bottom at 700, a card of 150, a board of 100 and a button of 40
  // this gives 700 - 150 - 100 - 30 - 20 = 400.
  const double y = double(std::lround(double(T + H) - GetIntSetting(kLayoutBigCardHeight) -
                                      GetIntSetting(kLayoutBoardHeight) - 30.0 -
                                      PassButton->GetHeight() / 2.0));
  const double c = L + W / 2;
  // The pass button's visibility chooses the row, so it must be shown or hidden before this call.
  // With the centre at 500, two buttons go to 444 and 556, three to 405, 485 and 595, and four to
  // 365, 445, 525 and 635.
  if (!PassButton->IsVisible()) {
    Place(HintButton, c - 56, y);
    Place(ThrowButton, c + 56, y);
  } else if (!MustLead) {
    Place(PassButton, c - 95, y);
    Place(HintButton, c - 15, y);
    Place(ThrowButton, c + 95, y);
  } else {
    Place(PassButton, c - 135, y);
    Place(YieldButton, c - 55, y);
    Place(HintButton, c + 25, y);
    Place(ThrowButton, c + 135, y);
  }
  if (NoOpenPointNotice) Place(NoOpenPointNotice, c, y - 10 - NoOpenPointNotice->GetHeight());
}

void CGameView::HideClock() { HideObject(Clock); }

// The argument holds the phases still running. Controls of phases missing from it are hidden, and
// those of running phases are left as they are, so the call can be repeated.
void CGameView::HidePhaseControls(int32_t phases) {
  // With several bits given, all of them must be gone. If only the return phase runs, the tribute
  // prompt goes, but the payment due stays, because its test covers both phases.
  const auto ended = [&](int32_t bits) { return (phases & bits) == 0; };
  const auto hide_prompt = [&](CImageObject* prompt) {
    if (Shown(prompt)) ShowPrompt(0, prompt, 0);
  };
  if (ended(kPhaseBuyThree | kPhaseBuyThreeShown)) hide_prompt(WaitBuyThreePrompt);
  if (ended(kPhaseTribute)) hide_prompt(WaitTributePrompt);
  if (ended(kPhaseTribute | kPhaseReturnTribute)) {
    PaymentDueKind = kPaymentNone;
    PaymentDueChair = -1;
  }
  if (ended(kPhaseReturnTribute)) {
    hide_prompt(WaitReturnPrompt);
    if (Shown(ReturnTributeBoard)) HideObject(ReturnTributeBoard);
    if (Shown(ReturnButton)) ShowReturnButton(0);
  }
  if (ended(kPhaseDeclare)) {
    hide_prompt(WaitDeclarePrompt);
    // The board's own hide parks the clock, which is the turn's: the board
    // and its buttons go by themselves.
    for (CEngineObject* object : {static_cast<CEngineObject*>(DeclareBoard),
                                  static_cast<CEngineObject*>(DeclareYes),
                                  static_cast<CEngineObject*>(DeclareNo)})
      if (Shown(object)) HideObject(object);
  }
  if (ended(kPhaseRevolution) && Shown(RevolutionBoard)) ShowRevolutionBoard(0);
  if (ended(kPhaseClaimLead) && Shown(ClaimLeadBoard)) ShowClaimLeadBoard(0);
  if (ended(kPhaseBurn) && (Shown(BurnButton) || Shown(NoBurnButton))) HideBurnButtons();
  // One visible bid button is enough to hide the whole set.
  if (ended(kPhaseBid) && std::any_of(std::begin(BidButtons), std::end(BidButtons),
                                      [](CButtonControl* b) { return Shown(b); }))
    ShowBidButtons(0);
}

void CGameView::CancelNextTurn() {
  // Zero stands for no pending action. Clearing the field keeps a second call from cancelling an
  // action id that is no longer this turn's.
  if (NextTurnAction) CancelAction(NextTurnAction);
  NextTurnAction = 0;
}

// ---- the automatic turn ----------------------------------------------------------------

void CGameView::AutoPlayMove() {
  // Answers for the own player by looking at what is on the screen: each step tests the phase or
  // the control that asks for an answer, and the card play comes last.
  CGameTableState* state = TableState();
  CGameApp* app = GetApp();
  if (!state || !app || IsLooker() || IsReplaying()) return;
  const int32_t phase = state->GetPhaseFlags();
  // The declare phase passes even while another chair is acting, since the declare board can be
  // open outside the own turn.
  if (state->GetActingChair() != OwnChair() && !(phase & kPhaseDeclare)) return;
  // With auto-play both engaged and on, no cards are chosen here; an idle turn is sent if the
  // channel is a CGameRequester, and the method ends.
  if (AutoPlayEngaged && AutoPlayOn) {
    if (auto* requester = dynamic_cast<CGameRequester*>(app->GetGameChannel()))
      requester->SendIdleTurn();
    return;
  }
  if (Shown(BidButtons[0])) {
    ShowBidButtons(0);
    OnBidButton(1, 0);
  }
  // These three answers need both the running phase and the visible board, so a board already
  // closed is not answered again.
  if ((phase & kPhaseDeclare) && Shown(DeclareBoard)) SendDeclare(0);
  if ((phase & kPhaseRevolution) && Shown(RevolutionBoard)) SendRevolution(0);
  if ((phase & kPhaseClaimLead) && Shown(ClaimLeadBoard)) SendClaimLead(1);
  if (phase & kPhaseBurn) OnBurnNo();
  if (Shown(ReturnButton)) {
    // The player's own selection is lowered first, because RaiseReturnCards counts only the cards
    // it raises itself. A leftover card would make the total too large.
    DeselectAll();
    RaiseReturnCards();
    AfterSelectionChange();
    if (TakesInput(ReturnButton))
      SendReturnTribute(AutoPlayOn ? "by auto-play" : "at the time-out");
  }
  // No throw button means that no card play is due, so the method ends here, also before the
  // auto-play press at its end.
  if (!Shown(ThrowButton)) return;
  CardCombination table;
  if (!GetTablePlay(&table)) {
    DeselectAll();
    std::array<int32_t, 64> hand;
    const int32_t n = CollectOwnHand(hand.data());
    const bool three = std::any_of(hand.begin(), hand.begin() + n,
                                   [](int32_t code) { return code >= 0 && GetCardRank(code) == 2; });
    // Order 3 is used only when the room has the three rule and the hand mixes threes with another
    // value. A hand of threes alone takes order 2, like a hand in other rooms.
    SelectByOrder(IsThreeRuleRoom() && three && CountOwnValues() >= 2 ? 3 : 2);
    AfterSelectionChange();
    OnThrowButton();
  } else {
    DeselectAll();
    ClearCombination(&HintRecord);
    ClearCombination(&HintBackup);
    HintMode = 0;
    CCardRulesTable& rules = GetGameRules();
    // Keeps the count within 0 to kComboCards before the joker counters read that many entries of
    // table.cards.
    const int32_t cards = std::clamp(table.count, 0, kComboCards);
    const int32_t small = rules.CountSmallJokers(table.cards, cards);
    const int32_t big = rules.CountBigJokers(table.cards, cards);
    std::array<int32_t, 64> hand;
    CollectOwnHand(hand.data());
    std::array<int32_t, 64> chosen;
    chosen.fill(-1);
    ChooseAutoPlay(hand.data(), chosen.data(), &table, small, big, 0);
    // The choice is read back from the raised cards instead of from chosen. If none is raised,
    // there is nothing to throw and the turn is passed.
    std::array<int32_t, 64> raised;
    raised.fill(-1);
    if (GetRaisedCards(raised.data()) > 0) {
      OnThrowButton();
    } else {
      OnPassButton();
    }
  }
  // Reached only after a throw or a pass. The flag is tested so that the button handler runs only
  // while auto-play is still off.
  if (!AutoPlayOn) OnAutoPlayButton();
}

// Raises the cards for a return tribute, lowest codes first. If fewer qualify than wanted, it
// raises those and stops, and the caller then relies on the return button's input state.
void CGameView::RaiseReturnCards() {
  const int32_t own = OwnChair();
  // One slot for each card code puts the hand in code order without a sort, whatever the order of
  // the sprites in Cards.
  std::array<CCardHandCtrl*, kCardCodeCount> by_code{};
  for (CCardHandCtrl* card : Cards) {
    if (IsOwnInHand(card, own) && card->code >= 0 && card->code < kCardCodeCount) {
      by_code[size_t(card->code)] = card;
    }
  }
  const int32_t wanted = ReturnTributeRecord[kReturnCountWord];
  int32_t raised = 0;
  for (CCardHandCtrl* card : by_code) {
    // Tested before each card, so a wanted count of zero raises nothing.
    if (raised >= wanted) break;
    if (!card) continue;
    const int32_t rank = GetCardRank(card->code);
    // Ranks up to 4 and both jokers are passed over, even if this leaves too few cards.
    if (rank <= 4 || rank == kSmallJokerRank || rank == kBigJokerRank) continue;
    card->Raise();
    ++raised;
  }
}

// ---- the other hands' counts ------------------------------------------------------------

void CGameView::ShowRemainingCount(int32_t chair, int32_t count) {
  if (chair < 0 || chair >= kGameChairCount) return;
  // Seat 0 is the own hand and needs no count, so only the seats above it go on.
  const int32_t seat = SeatOfChair(chair);
  if (seat <= 0 || seat >= kGameChairCount) return;
  auto* board = dynamic_cast<CGamePlayerBoard*>(Boards[seat]);
  CGameApp* app = GetApp();
  if (!board || !app) return;
  // The count shows only when the setting is exactly 1. RevoltFlags goes by chair while Boards
  // goes by seat, so the two indexes must not be swapped.
  if (app->settings.ShowRestCard != 1 || RevoltFlags[chair]) {
    board->HideRestCards();
    return;
  }
  board->SetRestCardCount(count);
  // The count is anchored to a card: the first of the row at seat 1, the last elsewhere, so five
  // cards give index 4. Without that card the new count is set but not placed.
  CCardHandCtrl* card = FindCardAtRowIndex(chair, seat == 1 ? 0 : count - 1);
  if (!card) return;
  double x = card->x;
  // Centred on the board's height: a board at 100 that is 80 high with a count 20 high gives 100 +
  // 30 = 130. Seat 3 follows its card's height instead.
  double y = board->GetY() + (board->GetHeight() - board->GetRestCardsHeight()) / 2;
  if (seat == 3) {
    x = board->GetX() + (board->GetHeight() - board->GetRestCardsWidth()) / 2;
    y = card->y;
  }
  board->ShowRestCardsAt(int32_t(std::lround(x)), int32_t(std::lround(y)));
}

// ---- entering a table --------------------------------------------------------------------

void CGameView::RefreshAllBoards() {
  CGameApp* app = GetApp();
  if (!app) return;
  CGameTableState* state = TableState();
  for (int32_t chair = 0; chair < kGameChairCount; ++chair) {
    CPlayerBoard* board = BoardOfChair(chair);
    if (!board || !app->IsChairTaken(chair)) continue;
    // The chair is set before the ready mark, so the board already belongs to the right player
    // when it shows it.
    board->SetChair(chair);
    if (state && state->IsChairReady(chair)) board->ShowReady();
  }
  // The players may have changed: the card counter's menu names follow.
  if (CardCounterBoard) CardCounterBoard->RefreshMenuNames();
  // A replay's viewer only watches the recorded table.
  const bool player = !app->IsSelfLooker() && !app->IsReplayMode();
  if (app->HasOption2() && !app->IsRelaunched()) {
    if (player && !GameRunning()) {
      ShowWaitSolo();
      // One keep-alive timer at a time: a second would never be cancelled.
      if (!AutoPlayEngaged && KeepAliveAction == -1) {
        const EngineEvent keep_alive{GetId(), kGameEventKeepAlive, 0, 0};
        const uint64_t action = StartEventAction(kKeepAlivePeriodMs, 0, &keep_alive);
        // A KeepAliveAction of -1 means that no timer runs. StartEventAction returning 0 leaves it
        // at -1, so a later refresh tries again.
        if (action != 0) KeepAliveAction = int64_t(action);
      }
    }
  } else if (player) {
    ShowStartButton();
  }
  // The countdown is for a player who has not yet reported ready, whichever of the two branches
  // above was taken.
  if (player && state && !state->IsChairReady(OwnChair())) {
    ComputeStartCountdown();
    ShowStartCountdown();
  }
  app->RefreshAdvertBar();
}

void CGameView::ShowStartButtonAgain() {
  // Nobody starts a game in a replay (a press there would clear its table).
  CGameApp* app = GetApp();
  if (!StartButton || (app && app->IsReplayMode())) return;
  RECT r;
  GetViewRect(&r);
  const int32_t T = r.top, W = r.right - r.left, H = r.bottom - r.top;
  const int32_t hb = LoadResource("PlayerBoardSmall", 0).height;
  // With the own portrait shown, the button moves right of the middle and above the small board.
  // In a view 600 high with its top at 0 and a board of 100, it stands at 600 - 100 - 135 = 365;
  // without the portrait it stands at 450.
  if (IsSeatPortraitShown(0)) {
    Place(StartButton, W / 2 + 125, T + H - hb - 135);
  } else {
    Place(StartButton, W / 2, 3 * H / 4);
  }
  ShowObject(StartButton);
}

void CGameView::ShowWaitSolo() {
  if (CGameApp* app = GetApp(); app && app->IsGamePlaying()) return;
  // The image is made on the first call and used again later. If creation fails, the pointer stays
  // null and the next call tries again.
  if (!WaitSolo) {
    const ImageFrameRecord picture = LoadResource("waitsolo", 0);
    if (!(WaitSolo = CreateImage(&picture))) return;
    WaitSolo->SetZ(kWaitSoloDepth);
  }
  RECT r;
  GetViewRect(&r);
  // Placed on every call, so an image kept from before follows a view that has changed its size.
  Place(WaitSolo, r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
  StartFrameAnimation(WaitSolo, 0, 0xFFFFFFFF, 0, 0, nullptr);
  ShowObject(WaitSolo);
}
