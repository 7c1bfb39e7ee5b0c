// The framework's finders: for each combination type, the weakest
// combination of that type in a set of cards that beats a given one.  Each
// builds its result in a local record and copies it out only when the cards
// it took match the count it claims.
#include "rules/card_game_rules.h"

namespace {

// Rank value of the run types: the plain rank (main rank -1 matches none).
int RunRank(int rank) { return GetRankOrder(rank, -1, 0); }

}  // namespace

// Scans the cards themselves instead of the histogram, keeping the lowest order above the value to
// beat. With orders 7, 5 and 9 against 4 it picks 5; against 5 it picks 7. Wild cards get no
// special treatment.
bool CCardGameRules::FindSingle(const int* cards, int n, const int* /*histogram*/, int length,
                                int /*wild*/, CardCombination* combo) {
  if (NoHand(n, length)) return false;
  const int mainRank = GetMainRank();
  // Saved first because StartResult later overwrites this same record. The value is used whatever
  // the record's type; a cleared record holds 0, which any positive order beats.
  const int beat = combo->value;
  int best = -1;
  int bestOrder = 0;
  for (int i = 0; i < n && cards[i] >= 0; ++i) {
    if (cards[i] >= totalCards) continue;
    const int order = GetCardOrder(cards[i], mainRank, options);
    // Strict comparison keeps the first of several cards with equal order.
    if (order > beat && (best < 0 || order < bestOrder)) {
      best = cards[i];
      bestOrder = order;
    }
  }
  if (best < 0) return false;
  // Must come before the card is stored, since it empties every card place.
  StartResult(combo, CT_SINGLE, CT_SINGLE, bestOrder, 1);
  combo->cards[0] = best;
  return true;
}

// Leaves the choice of rank to the virtual FindRankWithCount, so a derived class can change which
// pair or triple is found without replacing this frame. The recorded value is the order of that
// rank under the current main rank.
bool CCardGameRules::FindSameRank(const int* cards, int n, const int* histogram, int length,
                                  int wild, CardCombination* combo, int count, uint32_t type) {
  if (NoHand(n, length)) return false;
  const int rank = FindRankWithCount(histogram, length, count, wild, combo->value);
  if (rank < 0) return false;
  CardCombination result;
  StartResult(&result, type, type, Order(rank, GetMainRank()), count);
  int work[kMaxSearchCards];
  // Taking a card marks it -1 in its source, so the search works on a copy and the caller's hand
  // stays whole.
  const int m = CopyCards(work, cards, n);
  if (!TakeInto(&result, work, m, rank, count)) return false;
  *combo = result;
  return true;
}

bool CCardGameRules::FindPair(const int* cards, int n, const int* histogram, int length, int wild,
                              CardCombination* combo) {
  return FindSameRank(cards, n, histogram, length, wild, combo, 2, CT_PAIR);
}

bool CCardGameRules::FindTriple(const int* cards, int n, const int* histogram, int length,
                                int wild, CardCombination* combo) {
  return FindSameRank(cards, n, histogram, length, wild, combo, 3, CT_TRIPLE);
}

namespace {

// Bombs of a given size, or the shortest size from `from` to `to` that has a
// rank.  Value order(rank) + 10000 per card above four.
struct BombSearch {
  uint32_t type;
  // Copied into the result as the set of types it may be compared with.
  uint32_t mask;
  // Both ends are included, and both are used only when the caller names no size.
  int from;
  int to;
};

}  // namespace

// Shared by the two bomb finders. It is not a member, so it cannot reach the protected
// StartResult, CopyCards and TakeInto, and does their work inline through public members of the
// rules object.
static bool FindBombOfKind(CCardGameRules& self, const int* cards, int n, const int* histogram,
                           int length, int wild, CardCombination* combo, int size,
                           const BombSearch& kind) {
  if (n < 1 || length < 1) return false;
  // Values of other types are on a different scale, so only a bomb of the same kind sets a value
  // to beat; otherwise the search starts from 0.
  const int beat = combo->type == kind.type ? combo->value : 0;
  int count = -1;
  int rank = -1;
  if (size > 0) {
    // A size given by the caller is tried alone, with no fallback to a longer bomb; 64 is all the
    // result can hold.
    if (size < 4 || size > kComboCards) return false;
    rank = self.FindRankWithCount(histogram, length, size, wild, beat);
    count = size;
  } else {
    // Goes from short to long and stops at the first size with a rank, so a longer bomb is used
    // only when no shorter one will do.
    for (int c = kind.from; c <= kind.to && c <= kComboCards; ++c) {
      rank = self.FindRankWithCount(histogram, length, c, wild, beat);
      if (rank >= 0) {
        count = c;
        break;
      }
    }
  }
  if (rank < 0) return false;
  CardCombination result;
  result.type = kind.type;
  result.mask = kind.mask;
  // Length outweighs rank: order 7 gives 7 with four cards and 20007 with six, so a longer bomb
  // has the higher value as long as orders stay below 10000.
  result.value = GetRankOrder(rank, self.GetMainRank(), 0) + 10000 * (count - 4);
  result.count = count;
  ClearComboCards(&result);
  int work[CCardGameRules::kMaxSearchCards];
  const int m = n < CCardGameRules::kMaxSearchCards ? n : CCardGameRules::kMaxSearchCards;
  for (int i = 0; i < m; ++i) work[i] = cards[i];
  if (self.TakeCardsOfRank(result.cards, kComboCards, work, m, rank, count, -1) != count) {
    return false;
  }
  *combo = result;
  return true;
}

