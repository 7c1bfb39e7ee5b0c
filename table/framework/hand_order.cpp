/*
 * Queries, sorts and raises cards in a flat array of card objects that the caller passes in;
 * nothing is kept between calls. Most of it rests on one test, that a card lies in the hand and
 * belongs to the chair, and on rank counts taken fresh from the array. Sorting turns cards into
 * numeric keys and writes new row positions back. A finished drag runs through several steps:
 * marks become raised flags, the selection is completed to a play if possible, and otherwise a
 * play may be picked out of the raised cards.
 */
#include "table/framework/hand_order.h"

namespace cardtable {

namespace {

bool InHand(const TableCard& c, int chair) { return c.place == kPlaceHand && c.owner == chair; }

// The card objects an operation looks at: a view holds 216.
int ObjectCount(ConstTableCards cards) {
  // The cap also protects the fixed arrays of kMaxCardObjects entries in the sort functions, which
  // are filled without a check of their own.
  return cards.size() < size_t(kMaxCardObjects) ? int(cards.size()) : kMaxCardObjects;
}

// The exchange sort of the card table: for each place, every later place
// whose key should come first swaps in.  Equal keys never swap; the order of
// equal keys is what this sort leaves, which the table's players know.
template <typename Item>
void ExchangeSort(int64_t* keys, Item* items, int n, bool descending) {
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      // The comparison is strict, yet the sort is not stable: ascending keys 2a, 2b, 1 swap 2a
      // with 1 and end as 1, 2b, 2a. A library sort could therefore show equal cards in another
      // order.
      if (descending ? keys[i] < keys[j] : keys[j] < keys[i]) {
        const int64_t k = keys[i];
        keys[i] = keys[j];
        keys[j] = k;
        const Item t = items[i];
        items[i] = items[j];
        items[j] = t;
      }
    }
  }
}

// Codes of the chair's in-hand cards that pass `take`, by row index, largest
// first.
template <typename Take>
int CollectHand(ConstTableCards cards, int chair, CardList out, Take&& take) {
  // Places beyond the returned count stay -1.
  for (int& code : out) code = -1;
  int64_t keys[kCardListSize];
  int n = 0;
  // The second condition stops at a full list, so neither keys nor out is overrun; further cards
  // are left out.
  for (int i = 0; i < ObjectCount(cards) && n < kCardListSize; ++i) {
    const TableCard& c = cards[size_t(i)];
    // Face-down cards are skipped, so the result can be smaller than what CountCards gives for the
    // same hand.
    if (!InHand(c, chair) || c.code < 0 || !take(c)) continue;
    keys[n] = c.rowIndex;
    out[size_t(n++)] = c.code;
  }
  ExchangeSort(keys, out.data(), n, true);
  return n;
}

void CountHandRanks(ConstTableCards cards, int chair, RankHistogram* counts) {
  GetOwnRankCounts(cards, chair, counts->counts, kHistogramLength);
}

int RankCountOf(const RankHistogram& counts, int code) {
  const int rank = GetCardRank(code);
  // A rank outside the histogram counts as 0 instead of reading past the array.
  return rank >= 0 && rank < kHistogramLength ? counts[rank] : 0;
}

bool IsKeyedMode(int mode) {
  return mode == kSortOrderDown || mode == kSortOrderUp || mode == kSortSuit ||
         mode == kSortGroupsUp || mode == kSortGroupsDown;
}

// A face-down card has key 0.
int64_t HandKey(int mode, int code, const RankHistogram& counts, int mainRank) {
  // The factors rank the criteria, provided the lower parts stay below them. With order 12 and
  // suit 3 the order key is 123; with suit 2 and order 14 the suit key is 2014. In the group modes
  // four cards of order 5, suit 1 give 400051 and beat three of order 14, suit 3 with 300143.
  if (code < 0) return 0;
  const int64_t order = GetCardOrder(code, mainRank);
  const int64_t suit = GetCardSuit(code);
  switch (mode) {
    // Up and down share one key; SortHand picks the direction.
    case kSortOrderDown:
    case kSortOrderUp:
      return order * 10 + suit;
    case kSortSuit:
      return suit * 1000 + order;
    case kSortGroupsUp:
    case kSortGroupsDown:
      return int64_t(RankCountOf(counts, code)) * 100000 + order * 10 + suit;
    default:
      return 0;
  }
}

}  // namespace

// ---- Hand queries ----

int GetOwnHand(ConstTableCards cards, int ownChair, CardList out) {
  return CollectHand(cards, ownChair, out, [](const TableCard&) { return true; });
}

int GetRaisedCards(ConstTableCards cards, int ownChair, CardList out) {
  return CollectHand(cards, ownChair, out, [](const TableCard& c) { return c.raised != 0; });
}

