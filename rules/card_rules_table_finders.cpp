// This game's finders for the combination types the hints propose.  The
// searches that choose singles or pairs do so by dynamic programming over
// the rank counts (never over subsets of cards), so a 49-card hand costs the
// same as a small one.
#include <bitset>
#include <cstdint>

#include "rules/card_rules_table.h"

namespace {

// Sums of chosen orders stay below this: at most 12 units (the longest run
// of triples in 49 cards) of order <= 42.
constexpr int kSumBits = 512;
constexpr int kMaxUnits = 12;
using SumSet = std::bitset<kSumBits>;

// Chooses `units` items over the ranks, at most avail[r] of rank r, each
// worth weight[r], with the smallest total above `floor`.  On success take[r]
// holds the number chosen of each rank and the total is returned; -1 when no
// total above the floor can be made.
// The floor is 64-bit: callers pass the table's value less their base part,
// and a table value from outside may lie anywhere in the int range.
int ChooseSmallestSumAbove(const int* avail, const int* weight, int units, int64_t floor,
                           int* take) {
  for (int r = 0; r < kHistogramLength; ++r) take[r] = 0;
  // The table of sums has room for 0 to 12 items, so any other request is refused here, with take
  // already cleared.
  if (units < 0 || units > kMaxUnits) return -1;
  // reach[r][j]: the totals of j items chosen among ranks below r.
  SumSet reach[kHistogramLength + 1][kMaxUnits + 1];
  // Choosing nothing totals zero; every other total grows from this one bit.
  reach[0][0].set(0);
  for (int r = 0; r < kHistogramLength; ++r) {
    int a = avail[r] < units ? avail[r] : units;
    const int w = weight[r];
    // Dropping such a rank keeps every weight times units under 512. No mix of ranks can then pass
    // the last bit, so the shifts below lose no total.
    if (a < 0 || w < 0 || w * units >= kSumBits) a = 0;  // outside the bounded sums
    for (int j = 0; j <= units; ++j) {
      SumSet& out = reach[r + 1][j];
      out = reach[r][j];
      // Taking t cards of this rank adds t * w to each total made by j - t items of the lower
      // ranks, which is a shift of the whole set. With w = 5 and t = 2, a total of 7 becomes 17.
      for (int t = 1; t <= a && t <= j; ++t) out |= reach[r][j - t] << (t * w);
    }
  }
  const SumSet& last = reach[kHistogramLength][units];
  // The floor itself does not count: a floor of 7 starts the search at 8, and a negative one at 0.
  // The cast to int happens only once the range is known to fit.
  int total = floor < 0 ? 0 : (floor >= kSumBits ? kSumBits : static_cast<int>(floor) + 1);
  while (total < kSumBits && !last.test(total)) ++total;
  if (total >= kSumBits) return -1;
  int j = units;
  int s = total;
  // Walks back from the highest rank to recover one choice that makes the total. j and s are the
  // items and the sum still to be explained, and both reach zero after rank 0.
  for (int r = kHistogramLength - 1; r >= 0; --r) {
    int a = avail[r] < units ? avail[r] : units;
    const int w = weight[r];
    // These limits must match those of the forward pass, or the walk could miss the choice that
    // set the bit.
    if (a < 0 || w < 0 || w * units >= kSumBits) a = 0;
    // The smallest t that leaves a reachable remainder is kept, so among equal totals the choice
    // leans towards the lower ranks.
    for (int t = 0; t <= a && t <= j; ++t) {
      if (s - t * w >= 0 && reach[r][j - t].test(s - t * w)) {
        take[r] = t;
        j -= t;
        s -= t * w;
        break;
      }
    }
  }
  return total;
}

}  // namespace