bool CCardGameRules::FindBomb(const int* cards, int n, const int* histogram, int length, int wild,
                              CardCombination* combo, int size) {
  // The longest size is every suited card of one rank: two decks give sizes 4 to 8.
  return FindBombOfKind(*this, cards, n, histogram, length, wild, combo, size,
                        {CT_BOMB, kMaskPlainTypes, 4, deckCount * 4});
}

bool CCardGameRules::FindBigBomb(const int* cards, int n, const int* histogram, int length,
                                 int wild, CardCombination* combo, int size) {
  // The empty mask names no type to compare with. Starting at six cards, these values begin above
  // 20000 for positive orders.
  return FindBombOfKind(*this, cards, n, histogram, length, wild, combo, size,
                        {CT_BIG_BOMB, 0, 6, 10});
}

bool CCardGameRules::FindTriplePair(const int* cards, int n, const int* histogram, int length,
                                    int wild, CardCombination* combo) {
  if (NoHand(n, length)) return false;
  int r1 = -1;
  int r2 = -1;
  if (!FindRankPair(histogram, length, 3, 2, wild, combo->value, &r1, &r2)) return false;
  const int mainRank = GetMainRank();
  CardCombination result;
  // The triple decides and the pair only breaks ties: orders 9 and 4 give 90004, which is above
  // 80020 for orders 8 and 20.
  StartResult(&result, CT_TRIPLE_PAIR, CT_TRIPLE_PAIR,
              Order(r1, mainRank) * 10000 + Order(r2, mainRank), 5);
  int work[kMaxSearchCards];
  const int m = CopyCards(work, cards, n);
  // Both takes share one work copy, so a card used in the triple cannot appear again in the pair.
  // The result lists the triple first.
  if (!TakeInto(&result, work, m, r1, 3) || !TakeInto(&result, work, m, r2, 2)) return false;
  *combo = result;
  return true;
}

bool CCardGameRules::FindStraight(const int* cards, int n, const int* histogram, int length,
                                  int wild, CardCombination* combo, int size) {
  if (NoHand(n, length)) return false;
  constexpr int kLength = 5;
  // Size 0 means no particular size; since straights have five cards here, it is treated like 5.
  if (size != 0 && size != kLength) return false;
  if (combo->type == CT_STRAIGHT && combo->count != kLength) return false;
  const int beat = OwnBeat(*combo, CT_STRAIGHT);
  const int span = RankSpan(length);
  // Starts 2 to 9 cover ranks 2-6 up to 9-13, so rank 1 and the jokers never belong to a straight.
  // With the default order values rise with the start, making the first match the weakest.
  for (int start = 2; start <= 9; ++start) {
    int present = 0;
    for (int r = start; r < start + kLength; ++r) present += (r < span && histogram[r] > 0);
    const int value = RunRank(start) + 100;
    // Each missing rank costs one wild card: ranks 5, 6, 8 and 9 with one wild make 4 + 1 = 5 and
    // pass, without it they are skipped.
    if (present + wild <= kLength - 1 || value <= beat) continue;
    CardCombination result;
    StartResult(&result, CT_STRAIGHT, CT_STRAIGHT, value, kLength);
    int work[kMaxSearchCards];
    const int m = CopyCards(work, cards, n);
    bool ok = true;
    for (int r = start; r < start + kLength && ok; ++r) ok = TakeInto(&result, work, m, r, 1);
    if (!ok) return false;
    *combo = result;
    return true;
  }
  return false;
}

