// The card table's play searches: which finders a reference lets run, the
// two length orders, the selection completion, the throw check and the play
// record.
#include "table/framework/play_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "rules/card_rules_table.h"
#include "tests/rules/alloc_counter.h"
#include "tests/rules/card_hands.h"

namespace play_search_test {

using test::CardCode;
using test::Hand;

// The cleared combination stands for "nothing to beat" when it is passed as the reference.
CardCombination Empty() {
  CardCombination c;
  ClearCombination(&c);
  return c;
}

// A played combination as the framework reads it.
CardCombination Read(const std::vector<int>& cards) {
  CCardGameRules rules = cardtable::MakeFrameworkRules();
  CardCombinationList list;
  ClearCombinationList(&list);
  // A play can have several readings. AnalysePlay lists those that the mask admits, and
  // SelectBestReading has to run before entry 0 is taken as the answer. A failed analysis is
  // reported but does not stop the caller.
  EXPECT_TRUE(rules.AnalysePlay(0, cards.data(), int(cards.size()), &list, cardtable::kPlayMask));
  rules.SelectBestReading(&list);
  return list.entries[0];
}

std::vector<int> CardsOf(const CardCombination& c) {
  // The clamp keeps a count outside 0 to kComboCards from reading past the array; a negative count
  // gives an empty list.
  return std::vector<int>(c.cards, c.cards + std::clamp(c.count, 0, kComboCards));
}

std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Hand cards of one rank: the copies `from` .. `from + n - 1`.
std::vector<int> Copies(int rank, int from, int n) {
  // The start index lets a test add cards of a rank without repeating a code. Copies(3, 1, 4)
  // yields copies 1 to 4 and so stays clear of the copy 0 that Hand({{3, 1}}) deals.
  std::vector<int> v;
  for (int k = from; k < from + n; ++k) v.push_back(CardCode(rank, k));
  return v;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

struct Found {
  int ok;
  CardCombination play;
};

Found Search(const std::vector<int>& hand, const CardCombination& reference, uint32_t mask,
             bool longestFirst = false) {
  // The play starts out cleared and not as the reference. After a miss, a result equal to a
  // non-empty reference must therefore have been written by the search itself.
  Found f{0, Empty()};
  int out[64];
  const int n = int(hand.size());
  f.ok = longestFirst ? cardtable::FindBeatingPlayLongestFirst(hand.data(), n, out, 64, reference,
                                                               &f.play, mask, 0)
                      : cardtable::FindBeatingPlay(hand.data(), n, out, 64, reference, &f.play,
                                                   mask, 0);
  return f;
}

// ---- Which finders a reference lets run ----

struct GateCase {
  const char* name;
  std::vector<int> hand;
  CardCombination reference;
  uint32_t mask;
  uint32_t expectType;  // 0: nothing found
};

TEST(FindBeatingPlay, ReferenceTypeChoosesTheFinders) {
  // A pair of sixes to beat (order 5).  The hand's higher single, triple and
  // straight do not answer it; its bomb and four jokers do.
  const CardCombination pair6 = test::Beat(CT_PAIR, 5, 2);
  // Ranks 2 to 6 form the straight, rank 2 is the triple and rank 13 the high single. The only
  // pair in here is of rank 2, below the order 5 that has to be beaten, so each added group is
  // what makes a case succeed.
  const std::vector<int> loose = Join({Copies(13, 0, 1), Copies(2, 0, 3), Hand({{3, 1}, {4, 1},
                                       {5, 1}, {6, 1}})});
  const std::vector<int> jokers = Hand({{14, 2}, {15, 2}});
  // Each case turns on the reference type, the mask or both. Six sevens count as a big bomb on a
  // free table but are not offered under that type against a bomb. Against four jokers even eight
  // nines fail, with every mask bit set.
  const std::vector<GateCase> cases = {
      {"pair: singles, triples and straights stay out", loose, pair6, 0xFFFFFFFF, 0},
      {"pair: a higher pair", Join({loose, Copies(9, 0, 2)}), pair6, 0xFFFFFFFF, CT_PAIR},
      {"pair: a bomb", Join({loose, Copies(3, 1, 4)}), pair6, 0xFFFFFFFF, CT_BOMB},
      // (The jokers also make a higher pair: the mask leaves pairs out.)
      {"pair: four jokers", Join({loose, jokers}), pair6, ~uint32_t(CT_PAIR), CT_FOUR_JOKERS},
      {"pair: the mask leaves the bomb out", Join({loose, Copies(3, 1, 4)}), pair6, CT_PAIR, 0},
      {"nothing to beat: the lowest single first", loose, Empty(), 0xFFFFFFFF, CT_SINGLE},
      {"nothing to beat: the same-suit run", Hand({{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}),
       Empty(), CT_SUIT_RUN, CT_SUIT_RUN},
      {"a single reference: no same-suit run", Hand({{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}),
       test::Beat(CT_SINGLE, 1, 1), CT_SUIT_RUN, 0},
      {"nothing to beat: the big bomb", Copies(7, 0, 6), Empty(), CT_BIG_BOMB, CT_BIG_BOMB},
      {"a bomb reference: no big bomb", Copies(7, 0, 6), test::Beat(CT_BOMB, 3, 4), CT_BIG_BOMB,
       0},
      {"a bomb beats a run of triples with pairs", Copies(2, 0, 4),
       test::Beat(CT_TRIPLE_RUN_PAIRS, 20909, 10), 0xFFFFFFFF, CT_BOMB},
      {"against a bomb only a higher bomb", Join({Copies(5, 0, 4), Copies(9, 0, 4)}),
       test::Beat(CT_BOMB, 6, 4), 0xFFFFFFFF, CT_BOMB},
      {"four jokers beat a bomb", jokers, test::Beat(CT_BOMB, 10008, 5), 0xFFFFFFFF,
       CT_FOUR_JOKERS},
      {"nothing beats four jokers", Join({jokers, Copies(9, 0, 8)}),
       test::Beat(CT_FOUR_JOKERS, 1, 4), 0xFFFFFFFF, 0},
      {"three small jokers are no four jokers", Hand({{14, 3}, {15, 2}}), Empty(),
       CT_FOUR_JOKERS, 0},
      {"one big joker is no four jokers", Hand({{14, 2}, {15, 1}}), Empty(), CT_FOUR_JOKERS, 0},
  };
  for (const GateCase& c : cases) {
    const Found f = Search(c.hand, c.reference, c.mask);
    // The right side is a bool, so the search must return exactly 1 or 0; another nonzero value
    // would fail.
    EXPECT_EQ(f.ok, c.expectType != 0) << c.name;
    if (c.expectType != 0) {
      EXPECT_EQ(f.play.type, c.expectType) << c.name;
      // Against a bomb the found one is the nines, not the lower fives.
      if (c.reference.type == CT_BOMB && f.play.type == CT_BOMB) {
        // The reference value 6 rules out the four cards of rank 5 and leaves rank 9. The rank is
        // fixed here, so a new case that answers a bomb with a bomb must also expect the nines.
        EXPECT_EQ(GetCardRank(f.play.cards[0]), 9) << c.name;
      }
    } else {
      // A miss hands the reference back unchanged as the play. The comparison is bytewise over the
      // whole structure, unused card slots included.
      EXPECT_EQ(std::memcmp(&f.play, &c.reference, sizeof f.play), 0) << c.name;
    }
  }
}

TEST(FindBeatingPlay, ShortestAndSmallestFirstOrTheReverse) {
  struct OrderCase {
    const char* name;
    std::vector<int> hand;
    uint32_t mask;
    int shortestCount;
    int longestCount;
  };
  // The counts follow from the shortest and longest run each hand allows. Pairs over four ranks
  // give 2 x 2 = 4 up to 4 x 2 = 8 cards. Triples with pairs give 2 x 3 + 2 x 2 = 10 up to 3 x 3 +
  // 3 x 2 = 15.
  const std::vector<OrderCase> cases = {
      {"runs of pairs", Hand({{2, 2}, {3, 2}, {4, 2}, {5, 2}}), CT_PAIR_RUN, 4, 8},
      {"runs of triples", Hand({{2, 3}, {3, 3}, {4, 3}}), CT_TRIPLE_RUN, 6, 9},
      {"runs of triples with pairs", Hand({{2, 3}, {3, 3}, {4, 3}, {8, 2}, {9, 2}, {10, 2}}),
       CT_TRIPLE_RUN_PAIRS, 10, 15},
      {"bombs", Join({Copies(9, 0, 6), Copies(5, 0, 4)}), CT_BOMB, 4, 6},
  };
  for (const OrderCase& c : cases) {
    const Found shortest = Search(c.hand, Empty(), c.mask);
    const Found longest = Search(c.hand, Empty(), c.mask, true);
    ASSERT_EQ(shortest.ok, 1) << c.name;
    ASSERT_EQ(longest.ok, 1) << c.name;
    EXPECT_EQ(shortest.play.count, c.shortestCount) << c.name;
    EXPECT_EQ(longest.play.count, c.longestCount) << c.name;
  }
  // The smallest bomb is the four fives, the largest the six nines.
  const std::vector<int> bombs = Join({Copies(9, 0, 6), Copies(5, 0, 4)});
  // The count alone would not show which rank was chosen, so the cards are compared too, sorted
  // because their order inside the play does not matter here.
  EXPECT_EQ(Sorted(CardsOf(Search(bombs, Empty(), CT_BOMB).play)), Sorted(Copies(5, 0, 4)));
  EXPECT_EQ(Sorted(CardsOf(Search(bombs, Empty(), CT_BOMB, true).play)), Sorted(Copies(9, 0, 6)));
}

TEST(FindBeatingPlay, FeedingTheResultBackWalksRisingPlays) {
  const std::vector<int> hand = Hand({{3, 1}, {9, 2}, {5, 1}, {14, 1}});
  CardCombination reference = Empty();
  std::vector<int> orders;
  int out[64];
  // The same object is both the reference and the result, so a search must not depend on the
  // reference after it has begun writing the play. The loop ends because each play has to beat the
  // last one strictly: the two nines give a single 9, and after the joker's 21 nothing is left.
  while (cardtable::FindBeatingPlay(hand.data(), int(hand.size()), out, 64, reference, &reference,
                                    CT_SINGLE, 0)) {
    EXPECT_EQ(out[0], reference.cards[0]);
    orders.push_back(reference.value);
  }
  EXPECT_EQ(orders, (std::vector<int>{3, 5, 9, 21}));
}

TEST(FindBeatingPlay, BadListsAndSmallCapacities) {
  // Four sevens behind a hole, codes past the deck and far more than 64.
  std::vector<int> hand = {CardCode(7, 0), CardCode(7, 1), 216, 5000, CardCode(7, 2),
                           CardCode(7, 3)};
  // Adds -1 at odd steps and 216, 218 up to 414 at even ones. None of these is a card code, so the
  // four sevens stay the only usable cards among 206 entries.
  for (int k = 0; k < 200; ++k) hand.push_back(k % 2 ? -1 : 216 + k);
  // The sentinel -7 shows which entries the search wrote.
  int out[4] = {-7, -7, -7, -7};
  CardCombination found = Empty();
  // The capacity of 2 limits only the copy into the output list. The search still succeeds and the
  // play itself reports all four cards.
  ASSERT_EQ(cardtable::FindBeatingPlay(hand.data(), int(hand.size()), out, 2, Empty(), &found,
                                       CT_BOMB, 0),
            1);
  EXPECT_EQ(found.count, 4);
  EXPECT_NE(out[1], -7);
  EXPECT_EQ(out[2], -7);  // the capacity holds
  EXPECT_EQ(out[3], -7);
  // A hand of 216 codes, a null output, an unknown reference type.
  std::vector<int> deck(216);
  for (int i = 0; i < 216; ++i) deck[i] = i;
  // An unknown reference type finds nothing even with the whole deck in hand, and the null output
  // must be tolerated although a capacity of 64 is given.
  EXPECT_EQ(cardtable::FindBeatingPlay(deck.data(), 216, nullptr, 64, test::Beat(0x40000000, 9),
                                       &found, 0xFFFFFFFF, 1),
            0);
  // With capacity 0 nothing may be copied, yet the play is still found and reported through the
  // combination.
  EXPECT_EQ(cardtable::FindBeatingPlayLongestFirst(deck.data(), 216, out, 0, Empty(), &found,
                                                   CT_BOMB, 1),
            1);
  EXPECT_EQ(found.count, 8);  // bombs go up to eight cards
  // A null hand with a positive count and a negative count both end as "nothing found".
  EXPECT_EQ(cardtable::FindBeatingPlay(nullptr, 5, out, 4, Empty(), &found, 0xFFFFFFFF, 0), 0);
  EXPECT_EQ(cardtable::FindBeatingPlay(deck.data(), -3, out, 4, Empty(), &found, 0xFFFFFFFF, 0),
            0);
}

TEST(FindBeatingPlay, LeavesTheDefaultCardFunctionsInstalled) {
  // The function table is global state shared with other tests, so it is saved here and put back
  // at the end. The checks in between are EXPECT, which carry on after a failure; an ASSERT would
  // return before the restore.
  const CardFunctions before = CardFunctionTable;
  {
    CCardRulesTable game;
    // The value of GetRankOrder(1, 1) tells which functions are installed: 40 with a
    // CCardRulesTable in place, 20 with the defaults. The search below has to leave 20, and a new
    // CCardRulesTable must bring 40 back.
    EXPECT_EQ(GetRankOrder(1, 1), 40);
  }
  Search(Hand({{3, 1}}), Empty(), CT_SINGLE);
  EXPECT_EQ(GetRankOrder(1, 1), 20);
  {
    CCardRulesTable game;
    EXPECT_EQ(GetRankOrder(1, 1), 40);
  }
  CardFunctionTable = before;
}

// ---- Selection completion ----

struct CompleteCase {
  const char* name;
  std::vector<int> hand;
  std::vector<int> raised;
  // When set, CompleteSelection gets a null table play and tablePlay is not read.
  bool tableFree;
  std::vector<int> tablePlay;
  std::vector<int> expect;  // the codes raised; empty: nothing
};

TEST(CompleteSelection, AgainstATablePlayAndOnAFreeTable) {
  const std::vector<int> pair3 = Copies(2, 0, 2);
  const std::vector<int> straight = Hand({{3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}});
  // Against a table play, the raised card must belong to exactly one candidate: a rank 5 card that
  // fits both a pair and a bomb completes nothing. On a free table the whole hand must be one
  // play, and a plain pair or bomb is left alone.
  const std::vector<CompleteCase> cases = {
      // Three fives, the user raised the third: the pair found holds the
      // first two, the user's card takes the first one's place.
      {"the user's very code stays", Join({Copies(5, 0, 3), Copies(8, 0, 2)}),
       {CardCode(5, 2)}, false, pair3, {CardCode(5, 2), CardCode(5, 1)}},
      {"the only play holding the rank", Join({Copies(5, 0, 2), Copies(8, 0, 2)}),
       {CardCode(8, 1)}, false, pair3, Copies(8, 0, 2)},
      {"a pair and a bomb both hold it: nothing", Join({Copies(5, 0, 4), Copies(8, 0, 2)}),
       {CardCode(5, 0)}, false, pair3, {}},
      {"no beating play holds it: nothing", Join({Copies(2, 2, 2), Copies(8, 0, 2)}),
       {CardCode(2, 2)}, false, pair3, {}},
      {"nothing raised", Join({Copies(5, 0, 2)}), {}, false, pair3, {}},
      {"free: a whole-hand straight", straight, {straight[2]}, true, {}, straight},
      {"free: a whole-hand triple with a pair", Hand({{9, 3}, {4, 2}}), {CardCode(4, 0)}, true,
       {}, Hand({{9, 3}, {4, 2}})},
      {"free: a whole-hand run of triples", Hand({{9, 3}, {10, 3}}), {CardCode(9, 0)}, true, {},
       Hand({{9, 3}, {10, 3}})},
      {"free: whole-hand four jokers", Hand({{14, 2}, {15, 2}}), {CardCode(15, 0)}, true, {},
       Hand({{14, 2}, {15, 2}})},
      {"free: a pair hand stays", Copies(9, 0, 2), {CardCode(9, 0)}, true, {}, {}},
      {"free: a bomb hand stays", Copies(9, 0, 4), {CardCode(9, 0)}, true, {}, {}},
      {"free: a straight and more stays", Join({straight, Copies(12, 0, 1)}), {straight[0]}, true,
       {}, {}},
  };
  for (const CompleteCase& c : cases) {
    const CardCombination table = c.tableFree ? Empty() : Read(c.tablePlay);
    int out[64];
    // Filling with -9 makes the end mark visible: a -1 after the result must have been written by
    // the call.
    std::fill(out, out + 64, -9);
    const int n = cardtable::CompleteSelection(c.hand.data(), int(c.hand.size()), c.raised.data(),
                                               int(c.raised.size()),
                                               c.tableFree ? nullptr : &table, out);
    // The comparison is unsorted, so the order counts as well. In the first case the user's copy 2
    // comes first, followed by copy 1.
    EXPECT_EQ(std::vector<int>(out, out + n), c.expect) << c.name;
    if (n > 0) {
      // The list is closed by -1 behind its last card, so the caller's array needs room for one
      // entry more than the returned count.
      EXPECT_EQ(out[n], -1) << c.name;
    }
  }
}

// ---- Throw check and play record ----

uint32_t Word(const uint8_t* record, int word) {
  uint32_t v;
  // The record is a plain byte array with no promise of 32-bit alignment, so the word is copied
  // out instead of being read through a cast pointer.
  std::memcpy(&v, record + 4 * word, 4);
  return v;
}

TEST(ThrowCheck, APlayThatDoesNotBeatStaysDisabledButIsStillSent) {
  const CardCombination tableKings = Read(Copies(12, 0, 2));
  const std::vector<int> pair5 = Copies(5, 0, 2);
  const std::vector<int> pairA = Copies(13, 0, 2);
  const std::vector<int> junk = Hand({{5, 1}, {9, 1}});
  // Both pairs are valid plays, but rank 5 lies below the kings of rank 12 and rank 13 above them.
  // Without a table play the low pair is allowed. Two unlike cards have no reading and zero cards
  // are no play, so both are refused even on a free table.
  EXPECT_FALSE(cardtable::CanThrowSelection(pair5.data(), 2, 3, &tableKings));
  EXPECT_TRUE(cardtable::CanThrowSelection(pairA.data(), 2, 3, &tableKings));
  EXPECT_TRUE(cardtable::CanThrowSelection(pair5.data(), 2, 3, nullptr));
  EXPECT_FALSE(cardtable::CanThrowSelection(junk.data(), 2, 3, nullptr));
  EXPECT_FALSE(cardtable::CanThrowSelection(pair5.data(), 0, 3, nullptr));

  uint8_t record[cardtable::kPlayRecordBytes];
  // The filler makes sure that the zeros and the -1 entries checked below were written by the call
  // and were not there before.
  std::memset(record, 0xAB, sizeof record);
  const cardtable::PlaySender sender{1001, 77, 12, 3, 2};
  // This is the very pair that CanThrowSelection refused above. Building a record needs a reading,
  // not a winning play, so callers that care must check first. The size is 16 head words of 4
  // bytes plus 4 bytes for each of the two cards.
  ASSERT_EQ(cardtable::BuildPlayRecord(pair5.data(), 2, sender, &tableKings, record), 64 + 8);
  // The first four sender values fill words 0 to 3 and the fifth goes to word 5, with word 4 left
  // at zero. Words 12 and 13 both carry the type, word 14 the value and word 15 the card count.
  const uint32_t head[] = {1001, 77, 12, 3, 0, 2, 0, 0, 0, 0, 0, 0, CT_PAIR, CT_PAIR, 5, 2};
  for (int w = 0; w < 16; ++w) EXPECT_EQ(Word(record, w), head[w]) << "word " << w;
  EXPECT_EQ(Sorted({int(Word(record, 16)), int(Word(record, 17))}), Sorted(pair5));
  // The unused card words up to word 79 are set to -1 although the returned size ends after the
  // second card, so the buffer must hold the full record whatever the play's length.
  for (int w = 18; w < 80; ++w) EXPECT_EQ(int32_t(Word(record, w)), -1) << "word " << w;

  // No reading: nothing written.
  std::memset(record, 0xAB, sizeof record);
  EXPECT_EQ(cardtable::BuildPlayRecord(junk.data(), 2, sender, nullptr, record), 0);
  EXPECT_EQ(record[0], 0xAB);
}

TEST(ThrowCheck, TheFreeTableSendsTheBestReading) {
  // 3334455566 reads as a run of triples with pairs, not the lower types.
  const std::vector<int> cards = Hand({{2, 3}, {3, 3}, {9, 2}, {10, 2}});
  uint8_t record[cardtable::kPlayRecordBytes];
  const cardtable::PlaySender sender{1, 2, 3, 0, 5};
  // Ten cards add 40 bytes to the 64 of the head.
  ASSERT_EQ(cardtable::BuildPlayRecord(cards.data(), int(cards.size()), sender, nullptr, record),
            64 + 40);
  EXPECT_EQ(Word(record, 12), CT_TRIPLE_RUN_PAIRS);
  EXPECT_EQ(Word(record, 5), 5u);
}

// ---- Card-list helpers ----

TEST(CardLists, SortByOrderTiesByCodeAndStopsAtTheFirstHole) {
  // Two kings of different decks, an ace, a small joker, then a hole.
  int cards[] = {CardCode(12, 0), CardCode(14, 0), CardCode(12, 5), CardCode(1, 0), -1,
                 CardCode(15, 0)};
  // The hole at index 4 ends the list, so 4 comes back instead of 6 and the joker behind it keeps
  // its place although it would sort to the front. Of the two kings, the higher code goes first.
  EXPECT_EQ(cardtable::SortCardsByOrder(cards, 6, 0), 4);
  EXPECT_EQ(std::vector<int>(cards, cards + 6),
            (std::vector<int>{CardCode(14, 0), CardCode(12, 5), CardCode(12, 0), CardCode(1, 0),
                              -1, CardCode(15, 0)}));
  // Main rank 1 lifts the twos above the kings.
  int main[] = {CardCode(12, 0), CardCode(1, 0)};
  cardtable::SortCardsByOrder(main, 2, 1);
  EXPECT_EQ(main[0], CardCode(1, 0));
  // Codes beyond the deck are not holes: they are counted like others and must not lead to a read
  // outside the rank tables.
  int huge[] = {2147483647, 216, 0};
  EXPECT_EQ(cardtable::SortCardsByOrder(huge, 3, 0), 3);

  // Ranks 14, 12 and 1 are counted and the hole ends the list; going on to the last card would
  // give 4.
  EXPECT_EQ(cardtable::CountDistinctRanks(cards, 6), 3);  // two kings
  EXPECT_EQ(cardtable::CountDistinctRanks(nullptr, 6), 0);
}

// ---- No heap in the searches ----

TEST(SearchAllocations, SearchesCompletionAndRecordAllocateNothing) {
  std::vector<int> hand;
  // Twelve ranks of four cards and one joker make the 49 that the calls below pass as a literal,
  // so a change to these loops has to change that number too.
  for (int r = 2; r <= 13; ++r) {
    for (int k = 0; k < 4; ++k) hand.push_back(CardCode(r, k));
  }
  hand.push_back(CardCode(14, 0));
  // The reference is read before the measured block because building vectors uses the heap and
  // would be counted.
  const CardCombination single3 = Read({CardCode(2, 5)});
  const int raised[] = {CardCode(9, 0)};
  int out[64];
  uint8_t record[cardtable::kPlayRecordBytes];
  // Summing the results uses every return value and lets the final check show that the calls did
  // real work, since searches that gave up at once would also allocate nothing.
  int sum = 0;
  const uint64_t allocations = test::AllocationsDuring([&] {
    CardCombination found;
    sum += cardtable::FindBeatingPlay(hand.data(), 49, out, 64, single3, &found, 0xFFFFFFFF, 0);
    sum += cardtable::FindBeatingPlayLongestFirst(hand.data(), 49, out, 64, Empty(), &found,
                                                  0xFFFFFFFF, 0);
    sum += cardtable::CompleteSelection(hand.data(), 49, raised, 1, &single3, out);
    sum += cardtable::CompleteSelection(hand.data(), 49, raised, 1, nullptr, out);
    sum += cardtable::CanThrowSelection(raised, 1, 0, &single3);
    sum += cardtable::BuildPlayRecord(raised, 1, {1, 2, 3, 4, 5}, &single3, record);
  });
  EXPECT_EQ(allocations, 0u);
  EXPECT_GT(sum, 2);
}

}  // namespace play_search_test
