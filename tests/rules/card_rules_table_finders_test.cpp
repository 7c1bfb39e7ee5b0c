// This game's finders for the further combination types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rules/card_rules_table.h"
#include "tests/rules/card_hands.h"

using test::Beat;
using test::CardCode;
using test::Hand;
using test::RanksOf;

namespace card_rules_table_finders_test {

// The enumerators select which CCardRulesTable method RunFinder calls. kTripleSingle,
// kFourTwoSingles, kFourTwoPairs and kJokerPair lead to finders without a size parameter, so their
// rows below carry size 0 and nothing reads it.
enum Finder {
  kBomb, kTripleSingle, kStraight, kPairRun, kTripleRunPairs, kTriplesSingles, kFourTwoSingles,
  kFourTwoPairs, kJokerPair,
};

// Counts the hand's ranks anew on every call, then passes the same hand and counts to the chosen
// finder. The combination c goes in as the play to beat and comes out as the play found; on false
// the cases below expect it unchanged.
bool RunFinder(CCardRulesTable& rules, Finder f, const std::vector<int>& hand,
               CardCombination* c, int size) {
  RankHistogram h;
  int w = 0;
  const int n = static_cast<int>(hand.size());
  rules.CountRanks(hand.data(), n, h.counts, 16, &w);
  const int* x = hand.data();
  switch (f) {
    case kBomb: return rules.FindBomb(x, n, h.counts, 16, w, c, size);
    case kTripleSingle: return rules.FindTripleSingle(x, n, h.counts, 16, w, c);
    case kStraight: return rules.FindStraight(x, n, h.counts, 16, w, c, size);
    case kPairRun: return rules.FindPairRun(x, n, h.counts, 16, w, c, size);
    case kTripleRunPairs: return rules.FindTripleRunPairs(x, n, h.counts, 16, w, c, size);
    case kTriplesSingles: return rules.FindTriplesSingles(x, n, h.counts, 16, w, c, size);
    case kFourTwoSingles: return rules.FindFourTwoSingles(x, n, h.counts, 16, w, c);
    case kFourTwoPairs: return rules.FindFourTwoPairs(x, n, h.counts, 16, w, c);
    case kJokerPair: return rules.FindJokerPair(x, n, h.counts, 16, w, c);
  }
  // Reached only by a value outside the enumerators, since every case returns.
  return false;
}

// One row: a hand, the play to beat and the expected answer. The value, count and mask are
// compared only when found is true, so the rows that expect false leave them 0.
struct FinderCase {
  const char* name;
  Finder finder;
  std::vector<int> hand;
  CardCombination beat;
  int size;
  bool found;
  int value;
  int count;
  uint32_t mask;
};

// The first vector is taken by value, so the caller's hand is not changed by the insert.
std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Beat(0, 0) means there is nothing to beat, and a row that starts from it and succeeds expects
// the weakest play of the asked size. Rows that start from the hand's best value expect false: an
// equal value is not enough, it must be strictly higher.
TEST(GameFinders, EachTypeAtZeroBelowAndAtTheCandidate) {
  // A bomb's value is its rank plus 10000 for each card over four, so five cards of rank 8 give
  // 10008. With size 0 the search takes only four of those five, and it proposes nothing against
  // the five-card 10003. With size 4 a bomb of value 8 stands, as the fifth card is not brought
  // in.
  const std::vector<int> bombs = Hand({{3, 4}, {8, 5}});
  // The value is the triple's rank times 10000 plus the single's rank: 7 * 10000 + 4 = 70004. One
  // row lays this on a pair of value 70003 and still expects an answer, so this finder goes by the
  // value and not by the type.
  const std::vector<int> tripleSingle = Hand({{7, 3}, {4, 1}});
  // The value is 100 plus the lowest rank. With nothing to beat, size 5 is a minimum and the run 2
  // to 7 is taken whole (102, six cards). Against a five-card straight the length is fixed: 102 is
  // beaten by 3 to 7 (103), and beating 103 would take rank 8, which is not held.
  const std::vector<int> straight = Hand({{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}});
  const std::vector<int> pairs = Hand({{3, 2}, {4, 2}, {5, 2}});
  const std::vector<int> runPairs = Hand({{3, 3}, {4, 3}, {8, 2}, {9, 2}});
  // The value is the number of triples times 10000, plus the lowest triple's rank times 100, plus
  // the ranks of the singles. Singles 6, 9 and 11 make the sums 15, 17 and 20, so the possible
  // plays are 20315, 20317 and 20320, and a table value of 20319 must lead straight to the last.
  const std::vector<int> runSingles = Hand({{3, 3}, {4, 3}, {6, 1}, {9, 1}, {11, 1}});
  // The value is (5 + 1000) * 100 + 7 + 9 = 100516. The hand of pairs below has the same value,
  // because a pair adds its rank once; only the count, 6 or 8, and the mask tell the two apart.
  const std::vector<int> fourSingles = Hand({{5, 4}, {7, 1}, {9, 1}});
  const std::vector<int> fourPairs = Hand({{5, 4}, {7, 2}, {9, 2}});
  const std::vector<FinderCase> cases = {
      {"bomb", kBomb, bombs, Beat(0, 0), 0, true, 3, 4, kMaskGameBomb},
      {"bomb on a bomb", kBomb, bombs, Beat(CT_BOMB, 3, 4), 0, true, 8, 4, kMaskGameBomb},
      {"bomb at", kBomb, bombs, Beat(CT_BOMB, 8, 4), 4, false, 0, 0, 0},
      {"bomb of five", kBomb, bombs, Beat(0, 0), 5, true, 10008, 5, kMaskGameBomb},
      {"nothing beats a long bomb", kBomb, bombs, Beat(CT_BOMB, 10003, 5), 0, false, 0, 0, 0},
      {"triple with single", kTripleSingle, tripleSingle, Beat(0, 0), 0, true, 70004, 4,
       CT_TRIPLE_SINGLE},
      {"triple with single below, any type", kTripleSingle, tripleSingle, Beat(CT_PAIR, 70003),
       0, true, 70004, 4, CT_TRIPLE_SINGLE},
      {"triple with single at", kTripleSingle, tripleSingle, Beat(CT_TRIPLE_SINGLE, 70004), 0,
       false, 0, 0, 0},
      {"straight from nothing takes the whole run", kStraight, straight, Beat(0, 0), 5, true,
       102, 6, CT_STRAIGHT},
      {"straight on a straight", kStraight, straight, Beat(CT_STRAIGHT, 102, 5), 5, true, 103, 5,
       CT_STRAIGHT},
      {"straight at", kStraight, straight, Beat(CT_STRAIGHT, 103, 5), 5, false, 0, 0, 0},
      {"straight of another length", kStraight, straight, Beat(CT_STRAIGHT, 101, 6), 5, false, 0,
       0, 0},
      {"pair run", kPairRun, pairs, Beat(0, 0), 3, true, 3003, 6, CT_PAIR_RUN},
      {"pair run below", kPairRun, pairs, Beat(CT_PAIR_RUN, 3002, 6), 3, true, 3003, 6,
       CT_PAIR_RUN},
      {"pair run at", kPairRun, pairs, Beat(CT_PAIR_RUN, 3003, 6), 3, false, 0, 0, 0},
      {"pair run of two", kPairRun, pairs, Beat(0, 0), 2, false, 0, 0, 0},
      {"triples with pairs", kTripleRunPairs, runPairs, Beat(0, 0), 2, true, 20317, 10,
       CT_TRIPLE_RUN_PAIRS},
      {"triples with pairs at", kTripleRunPairs, runPairs, Beat(CT_TRIPLE_RUN_PAIRS, 20317, 10),
       2, false, 0, 0, 0},
      {"triples with singles", kTriplesSingles, runSingles, Beat(0, 0), 2, true, 20315, 8,
       CT_TRIPLES_SINGLES},
      {"triples with singles next sum", kTriplesSingles, runSingles,
       Beat(CT_TRIPLES_SINGLES, 20315, 8), 2, true, 20317, 8, CT_TRIPLES_SINGLES},
      {"triples with singles highest sum", kTriplesSingles, runSingles,
       Beat(CT_TRIPLES_SINGLES, 20319, 8), 2, true, 20320, 8, CT_TRIPLES_SINGLES},
      {"triples with singles at", kTriplesSingles, runSingles,
       Beat(CT_TRIPLES_SINGLES, 20320, 8), 2, false, 0, 0, 0},
      {"triples with singles, size mismatch", kTriplesSingles, runSingles,
       Beat(CT_TRIPLES_SINGLES, 20300, 12), 2, false, 0, 0, 0},
      {"four with two singles", kFourTwoSingles, fourSingles, Beat(0, 0), 0, true, 100516, 6,
       CT_FOUR_TWO_SINGLES},
      {"four with two singles at", kFourTwoSingles, fourSingles,
       Beat(CT_FOUR_TWO_SINGLES, 100516), 0, false, 0, 0, 0},
      {"four with two pairs", kFourTwoPairs, fourPairs, Beat(0, 0), 0, true, 100516, 8,
       CT_FOUR_TWO_PAIRS},
      {"four with two pairs: one pair short", kFourTwoPairs, fourSingles, Beat(0, 0), 0, false,
       0, 0, 0},
      {"four with pairs of twos", kFourTwoPairs, Hand({{5, 4}, {1, 4}}), Beat(0, 0), 0, false, 0,
       0, 0},
      {"joker pair", kJokerPair, Hand({{14, 1}, {15, 1}, {3, 2}}), Beat(0, 0), 0, true, 1, 2,
       kMaskJokerPair},
      {"joker pair needs exactly one of each", kJokerPair, Hand({{14, 2}, {15, 1}}), Beat(0, 0),
       0, false, 0, 0, 0},
      {"joker pair on a joker pair", kJokerPair, Hand({{14, 1}, {15, 1}}),
       Beat(CT_JOKER_PAIR, 1, 2), 0, false, 0, 0, 0},
  };
  for (const FinderCase& k : cases) {
    SCOPED_TRACE(k.name);
    CCardRulesTable rules;
    CardCombination c = k.beat;
    const CardCombination before = c;
    // A wrong answer ends the test here, because the checks below read c as a found play.
    ASSERT_EQ(RunFinder(rules, k.finder, k.hand, &c, k.size), k.found);
    if (!k.found) {
      // Compares the whole struct, so a finder that fails halfway and leaves cards or a value
      // behind is caught.
      EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0);
      continue;
    }
    EXPECT_EQ(c.value, k.value);
    EXPECT_EQ(c.count, k.count);
    EXPECT_EQ(c.mask, k.mask);
    std::vector<int> used(c.cards, c.cards + c.count);
    std::sort(used.begin(), used.end());
    // Sorting brings equal codes together, so this fails if one card, such as a wild card, is used
    // twice.
    EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end());
    for (int code : used) EXPECT_NE(std::find(k.hand.begin(), k.hand.end(), code), k.hand.end());
    // The card list must end with -1 straight after its last card.
    EXPECT_EQ(c.cards[c.count], -1);
  }
}

