// Seeded random hands and table plays against this game's finders: every
// proposal is held, distinct and of its stated count; on hands of at most 14
// cards a brute force over subsets of cards agrees on the smallest value.
// Both sides take their main parts with the same card-taking rule, so the
// brute force checks the choice of singles and pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "rules/card_rules_table.h"
#include "tests/rules/card_hands.h"

using test::Beat;

namespace card_search_property_test {

// Stands for "no play" on both sides of the comparison, so a finder that fails agrees with a brute
// force that has no larger value.
constexpr int kNone = -1;

// Calls `visit` with every k-subset of `items`.
void ForEachSubset(const std::vector<int>& items, int k,
                   const std::function<void(const std::vector<int>&)>& visit) {
  std::vector<int> pick;
  std::function<void(size_t)> rec = [&](size_t from) {
    if (static_cast<int>(pick.size()) == k) {
      visit(pick);
      return;
    }
    for (size_t i = from; i < items.size(); ++i) {
      pick.push_back(items[i]);
      rec(i + 1);
      pick.pop_back();
    }
  };
  rec(0);
}

// Lists the values of all plays of one kind that a hand can form, unsorted and with duplicates;
// SmallestAbove then picks the expected answer. It keeps a reference to the rules object, which
// must outlive it and whose main rank decides the orders.
class BruteForce {
 public:
  explicit BruteForce(CCardRulesTable& rules) : rules_(rules) {}

  int Order(int rank) { return GetRankOrder(rank, rules_.GetMainRank(), 0); }

  // Takes `count` of each rank from `work` with the rules' card taking; false
  // when any came up short.
  bool Take(std::vector<int>& work, const std::vector<int>& ranks, int count) {
    // The cards in dest are thrown away; what counts is that taken cards no longer show as held in
    // work. After a failure work may already have lost cards, so callers pass a copy and drop it.
    for (int r : ranks) {
      int dest[kComboCards];
      std::fill(dest, dest + kComboCards, -1);
      if (rules_.TakeCardsOfRank(dest, kComboCards, work.data(), static_cast<int>(work.size()), r,
                                 count, -1) != count) {
        return false;
      }
    }
    return true;
  }

  // Taken slots are negative while card codes start at 0, so the sign alone tells what is left.
  std::vector<int> Held(const std::vector<int>& work) {
    std::vector<int> held;
    for (int c : work) {
      if (c >= 0) held.push_back(c);
    }
    return held;
  }

  std::vector<int> Run(int start, int length) {
    std::vector<int> ranks;
    for (int r = start; r < start + length; ++r) ranks.push_back(r);
    return ranks;
  }

  std::vector<int> TriplesSingles(const std::vector<int>& hand, int length) {
    std::vector<int> values;
    // The last start is 14 - length, which ends the run at rank 13: for length 2 that is start 12
    // with ranks 12 and 13.
    for (int start = 2; start <= 14 - length; ++start) {
      std::vector<int> work = hand;
      if (!Take(work, Run(start, length), 3)) continue;
      std::vector<int> rest;
      for (int c : Held(work)) {
        const int r = GetCardRank(c);
        // Leftover cards of the run's own ranks may not serve as singles, so a fourth card of a
        // tripled rank is dropped here.
        if (r < start || r >= start + length) rest.push_back(c);
      }
      // Length weighs most, then the start, then the singles. Length 2, a start of order 4 and
      // singles of orders 5 and 6 give 20000 + 400 + 11 = 20411.
      const int base = length * 10000 + Order(start) * 100;
      // Subsets are taken over cards and not ranks, so two singles may share a rank.
      ForEachSubset(rest, length, [&](const std::vector<int>& singles) {
        int sum = 0;
        for (int c : singles) sum += Order(GetCardRank(c));
        values.push_back(base + sum);
      });
    }
    return values;
  }

