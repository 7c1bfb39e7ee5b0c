// The game view's own cards against this game's rules: the beating-play and
// hint searches, the throw and return buttons while cards are raised, the
// check and send of a play, the hint button, the order of the own hand and
// its count marks, a sweep over the own cards, the automatic answer to a
// table play and a player leaving the table.
#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "engine/widgets/button_control.h"
#include "net/game_request_client.h"
#include "table/game/card_counter_board.h"
#include "rules/card_rules_table.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_play_search.h"
#include "table/game/game_table_state.h"
#include "table/game/game_view.h"
#include "shell/hall_records.h"
#include "table/game/view_helpers.h"

namespace {

using HandList = std::array<int32_t, game_play::kListSize>;

constexpr int32_t kRoomThreeRule = 0x10;

// Reads the card without a null test, so it has to stand after the own-hand test, as in
// UpdateThrowButton. Codes from 0 to kCardCodeCount - 1 pass.
bool HasValidCode(const CCardHandCtrl* card) {
  return card->code >= 0 && card->code < kCardCodeCount;
}

// A missing button is skipped, so callers can pass the members without testing them.
void SetInput(CButtonControl* button, bool on) {
  if (button && button->IsInputEnabled() != on) button->ShowPanel(on);
}

// Unused list places hold -1. They get rank 0 without reaching GetCardRank, so they cannot be
// taken for a three, which is rank 2.
int32_t RankOf(int32_t code) { return code >= 0 ? GetCardRank(code) : 0; }

bool HoldsThree(const int32_t* codes, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (RankOf(codes[i]) == 2) return true;
  }
  return false;
}

}  // namespace

// ---- the table play ----------------------------------------------------------------

bool CGameView::IsThreeRuleRoom() {
  CGameApp* app = GetApp();
  return app && (app->GetRoomFlags() & kRoomThreeRule) != 0;
}

// Counts different ranks, not cards: three cards of one rank and one of another give 2.
int32_t CGameView::CountOwnValues() {
  int32_t counts[kHistogramLength] = {};
  GetOwnRankCounts(counts, kHistogramLength);
  return int32_t(std::count_if(std::begin(counts), std::end(counts), [](int32_t n) { return n > 0; }));
}

// The array must hold kListSize codes. It is filled with -1 first, so places past the hand read as
// empty, and the count is clamped so that a negative or too large answer cannot lead a later loop
// out of the list.
int32_t CGameView::CollectOwnHand(int32_t* hand) {
  std::fill(hand, hand + game_play::kListSize, -1);
  return std::clamp(GetOwnHandCards(hand), 0, game_play::kListSize);
}

// ---- the searches ------------------------------------------------------------------

int32_t CGameView::FindBeatingPlay(const int32_t* hand, int32_t hand_count, int32_t* out,
                                   int32_t out_capacity, const CardCombination* reference,
                                   CardCombination* found, uint32_t type_mask,
                                   int32_t allow_wild) {
  if (!reference) return 0;
  return game_play::FindBeatingPlay(hand, hand_count, out, out_capacity, *reference, found,
                                    type_mask, allow_wild);
}

// The framework's other length order has no meaning for plays of one rank:
// the same search, so that no framework rules object is ever built here.
int32_t CGameView::FindBeatingPlayLongestFirst(const int32_t* hand, int32_t hand_count,
                                               int32_t* out, int32_t out_capacity,
                                               const CardCombination* reference,
                                               CardCombination* found, uint32_t type_mask,
                                               int32_t allow_wild) {
  return FindBeatingPlay(hand, hand_count, out, out_capacity, reference, found, type_mask,
                         allow_wild);
}

int32_t CGameView::FindHintPlay(const int32_t* hand, int32_t hand_count, int32_t* out,
                                int32_t out_capacity, const CardCombination* last_play,
                                CardCombination* found, uint32_t type_mask, int32_t flag,
                                int32_t mode) {
  if (!last_play) return 0;
  return game_play::FindHintPlay(hand, hand_count, out, out_capacity, *last_play, found,
                                 type_mask, flag, mode);
}