namespace {

// Run of pairs (k = 2) or of triples (k = 3) of length L.
bool FindKRun(CCardGameRules& self, const int* cards, int n, const int* histogram, int length,
              int wild, CardCombination* combo, int runLength, int k, uint32_t type) {
  // A single group is no run, and the result must fit the 64 card places.
  if (n < 1 || length < 1 || runLength < 2 || k * runLength > kComboCards) return false;
  if (combo->type == type && combo->count != k * runLength) return false;
  const int beat = combo->type == type ? combo->value : 0;
  // Keeps the top rank at 13 or below: a run of 3 starts at 11 at the latest. A run longer than 12
  // has no start at all.
  for (int start = 2; start <= 14 - runLength; ++start) {
    int shortfall = 0;
    for (int r = start; r < start + runLength; ++r) {
      const int have = r < length ? histogram[r] : 0;
      // Spare cards of one rank do not make up for another. For pairs, counts 3, 1, 2 fall short
      // by 1 and need one wild card.
      if (have < k) shortfall += k - have;
    }
    // Start rank 4 and length 3 give 3004 in the default order. Length is constant within a call,
    // so only the start decides here.
    const int value = RunRank(start) + runLength * 1000;
    if (shortfall > wild || value <= beat) continue;
    CardCombination result;
    result.type = type;
    result.mask = type;
    result.value = value;
    result.count = k * runLength;
    ClearComboCards(&result);
    int work[CCardGameRules::kMaxSearchCards];
    const int m = n < CCardGameRules::kMaxSearchCards ? n : CCardGameRules::kMaxSearchCards;
    for (int i = 0; i < m; ++i) work[i] = cards[i];
    for (int r = start; r < start + runLength; ++r) {
      if (self.TakeCardsOfRank(result.cards, kComboCards, work, m, r, k, -1) != k) return false;
    }
    *combo = result;
    return true;
  }
  return false;
}

}  // namespace

bool CCardGameRules::FindPairRun(const int* cards, int n, const int* histogram, int length,
                                 int wild, CardCombination* combo, int size) {
  // RankSpan limits the length to 16 first, because the run search trusts it when indexing the
  // histogram.
  return FindKRun(*this, cards, n, histogram, RankSpan(length), wild, combo, size, 2,
                  CT_PAIR_RUN);
}

bool CCardGameRules::FindTripleRun(const int* cards, int n, const int* histogram, int length,
                                   int wild, CardCombination* combo, int size) {
  return FindKRun(*this, cards, n, histogram, RankSpan(length), wild, combo, size, 3,
                  CT_TRIPLE_RUN);
}

// Tries every start of the triple run with every start of the pair run and keeps the cheapest
// pairing above the value to beat. The cards are taken only after the choice, which is made on
// counts alone.
bool CCardGameRules::FindTripleRunPairs(const int* cards, int n, const int* histogram, int length,
                                        int wild, CardCombination* combo, int size) {
  const int runLength = size;
  if (NoHand(n, length) || runLength < 2 || 5 * runLength > kComboCards) return false;
  if (combo->type == CT_TRIPLE_RUN_PAIRS && combo->count != 5 * runLength) return false;
  const int beat = OwnBeat(*combo, CT_TRIPLE_RUN_PAIRS);
  const int span = RankSpan(length);
  int bestT = -1;
  int bestP = -1;
  int bestValue = 0;
  for (int t = 2; t <= 14 - runLength; ++t) {
    RankHistogram rest;
    // Rebuilt for each triple start, since the steps below use up its counts. Ranks past the given
    // length count as 0.
    for (int r = 0; r < kHistogramLength; ++r) rest[r] = r < span ? histogram[r] : 0;
    int shortfall = 0;
    for (int r = t; r < t + runLength; ++r) {
      if (rest[r] < 3) {
        shortfall += 3 - rest[r];
        // A rank with fewer than three cards gives all of them to the triple, so nothing remains
        // for a pair.
        rest[r] = 0;
      } else {
        rest[r] -= 3;
      }
    }
    if (shortfall > wild) continue;
    for (int p = 2; p <= 14 - runLength; ++p) {
      int pairShort = 0;
      // Checked against what the triples left over, so both runs may share ranks: five cards of
      // one rank leave 2, enough for a pair at no wild cost.
      for (int r = p; r < p + runLength; ++r) pairShort += rest[r] < 2 ? 2 - rest[r] : 0;
      // Length, then triples, then pairs decide: length 2, triples from 5 and pairs from 3 give
      // 20000 + 500 + 3 = 20503.
      const int value = runLength * 10000 + RunRank(t) * 100 + RunRank(p);
      // Triples and pairs draw on the same wild cards, so their shortfalls are added together.
      if (shortfall + pairShort > wild || value <= beat) continue;
      if (bestT < 0 || value < bestValue) {
        bestT = t;
        bestP = p;
        bestValue = value;
      }
    }
  }
  if (bestT < 0) return false;
  CardCombination result;
  StartResult(&result, CT_TRIPLE_RUN_PAIRS, CT_TRIPLE_RUN_PAIRS, bestValue, 5 * runLength);
  int work[kMaxSearchCards];
  const int m = CopyCards(work, cards, n);
  for (int r = bestT; r < bestT + runLength; ++r) {
    if (!TakeInto(&result, work, m, r, 3)) return false;
  }
  for (int r = bestP; r < bestP + runLength; ++r) {
    if (!TakeInto(&result, work, m, r, 2)) return false;
  }
  *combo = result;
  return true;
}