TEST(GameFinders, SpentWildCardsAreNotUsedAgain) {
  CCardRulesTable rules;
  // Two threes need the one two for their triple: it cannot be a single too.
  const std::vector<int> hand = Hand({{3, 2}, {4, 3}, {1, 1}, {7, 1}});
  CardCombination c = Beat(0, 0);
  EXPECT_FALSE(RunFinder(rules, kTriplesSingles, hand, &c, 2));
  const std::vector<int> more = Concat(hand, {CardCode(9, 0)});
  // The play to beat is still Beat(0, 0), because the failed search above left c alone.
  ASSERT_TRUE(RunFinder(rules, kTriplesSingles, more, &c, 2));
  EXPECT_EQ(c.value, 20000 + 300 + 7 + 9);
  // The play has eight cards, two triples and two singles, and the two may be among them once
  // only.
  EXPECT_EQ(std::count(c.cards, c.cards + 8, CardCode(1, 0)), 1);

  // Twos are a pair rank of their own.
  const std::vector<int> fours = Hand({{5, 4}, {1, 2}, {8, 2}});
  c = Beat(0, 0);
  ASSERT_TRUE(RunFinder(rules, kFourTwoPairs, fours, &c, 0));
  // The pair of twos counts 40 and the pair of rank 8 counts 8, which gives 100548.
  EXPECT_EQ(c.value, (5 + 1000) * 100 + 40 + 8);
  const std::vector<int> twoTwos = Hand({{3, 3}, {4, 2}, {1, 1}, {8, 2}, {9, 2}});
  c = Beat(0, 0);
  // The lone two fills the fours' triple; the pairs are eights and nines.
  ASSERT_TRUE(RunFinder(rules, kTripleRunPairs, twoTwos, &c, 2));
  EXPECT_EQ(c.value, 20000 + 300 + 8 + 9);
}