// ---- the throw and return buttons ---------------------------------------------------

void CGameView::UpdateThrowButton() {
  if (IsLooker()) return;
  const int32_t own = OwnChair();
  int32_t raised[game_play::kListSize];
  int32_t n = 0;
  for (CCardHandCtrl* card : Cards) {
    if (IsOwnInHand(card, own) && card->raised && HasValidCode(card) &&
        n < game_play::kListSize) {
      raised[n++] = card->code;
    }
  }
  // Stored before the buttons are judged. Onlookers have returned above, so their count is left
  // alone, and raised cards with a code out of range are not in it.
  RaisedCount = n;
  // Both buttons off unless the selection turns one on; a button keeps the
  // state it already has untouched.
  bool may_throw = false;
  // At most one of the two becomes true. While the return button is visible the selection is
  // judged as a return of tribute, otherwise as a throw.
  bool may_return = false;
  if (n == 0) {
    LastSelectButton = 0;
  } else if (!ReturnButton || !ReturnButton->IsVisible()) {
    const bool three_rule = IsThreeRuleRoom();
    CardCombination table;
    const bool against = GetTablePlay(&table);
    // The ranks in hand are counted just when the three rule applies and a three is raised; in
    // other cases 0 is passed.
    const int32_t values = three_rule && HoldsThree(raised, n) ? CountOwnValues() : 0;
    may_throw = game_play::MayThrowSelection(raised, n, own, against ? &table : nullptr,
                                             three_rule, values);
  } else {
    // The raised cards are measured against the number stored in ReturnTributeRecord, not against
    // the play on the table.
    may_return = game_play::MayReturnSelection(raised, n, ReturnTributeRecord[kReturnCountWord],
                                               IsThreeRuleRoom());
  }
  SetInput(ThrowButton, may_throw);
  SetInput(ReturnButton, may_return);
}

// Checks the cards and also sends them. kNoPlay comes back when there is no application, no valid
// record or no channel of this game's type, and nothing goes out then. Otherwise the result is
// whatever the request returns.
uint32_t CGameView::CheckSelectedPlay(const int32_t* cards, int32_t count) {
  CGameApp* app = GetApp();
  if (!app) return uint32_t(game_play::kNoPlay);
  const game_play::PlaySender sender{int32_t(app->GetUserId()), int32_t(app->GetRoomId()),
                                     int32_t(app->GetTableNo()), OwnChair()};
  CardCombination table;
  const bool against = GetTablePlay(&table);
  std::array<int32_t, game_play::kPlayRecordWords> record;
  // The record is built against the table play if there is one, and a null pointer tells the
  // builder there is none. A refusal here stops the play before it reaches the channel.
  if (!game_play::BuildPlayRecord(cards, count, sender, against ? &table : nullptr, record)) {
    return uint32_t(game_play::kNoPlay);
  }
  auto* client = dynamic_cast<CGameRequestClient*>(app->GetGameChannel());
  if (!client) return uint32_t(game_play::kNoPlay);
  // Stays local: callers of this method get the result code but not the text.
  std::string err_text;
  // Words go out little-endian, as the host keeps them.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(record.data()),
                                       sizeof record);
  // The whole fixed-size record is sent, however few cards are played. The span merely views the
  // local array, so the client must not keep it after the call.
  return client->Request221080(err_text, bytes);
}

// ---- the hint ---------------------------------------------------------------------