  std::vector<int> TripleRunPairs(const std::vector<int>& hand, int length) {
    std::vector<int> values;
    for (int start = 2; start <= 14 - length; ++start) {
      std::vector<int> work = hand;
      if (!Take(work, Run(start, length), 3)) continue;
      std::vector<int> pairRanks;
      for (int r = 1; r <= 13; ++r) {
        int n = 0;
        for (int c : Held(work)) n += GetCardRank(c) == r;
        // A rank enters once however many pairs remain of it, so four leftover cards still offer
        // one pair. Unlike the singles above, ranks of the run are not left out: two cards
        // remaining of one count as a pair. Jokers, ranks 14 and 15, are not tried.
        if (n >= 2) pairRanks.push_back(r);
      }
      const int base = length * 10000 + Order(start) * 100;
      ForEachSubset(pairRanks, length, [&](const std::vector<int>& ranks) {
        int sum = 0;
        for (int r : ranks) sum += Order(r);
        values.push_back(base + sum);
      });
    }
    return values;
  }

  std::vector<int> FourWithTwo(const std::vector<int>& hand, bool pairs) {
    std::vector<int> values;
    for (int four = 1; four <= 13; ++four) {
      int have = 0;
      for (int c : hand) have += GetCardRank(c) == four;
      std::vector<int> work = hand;
      // Four cards of the rank itself must be in the hand; the count is tested first, so Take is
      // not asked to make up a shorter four.
      if (have < 4 || !Take(work, {four}, 4)) continue;
      // A four of order 5 gives (5 + 1000) * 100 = 100500, and extras of orders 3 and 8 raise it
      // to 100511.
      const int base = (Order(four) + 1000) * 100;
      const std::vector<int> rest = Held(work);
      if (pairs) {
        std::vector<int> pairRanks;
        for (int r = 1; r <= 13; ++r) {
          int n = 0;
          for (int c : rest) n += GetCardRank(c) == r;
          if (n >= 2) pairRanks.push_back(r);
        }
        ForEachSubset(pairRanks, 2, [&](const std::vector<int>& ranks) {
          values.push_back(base + Order(ranks[0]) + Order(ranks[1]));
        });
      } else {
        ForEachSubset(rest, 2, [&](const std::vector<int>& s) {
          values.push_back(base + Order(GetCardRank(s[0])) + Order(GetCardRank(s[1])));
        });
      }
    }
    return values;
  }

  std::vector<int> TripleSingle(const std::vector<int>& hand) {
    std::vector<int> values;
    for (int r1 = 1; r1 <= 15; ++r1) {
      int have = 0;
      for (int c : hand) have += GetCardRank(c) == r1;
      std::vector<int> work = hand;
      // At least one card of the rank itself must be held, whatever Take could collect for it.
      if (have == 0 || !Take(work, {r1}, 3)) continue;
      for (int c : Held(work)) {
        const int r2 = GetCardRank(c);
        // The single must differ in rank from the triple. A triple of order 7 with a single of
        // order 3 is worth 70003.
        if (r2 != r1) values.push_back(Order(r1) * 10000 + Order(r2));
      }
    }
    return values;
  }

 private:
  CCardRulesTable& rules_;
};

// Strictly above: for values 5, 9, 9 and a beat of 5 the answer is 9, and for a beat of 9 it is
// kNone.
int SmallestAbove(const std::vector<int>& values, int beat) {
  int best = kNone;
  for (int v : values) {
    if (v > beat && (best == kNone || v < best)) best = v;
  }
  return best;
}

// A beat value for a table play: nothing, one of the hand's own values, or
// just below one.
int PickBeat(std::mt19937& rng, const std::vector<int>& values) {
  const int pick = static_cast<int>(rng() % 3);
  // The empty test also guards the modulo below. Large hands come here without brute-force values,
  // so their beat is 0.
  if (pick == 0 || values.empty()) return 0;
  const int v = values[rng() % values.size()];
  // The value itself tests that a tie is refused; one less tests that the very same play is
  // accepted again.
  return pick == 1 ? v : v - 1;
}

void ExpectHeldAndDistinct(const CardCombination& c, const std::vector<int>& hand, int count) {
  // The count is asserted first because it bounds the copy below. A failed ASSERT leaves this
  // helper but not the calling test.
  ASSERT_EQ(c.count, count);
  std::vector<int> used(c.cards, c.cards + count);
  std::sort(used.begin(), used.end());
  EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end()) << "a card used twice";
  for (int code : used) {
    EXPECT_NE(std::find(hand.begin(), hand.end(), code), hand.end()) << "a card not held";
  }
  // Slots past the count must hold -1, so no card of an earlier attempt stays behind in the
  // result.
  for (int i = count; i < kComboCards; ++i) ASSERT_EQ(c.cards[i], -1);
}

