// The card table builds rules objects on its stack for every selection
// change and hint: construction, reading and every search allocate nothing.
#include <gtest/gtest.h>

#include <vector>

#include "rules/card_rules_table.h"
#include "tests/rules/alloc_counter.h"
#include "tests/rules/card_hands.h"

namespace card_search_alloc_test {

// The vectors are filled before the counted lambda starts, so their own heap use stays out of the
// number. Results are only summed inside the lambda, and the expectations run after it, because
// gtest's own work could allocate.
TEST(SearchAllocations, ConstructionReadingAndSearchesAllocateNothing) {
  // 49 cards: four of every rank three to ace and a joker.
  std::vector<int> hand;
  for (int r = 2; r <= 13; ++r) {
    for (int k = 0; k < 4; ++k) hand.push_back(test::CardCode(r, k));
  }
  hand.push_back(test::CardCode(15, 0));
  // Three cards of rank 8 and one of rank 1, the four cards that AnalysePlay reads below.
  const std::vector<int> play = test::Hand({{8, 3}, {1, 1}});
  const int* x = hand.data();
  const int n = static_cast<int>(hand.size());
  int found = 0;
  const uint64_t allocations = test::AllocationsDuring([&] {
    CCardRulesTable rules;
    CardCombinationList list;
    ClearCombinationList(&list);
    CardCombination table = test::Beat(4, 5, 4);
    found += rules.AnalysePlay(0, play.data(), 4, &list, 0);
    rules.SelectBestReading(&list);
    found += rules.CompareReadings(table, &list);
    found += rules.CanBeat(table, list.entries[0]);
    RankHistogram h;
    int w = 0;
    // CountRanks has to run before the finders, which take both the histogram and the count it
    // writes to w.
    rules.CountRanks(x, n, h.counts, 16, &w);
    for (int size = 1; size <= 8; ++size) {
      // A fresh empty table play for each size, so a result found for one size does not become the
      // play to beat for the next.
      CardCombination c = test::Beat(0, 0);
      found += rules.FindRankCombination(x, n, size, h.counts, 16, w, &c);
      found += rules.FindHintCombination(x, n, size, h.counts, 16, w, &c, 1);
    }
    // This one c goes through all the finders below without a reset, so whatever one search leaves
    // in it is what the next one receives.
    CardCombination c = test::Beat(0, 0);
    found += rules.FindSingle(x, n, h.counts, 16, w, &c);
    found += rules.FindPair(x, n, h.counts, 16, w, &c);
    found += rules.FindTriple(x, n, h.counts, 16, w, &c);
    found += rules.FindTripleSingle(x, n, h.counts, 16, w, &c);
    found += rules.FindTriplePair(x, n, h.counts, 16, w, &c);
    found += rules.FindStraight(x, n, h.counts, 16, w, &c, 5);
    found += rules.FindPairRun(x, n, h.counts, 16, w, &c, 6);
    found += rules.FindTripleRun(x, n, h.counts, 16, w, &c, 3);
    found += rules.FindTriplesSingles(x, n, h.counts, 16, w, &c, 4);
    found += rules.FindTripleRunPairs(x, n, h.counts, 16, w, &c, 3);
    found += rules.FindFourTwoSingles(x, n, h.counts, 16, w, &c);
    found += rules.FindFourTwoPairs(x, n, h.counts, 16, w, &c);
    found += rules.FindBomb(x, n, h.counts, 16, w, &c, 0);
    found += rules.FindJokerPair(x, n, h.counts, 16, w, &c);
  });
  EXPECT_EQ(allocations, 0u);
  EXPECT_GT(found, 20);  // the searches really ran and found
}

}  // namespace card_search_alloc_test