// The size must match exactly: a rank held three times does not appear when pairs are asked for.
int GetOwnCardsInGroupsOf(ConstTableCards cards, int ownChair, CardList out, int groupSize) {
  RankHistogram counts;
  CountHandRanks(cards, ownChair, &counts);
  return CollectHand(cards, ownChair, out, [&](const TableCard& c) {
    return RankCountOf(counts, c.code) == groupSize;
  });
}

int GetOwnRankCounts(ConstTableCards cards, int ownChair, int* counts, int n) {
  if (counts == nullptr || n <= 0) return 0;
  for (int r = 0; r < n; ++r) counts[r] = 0;
  int counted = 0;
  for (int i = 0; i < ObjectCount(cards); ++i) {
    const TableCard& c = cards[size_t(i)];
    if (!InHand(c, ownChair)) continue;
    const int rank = GetCardRank(c.code);
    // Slot 0 is cleared but not counted into, and a rank of n or more is left out of the return
    // value too.
    if (rank <= 0 || rank >= n) continue;
    ++counts[rank];
    ++counted;
  }
  return counted;
}

int CountRaisedCards(ConstTableCards cards, int ownChair) {
  int n = 0;
  for (int i = 0; i < ObjectCount(cards); ++i) {
    // Takes the value 1 exactly, while GetRaisedCards accepts any nonzero value; the functions
    // here write just 0 and 1.
    n += InHand(cards[size_t(i)], ownChair) && cards[size_t(i)].raised == 1;
  }
  return n;
}

int CountCards(ConstTableCards cards, int chair, int place) {
  int n = 0;
  for (int i = 0; i < ObjectCount(cards); ++i) {
    const TableCard& c = cards[size_t(i)];
    // Chair -1 stands for any owner.
    n += c.place == place && (chair == -1 || c.owner == chair);
  }
  return n;
}

// Without a match the chair's first in-hand card is returned, so a result of 0 or more does not
// prove that the code was found; -1 means an empty hand.
int FindHandCard(ConstTableCards cards, int chair, int code) {
  int first = -1;
  for (int i = 0; i < ObjectCount(cards); ++i) {
    const TableCard& c = cards[size_t(i)];
    if (!InHand(c, chair)) continue;
    if (c.code == code) return i;
    if (first < 0) first = i;
  }
  return first;
}

int FindCardAtRowIndex(ConstTableCards cards, int chair, int index) {
  for (int i = 0; i < ObjectCount(cards); ++i) {
    const TableCard& c = cards[size_t(i)];
    if (InHand(c, chair) && c.rowIndex == index) return i;
  }
  return -1;
}

// Place and owner are ignored, and among equal codes the lowest object index wins.
int FindCardByCode(ConstTableCards cards, int code) {
  for (int i = 0; i < ObjectCount(cards); ++i) {
    if (cards[size_t(i)].code == code) return i;
  }
  return -1;
}

// ---- Ordering ----

int SortHand(TableCards cards, int ownChair, int mode, int mainRank, int spacing) {
  RankHistogram counts;
  CountHandRanks(cards, ownChair, &counts);
  int items[kMaxCardObjects];
  int64_t keys[kMaxCardObjects];
  int n = 0;
  int left = 0;
  int top = 0;
  for (int i = 0; i < ObjectCount(cards); ++i) {
    const TableCard& c = cards[size_t(i)];
    if (!InHand(c, ownChair)) continue;
    // The leftmost card anchors the row and lends its height to all. Cards at 300, 260 and 280
    // with spacing 20 end up at 260, 280 and 300.
    if (n == 0 || c.homeX < left) {
      left = c.homeX;
      top = c.homeY;
    }
    // Another mode keeps the order and closes the gaps.
    keys[n] = IsKeyedMode(mode) ? HandKey(mode, c.code, counts, mainRank) : c.rowIndex;
    items[n++] = i;
  }
  // Modes without a key sort upward by the old row index, so indices 0, 2 and 5 become 0, 1 and 2
  // in the same order.
  const bool descending = mode == kSortOrderDown || mode == kSortSuit || mode == kSortGroupsDown;
  ExchangeSort(keys, items, n, descending);
  for (int k = 0; k < n; ++k) {
    TableCard& c = cards[size_t(items[k])];
    c.rowIndex = k;
    c.homeX = left + k * spacing;
    c.homeY = top;
  }
  return n;
}

// Changes row indices and no positions. Face-down cards have key 0.
int SortChairCards(TableCards cards, int chair, int mainRank) {
  int items[kMaxCardObjects];
  int64_t keys[kMaxCardObjects];
  int n = 0;
  for (int i = 0; i < ObjectCount(cards); ++i) {
    const TableCard& c = cards[size_t(i)];
    if (!InHand(c, chair)) continue;
    keys[n] = c.code < 0 ? 0 : GetCardOrder(c.code, mainRank);
    items[n++] = i;
  }
  ExchangeSort(keys, items, n, false);
  for (int k = 0; k < n; ++k) cards[size_t(items[k])].rowIndex = k;
  return n;
}

