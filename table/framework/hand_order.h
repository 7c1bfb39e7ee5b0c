// The card table's hands as data: what the ordering, selection and query
// operations read and change of each card object, and those operations as
// plain functions over the view's card objects in object order.  The view
// copies its card objects into `TableCard`s, runs an operation and lays out
// again the cards whose place or raised flag changed.
#pragma once

#include <cstdint>
#include <span>

#include "rules/card_combination.h"
#include "table/framework/play_search.h"

namespace cardtable {

// The card objects a view holds: one per card code.
inline constexpr int kMaxCardObjects = 216;

// Place states of a card object.
enum : int32_t { kPlaceDeck = 0, kPlaceHand = 1, kPlaceTable = 2, kPlaceCleared = 3,
                 kPlaceHidden = 7 };

struct TableCard {
  int32_t code = -1;  // -1: face down to this client
  int32_t place = kPlaceDeck;
  int32_t owner = -1;
  int32_t rowIndex = 0;
  int32_t rowCount = 0;
  int32_t homeX = 0;
  int32_t homeY = 0;
  int32_t raised = 0;
  int32_t marked = 0;  // under the last drag
  int32_t shown = 0;   // shown face up to the lookers
};

using TableCards = std::span<TableCard>;
using ConstTableCards = std::span<const TableCard>;

// ---- Hand queries (card objects in object order) ----

// Codes of the chair's in-hand cards (known codes only), largest row index
// first; the rest of `out` is -1.  At most 64.
int GetOwnHand(ConstTableCards cards, int ownChair, CardList out);
// The same for the raised ones.
int GetRaisedCards(ConstTableCards cards, int ownChair, CardList out);
// The same for the cards whose rank the hand holds exactly `groupSize` times.
int GetOwnCardsInGroupsOf(ConstTableCards cards, int ownChair, CardList out, int groupSize);
// Zeroes `n` counters (at most 16) and counts the hand's cards by rank into
// them; answers the number counted.
int GetOwnRankCounts(ConstTableCards cards, int ownChair, int* counts, int n);
int CountRaisedCards(ConstTableCards cards, int ownChair);
// Card objects in that place owned by `chair` (any owner for -1).
int CountCards(ConstTableCards cards, int chair, int place);
// Object indexes, -1 for none.  FindHandCard falls back to the chair's first
// in-hand card, as the other players' cards carry no code.
int FindHandCard(ConstTableCards cards, int chair, int code);
int FindCardAtRowIndex(ConstTableCards cards, int chair, int index);
int FindCardByCode(ConstTableCards cards, int code);

// ---- Ordering ----

// Sort modes of the own hand.
enum : int32_t { kSortOrderDown = 1, kSortSuit = 3, kSortOrderUp = 4, kSortGroupsUp = 5,
                 kSortGroupsDown = 6 };

// Re-orders the own hand in a sort mode: new row indexes, and home positions
// from the leftmost card's, `spacing` apart.  Answers the number of cards.
int SortHand(TableCards cards, int ownChair, int mode, int mainRank, int spacing);
// Re-indexes another chair's in-hand cards by rank order, ascending.
int SortChairCards(TableCards cards, int chair, int mainRank);
// Recounts a chair's hand into each card's row count; another seat's cards
// are indexed afresh and ordered.  Answers the number of cards.
int RelayoutHand(TableCards cards, int chair, bool ownSeat, int mainRank);

// ---- Raising ----

// Raises the hand's cards of the codes (negative ones skipped); answers how
// many cards it found.
int RaiseCodes(TableCards cards, int ownChair, const int* codes, int count);
// Lowers every raised card of the hand.
void LowerRaisedCards(TableCards cards, int ownChair);
// Raises every known card whose rank the hand holds exactly n times.
int RaiseCardsOfGroupSize(TableCards cards, int ownChair, int n);
// Raises every card of the rank; answers how many.
int RaiseRank(TableCards cards, int ownChair, int rank);
// The rank held exactly n times with the lowest order (the first on ties), 0
// when none.
int LowestRankOfGroupSize(const int* rankCounts, int n, int mainRank);
int RaiseLowestGroupOfSize(TableCards cards, int ownChair, int n, int mainRank);
// The automatic lead: the weakest card's rank, or when that rank is a bomb
// the lowest single, else the lowest pair, and so on.  Answers how many
// cards it raised.
int SelectLeadCards(TableCards cards, int ownChair, int mainRank);

// ---- Drag selection ----

struct DragMarks {
  bool lowered;  // every marked card was raised: they went down
  int marked;    // marked cards
  int raised;    // raised cards of the hand afterwards
};
// Lowers the marked cards when all of them are raised, else raises them all.
DragMarks ApplyDragMarks(TableCards cards, int ownChair);
// The play a drag over more than four cards settles on inside the raised
// cards (`raised`, as GetRaisedCards gives them): on a free table the one
// with the most ranks, then the most cards, then the first type of triples
// with pairs, triple with a pair, triples, pairs, straight; against a table
// play of more than three cards the weakest play of its type that beats it.
bool ChooseDragPlay(const int* raised, int raisedCount, const CardCombination* tablePlay,
                    CardCombination* play);
// Completes the raised cards of the hand (see CompleteSelection); answers
// whether it raised cards.
bool CompleteHandSelection(TableCards cards, int ownChair, const CardCombination* tablePlay);
// The framework's whole drag: marks, completion, then the play inside a
// larger selection.
DragMarks FinishDragSelection(TableCards cards, int ownChair, const CardCombination* tablePlay);

// A looker sees a card of the watched chair face up.
bool IsLookOnCardsShown(ConstTableCards cards, bool looker, int watchedChair);

}  // namespace cardtable