// A positive size asks for a bomb of exactly that many cards; zero or less asks for the shortest
// one that will do. The caller's combo is overwritten only on success, as in the other finders
// here, so a failed search leaves the play to beat intact.
bool CCardRulesTable::FindBomb(const int* cards, int n, const int* histogram, int length,
                               int wild, CardCombination* combo, int size) {
  if (NoHand(n, length)) return false;
  const int beat = OwnBeat(*combo, CT_BOMB);
  int count = -1;
  int rank = -1;
  if (size > 0) {
    if (size < 4 || size > kComboCards) return false;
    count = size;
    rank = FindPlayRank(histogram, length, count, wild, beat);
  } else {
    // Lengths rise from four, so a shorter bomb is preferred whatever its rank. A rank has four
    // cards per deck, which bounds the search.
    for (int c = 4; c <= deckCount * 4 && c <= kComboCards; ++c) {
      rank = FindPlayRank(histogram, length, c, wild, beat);
      if (rank >= 0) {
        count = c;
        break;
      }
    }
  }
  if (rank < 0) return false;
  // Each card past the fourth adds 10000: a five-card bomb whose rank has order 7 is worth 10007,
  // a four-card one 7.
  CardCombination result;
  StartResult(&result, CT_BOMB, kMaskGameBomb, Order(rank, GetMainRank()) + 10000 * (count - 4),
              count);
  const Part part{rank, count};
  if (!TakeParts(&result, cards, n, &part, 1)) return false;
  *combo = result;
  return true;
}

// Starts are tried in rising order and the first that fits is taken, which gives the lowest
// straight above the one on the table. Without a straight on the table, the result may be longer
// than the size asked for.
bool CCardRulesTable::FindStraight(const int* cards, int n, const int* histogram, int length,
                                   int wild, CardCombination* combo, int size) {
  if (NoHand(n, length)) return false;
  const bool table = combo->type == CT_STRAIGHT;
  int runLength = size;
  if (table) {
    // A straight is answered only by one of the same length; a size of zero or less adopts the
    // table's length.
    if (size > 0 && size != combo->count) return false;
    runLength = combo->count;
  } else if (runLength < 5) {
    runLength = 5;
  }
  if (runLength < 5 || runLength > 12) return false;
  const int beat = table ? combo->value : 0;
  const RankHistogram h = CopyHistogram(histogram, length);
  // The last start still ends at rank 13, the ace: five cards may start at 9 and cover 9 to 13.
  for (int start = 2; start < 15 - runLength; ++start) {
    // The value depends on the start alone, not on the length. The lowest is 102, so a beat of 0
    // lets every start through.
    const int value = start + 100;
    if (value <= beat) continue;
    int run = 0;
    while (start + run <= 13 && h[start + run] > 0) ++run;
    int used = 0;  // wild cards standing in past the run
    int total = 0;
    // Against a table straight the length is fixed. Needing five cards and holding three in a row
    // from the start takes two wild cards.
    if (table) {
      if (run > runLength) run = runLength;
      used = runLength - run;
      if (used > wild) continue;
      total = runLength;
    } else {
      // With nothing to match, wild cards lengthen the run as far as the ace allows. A run of
      // three from rank 9 has room for 14 - 9 - 3 = 2 more, so a third wild card stays unused.
      const int roomToAce = 14 - start - run;
      used = wild < roomToAce ? wild : roomToAce;
      total = run + used;
      if (total < 5) continue;
    }
    CardCombination result;
    StartResult(&result, CT_STRAIGHT, CT_STRAIGHT, value, total);
    Part parts[13];
    for (int i = 0; i < total; ++i) parts[i] = {start + i, 1};
    // A failure to collect the cards ends the search; later starts are not tried.
    if (!TakeParts(&result, cards, n, parts, total)) return false;
    *combo = result;
    return true;
  }
  return false;
}