TEST(GameFinders, LargestLengths) {
  CCardRulesTable rules;
  // Four of every rank three to ace: the run's ranks are emptied, so nine
  // triples leave exactly the twelve cards of the other three ranks.
  std::vector<int> hand;
  for (int r = 2; r <= 13; ++r) {
    for (int k = 0; k < 4; ++k) hand.push_back(CardCode(r, k));
  }
  CardCombination c = Beat(0, 0);
  ASSERT_TRUE(RunFinder(rules, kTriplesSingles, hand, &c, 9));
  EXPECT_EQ(c.count, 36);
  c = Beat(0, 0);
  // Ten triples empty ten of the twelve ranks and leave 2 * 4 = 8 cards, too few for ten singles.
  EXPECT_FALSE(RunFinder(rules, kTriplesSingles, hand, &c, 10));
  hand.push_back(CardCode(14, 0));
  for (int k = 0; k < 4; ++k) hand.push_back(CardCode(1, k));
  // 53 cards with four twos and a joker: wild cards may be singles.
  c = Beat(0, 0);
  ASSERT_TRUE(RunFinder(rules, kTriplesSingles, hand, &c, 10));
  EXPECT_EQ(c.count, 40);
  c = Beat(0, 0);
  // Eleven triples leave one rank of four cards plus the four twos and the joker: nine cards for
  // eleven singles.
  EXPECT_FALSE(RunFinder(rules, kTriplesSingles, hand, &c, 11));
  c = Beat(0, 0);
  ASSERT_TRUE(RunFinder(rules, kPairRun, hand, &c, 12));
  EXPECT_EQ(c.count, 24);
  c = Beat(0, 0);
  ASSERT_TRUE(RunFinder(rules, kStraight, hand, &c, 5));
  EXPECT_EQ(c.count, 12);  // three to ace; the wild cards cannot pass the ace
  c = Beat(0, 0);
  ASSERT_TRUE(RunFinder(rules, kBomb, hand, &c, 9));  // four threes and five wild cards
  EXPECT_EQ(c.value, 2 + 50000);
  c = Beat(0, 0);
  // Ten equal cards would need six wild cards beside the four natural ones, and the hand has five.
  EXPECT_FALSE(RunFinder(rules, kBomb, hand, &c, 10));
  c = Beat(0, 0);
  // Four triples and four pairs make 12 + 8 = 20 cards.
  ASSERT_TRUE(RunFinder(rules, kTripleRunPairs, hand, &c, 4));
  EXPECT_EQ(c.count, 20);
}

