// The card-table view's hand operations: ordering and laying out hands,
// raising groups, the automatic lead and the drag, the beating-play searches,
// the throw button's state and the play request.  Each reads the card
// controls into plain records, runs the matching operation of hand_order.h or
// play_search.h, and writes the changes back to the controls.
#include <cstring>
#include <span>
#include <string>

#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "net/game_request_client.h"
#include "shell/card_game_app.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/hand_order.h"
#include "table/framework/play_search.h"
#include "table/framework/table_cards.h"

namespace {

using cardtable::CardList;
using cardtable::EmptyList;
using cardtable::kCardListSize;
using cardtable::TableCard;

// The drag settles on one of these plays on a free table, best first on ties.
constexpr uint32_t kFreeDragTypes[] = {CT_TRIPLE_RUN_PAIRS, CT_TRIPLE_PAIR, CT_TRIPLE_RUN,
                                       CT_PAIR_RUN, CT_STRAIGHT};

// The size is fixed and not checked: the array passed in must have room for kCardListSize codes,
// however few are used.
CardList List(int32_t* codes) { return CardList(codes, kCardListSize); }

// The valid codes at the front of a list: the sort and count stop at the
// first one outside the 216 cards.
int32_t ValidPrefix(const int32_t* cards, int32_t count) {
  // For {5, 17, -1, 9} and a count of 4 the answer is 2: the 9 lies behind an invalid code and is
  // ignored.
  int32_t n = 0;
  while (n < count && cards[n] >= 0 && cards[n] < kViewCardCount) ++n;
  return n;
}

}  // namespace

// ---- the card records ----------------------------------------------------------------

namespace {

// The view's cards as plain records, read on entry and written back by the
// operations that change them.
struct HandCopy {
  // Entry i belongs to the control Cards[i], which the loops below rely on when they walk both
  // together. It is a snapshot, so changes made to the controls later do not show up in it.
  TableCard cards[kViewCardCount];
  std::span<TableCard> span() { return cards; }
};

}  // namespace

// Without an app the main rank is 0.
int32_t CCardTableView::MainRank() {
  CCardGameApp* app = GetGameApp();
  return app ? app->GetMainRank() : 0;
}

// Copies the play to beat out of the game state: the first integer is -1 when there is none, and
// the record starts right behind it. On false *play is left untouched, so callers must look at the
// result before using it.
bool CCardTableView::GetTablePlay(CardCombination* play) {
  const int32_t* area = GetGameStateArea();
  if (!area || area[0] == -1) return false;
  std::memcpy(play, area + 1, sizeof *play);
  // A count outside the record's places reads as what fits in them.
  if (play->count < 0) play->count = 0;
  // Callers use the count as a bound on the record's card array, so it must not exceed that array.
  if (play->count > kComboCards) play->count = kComboCards;
  return true;
}

// The buffer must hold kViewCardCount records, whatever the number of cards in play.
void CCardTableView::ReadCards(TableCard* out) {
  cardtable::ReadTableCards(Cards, std::span<TableCard>(out, kViewCardCount));
}

// Stamped writes record the engine time of a raise. The operations in this file pass false; the
// drag stamps its cards itself through RaiseStamped.
void CCardTableView::WriteCards(const TableCard* cards, bool stamped) {
  cardtable::WriteTableCards(std::span<const TableCard>(cards, kViewCardCount), Cards,
                             stamped ? cardtable::RaiseStamp::kEngineTime
                                     : cardtable::RaiseStamp::kNone);
}

// ---- ordering and layout ----------------------------------------------------------------

void CCardTableView::SortHand(int32_t mode) {
  const int32_t own = OwnChair();
  // The sample only supplies the card spacing. A card from the player's own hand is preferred, the
  // first control is the fallback, and with neither there is nothing to lay out.
  CCardHandCtrl* sample = Cards[0];
  for (CCardHandCtrl* card : Cards)
    if (card && card->ownerChair == own && card->state == kCardInHand) {
      sample = card;
      break;
    }
  if (!sample) return;
  HandCopy copy;
  ReadCards(copy.cards);
  cardtable::SortHand(copy.span(), own, mode, MainRank(), sample->GetOwnSpacing());
  WriteCards(copy.cards, false);
}