void CGameView::OnHintButton() {
  if (IsLooker()) return;
  const int32_t own = OwnChair();
  // The player's own selection comes down first, otherwise its cards would stay up beside the hint
  // and be thrown with it.
  for (CCardHandCtrl* card : Cards) {
    if (IsOwnInHand(card, own) && card->raised) card->Lower();
  }
  CardCombination table;
  if (!GetTablePlay(&table)) {
    HintLead();
    return;
  }
  HandList hand;
  const int32_t n = CollectOwnHand(hand.data());
  HandList answer;
  // The three hint members go in by address, so PressHint can carry its place from one press to
  // the next.
  const int32_t found = game_play::PressHint(hand.data(), n, table,
                                             {&HintRecord, &HintBackup, &HintMode}, answer);
  // With no hint found the button acts as the pass button, and nothing is raised.
  if (found == 0) {
    OnPassButton();
    return;
  }
  RaiseCards(answer.data(), found);
  AfterSelectionChange();
  PlaySound("Snd_HitCard", 1, nullptr);
}

// Used when there is no play to beat. SelectByOrder merely adds raised cards, so this relies on
// OnHintButton having lowered the old selection.
void CGameView::HintLead() {
  HandList hand;
  const int32_t n = CollectOwnHand(hand.data());
  // Choice 3 is asked for when the room has the three rule and the hand holds a three beside
  // another rank. A hand of ranks 2 and 5 counts two ranks and gets 3; a hand of threes alone
  // counts one and gets 2.
  const bool three_lead = IsThreeRuleRoom() && HoldsThree(hand.data(), n) && CountOwnValues() > 1;
  SelectByOrder(three_lead ? 3 : 2);
  AfterSelectionChange();
  PlaySound("Snd_HitCard", 1, nullptr);
}

// ---- a sweep over the own cards -------------------------------------------------------

void CGameView::OnDragSelection() {
  if (IsLooker()) return;
  const int32_t own = OwnChair();
  // The sweep lowers its cards just when all of them were already up. With two raised and one not,
  // selected is 2 and unselected is 1, so all three end up raised. The marks are read here but not
  // cleared.
  int32_t selected = 0;
  int32_t unselected = 0;
  for (CCardHandCtrl* card : Cards) {
    if (!IsOwnInHand(card, own) || !card->marked) continue;
    ++(card->raised ? selected : unselected);
  }
  if (selected >= 1 && unselected == 0) {
    for (CCardHandCtrl* card : Cards) {
      if (IsOwnInHand(card, own) && card->marked) card->Lower();
    }
  } else {
    for (CCardHandCtrl* card : Cards) {
      if (IsOwnInHand(card, own) && card->marked) card->RaiseStamped();
    }
    // Has to follow the raising, because the completion reads the raised cards back from the hand.
    CompleteSweptSelection();
  }
  PlaySound("Snd_HitCard", 1, nullptr);
  AfterSelectionChange();
}

// Raises the rest of a play when the swept cards fit just one play that beats the table. With no
// fit, or with several, the selection stays as the player made it.
void CGameView::CompleteSweptSelection() {
  const int32_t* area = GetGameStateArea();
  CardCombination table;
  if (!area || area[0] == OwnChair() || !GetTablePlay(&table)) return;
  HandList raised;
  std::fill(raised.begin(), raised.end(), -1);
  const int32_t n = std::clamp(GetRaisedCards(raised.data()), 0, game_play::kListSize);
  // Three or more raised cards are taken as the player's finished choice. A list shorter than
  // RaisedCount does not show the whole selection, so it is not completed either.
  if (n < RaisedCount || n >= 3) return;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t rank = RankOf(raised[size_t(i)]);
    // A choice holding rank 1 or a joker is left alone, as is one with a code below 0, if 0 is not
    // among these ranks it simply passes on.
    if (rank == 1 || rank == kSmallJokerRank || rank == kBigJokerRank) return;
  }
  HandList hand;
  const int32_t count = CollectOwnHand(hand.data());
  // Every beating play in rising value that can keep the chosen cards.
  HandList only;
  int32_t only_count = 0;
  int32_t completions = 0;
  CardCombination reference = table;
  // Each round looks for a play above the last one found: over a table play of rank 5 it may find
  // rank 6, then search above 6. The limit on rounds ends the loop even if the search keeps
  // answering.
  for (int guard = 0; guard < kHistogramLength * 4; ++guard) {
    CardCombination found;
    // No output list is given, since the cards are taken from found itself.
    if (!FindBeatingPlay(hand.data(), count, nullptr, 0, &reference, &found,
                         game_play::kPlayReadMask, 1)) {
      break;
    }
    // Moved up before the fit is tested, so that a play that does not fit is also left behind.
    // Otherwise the continue below would find the same play again.
    reference = found;
    HandList codes;
    std::fill(codes.begin(), codes.end(), -1);
    const int32_t m = std::clamp(found.count, 0, game_play::kHandLimit);
    std::copy(found.cards, found.cards + m, codes.begin());
    if (!game_play::KeepChosenCards(codes.data(), m, raised.data(), n)) continue;
    // A second fitting play makes the choice ambiguous, so nothing is raised.
    if (++completions > 1) return;
    only = codes;
    only_count = m;
  }
  if (completions == 1) RaiseCards(only.data(), only_count);
}

