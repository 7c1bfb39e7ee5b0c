// The framework's combination searches on a framework rules object (orders:
// the rank itself, jokers 21 and 22).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "rules/card_game_rules.h"
#include "tests/rules/card_hands.h"

using test::Beat;
using test::CardCode;
using test::Hand;
using test::RanksOf;

namespace card_game_rules_search_test {

// A rules object with fixed settings; the options are the one thing a test or subclass varies. The
// last six arguments hand it the framework's own card functions, so ranks, suits and orders do not
// depend on what another test installed in the global table.
struct FrameworkRules : CCardGameRules {
  explicit FrameworkRules(int options = 0x100000)
      : CCardGameRules(-1, -1, 1, 6, options, 0, 3, 216, 4, 49, 0, 16, 13, 0, nullptr, 30, 4, 2, 3,
                       0, 1, CardFuncRankOfCode, CardFuncSuitOfCode, CardFuncFaceOfCode,
                       CardFuncScoreOfCode, CardFuncOrderOfCode, CardFuncOrderOfRank) {}
};

// Twos wild and counted apart: the framework's finders must reach this
// override (and the wild count) through their virtual calls.
struct WildTwosRules : FrameworkRules {
  // Sets the lowest option bit in addition to the default, which goes together with the override
  // below.
  WildTwosRules() : FrameworkRules(0x100001) {}
  // Rank 1 is the two. The test for a negative code comes first so that an empty place, -1, is
  // never taken for a wild card.
  bool IsWildCard(int code) override { return code >= 0 && GetCardRank(code) == 1; }
};

enum Finder {
  kSingle, kPair, kTriple, kBomb, kBigBomb, kTriplePair, kStraight,
  kPairRun, kTripleRun, kTripleRunPairs, kSuitRun, kFourJokers,
};

// Counts the hand into a fresh histogram, with wild cards apart in w, and passes both to the
// finder named by f. The record c works both ways: it holds the combination to beat on entry and
// the one found on return. The size reaches just those finders that take a length; for the others
// it is ignored. 16 is the number of histogram entries, ranks 0 to 15.
bool RunFinder(CCardGameRules& rules, Finder f, const std::vector<int>& hand,
               CardCombination* c, int size) {
  RankHistogram h;
  int w = 0;
  const int n = static_cast<int>(hand.size());
  rules.CountRanks(hand.data(), n, h.counts, 16, &w);
  const int* x = hand.data();
  switch (f) {
    case kSingle: return rules.FindSingle(x, n, h.counts, 16, w, c);
    case kPair: return rules.FindPair(x, n, h.counts, 16, w, c);
    case kTriple: return rules.FindTriple(x, n, h.counts, 16, w, c);
    case kBomb: return rules.FindBomb(x, n, h.counts, 16, w, c, size);
    case kBigBomb: return rules.FindBigBomb(x, n, h.counts, 16, w, c, size);
    case kTriplePair: return rules.FindTriplePair(x, n, h.counts, 16, w, c);
    case kStraight: return rules.FindStraight(x, n, h.counts, 16, w, c, size);
    case kPairRun: return rules.FindPairRun(x, n, h.counts, 16, w, c, size);
    case kTripleRun: return rules.FindTripleRun(x, n, h.counts, 16, w, c, size);
    case kTripleRunPairs: return rules.FindTripleRunPairs(x, n, h.counts, 16, w, c, size);
    case kSuitRun: return rules.FindSuitRun(x, n, h.counts, 16, w, c, size);
    case kFourJokers: return rules.FindFourJokers(x, n, h.counts, 16, w, c);
  }
  return false;
}

// Codes of one suit (deck 0) for the given ranks.
std::vector<int> SuitCards(int suit, std::initializer_list<int> ranks) {
  std::vector<int> cards;
  // Thirteen codes to a suit, with ranks starting at 1: suit 1 and rank 2 give 13 + 2 - 1 = 14.
  for (int r : ranks) cards.push_back(suit * 13 + r - 1);
  return cards;
}

// One search: the hand, the combination to beat and the requested size go in; whether something is
// found, its value and its card count come out.
struct FinderCase {
  const char* name;
  Finder finder;
  std::vector<int> hand;
  CardCombination beat;
  // For bombs a number of cards, with 0 leaving the length open; for pair and triple runs the
  // number of ranks, so 2 means four cards of pairs.
  int size;
  bool found;
  int value;  // when found
  int count;
};

TEST(FrameworkFinders, EachTypeAtZeroBelowAndAtTheCandidate) {
  // The expected values show how a reading is ranked. Four cards of rank 3 are worth 3, five of
  // rank 8 are 10008 and six of rank 4 are 20004, so a longer bomb beats a shorter one of higher
  // rank. Three of rank 7 with two of rank 4 give 70004. A straight from rank 2 gives 102, two
  // pairs from rank 3 give 2003, and two triples from 3 with pairs from 8 give 20308. A value must
  // be exceeded and not merely equalled.
  const std::vector<FinderCase> cases = {
      {"single at 0", kSingle, Hand({{5, 1}, {9, 1}}), Beat(0, 0), 0, true, 5, 1},
      {"single below", kSingle, Hand({{5, 1}, {9, 1}}), Beat(CT_PAIR, 4), 0, true, 5, 1},
      {"single at", kSingle, Hand({{5, 1}, {9, 1}}), Beat(CT_SINGLE, 5), 0, true, 9, 1},
      {"single above all", kSingle, Hand({{5, 1}, {9, 1}}), Beat(CT_SINGLE, 9), 0, false, 0, 0},
      {"pair at 0", kPair, Hand({{5, 2}, {9, 2}}), Beat(0, 0), 0, true, 5, 2},
      {"pair at", kPair, Hand({{5, 2}, {9, 2}}), Beat(CT_PAIR, 5), 0, true, 9, 2},
      {"pair none", kPair, Hand({{5, 2}, {9, 1}}), Beat(CT_PAIR, 5), 0, false, 0, 0},
      {"triple below", kTriple, Hand({{7, 3}}), Beat(CT_TRIPLE, 6), 0, true, 7, 3},
      {"triple at", kTriple, Hand({{7, 3}}), Beat(CT_TRIPLE, 7), 0, false, 0, 0},
      {"bomb shortest first", kBomb, Hand({{3, 4}, {8, 5}}), Beat(0, 0), 0, true, 3, 4},
      {"bomb other type ignored", kBomb, Hand({{3, 4}, {8, 5}}), Beat(CT_PAIR, 50), 0, true, 3,
       4},
      {"bomb beats bomb", kBomb, Hand({{3, 4}, {8, 5}}), Beat(CT_BOMB, 3, 4), 0, true, 8, 4},
      {"bomb at: longer", kBomb, Hand({{3, 4}, {8, 5}}), Beat(CT_BOMB, 8, 4), 0, true, 10008, 5},
      {"bomb of a given size", kBomb, Hand({{3, 4}, {8, 5}}), Beat(0, 0), 5, true, 10008, 5},
      {"bomb size below four", kBomb, Hand({{3, 4}}), Beat(0, 0), 3, false, 0, 0},
      {"big bomb", kBigBomb, Hand({{4, 6}}), Beat(0, 0), 0, true, 20004, 6},
      {"big bomb at", kBigBomb, Hand({{4, 6}}), Beat(CT_BIG_BOMB, 20004, 6), 0, false, 0, 0},
      {"triple pair", kTriplePair, Hand({{7, 3}, {4, 2}}), Beat(0, 0), 0, true, 70004, 5},
      {"triple pair below", kTriplePair, Hand({{7, 3}, {4, 2}}), Beat(CT_TRIPLE_PAIR, 70003), 0,
       true, 70004, 5},
      {"triple pair at", kTriplePair, Hand({{7, 3}, {4, 2}}), Beat(CT_TRIPLE_PAIR, 70004), 0,
       false, 0, 0},
      {"straight", kStraight, Hand({{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}), Beat(0, 0), 5, true,
       102, 5},
      {"straight below", kStraight, Hand({{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}),
       Beat(CT_STRAIGHT, 101, 5), 5, true, 102, 5},
      {"straight at", kStraight, Hand({{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}),
       Beat(CT_STRAIGHT, 102, 5), 5, false, 0, 0},
      {"straight size mismatch", kStraight, Hand({{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}),
       Beat(CT_STRAIGHT, 101, 6), 5, false, 0, 0},
      {"pair run", kPairRun, Hand({{3, 2}, {4, 2}}), Beat(0, 0), 2, true, 2003, 4},
      {"pair run at", kPairRun, Hand({{3, 2}, {4, 2}}), Beat(CT_PAIR_RUN, 2003, 4), 2, false, 0,
       0},
      {"pair run size mismatch", kPairRun, Hand({{3, 2}, {4, 2}, {5, 2}}),
       Beat(CT_PAIR_RUN, 2002, 6), 2, false, 0, 0},
      {"triple run", kTripleRun, Hand({{3, 3}, {4, 3}}), Beat(0, 0), 2, true, 2003, 6},
      {"triple run below", kTripleRun, Hand({{3, 3}, {4, 3}}), Beat(CT_TRIPLE_RUN, 2002, 6), 2,
       true, 2003, 6},
      {"triple run pairs", kTripleRunPairs, Hand({{3, 3}, {4, 3}, {8, 2}, {9, 2}}), Beat(0, 0), 2,
       true, 20308, 10},
      {"triple run pairs at", kTripleRunPairs, Hand({{3, 3}, {4, 3}, {8, 2}, {9, 2}}),
       Beat(CT_TRIPLE_RUN_PAIRS, 20308, 10), 2, false, 0, 0},
      {"suit run", kSuitRun, SuitCards(1, {2, 3, 4, 5, 6}), Beat(0, 0), 5, true, 102, 5},
      {"suit run of mixed suits", kSuitRun, {1, 15, 3, 4, 5}, Beat(0, 0), 5, false, 0, 0},
      {"ace to five", kSuitRun, SuitCards(2, {13, 1, 2, 3, 4}), Beat(0, 0), 5, true, 100, 5},
      {"ace to five only with nothing to beat", kSuitRun, SuitCards(2, {13, 1, 2, 3, 4}),
       Beat(CT_SUIT_RUN, 99, 5), 5, false, 0, 0},
      {"four jokers", kFourJokers, Hand({{14, 2}, {15, 2}}), Beat(0, 0), 0, true, 1, 4},
      {"three small jokers", kFourJokers, Hand({{14, 3}, {15, 2}}), Beat(0, 0), 0, false, 0, 0},
      {"four jokers on four jokers", kFourJokers, Hand({{14, 2}, {15, 2}}),
       Beat(CT_FOUR_JOKERS, 1, 4), 0, false, 0, 0},
  };
  for (const FinderCase& k : cases) {
    SCOPED_TRACE(k.name);
    FrameworkRules rules;
    // The search overwrites its input, so it works on a copy and the table row stays intact.
    CardCombination c = k.beat;
    const CardCombination before = c;
    ASSERT_EQ(RunFinder(rules, k.finder, k.hand, &c, k.size), k.found);
    if (!k.found) {
      // Callers may go on using the record after a failed search, so a finder must not write to it
      // before it is sure of a result.
      EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0) << "a failed search changed its record";
      continue;
    }
    EXPECT_EQ(c.value, k.value);
    EXPECT_EQ(c.count, k.count);
    for (int i = 0; i < kComboCards; ++i) {
      if (i < k.count) {
        // A card in the result must come from the hand; the finder may not make one up.
        EXPECT_NE(std::find(k.hand.begin(), k.hand.end(), c.cards[i]), k.hand.end());
      } else {
        // Places beyond the count hold -1, the mark of an empty place.
        EXPECT_EQ(c.cards[i], -1);
      }
    }
  }
}

TEST(FrameworkFinders, AceToFiveOfTheLastSuitWins) {
  FrameworkRules rules;
  std::vector<int> hand = SuitCards(0, {13, 1, 2, 3, 4});
  const std::vector<int> clubs = SuitCards(3, {13, 1, 2, 3, 4});
  // Both suits can form the run, and both would be worth 100, so the value cannot decide between
  // them; the check on the suit below shows which one is kept.
  hand.insert(hand.end(), clubs.begin(), clubs.end());
  CardCombination c = Beat(0, 0);
  ASSERT_TRUE(RunFinder(rules, kSuitRun, hand, &c, 5));
  EXPECT_EQ(c.value, 100);
  EXPECT_EQ(c.mask, 0u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetCardSuit(c.cards[i]), 3);
}

TEST(FrameworkFinders, WildCardsFillTheShortfallThroughTheOverride) {
  WildTwosRules rules;
  // Three sevens and a two: counted apart, then spent on a four-card bomb.
  const std::vector<int> hand = Hand({{6, 3}, {1, 1}});
  RankHistogram h;
  // Starts at a value no count can have, so the 1 expected below must have been written by
  // CountRanks.
  int wild = -1;
  // The return value includes the wild card: three sevens in the histogram and one two in wild
  // make 4.
  EXPECT_EQ(rules.CountRanks(hand.data(), 4, h.counts, 16, &wild), 4);
  EXPECT_EQ(wild, 1);
  EXPECT_EQ(h[1], 0);
  EXPECT_EQ(h[6], 3);
  CardCombination c = Beat(0, 0);
  // Rank 6 holds three cards and the bomb needs four, so the search succeeds only by spending the
  // wild card.
  ASSERT_TRUE(rules.FindBomb(hand.data(), 4, h.counts, 16, wild, &c, 4));
  EXPECT_EQ(c.value, 6);
  EXPECT_EQ(RanksOf(c), (std::vector<int>{1, 6, 6, 6}));  // sorted by code: the two is code 0
  EXPECT_TRUE(std::is_sorted(c.cards, c.cards + 4));

  // Nothing but wild cards: read as what they are.
  const std::vector<int> twos = Hand({{1, 2}});
  EXPECT_EQ(rules.CountRanks(twos.data(), 2, h.counts, 16, &wild), 2);
  // With no ordinary card to stand in for, the twos go back to their own rank and the wild count
  // drops to 0.
  EXPECT_EQ(wild, 0);
  EXPECT_EQ(h[1], 2);
}

TEST(FrameworkHelpers, RankSearchesAndHistogramChanges) {
  FrameworkRules rules;
  // Two cards of rank 3, four of rank 5 and one each of ranks 9 and 15. The searches below read
  // this histogram without changing it until TakeHighestRank empties rank 5.
  RankHistogram h{};
  h[3] = 2;
  h[5] = 4;
  h[9] = 1;
  h[15] = 1;
  // After the histogram size come the cards needed, the wild cards at hand and the value to beat.
  // Ranks are tried from the lowest up.
  EXPECT_EQ(rules.FindRankWithCount(h.counts, 16, 3, 1, 0), 3);   // 2 + 1 wild reach 3
  EXPECT_EQ(rules.FindRankWithCount(h.counts, 16, 3, 0, 0), 5);
  // Rank 5 does not beat its own value, and ranks 9 and 15 hold a single card each.
  EXPECT_EQ(rules.FindRankWithCount(h.counts, 16, 3, 0, 5), -1);
  // Rank 5 alone would lose to 9. Its four cards and one wild card make five, and the bonus for
  // that length lifts it above.
  EXPECT_EQ(rules.FindRankWithCount(h.counts, 16, 5, 1, 9), 5);   // 10005 with the bonus
  EXPECT_EQ(rules.FindHighestRankWithCount(h.counts, 16, 1, 0), 15);
  EXPECT_EQ(rules.FindHighestRankWithCount(h.counts, 16, 4, 0), 5);
  // Rank 5 holds cards but only equals the value to beat, so the next rank held is taken.
  EXPECT_EQ(rules.FindLowestBeatingRank(h.counts, 16, 5), 9);
  // 22 is the order of the big joker, the highest there is, so nothing can beat it.
  EXPECT_EQ(rules.FindLowestBeatingRank(h.counts, 16, 22), -1);
  int r1 = -1;
  int r2 = -1;
  // Asks for three of one rank and two of another with one wild card to share. The wild card goes
  // into the first group, and rank 5 supplies its two without help.
  ASSERT_TRUE(rules.FindRankPair(h.counts, 16, 3, 2, 1, 0, &r1, &r2));
  EXPECT_EQ(r1, 3);  // the wild card makes up the third three
  EXPECT_EQ(r2, 5);
  // The pair found before is worth 3 * 10000 + 5, so it is now excluded. With the wild card spent
  // on rank 3, no higher second rank holds two cards, and the search moves on to three of rank 5
  // with two of rank 3, worth 50003.
  ASSERT_TRUE(rules.FindRankPair(h.counts, 16, 3, 2, 1, 30005, &r1, &r2));
  EXPECT_EQ(r1, 5);
  EXPECT_EQ(r2, 3);
  EXPECT_EQ(rules.SumSpecialRanks(h.counts, 16, -1), 0);

  int wild = 3;
  // Ranks 15 and 9 are passed over: one card and three wild ones make 4, short of 6. Rank 5 has 4
  // + 3 = 7 within reach, gives up its four and takes two wild cards, which leaves one.
  EXPECT_EQ(rules.TakeHighestRank(h.counts, 16, 6, &wild), 5);  // 4 held, 2 from wild
  EXPECT_EQ(h[5], 0);
  EXPECT_EQ(wild, 1);
}

TEST(FrameworkHelpers, CountingSkipsInvalidCodes) {
  FrameworkRules rules;
  // Three codes outside the range 0 to 215, then a two and the big jokers of the first and the
  // last deck.
  const int cards[] = {-1, 216, 300, 0, 53, 215};
  RankHistogram h;
  // Starts at a value other than the expected one, to show that the count is written even when it
  // is 0.
  int wild = 7;
  EXPECT_EQ(rules.CountRanks(cards, 6, h.counts, 16, &wild), 3);
  EXPECT_EQ(wild, 0);
  EXPECT_EQ(h[1], 1);
  EXPECT_EQ(h[15], 2);
  EXPECT_EQ(rules.CountValidCards(cards, 6), 3);
  RankHistogram byRank{};
  const int stopAtEmpty[] = {5, 6, -1, 7};
  // Unlike CountRanks above, this count ends at the first empty place: codes 5 and 6 are counted,
  // the 7 behind the gap is not.
  EXPECT_EQ(CountCardsByRank(stopAtEmpty, 4, byRank.counts, 0), 2);
  EXPECT_EQ(byRank.Sum(), 2);
}

TEST(FrameworkHelpers, TakeCardsOfRankStaysInsideItsDestination) {
  WildTwosRules rules;
  std::vector<int> source = Hand({{6, 3}, {1, 2}});
  // One place is taken already, which leaves three free. Cards must go in behind it and leave it
  // untouched.
  int dest[4] = {100, -1, -1, -1};
  // Room for three: the sevens fill it, the twos stay in the source.
  EXPECT_EQ(rules.TakeCardsOfRank(dest, 4, source.data(), 5, 6, 4, -1), 3);
  EXPECT_EQ(dest[0], 100);
  // Asking for four could have drawn in a two as a wild card, but the destination was full by
  // then, and a card with no room must not be removed from the source.
  EXPECT_EQ(source[3], CardCode(1, 0));
  int full[2] = {1, 2};
  // A destination without a free place answers -1, which a caller can tell apart from a number of
  // cards taken.
  EXPECT_EQ(rules.TakeCardsOfRank(full, 2, source.data(), 5, 1, 1, -1), -1);
  // Suit filter, then the wild fill.
  std::vector<int> src2 = Hand({{6, 4}, {1, 1}});
  int d2[kComboCards];
  for (int& d : d2) d = -1;
  // The last argument limits the search to suit 2; -1 above means no limit. One seven fits, and
  // the two makes up the second card.
  EXPECT_EQ(rules.TakeCardsOfRank(d2, kComboCards, src2.data(), 5, 6, 2, 2), 2);
  EXPECT_EQ(GetCardSuit(d2[1]) == 2 || GetCardSuit(d2[0]) == 2, true);
  // A card taken leaves -1 in its place, so the source keeps its length and the other cards keep
  // their positions.
  EXPECT_EQ(std::count(src2.begin(), src2.end(), -1), 2);
}

TEST(FrameworkReadings, CanBeatFollowsTheMasks) {
  // In the calls below the first argument is the combination already played and the second the one
  // that tries to beat it.
  FrameworkRules rules;
  CardCombination pair = Beat(CT_PAIR, 9, 2);
  pair.mask = CT_PAIR;
  CardCombination bomb = Beat(CT_BOMB, 3, 4);
  bomb.mask = kMaskPlainTypes;
  CardCombination suitRun = Beat(CT_SUIT_RUN, 102, 5);
  suitRun.mask = 0;
  CardCombination bigBomb = Beat(CT_BIG_BOMB, 20004, 6);
  bigBomb.mask = 0;
  // A record of type 0 stands for an empty table, which a pair may beat.
  CardCombination cleared = Beat(0, 0);
  EXPECT_FALSE(rules.CanBeat(bomb, pair));
  EXPECT_TRUE(rules.CanBeat(pair, bomb));
  EXPECT_TRUE(rules.CanBeat(cleared, pair));
  // A combination never beats its equal; the next line shows the same for the big bomb.
  EXPECT_FALSE(rules.CanBeat(suitRun, suitRun));
  EXPECT_FALSE(rules.CanBeat(bigBomb, bigBomb));
  CardCombination bomb5 = bomb;
  // The count stays at 4 in this copy, so the win below rests on the value alone: 10002 against 3.
  bomb5.value = 10002;  // five cards of the lowest rank
  EXPECT_TRUE(rules.CanBeat(bomb, bomb5));
  CardCombination bomb4 = bomb;
  bomb4.value = 13;
  // The other way round, 13 stays below 10002 although its rank is higher.
  EXPECT_FALSE(rules.CanBeat(bomb5, bomb4));
}

TEST(FrameworkReadings, AnalyseSelectAndCompare) {
  FrameworkRules rules;
  CardCombinationList list;
  // A reading is added behind those already in the list, so the list has to be cleared before a
  // new analysis.
  ClearCombinationList(&list);
  const int garbage[] = {300, -1, 5};
  EXPECT_TRUE(rules.AnalysePlay(0, garbage, 3, &list, CT_AS_IS));
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.entries[0].type, static_cast<uint32_t>(CT_AS_IS));
  // 300 is no card and -1 is an empty place, so code 5 alone is counted, although three entries
  // were passed.
  EXPECT_EQ(list.entries[0].count, 1);

  // The pair of eights reads as the highest pair; a bomb reading outranks it.
  ClearCombinationList(&list);
  const std::vector<int> eights = Hand({{7, 2}});
  // Three types are asked for, but two cards fit neither a single nor a bomb, so one reading comes
  // back.
  ASSERT_TRUE(rules.AnalysePlay(0, eights.data(), 2, &list, CT_PAIR | CT_SINGLE | CT_BOMB));
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.entries[0].value, 7);
  CardCombination bomb = Beat(CT_BOMB, 4, 4);
  bomb.mask = kMaskPlainTypes;
  list.entries[1] = bomb;
  // The entry above was written directly, so the count has to be raised by hand for the selection
  // to see it.
  list.count = 2;
  EXPECT_TRUE(rules.SelectBestReading(&list));
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.entries[0].type, static_cast<uint32_t>(CT_BOMB));

  // Two pairs: the higher stays.
  CardCombination low = Beat(CT_PAIR, 3, 2);
  low.mask = CT_PAIR;
  CardCombination high = low;
  high.value = 11;
  list.entries[0] = low;
  list.entries[1] = high;
  list.count = 2;
  rules.SelectBestReading(&list);
  EXPECT_EQ(list.entries[0].value, 11);

  // Comparison against the table: a lower pair leaves the list as it was.
  CardCombination table = Beat(CT_PAIR, 9, 2);
  list.entries[0] = low;
  list.count = 1;
  // 3 does not beat 9. The list survives a failed comparison, so the caller still has its
  // readings.
  EXPECT_FALSE(rules.CompareReadings(table, &list));
  EXPECT_EQ(list.entries[0].value, 3);
  list.entries[1] = high;
  list.count = 2;
  EXPECT_TRUE(rules.CompareReadings(table, &list));
  // Of the readings 3 and 11, the one that beats the table remains and moves to the front.
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.entries[0].value, 11);
}

TEST(FrameworkReadings, ReadingsRefuseAFullListAndWrongCounts) {
  FrameworkRules rules;
  CardCombinationList list;
  ClearCombinationList(&list);
  const std::vector<int> triple = Hand({{7, 3}});
  // The card count must match the type exactly: three equal cards are not read as a pair with one
  // left over.
  EXPECT_FALSE(rules.ReadPair(triple.data(), 3, 3, &list));
  EXPECT_TRUE(rules.ReadTriple(triple.data(), 3, 3, &list));
  // Marks the list as full without filling it. A reader must check the count before it writes, or
  // it would store an entry past the end of the array.
  list.count = kMaxReadings;
  EXPECT_FALSE(rules.ReadTriple(triple.data(), 3, 3, &list));
  // Reading cards as they are sets no condition on the hand, so the refusal here is due to the
  // full list alone.
  EXPECT_FALSE(rules.ReadAsIs(triple.data(), 3, 3, &list));
  EXPECT_EQ(list.count, kMaxReadings);
}

}  // namespace card_game_rules_search_test