// Reads the controls afresh, so changes a caller still holds in its own copy must be written back
// before this is called.
void CCardTableView::SortChairCards(int32_t chair) {
  HandCopy copy;
  ReadCards(copy.cards);
  cardtable::SortChairCards(copy.span(), chair, MainRank());
  WriteCards(copy.cards, false);
}

void CCardTableView::RelayoutHand(int32_t chair) {
  HandCopy copy;
  ReadCards(copy.cards);
  // Counted first because every card of the hand stores the size of its row.
  const int32_t n = cardtable::CountCards(copy.span(), chair, kCardInHand);
  const bool own_seat = ChairToPosition(chair) == 0;
  int32_t index = 0;
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    TableCard& c = copy.cards[i];
    if (c.place != kCardInHand || c.owner != chair) continue;
    c.rowCount = n;
    // Other seats are renumbered in array order: cards in slots 4, 9 and 20 get the indices 0, 1
    // and 2. The player's own hand keeps the order given by its last sort.
    if (!own_seat) c.rowIndex = index++;
  }
  // Every card of the hand is laid out again, changed or not.
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    CCardHandCtrl* card = Cards[i];
    const TableCard& c = copy.cards[i];
    if (!card || c.place != kCardInHand || c.owner != chair) continue;
    card->rowCount = c.rowCount;
    card->rowIndex = c.rowIndex;
    card->Draw();
  }
  // Must follow the loop above, since the sort reads the new indices back from the controls.
  if (!own_seat) SortChairCards(chair);
  ShowRemainingCount(chair, n);
}

// ---- raising --------------------------------------------------------------------------------

void CCardTableView::RaiseCardsOfGroupSize(int32_t n) {
  HandCopy copy;
  ReadCards(copy.cards);
  cardtable::RaiseCardsOfGroupSize(copy.span(), OwnChair(), n);
  WriteCards(copy.cards, false);
  // This one refreshes the throw button itself; RaiseRank, RaiseLowestGroupOfSize and
  // SelectLeadCards leave that to their callers.
  UpdateThrowButton();
}

int32_t CCardTableView::RaiseRank(int32_t rank) {
  HandCopy copy;
  ReadCards(copy.cards);
  // The helper's result is handed back once the raised cards are in the controls. RaisedCount is
  // not touched and stays as it was until UpdateThrowButton recounts.
  const int32_t raised = cardtable::RaiseRank(copy.span(), OwnChair(), rank);
  WriteCards(copy.cards, false);
  return raised;
}

int32_t CCardTableView::RaiseLowestGroupOfSize(int32_t n) {
  HandCopy copy;
  ReadCards(copy.cards);
  const int32_t raised =
      cardtable::RaiseLowestGroupOfSize(copy.span(), OwnChair(), n, MainRank());
  WriteCards(copy.cards, false);
  return raised;
}

// Picks the cards to lead on the copy and writes them back. RaisedCount and the throw button still
// show the earlier selection afterwards.
void CCardTableView::SelectLeadCards() {
  HandCopy copy;
  ReadCards(copy.cards);
  cardtable::SelectLeadCards(copy.span(), OwnChair(), MainRank());
  WriteCards(copy.cards, false);
}

// Adds to the current selection without lowering anything. Negative codes are skipped, and a code
// that is not in the player's hand raises nothing.
void CCardTableView::RaiseCards(const int32_t* codes, int32_t count) {
  if (!codes) return;
  const int32_t own = OwnChair();
  for (int32_t k = 0; k < count; ++k) {
    if (codes[k] < 0) continue;
    for (CCardHandCtrl* card : Cards) {
      if (card && card->ownerChair == own && card->state == kCardInHand &&
          card->code == codes[k]) {
        card->Raise();
        // One control per code. Raised cards are not passed over, so a code listed twice finds the
        // same control both times.
        break;
      }
    }
  }
}

// Lowers only cards that are raised and sets the count to 0, but leaves the throw button as it
// was; callers that go on to raise other cards refresh it afterwards.
void CCardTableView::ClearRaisedCards() {
  const int32_t own = OwnChair();
  for (CCardHandCtrl* card : Cards) {
    if (!card || card->ownerChair != own || card->state != kCardInHand || !card->raised) continue;
    card->flying = 0;
    card->Lower();
  }
  RaisedCount = 0;
}