// The own seat keeps its row order, so a sort chosen by the player survives and just rowCount is
// renewed. Other chairs end in the order of SortChairCards.
int RelayoutHand(TableCards cards, int chair, bool ownSeat, int mainRank) {
  const int n = CountCards(cards, chair, kPlaceHand);
  int index = 0;
  for (int i = 0; i < ObjectCount(cards); ++i) {
    TableCard& c = cards[size_t(i)];
    if (!InHand(c, chair)) continue;
    c.rowCount = n;
    if (!ownSeat) c.rowIndex = index++;
  }
  if (!ownSeat) SortChairCards(cards, chair, mainRank);
  return n;
}

// ---- Raising ----

int RaiseCodes(TableCards cards, int ownChair, const int* codes, int count) {
  if (codes == nullptr) return 0;
  int found = 0;
  for (int k = 0; k < count; ++k) {
    // Skipped because a negative code would match face-down cards.
    if (codes[k] < 0) continue;
    for (int i = 0; i < ObjectCount(cards); ++i) {
      TableCard& c = cards[size_t(i)];
      // The first in-hand card with the code is taken. The result counts matched codes, whether or
      // not the card was already up, and cards not listed keep their state.
      if (InHand(c, ownChair) && c.code == codes[k]) {
        c.raised = 1;
        ++found;
        break;
      }
    }
  }
  return found;
}

void LowerRaisedCards(TableCards cards, int ownChair) {
  for (int i = 0; i < ObjectCount(cards); ++i) {
    if (InHand(cards[size_t(i)], ownChair)) cards[size_t(i)].raised = 0;
  }
}

int RaiseCardsOfGroupSize(TableCards cards, int ownChair, int n) {
  RankHistogram counts;
  CountHandRanks(cards, ownChair, &counts);
  int raised = 0;
  for (int i = 0; i < ObjectCount(cards); ++i) {
    TableCard& c = cards[size_t(i)];
    if (InHand(c, ownChair) && c.code >= 0 && RankCountOf(counts, c.code) == n) {
      c.raised = 1;
      ++raised;
    }
  }
  return raised;
}

int RaiseRank(TableCards cards, int ownChair, int rank) {
  int raised = 0;
  for (int i = 0; i < ObjectCount(cards); ++i) {
    TableCard& c = cards[size_t(i)];
    if (InHand(c, ownChair) && c.code >= 0 && GetCardRank(c.code) == rank) {
      c.raised = 1;
      ++raised;
    }
  }
  return raised;
}

// Returns 0 for no such group, which is why the search starts at rank 1. The array must have
// kHistogramLength entries. Sizes below 1 are refused, since a size of 0 would match ranks that
// are not held.
int LowestRankOfGroupSize(const int* rankCounts, int n, int mainRank) {
  if (rankCounts == nullptr || n < 1) return 0;
  int best = 0;
  int bestOrder = 0;
  for (int r = 1; r < kHistogramLength; ++r) {
    if (rankCounts[r] != n) continue;
    const int order = GetRankOrder(r, mainRank);
    // Strictly less, so of two ranks with equal order the smaller rank number stays.
    if (best == 0 || order < bestOrder) {
      best = r;
      bestOrder = order;
    }
  }
  return best;
}

int RaiseLowestGroupOfSize(TableCards cards, int ownChair, int n, int mainRank) {
  RankHistogram counts;
  CountHandRanks(cards, ownChair, &counts);
  return RaiseRank(cards, ownChair, LowestRankOfGroupSize(counts.counts, n, mainRank));
}

int SelectLeadCards(TableCards cards, int ownChair, int mainRank) {
  RankHistogram counts;
  CountHandRanks(cards, ownChair, &counts);
  int hand[kCardListSize];
  // GetOwnHand fills the array while the arguments are evaluated, so the sort already works on the
  // full list.
  const int n = SortCardsByOrder(hand, GetOwnHand(cards, ownChair, hand), mainRank);
  if (n == 0) return 0;
  const int weakest = hand[n - 1];
  // Up to three cards of the last rank are led together. Four or more are held back while a
  // smaller group exists: with four 5s and two 9s, size 1 finds nothing and size 2 raises the 9s.
  // If there is nothing smaller, the loop reaches the four itself.
  if (RankCountOf(counts, weakest) < 4) return RaiseRank(cards, ownChair, GetCardRank(weakest));
  for (int size = 1; size <= 8; ++size) {
    if (const int raised = RaiseLowestGroupOfSize(cards, ownChair, size, mainRank)) return raised;
  }
  return 0;
}

// ---- Drag selection ----