// Counts ranks per suit itself, because the histogram does not separate suits, and recounts the
// wild cards for the same reason. Among all suits it keeps the run with the lowest value above the
// one to beat; on equal values the earlier suit stays.
bool CCardGameRules::FindSuitRun(const int* cards, int n, const int* /*histogram*/, int length,
                                 int /*wild*/, CardCombination* combo, int size) {
  const int runLength = size;
  if (NoHand(n, length) || runLength < 1 || runLength > 13) return false;
  if (combo->type == CT_SUIT_RUN && combo->count != runLength) return false;
  const int beat = OwnBeat(*combo, CT_SUIT_RUN);
  // Rank counters per suit, ranks 1..13; wild cards counted apart.
  int perSuit[4][14] = {};
  int wild = 0;
  for (int i = 0; i < n && cards[i] >= 0; ++i) {
    const int code = cards[i];
    if (code >= totalCards) continue;
    if (IsWildCard(code)) {
      // Not also entered under its own suit and rank, or one card would fill two places of a run.
      ++wild;
      continue;
    }
    const int suit = GetCardSuit(code);
    const int rank = GetCardRank(code);
    // Drops the jokers (suit 5) and keeps both indexes inside the 4 by 14 table.
    if (suit >= 0 && suit < 4 && rank >= 1 && rank <= 13) ++perSuit[suit][rank];
  }
  static constexpr int kLowRun[5] = {13, 1, 2, 3, 4};  // ace, two, three, four, five
  int bestSuit = -1;
  int bestStart = -1;  // 0 stands for the ace-to-five run
  int bestValue = 0;
  for (int suit = 0; suit < 4; ++suit) {
    for (int start = 1; start <= 14 - runLength; ++start) {
      int present = 0;
      // Counts ranks, not cards, so the same card from two decks fills one place only.
      for (int r = start; r < start + runLength; ++r) present += perSuit[suit][r] > 0;
      const int value = RunRank(start) + 100;
      if (present + wild < runLength || value <= beat) continue;
      if (bestSuit < 0 || value < bestValue) {
        bestSuit = suit;
        bestStart = start;
        bestValue = value;
      }
    }
    // The ace-low run is the weakest, worth 100 against 101 for a run from rank 1 in the default
    // order. It is offered only when there is no suit run to beat.
    if (beat == 0 && runLength == 5) {
      int present = 0;
      for (int r : kLowRun) present += perSuit[suit][r] > 0;
      if (present + wild >= runLength) {
        bestSuit = suit;
        bestStart = 0;
        bestValue = 100;
      }
    }
  }
  if (bestSuit < 0) return false;
  CardCombination result;
  StartResult(&result, CT_SUIT_RUN, 0, bestValue, runLength);
  int work[kMaxSearchCards];
  const int m = CopyCards(work, cards, n);
  for (int i = 0; i < runLength; ++i) {
    // Start 0 cannot be a real rank, which lets it select the ace-low list; other starts simply
    // count upward.
    const int rank = bestStart == 0 ? kLowRun[i] : bestStart + i;
    if (!TakeInto(&result, work, m, rank, 1, bestSuit)) return false;
  }
  *combo = result;
  return true;
}

bool CCardGameRules::FindFourJokers(const int* cards, int n, const int* histogram, int length,
                                    int /*wild*/, CardCombination* combo) {
  // The full 16 entries are required, because ranks 14 and 15 are read directly below.
  if (NoHand(n, length) || RankSpan(length) < kHistogramLength) return false;
  // Exactly two of each joker are needed; three small ones and one big one do not qualify.
  if (histogram[14] != 2 || histogram[15] != 2) return false;
  // The result has value 1, so four jokers already on the table with a non-zero value cannot be
  // beaten by another set.
  if (combo->type == CT_FOUR_JOKERS && combo->value != 0) return false;
  CardCombination result;
  StartResult(&result, CT_FOUR_JOKERS, kMaskWithFourJokers, 1, 4);
  int work[kMaxSearchCards];
  const int m = CopyCards(work, cards, n);
  if (!TakeInto(&result, work, m, 14, 2) || !TakeInto(&result, work, m, 15, 2)) return false;
  *combo = result;
  return true;
}