// A table value at the bottom of the int range (a garbled record) is simply
// low: the finders that choose their extras still propose their weakest.
TEST(GameFinders, ExtremeTableValuesStayInRange) {
  CCardRulesTable rules;
  const std::vector<int> runSingles = Hand({{3, 3}, {4, 3}, {6, 1}, {9, 1}, {11, 1}});
  const std::vector<int> fourPairs = Hand({{5, 4}, {7, 2}, {9, 2}});
  const std::vector<int> runPairs = Hand({{3, 3}, {4, 3}, {8, 2}, {9, 2}});
  // The hand member is a reference to one of the vectors above, so these must outlive the loop.
  const struct {
    Finder finder;
    const std::vector<int>& hand;
    uint32_t type;
    int count;
    int size;
    int value;
  } cases[] = {
      {kTriplesSingles, runSingles, CT_TRIPLES_SINGLES, 8, 2, 20315},
      {kFourTwoPairs, fourPairs, CT_FOUR_TWO_PAIRS, 8, 0, 100516},
      {kTripleRunPairs, runPairs, CT_TRIPLE_RUN_PAIRS, 10, 2, 20317},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.type);
    CardCombination c = Beat(k.type, INT32_MIN + 1, k.count);
    ASSERT_TRUE(RunFinder(rules, k.finder, k.hand, &c, k.size));
    EXPECT_EQ(c.value, k.value);
    // The play is set again because the successful search has overwritten c. No value can exceed
    // INT32_MAX, so the finder must refuse.
    c = Beat(k.type, INT32_MAX, k.count);
    EXPECT_FALSE(RunFinder(rules, k.finder, k.hand, &c, k.size));
  }
}

}  // namespace card_rules_table_finders_test