// Here size counts pairs, not cards, and must be 3 to 12. All starts are compared because the
// order of a rank depends on the main rank, so the first start that fits need not be the cheapest.
bool CCardRulesTable::FindPairRun(const int* cards, int n, const int* histogram, int length,
                                  int wild, CardCombination* combo, int size) {
  const int runLength = size;
  if (NoHand(n, length) || runLength < 3 || runLength > 12) return false;
  if (combo->type == CT_PAIR_RUN && combo->count != 2 * runLength) return false;
  const int beat = OwnBeat(*combo, CT_PAIR_RUN);
  const int mainRank = GetMainRank();
  const RankHistogram h = CopyHistogram(histogram, length);
  int bestStart = -1;
  int bestValue = 0;
  for (int start = 2; start <= 14 - runLength; ++start) {
    // Three pairs starting at a rank of order 5 are worth 3005.
    const int value = Order(start, mainRank) + runLength * 1000;
    if (value <= beat || (bestStart >= 0 && value >= bestValue)) continue;
    RankHistogram rest = h;
    // One budget of wild cards serves the whole run, and each start begins again with the full
    // hand and the full budget.
    int budget = wild;
    bool ok = true;
    for (int r = start; r < start + runLength && ok; ++r) {
      ok = TakeFromHistogram(rest, r, 2, mainRank, &budget);
    }
    if (!ok) continue;
    bestStart = start;
    bestValue = value;
  }
  if (bestStart < 0) return false;
  CardCombination result;
  StartResult(&result, CT_PAIR_RUN, CT_PAIR_RUN, bestValue, 2 * runLength);
  Part parts[12];
  for (int i = 0; i < runLength; ++i) parts[i] = {bestStart + i, 2};
  if (!TakeParts(&result, cards, n, parts, runLength)) return false;
  *combo = result;
  return true;
}

namespace {

// The best start of a run of triples found so far and the ranks chosen
// beside it.
struct RunChoice {
  // Stays -1 until some run fits, which is how the search reports failure.
  int start = -1;
  int value = 0;
  // Counts per rank in units of the extras: single cards for one type, whole pairs for the other.
  int take[kHistogramLength] = {};
};

}  // namespace

// For each start the triples are taken out first, with wild cards if needed, and the cheapest
// extras that lift the value above the table's are then chosen from what remains. The start with
// the lowest full value wins. runLength is the number of triples, and there are as many extras as
// triples.
bool CCardRulesTable::FindTripleRunWithExtras(const int* cards, int n, const int* histogram,
                                              int length, int wild, CardCombination* combo,
                                              int runLength, uint32_t type) {
  const bool pairs = type == CT_TRIPLE_RUN_PAIRS;
  const int width = pairs ? 5 : 4;  // cards per triple with its extra
  if (NoHand(n, length) || runLength < 2 || runLength > 12 || width * runLength > kComboCards)
    return false;
  if (combo->type == type && combo->count != width * runLength) return false;
  const int beat = OwnBeat(*combo, type);
  const int mainRank = GetMainRank();
  const RankHistogram h = CopyHistogram(histogram, length);
  int weight[kHistogramLength];
  for (int r = 0; r < kHistogramLength; ++r) weight[r] = Order(r, mainRank);
  RunChoice best;
  for (int start = 2; start <= 14 - runLength; ++start) {
    RankHistogram rest = h;
    int budget = wild;
    bool ok = true;
    for (int r = start; r < start + runLength && ok; ++r) {
      ok = TakeFromHistogram(rest, r, 3, mainRank, &budget);
    }
    if (!ok) continue;
    int avail[kHistogramLength] = {};
    if (pairs) {
      // One pair per rank, ranks two to ace, no wild cards standing in.
      for (int r = 1; r <= 13; ++r) avail[r] = rest[r] >= 2 ? 1 : 0;
    } else {
      // The triple ranks are emptied; any of the other cards may be a single.
      for (int r = start; r < start + runLength; ++r) rest[r] = 0;
      for (int r = 0; r < kHistogramLength; ++r) avail[r] = rest[r];
    }
    // Two triples from a rank of order 5 have a base of 20500, to which the orders of the extras
    // are added.
    const int base = runLength * 10000 + Order(start, mainRank) * 100;
    int take[kHistogramLength];
    // The floor is what the extras must exceed. To beat 20510 from a base of 20500 they must total
    // at least 11; from a base of 20600 the floor is -90 and the cheapest extras will do.
    const int sum = ChooseSmallestSumAbove(avail, weight, runLength, int64_t{beat} - base, take);
    if (sum < 0) continue;
    // On equal values the earlier start is kept.
    if (best.start < 0 || base + sum < best.value) {
      best.start = start;
      best.value = base + sum;
      for (int r = 0; r < kHistogramLength; ++r) best.take[r] = take[r];
    }
  }
  if (best.start < 0) return false;
  CardCombination result;
  StartResult(&result, type, type, best.value, width * runLength);
  // Room for twelve triples and one entry of extras for each rank.
  Part parts[12 + kHistogramLength];
  int count = 0;
  for (int i = 0; i < runLength; ++i) parts[count++] = {best.start + i, 3};
  for (int r = 0; r < kHistogramLength; ++r) {
    if (best.take[r] > 0) parts[count++] = {r, pairs ? 2 : best.take[r]};
  }
  if (!TakeParts(&result, cards, n, parts, count)) return false;
  *combo = result;
  return true;
}