// A seeded hand: mostly (7 in 10) at most 14 cards drawn from a few
// neighbouring ranks and the wild cards, so that runs, fours and their extras
// are common; otherwise 15 to 49 cards of the shuffled deck.
std::vector<int> DrawHand(std::mt19937& rng, std::vector<int>& deck, bool* small) {
  // The deck is shuffled in place, so each hand depends on the draws before it. A failing
  // iteration is reached again by running from the seed, not by starting at its number.
  std::shuffle(deck.begin(), deck.end(), rng);
  *small = rng() % 10 < 7;
  const int size = *small ? 1 + static_cast<int>(rng() % 14) : 15 + static_cast<int>(rng() % 35);
  std::vector<int> hand;
  if (*small) {
    const int low = 2 + static_cast<int>(rng() % 10);
    const int width = 3 + static_cast<int>(rng() % 3);
    for (int code : deck) {
      const int r = GetCardRank(code);
      const bool near = r >= low && r < low + width;
      const bool wildRank = r == 1 || r >= 14;
      // Cards of the chosen ranks are always admitted until the hand is full, while ranks 1, 14
      // and 15 outside them get in about one time in three.
      if ((near || (wildRank && rng() % 3 == 0)) && static_cast<int>(hand.size()) < size) {
        hand.push_back(code);
      }
    }
  } else {
    hand.assign(deck.begin(), deck.begin() + size);
  }
  return hand;
}

TEST(SearchProperty, SeededHandsAgainstBruteForce) {
  std::mt19937 rng(20260101);
  std::vector<int> deck(216);
  // The 216 codes are all different, so a code appearing twice in a result means that one card was
  // used twice, not that two equal cards were held.
  for (int i = 0; i < 216; ++i) deck[i] = i;
  int compared = 0;
  int proposed = 0;
  for (int iter = 0; iter < 10000; ++iter) {
    bool small = false;
    const std::vector<int> hand = DrawHand(rng, deck, &small);
    CCardRulesTable rules;
    // The main rank is set before the cards are counted, so the histogram, the finders and the
    // brute force all work under the same one.
    if (rng() % 8 == 0) rules.SetMainRank(1 + static_cast<int>(rng() % 13));
    SCOPED_TRACE(testing::Message() << "iteration " << iter << " main rank " << rules.GetMainRank());
    RankHistogram h;
    int wild = 0;
    rules.CountRanks(hand.data(), static_cast<int>(hand.size()), h.counts, 16, &wild);
    const int* x = hand.data();
    const int handSize = static_cast<int>(hand.size());
    BruteForce brute(rules);

    // Rank plays: held, distinct, N cards, and read back at the stated value.
    {
      const int n = 1 + static_cast<int>(rng() % 5);
      CardCombination c = Beat(static_cast<uint32_t>(n), static_cast<int>(rng() % 44), n);
      const int beat = c.value;
      if (rules.FindRankCombination(x, handSize, n, h.counts, 16, wild, &c)) {
        ExpectHeldAndDistinct(c, hand, n);
        // A find must be strictly higher than the table, with one exception: value 42 may answer
        // 42.
        EXPECT_TRUE(c.value > beat || (c.value == 42 && beat == 42));
        CardCombinationList list;
        ClearCombinationList(&list);
        ASSERT_TRUE(rules.AnalysePlay(0, c.cards, n, &list, 0));
        EXPECT_EQ(list.entries[0].value, c.value);
      }
    }

    // Pairs a finder with its brute force. The functions capture this iteration's locals by
    // reference, so the checks must not outlive it.
    struct Check {
      uint32_t type;
      int count;
      std::function<bool(CardCombination*)> find;
      std::function<std::vector<int>()> brute;
    };
    const int runLength = 2 + static_cast<int>(rng() % 2);
    const std::vector<Check> checks = {
        {CT_TRIPLE_SINGLE, 4,
         [&](CardCombination* c) { return rules.FindTripleSingle(x, handSize, h.counts, 16, wild, c); },
         [&] { return brute.TripleSingle(hand); }},
        {CT_TRIPLES_SINGLES, 4 * runLength,
         [&](CardCombination* c) {
           return rules.FindTriplesSingles(x, handSize, h.counts, 16, wild, c, runLength);
         },
         [&] { return brute.TriplesSingles(hand, runLength); }},
        {CT_TRIPLE_RUN_PAIRS, 5 * runLength,
         [&](CardCombination* c) {
           return rules.FindTripleRunPairs(x, handSize, h.counts, 16, wild, c, runLength);
         },
         [&] { return brute.TripleRunPairs(hand, runLength); }},
        {CT_FOUR_TWO_SINGLES, 6,
         [&](CardCombination* c) {
           return rules.FindFourTwoSingles(x, handSize, h.counts, 16, wild, c);
         },
         [&] { return brute.FourWithTwo(hand, false); }},
        {CT_FOUR_TWO_PAIRS, 8,
         [&](CardCombination* c) { return rules.FindFourTwoPairs(x, handSize, h.counts, 16, wild, c); },
         [&] { return brute.FourWithTwo(hand, true); }},
    };
    for (const Check& k : checks) {
      SCOPED_TRACE(testing::Message() << "type " << std::hex << k.type);
      std::vector<int> values;
      if (small) values = k.brute();
      const int beat = PickBeat(rng, values);
      // The combination carries the play to beat in and the proposal out, so beat is kept
      // separately for the comparison below.
      CardCombination c = Beat(k.type, beat, k.count);
      const bool found = k.find(&c);
      if (found) ExpectHeldAndDistinct(c, hand, k.count);
      // Large hands stop after the held and distinct check; listing their subsets would cost too
      // much, and no values were collected for them.
      if (!small) continue;
      ++compared;
      const int expect = SmallestAbove(values, beat);
      if (expect != kNone) ++proposed;
      ASSERT_EQ(found ? c.value : kNone, expect);
    }
  }
  // About 7 in 10 of 10000 hands are small and each runs five checks, so some 35000 comparisons
  // are expected. The two floors keep the test from passing on hands that hardly exercise the
  // finders.
  EXPECT_GT(compared, 30000);
  EXPECT_GT(proposed, 5000) << "the hands rarely hold the combinations";
}