DragMarks ApplyDragMarks(TableCards cards, int ownChair) {
  int up = 0;
  int down = 0;
  for (int i = 0; i < ObjectCount(cards); ++i) {
    const TableCard& c = cards[size_t(i)];
    if (!InHand(c, ownChair) || !c.marked) continue;
    (c.raised ? up : down) += 1;
  }
  // Cards go down just when all marked ones were up; with two up and one down, all three end up
  // raised. The direction needs a pass of its own, because changing flags while counting would
  // distort it.
  const bool lower = up > 0 && down == 0;
  DragMarks result{lower, 0, 0};
  for (int i = 0; i < ObjectCount(cards); ++i) {
    TableCard& c = cards[size_t(i)];
    if (!InHand(c, ownChair)) continue;
    if (c.marked) {
      c.raised = lower ? 0 : 1;
      ++result.marked;
    }
    // Counts raised cards outside the marks too, which FinishDragSelection uses to spot an older
    // selection.
    result.raised += c.raised != 0;
  }
  return result;
}

bool ChooseDragPlay(const int* raised, int raisedCount, const CardCombination* tablePlay,
                    CardCombination* play) {
  // Four raised cards or fewer are left as they are. On every false return the caller's play is
  // untouched.
  if (raised == nullptr || play == nullptr || raisedCount <= 4) return false;
  int scratch[kCardListSize];
  if (tablePlay != nullptr) {
    if (tablePlay->count <= 3) return false;
    CardCombination found;
    // Against a play on the table, just its own type is searched.
    if (!FindBeatingPlay(raised, raisedCount, scratch, kCardListSize, *tablePlay, &found,
                         tablePlay->type, 0)) {
      return false;
    }
    *play = found;
    return true;
  }
  static constexpr uint32_t kPreference[] = {CT_TRIPLE_RUN_PAIRS, CT_TRIPLE_PAIR, CT_TRIPLE_RUN,
                                             CT_PAIR_RUN, CT_STRAIGHT};
  CardCombination empty;
  // The cleared combination stands in as the play to beat when there is none on the table.
  ClearCombination(&empty);
  int bestScore = -1;
  for (uint32_t type : kPreference) {
    CardCombination found;
    if (!FindBeatingPlayLongestFirst(raised, raisedCount, scratch, kCardListSize, empty, &found,
                                     type, 0)) {
      continue;
    }
    // Distinct ranks outweigh card count: five ranks in five cards score 5005, three ranks in six
    // cards 3006. On a tie the type listed earlier stays, as the comparison below is strict.
    const int score = CountDistinctRanks(found.cards, found.count) * 1000 + found.count;
    if (score > bestScore) {
      bestScore = score;
      *play = found;
    }
  }
  return bestScore >= 0;
}

bool CompleteHandSelection(TableCards cards, int ownChair, const CardCombination* tablePlay) {
  int hand[kCardListSize];
  int raised[kCardListSize];
  const int handCount = GetOwnHand(cards, ownChair, hand);
  const int raisedCount = GetRaisedCards(cards, ownChair, raised);
  int play[kCardListSize];
  const int n = CompleteSelection(hand, handCount, raised, raisedCount, tablePlay, play);
  if (n == 0) return false;
  // This adds to the cards already up and lowers none.
  RaiseCodes(cards, ownChair, play, n);
  return true;
}

DragMarks FinishDragSelection(TableCards cards, int ownChair, const CardCombination* tablePlay) {
  const DragMarks marks = ApplyDragMarks(cards, ownChair);
  // Order matters: a drag that lowered cards must not raise any again, and picking out a play is
  // tried just when completion found nothing.
  if (marks.lowered || CompleteHandSelection(cards, ownChair, tablePlay)) return marks;
  // Equal counts mean that all raised cards come from this drag. With six marked and one older
  // card up, 7 differs from 6 and the selection is left alone.
  if (marks.marked <= 1 || marks.raised != marks.marked) return marks;
  int raised[kCardListSize];
  const int n = GetRaisedCards(cards, ownChair, raised);
  CardCombination play;
  if (ChooseDragPlay(raised, n, tablePlay, &play)) {
    // RaiseCodes does not lower anything, so the cards outside the chosen play have to go down
    // first.
    LowerRaisedCards(cards, ownChair);
    RaiseCodes(cards, ownChair, play.cards, play.count < kComboCards ? play.count : kComboCards);
  }
  // The counts date from before completion or picking and may differ from what is raised now.
  return marks;
}

bool IsLookOnCardsShown(ConstTableCards cards, bool looker, int watchedChair) {
  if (!looker) return false;
  for (int i = 0; i < ObjectCount(cards); ++i) {
    const TableCard& c = cards[size_t(i)];
    // One face-up card flagged as shown is enough; the rest of the hand is not checked.
    if (InHand(c, watchedChair) && c.code >= 0 && c.shown) return true;
  }
  return false;
}

}  // namespace cardtable