// ---- the automatic answer ----------------------------------------------------------------

namespace {

// The selection check judges each candidate in the own hand.
class ViewJudge final : public game_play::AutoPlayJudge {
 public:
  // Keeps a reference to the view, so it must not outlive it. ChooseAutoPlay makes one on its
  // stack for a single search.
  explicit ViewJudge(CGameView& view) : view_(view) {}
  bool Accept(const int* chosen, int count) override {
    return view_.AcceptAutoPlay(chosen, count);
  }

 private:
  CGameView& view_;
};

}  // namespace

// Both lists are read as kListSize places whatever chosen_count says, so callers must pass
// full-length arrays. The judge tries candidates on the real hand, so the search moves cards on
// the table as it runs.
int32_t CGameView::ChooseAutoPlay(const int32_t* hand, const int32_t* chosen,
                                  const CardCombination* play, int32_t small_jokers,
                                  int32_t big_jokers, int32_t chosen_count) {
  if (!hand || !chosen || !play) return 0;
  CGameTableState* state = TableState();
  ViewJudge judge(*this);
  return game_play::ChooseAutoPlay(game_play::ConstCardList(hand, game_play::kListSize),
                                   game_play::ConstCardList(chosen, game_play::kListSize), *play,
                                   small_jokers, big_jokers, chosen_count,
                                   state ? state->GetTableMode() : 1, judge);
}

bool CGameView::AcceptAutoPlay(const int32_t* chosen, int32_t count) {
  const int32_t own = OwnChair();
  for (int32_t i = 0; i < count; ++i) {
    CCardHandCtrl* card = FindHandCard(own, chosen[i]);
    // A code not found in the own hand is skipped, so the selection judged can be smaller than the
    // candidate.
    if (!card) continue;
    card->raised = 1;
    card->Draw();
    card->ShowPanel(true);
  }
  AfterSelectionChange();
  // The throw button's state is the verdict, so AfterSelectionChange has to run first. On success
  // the cards stay raised, ready to be thrown; on refusal they go down so the next candidate
  // starts from an empty selection.
  if (ThrowButton && ThrowButton->IsInputEnabled()) return true;
  DeselectAll();
  return false;
}

void CGameView::OnUserLeft(const UserRecord* user) {
  if (!user) return;
  // Copied before the base class handles the leaving, so the steps below do not depend on what
  // that does to the record.
  const int32_t chair = user->chair;
  CCardTableView::OnUserLeft(user);
  for (CCardHandCtrl* card : Cards) {
    if (!card || card->ownerChair != chair) continue;
    // Cards in hand or on the table become gone; cards of that chair in another state keep it.
    if (card->state != kCardInHand && card->state != kCardPlayed) continue;
    card->state = kCardGone;
    card->Draw();
  }
  if (CGameTableState* state = TableState()) state->ClearChairReady(chair);
  if (CardCounterBoard) CardCounterBoard->RefreshMenuNames();
}