// The natural (not wild) ranks among a result's cards, ascending.
std::vector<int> NaturalRanks(CCardRulesTable& rules, const CardCombination& c) {
  std::vector<int> ranks;
  for (int i = 0; i < c.count; ++i) {
    if (!rules.IsWildCard(c.cards[i])) ranks.push_back(GetCardRank(c.cards[i]));
  }
  std::sort(ranks.begin(), ranks.end());
  return ranks;
}

// Bombs, straights and runs of pairs: every proposal is held, distinct, of
// the stated count, and its natural cards bear out the stated value; on the
// small hands the run of pairs is the lowest that a brute force can take.
TEST(SearchProperty, BombsStraightsAndPairRunsAreValuedAsStated) {
  std::mt19937 rng(20260202);
  std::vector<int> deck(216);
  for (int i = 0; i < 216; ++i) deck[i] = i;
  int found[3] = {};
  for (int iter = 0; iter < 10000; ++iter) {
    bool small = false;
    const std::vector<int> hand = DrawHand(rng, deck, &small);
    CCardRulesTable rules;
    if (rng() % 8 == 0) rules.SetMainRank(1 + static_cast<int>(rng() % 13));
    SCOPED_TRACE(testing::Message() << "iteration " << iter << " main rank " << rules.GetMainRank());
    const int mainRank = rules.GetMainRank();
    RankHistogram h;
    int wild = 0;
    const int* x = hand.data();
    const int n = static_cast<int>(hand.size());
    rules.CountRanks(x, n, h.counts, 16, &wild);
    // Drawn once for the three blocks below: either all of them answer a table play or all of them
    // lead with nothing to beat.
    const bool onTable = rng() % 2 == 0;

    {  // Bomb: read back as a play of its cards, plus its length's bonus.
      // Size 0 lets the finder choose the length; otherwise it is 4 to 8 and the result must match
      // it.
      const int size = rng() % 3 == 0 ? 0 : 4 + static_cast<int>(rng() % 5);
      const int beat = onTable ? static_cast<int>(rng() % 43) : 0;
      CardCombination c = onTable ? Beat(CT_BOMB, beat, size > 0 ? size : 4) : Beat(0, 0);
      if (rules.FindBomb(x, n, h.counts, 16, wild, &c, size)) {
        ++found[0];
        if (size > 0) {
          EXPECT_EQ(c.count, size);
        }
        ExpectHeldAndDistinct(c, hand, c.count);
        CardCombinationList list;
        ClearCombinationList(&list);
        ASSERT_TRUE(rules.AnalysePlay(0, c.cards, c.count, &list, 0));
        const int order = list.entries[0].value;
        // The reading gives the order without the length bonus, so a six-card bomb of order 9 must
        // be stated as 9 + 10000 * 2 = 20009.
        EXPECT_EQ(c.value, order + 10000 * (c.count - 4));
        // The order alone has to exceed the beat, with the same tie at 42; the length bonus does
        // not make up for a lower order.
        EXPECT_TRUE(order > beat || (order == 42 && beat == 42));
      }
    }

    {  // Straight: value = lowest rank + 100; natural ranks distinct, inside the run.
      const int length = 5 + static_cast<int>(rng() % 4);
      const int beat = onTable ? 100 + static_cast<int>(rng() % 10) : 0;
      CardCombination c = onTable ? Beat(CT_STRAIGHT, beat, length) : Beat(0, 0);
      if (rules.FindStraight(x, n, h.counts, 16, wild, &c, onTable ? length : 5)) {
        ++found[1];
        if (onTable) {
          EXPECT_EQ(c.count, length);
        }
        EXPECT_GE(c.count, 5);
        ExpectHeldAndDistinct(c, hand, c.count);
        EXPECT_GT(c.value, beat);
        const int start = c.value - 100;
        EXPECT_GE(start, 2);
        // The run may not pass rank 13. For length 5 the highest start is 9, value 109, so a beat
        // of 109 leaves no five-card answer.
        EXPECT_LE(start + c.count - 1, 13);
        const std::vector<int> ranks = NaturalRanks(rules, c);
        // There may be fewer natural ranks than cards, as wild cards fill the gaps, but two
        // natural cards of one rank would break the straight.
        EXPECT_EQ(std::adjacent_find(ranks.begin(), ranks.end()), ranks.end());
        for (int r : ranks) {
          EXPECT_GE(r, start);
          EXPECT_LT(r, start + c.count);
        }
      }
    }

    {  // Run of pairs: value = order(start) + length * 1000.
      const int length = 3 + static_cast<int>(rng() % 3);
      const int beat = onTable ? length * 1000 + static_cast<int>(rng() % 14) : 0;
      CardCombination c = onTable ? Beat(CT_PAIR_RUN, beat, 2 * length) : Beat(0, 0);
      const bool got = rules.FindPairRun(x, n, h.counts, 16, wild, &c, length);
      if (got) {
        ++found[2];
        ExpectHeldAndDistinct(c, hand, 2 * length);
        EXPECT_GT(c.value, beat);
        // The value holds the start's order, which depends on the main rank, so the start is
        // recovered by trying each one. Staying at -1 means the value fits no run of this length.
        int start = -1;
        for (int s = 2; s <= 14 - length; ++s) {
          if (GetRankOrder(s, mainRank) + length * 1000 == c.value) start = s;
        }
        ASSERT_NE(start, -1);
        const std::vector<int> ranks = NaturalRanks(rules, c);
        for (int r : ranks) {
          EXPECT_GE(r, start);
          EXPECT_LT(r, start + length);
          // A rank has two places in the run, so a third natural card of it could not belong
          // there.
          EXPECT_LE(std::count(ranks.begin(), ranks.end(), r), 2);
        }
      }
      if (small) {
        BruteForce brute(rules);
        std::vector<int> values;
        for (int s = 2; s <= 14 - length; ++s) {
          std::vector<int> work = hand;
          if (brute.Take(work, brute.Run(s, length), 2)) {
            values.push_back(GetRankOrder(s, mainRank) + length * 1000);
          }
        }
        // Checks both directions: the finder must return the lowest run above the beat, and must
        // fail when there is none.
        EXPECT_EQ(got ? c.value : kNone, SmallestAbove(values, beat));
      }
    }
  }
  // The checks above run only after a find, so each of the three kinds needs enough finds for the
  // test to mean anything.
  for (int k : found) EXPECT_GT(k, 500) << "the hands rarely hold the combinations";
}

}  // namespace card_search_property_test