// Searches with an empty reference, so there is no play to beat and type_mask alone limits the
// choice. The present selection is lowered even when raise is 0 or nothing is found; raise decides
// only whether the found cards go up.
int32_t CCardTableView::SelectPlayOfTypes(const int32_t* cards, int32_t count,
                                          uint32_t type_mask, int32_t raise) {
  ClearRaisedCards();
  CardCombination empty;
  ClearCombination(&empty);
  CardCombination found;
  int32_t out[kCardListSize];
  EmptyList(out);
  if (!FindBeatingPlay(cards, count, out, kCardListSize, &empty, &found, type_mask, 1)) return 0;
  if (raise) {
    // The whole card array is scanned up to its first invalid code, and found.count is not
    // consulted.
    RaiseCards(found.cards, ValidPrefix(found.cards, kComboCards));
    UpdateThrowButton();
  }
  return 1;
}

int32_t CCardTableView::SelectOwnPlayOfTypes(uint32_t type_mask, int32_t raise) {
  int32_t hand[kCardListSize];
  const int32_t n = GetOwnHand(hand);
  // With an empty hand the method leaves before SelectPlayOfTypes can lower anything.
  if (n == 0) return 0;
  return SelectPlayOfTypes(hand, n, type_mask, raise);
}

// ---- the drag ---------------------------------------------------------------------------------

int32_t CCardTableView::ChooseDragPlay(const int32_t* raised, int32_t count,
                                       CardCombination* play) {
  int32_t scratch[kCardListSize];
  CardCombination table_play;
  if (GetTablePlay(&table_play)) {
    // The table play's own cards, not the raised ones, decide.
    if (table_play.count <= 3) return 0;
    // Against a play on the table only its own type is searched, and only among the raised cards.
    return FindBeatingPlay(raised, count, scratch, kCardListSize, &table_play, play,
                           table_play.type, 0);
  }
  CardCombination empty;
  ClearCombination(&empty);
  int32_t best = -1;
  for (uint32_t type : kFreeDragTypes) {
    CardCombination found;
    if (!FindBeatingPlayLongestFirst(raised, count, scratch, kCardListSize, &empty, &found, type, 0))
      continue;
    // The count bounds the read of found.cards, so it is held between 0 and kComboCards.
    const int32_t n = found.count < 0 ? 0 : (found.count > kComboCards ? kComboCards : found.count);
    // A later play must score strictly higher.
    const int32_t score = CountDistinctRanks(found.cards, n) * 1000 + n;
    if (score > best) {
      best = score;
      *play = found;
    }
  }
  // Scores are never negative, so best stays at -1 only when no type gave a play; *play is then
  // not written on this path.
  return best >= 0 ? 1 : 0;
}

// Turns the marks left by the mouse sweep into a selection, then tries to improve it, first by
// completing it to a play and otherwise by cutting it down to the best play it contains.
void CCardTableView::OnDragSelection() {
  HandCopy copy;
  ReadCards(copy.cards);
  const int32_t own = OwnChair();
  // Changes the copy only. The copy is not written back as a whole, because the loop below carries
  // the result over through the controls' own raise and lower calls.
  const cardtable::DragMarks marks = cardtable::ApplyDragMarks(copy.span(), own);
  // Every marked card is raised or lowered, which also takes its mark off;
  // a raise remembers when, for the hover.
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    CCardHandCtrl* card = Cards[i];
    if (!card || card->ownerChair != own || card->state != kCardInHand || !card->marked) continue;
    if (copy.cards[i].raised)
      card->RaiseStamped();
    else
      card->Lower();
  }
  // The order of the tests matters, because CompleteSelection raises cards itself. It runs only if
  // the drag lowered nothing, and the cutting down follows only if it found nothing, more than one
  // card was marked and all the marked ones went up.
  if (!marks.lowered && !CompleteSelection() && marks.marked > 1 &&
      marks.raised == marks.marked) {
    int32_t raised[kCardListSize];
    const int32_t n = GetRaisedCards(raised);
    CardCombination play;
    // Four cards or fewer are left as the player chose them. With seven raised and a five-card
    // play chosen, all seven go down and the five come up again.
    if (n > 4 && ChooseDragPlay(raised, n, &play)) {
      ClearRaisedCards();
      RaiseCards(play.cards, ValidPrefix(play.cards, kComboCards));
    }
  }
  PlaySound("Snd_HitCard", 1, nullptr);
  // Needed last: the raises and lowerings above do not recount the selection or judge it again.
  UpdateThrowButton();
}