bool CCardRulesTable::FindTripleRunPairs(const int* cards, int n, const int* histogram, int length,
                                         int wild, CardCombination* combo, int size) {
  return FindTripleRunWithExtras(cards, n, histogram, length, wild, combo, size,
                                 CT_TRIPLE_RUN_PAIRS);
}

bool CCardRulesTable::FindTriplesSingles(const int* cards, int n, const int* histogram, int length,
                                         int wild, CardCombination* combo, int size) {
  return FindTripleRunWithExtras(cards, n, histogram, length, wild, combo, size,
                                 CT_TRIPLES_SINGLES);
}

namespace {

// Both kinds mean two units beside the four, which makes six cards with singles and eight with
// pairs.
enum class Extras { kSingles, kPairs };

}  // namespace

// Four of a rank with two singles or two pairs, valued
// (order(four) + 1000) * 100 + the orders of the extras.
static bool FindFourWithTwo(CCardRulesTable& self, const int* cards, int n, const int* histogram,
                            int length, CardCombination* combo, Extras extras, int mainRank) {
  const uint32_t type = extras == Extras::kSingles ? CT_FOUR_TWO_SINGLES : CT_FOUR_TWO_PAIRS;
  // A table play of another type sets no bar here.
  const int beat = combo->type == type ? combo->value : 0;
  int h[kHistogramLength] = {};
  const int span = length < kHistogramLength ? length : kHistogramLength;
  for (int r = 0; r < span; ++r) h[r] = histogram[r];
  int weight[kHistogramLength];
  for (int r = 0; r < kHistogramLength; ++r) weight[r] = GetRankOrder(r, mainRank, 0);
  int bestFour = -1;
  int bestValue = 0;
  int bestTake[kHistogramLength] = {};
  for (int four = 1; four <= 13; ++four) {
    if (h[four] < 4) continue;
    int rest[kHistogramLength];
    for (int r = 0; r < kHistogramLength; ++r) rest[r] = h[r];
    // Cards of the rank beyond the fourth stay available as extras, so six of a rank can give the
    // four and a pair.
    rest[four] -= 4;
    int avail[kHistogramLength] = {};
    if (extras == Extras::kSingles) {
      // Two singles may come from the same rank, and ranks above the ace may serve; pairs stop at
      // the ace and come from two different ranks.
      for (int r = 1; r < kHistogramLength; ++r) avail[r] = rest[r];
    } else {
      for (int r = 1; r <= 13; ++r) avail[r] = rest[r] >= 2 ? 1 : 0;
    }
    // With order 5 for the four the base is 100500; extras of orders 3 and 4 bring the value to
    // 100507.
    const int base = (weight[four] + 1000) * 100;
    int take[kHistogramLength];
    const int sum = ChooseSmallestSumAbove(avail, weight, 2, int64_t{beat} - base, take);
    if (sum < 0) continue;
    if (bestFour < 0 || base + sum < bestValue) {
      bestFour = four;
      bestValue = base + sum;
      for (int r = 0; r < kHistogramLength; ++r) bestTake[r] = take[r];
    }
  }
  if (bestFour < 0) return false;
  CardCombination result;
  result.type = type;
  result.mask = type;
  result.value = bestValue;
  result.count = extras == Extras::kSingles ? 6 : 8;
  ClearComboCards(&result);
  // The taking step gets a writable copy, since the caller's hand is const; at most
  // kMaxSearchCards cards are considered.
  int work[CCardGameRules::kMaxSearchCards];
  const int m = n < CCardGameRules::kMaxSearchCards ? n : CCardGameRules::kMaxSearchCards;
  for (int i = 0; i < m; ++i) work[i] = cards[i];
  auto take = [&](int rank, int count) {
    // A short count fails the whole combination rather than leaving it incomplete.
    return self.TakeCardsOfRank(result.cards, kComboCards, work, m, rank, count, -1) == count;
  };
  if (!take(bestFour, 4)) return false;
  for (int r = 0; r < kHistogramLength; ++r) {
    if (bestTake[r] == 0) continue;
    if (!take(r, extras == Extras::kSingles ? bestTake[r] : 2)) return false;
  }
  *combo = result;
  return true;
}