int32_t CCardTableView::IsLookOnCardsShown() {
  HandCopy copy;
  ReadCards(copy.cards);
  return cardtable::IsLookOnCardsShown(copy.span(), IsLooker(), OwnChair()) ? 1 : 0;
}

// ---- searches -----------------------------------------------------------------------------------

int32_t CCardTableView::FindBeatingPlay(const int32_t* hand, int32_t hand_count, int32_t* out,
                                        int32_t out_capacity, const CardCombination* reference,
                                        CardCombination* found, uint32_t type_mask,
                                        int32_t allow_wild) {
  // A null reference means that there is nothing to beat and is replaced by a cleared combination,
  // so the search receives a filled-in one in either case.
  CardCombination from;
  if (reference)
    from = *reference;
  else
    ClearCombination(&from);
  return cardtable::FindBeatingPlay(hand, hand_count, out, out_capacity, from, found, type_mask,
                                    allow_wild);
}

int32_t CCardTableView::FindBeatingPlayLongestFirst(const int32_t* hand, int32_t hand_count,
                                                    int32_t* out, int32_t out_capacity,
                                                    const CardCombination* reference,
                                                    CardCombination* found, uint32_t type_mask,
                                                    int32_t allow_wild) {
  // Treats a null reference as FindBeatingPlay does; only the search that is called differs.
  CardCombination from;
  if (reference)
    from = *reference;
  else
    ClearCombination(&from);
  return cardtable::FindBeatingPlayLongestFirst(hand, hand_count, out, out_capacity, from, found,
                                                type_mask, allow_wild);
}

// Tries to extend the raised cards to a full play from the hand, one that answers the table play
// if there is one. Returning 0 means that nothing was changed, which OnDragSelection relies on
// before it tries its own choice.
int32_t CCardTableView::CompleteSelection() {
  int32_t hand[kCardListSize];
  int32_t raised[kCardListSize];
  const int32_t hand_count = GetOwnHand(hand);
  const int32_t raised_count = GetRaisedCards(raised);
  if (raised_count == 0) return 0;
  CardCombination table_play;
  const bool against = GetTablePlay(&table_play);
  int32_t play[kCardListSize];
  const int32_t n = cardtable::CompleteSelection(hand, hand_count, raised, raised_count,
                                                 against ? &table_play : nullptr, List(play));
  if (n == 0) return 0;
  RaiseCards(play, n);
  UpdateThrowButton();
  return 1;
}

// Recounts the raised cards from the controls and judges them as a play. It has to run after each
// change of the selection, because RaisedCount and the button's panel are derived here. For a
// looker nothing is updated.
void CCardTableView::UpdateThrowButton() {
  if (IsLooker()) return;
  const int32_t own = OwnChair();
  int32_t raised[kCardListSize];
  EmptyList(raised);
  int32_t n = 0;
  for (CCardHandCtrl* card : Cards) {
    // Stops at the size of the local list, so RaisedCount never goes above kCardListSize.
    if (n == kCardListSize) break;
    if (card && card->state == kCardInHand && card->ownerChair == own && card->raised &&
        card->code != -1)
      raised[n++] = card->code;
  }
  RaisedCount = n;
  // Switched off before any test, so each early exit below leaves it off and only a throwable
  // selection turns it on again.
  if (ThrowButton) ThrowButton->ShowPanel(false);
  if (n == 0) {
    // With no card raised, the next press of the same select button must raise its group again and
    // not count as a second press.
    LastSelectButton = 0;
    return;
  }
  CardCombination table_play;
  const bool against = GetTablePlay(&table_play);
  if (cardtable::CanThrowSelection(raised, n, own, against ? &table_play : nullptr) &&
      ThrowButton)
    ThrowButton->ShowPanel(true);
}