// The wild count is ignored: the four and both extras must be present in the histogram itself.
bool CCardRulesTable::FindFourTwoSingles(const int* cards, int n, const int* histogram,
                                         int length, int /*wild*/, CardCombination* combo) {
  if (NoHand(n, length)) return false;
  return FindFourWithTwo(*this, cards, n, histogram, length, combo, Extras::kSingles,
                         GetMainRank());
}

bool CCardRulesTable::FindFourTwoPairs(const int* cards, int n, const int* histogram, int length,
                                       int /*wild*/, CardCombination* combo) {
  if (NoHand(n, length)) return false;
  return FindFourWithTwo(*this, cards, n, histogram, length, combo, Extras::kPairs,
                         GetMainRank());
}

// Tries every triple rank with every other rank as the single and keeps the lowest value above the
// bar.
bool CCardRulesTable::FindTripleSingle(const int* cards, int n, const int* histogram, int length,
                                       int wild, CardCombination* combo) {
  if (NoHand(n, length)) return false;
  // Callers must mind this: a leftover value from a different type still acts as the bar.
  const int beat = combo->value;  // whatever the record's type
  const int mainRank = GetMainRank();
  const RankHistogram h = CopyHistogram(histogram, length);
  int bestTriple = -1;
  int bestSingle = -1;
  int bestValue = 0;
  for (int r1 = 0; r1 < kHistogramLength; ++r1) {
    // At least one card of the rank must be held, so a triple is not made of wild cards alone.
    if (h[r1] <= 0) continue;
    RankHistogram rest = h;
    int budget = wild;
    if (!TakeFromHistogram(rest, r1, 3, mainRank, &budget)) continue;
    for (int r2 = 0; r2 < kHistogramLength; ++r2) {
      // The single must be a held card of another rank, counted after the triple has been taken
      // out.
      if (r2 == r1 || rest[r2] <= 0) continue;
      // The triple decides first and the single breaks ties: orders 5 and 3 give 50003, below
      // 60002 for orders 6 and 2.
      const int value = Order(r1, mainRank) * 10000 + Order(r2, mainRank);
      if (value > beat && (bestTriple < 0 || value < bestValue)) {
        bestTriple = r1;
        bestSingle = r2;
        bestValue = value;
      }
    }
  }
  if (bestTriple < 0) return false;
  CardCombination result;
  StartResult(&result, CT_TRIPLE_SINGLE, CT_TRIPLE_SINGLE, bestValue, 4);
  const Part parts[2] = {{bestTriple, 3}, {bestSingle, 1}};
  if (!TakeParts(&result, cards, n, parts, 2)) return false;
  *combo = result;
  return true;
}

bool CCardRulesTable::FindJokerPair(const int* cards, int n, const int* histogram, int length,
                                    int /*wild*/, CardCombination* combo) {
  // Both joker ranks are read from the histogram next, so it must cover the full length.
  if (NoHand(n, length) || RankSpan(length) < kHistogramLength) return false;
  // Exactly one of each is required; a hand with two small jokers and a big one does not qualify.
  if (histogram[kSmallJokerRank] != 1 || histogram[kBigJokerRank] != 1) return false;
  // Every joker pair is worth 1, so none beats another; a record of this type with value 0 still
  // allows the search.
  if (combo->type == CT_JOKER_PAIR && combo->value != 0) return false;
  CardCombination result;
  StartResult(&result, CT_JOKER_PAIR, kMaskJokerPair, 1, 2);
  const Part parts[2] = {{kSmallJokerRank, 1}, {kBigJokerRank, 1}};
  if (!TakeParts(&result, cards, n, parts, 2)) return false;
  *combo = result;
  return true;
}

// ---- Readings of this game's types (the play check never calls them) ----

bool CCardRulesTable::ReadStraight(const int* cards, int n, int valid, CardCombinationList* list) {
  if (valid < 5) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    // The straight of all the played cards; each further call beats the last.
    if (!FindStraight(cards, n, h, kHistogramLength, w, e, valid)) return false;
    // The straight just found becomes the one to beat, so the start climbs and the loop ends at
    // the highest reading. It stops because the starts are bounded.
    while (FindStraight(cards, n, h, kHistogramLength, w, e, valid)) {
    }
    // The first call may settle on another length, and then not every played card is used.
    return e->count == valid;
  });
}

bool CCardRulesTable::ReadPairRun(const int* cards, int n, int valid, CardCombinationList* list) {
  // Eight cards are tried as four pairs; the finder is called once, so its lowest value stands.
  if (valid < 6 || valid % 2 != 0) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindPairRun(cards, n, h, kHistogramLength, w, e, valid / 2);
  });
}

bool CCardRulesTable::ReadTripleRunPairs(const int* cards, int n, int valid,
                                         CardCombinationList* list) {
  // Each triple with its pair takes five cards, and at least two triples are needed: fifteen cards
  // mean three.
  if (valid < 10 || valid % 5 != 0) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindTripleRunPairs(cards, n, h, kHistogramLength, w, e, valid / 5);
  });
}

bool CCardRulesTable::ReadTripleSingle(const int* cards, int n, int valid,
                                       CardCombinationList* list) {
  if (valid != 4) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    if (!FindTripleSingle(cards, n, h, kHistogramLength, w, e)) return false;
    // Each round must exceed the value of the one before, so the reading left in e is the highest,
    // which matters when wild cards let either rank be the triple.
    while (FindTripleSingle(cards, n, h, kHistogramLength, w, e)) {
    }
    return true;
  });
}

bool CCardRulesTable::ReadTriplesSingles(const int* cards, int n, int valid,
                                         CardCombinationList* list) {
  // Four cards go to each triple with its single, so twelve cards are read as three triples.
  if (valid < 8 || valid % 4 != 0) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindTriplesSingles(cards, n, h, kHistogramLength, w, e, valid / 4);
  });
}

bool CCardRulesTable::ReadFourTwoSingles(const int* cards, int n, int valid,
                                         CardCombinationList* list) {
  if (valid != 6) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindFourTwoSingles(cards, n, h, kHistogramLength, w, e);
  });
}

bool CCardRulesTable::ReadFourTwoPairs(const int* cards, int n, int valid,
                                       CardCombinationList* list) {
  // Eight cards also pass the length test for two triples with singles, so one play can be tried
  // as both types.
  if (valid != 8) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindFourTwoPairs(cards, n, h, kHistogramLength, w, e);
  });
}

bool CCardRulesTable::ReadJokerPair(const int* cards, int n, int valid,
                                    CardCombinationList* list) {
  if (valid != 2) return false;
  return ReadWith(cards, n, list, [&](const int* h, int w, CardCombination* e) {
    return FindJokerPair(cards, n, h, kHistogramLength, w, e);
  });
}