// Builds the play record locally first: cards that form no acceptable play return kNoPlay and no
// request goes out. kResultRequestFailed comes back when there is no app or no matching channel;
// otherwise the result is that of the request.
uint32_t CCardTableView::CheckSelectedPlay(const int32_t* cards, int32_t count) {
  CCardGameApp* app = GetGameApp();
  if (!app) return kResultRequestFailed;
  const int32_t own = OwnChair();
  // The record names the sender by user, room, table and chair, together with the chair before it.
  const cardtable::PlaySender sender{int32_t(app->GetUserId()), int32_t(app->GetRoomId()),
                                     int32_t(app->GetTableNo()), own, PrevChair(own)};
  CardCombination table_play;
  const bool against = GetTablePlay(&table_play);
  uint8_t record[cardtable::kPlayRecordBytes];
  if (cardtable::BuildPlayRecord(cards, count, sender, against ? &table_play : nullptr,
                                 record) == 0)
    return uint32_t(cardtable::kNoPlay);
  auto* client = dynamic_cast<CGameRequestClient*>(app->GetGameChannel());
  if (!client) return kResultRequestFailed;
  std::string err_text;
  // The request sends the head and the reading's codes only.
  return client->Request221080(err_text, record);
}

void CCardTableView::HidePlayButtons() {
  // Buttons that do not exist are skipped. The throw button's panel state is not changed, only its
  // visibility.
  for (CButtonControl* button : {PassButton, ThrowButton, HintButton}) {
    if (!button) continue;
    button->Hide();
    button->Invalidate();
  }
}

void CCardTableView::PlayThrowPrompt() {
  if (!PassHint) return;
  // Earlier actions on the hint are cancelled first, so a repeated prompt starts over and an old
  // hide can't cut it short. The frame animation and the hide are put in separate groups, with the
  // hide second.
  CancelActionsOf(PassHint->GetId());
  PassHint->Show();
  PassHint->Invalidate();
  BeginGroup();
  StartFrameAnimation(PassHint, 0, 1, 0, 0, nullptr);
  NextGroup();
  StartShowHide(PassHint, 0, nullptr);
  EndGroup();
}

// ---- hand queries -------------------------------------------------------------------------------

int32_t CCardTableView::GetOwnHand(int32_t* out) {
  // The caller's array must have room for kCardListSize codes even when the hand is small, since
  // List assumes that size.
  if (!out) return 0;
  HandCopy copy;
  ReadCards(copy.cards);
  return cardtable::GetOwnHand(copy.span(), OwnChair(), List(out));
}

int32_t CCardTableView::GetRaisedCards(int32_t* out) {
  // Has the same size requirement as GetOwnHand. The codes come from the controls' raised state at
  // this moment, not from RaisedCount.
  if (!out) return 0;
  HandCopy copy;
  ReadCards(copy.cards);
  return cardtable::GetRaisedCards(copy.span(), OwnChair(), List(out));
}

int32_t CCardTableView::GetOwnCardsInGroupsOf(int32_t* out, int32_t group_size) {
  // A null array gives 0, as in the two queries above; group_size is passed on unchecked.
  if (!out) return 0;
  HandCopy copy;
  ReadCards(copy.cards);
  return cardtable::GetOwnCardsInGroupsOf(copy.span(), OwnChair(), List(out), group_size);
}

int32_t CCardTableView::GetOwnRankCounts(int32_t* counts, int32_t n) {
  HandCopy copy;
  ReadCards(copy.cards);
  // The array and its length n go straight to the helper with no check here, so counts must really
  // have n places.
  return cardtable::GetOwnRankCounts(copy.span(), OwnChair(), counts, n);
}

int32_t CCardTableView::CountDistinctRanks(const int32_t* cards, int32_t count) {
  if (!cards || count <= 0) return 0;
  // Codes from the first invalid one onwards are not counted, even if valid ones follow it.
  return cardtable::CountDistinctRanks(cards, ValidPrefix(cards, count));
}

int32_t CCardTableView::SortCardsByOrder(int32_t* cards, int32_t count) {
  if (!cards || count <= 0) return 0;
  // Sorts in place, but only the valid front part: of {40, 12, -1, 7} just the first two entries
  // can move.
  return cardtable::SortCardsByOrder(cards, ValidPrefix(cards, count), MainRank());
}
