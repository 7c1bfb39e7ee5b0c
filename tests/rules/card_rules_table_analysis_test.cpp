// This game's reading, comparison and rank searches (main rank 1: threes 2
// .. aces 13, twos 40, small joker 41, big joker 42).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "net/net_log.h"
#include "rules/card_rules_table.h"
#include "tests/rules/card_hands.h"

using test::Beat;
using test::CardCode;
using test::GamePlay;
using test::Hand;
using test::RanksOf;

namespace card_rules_table_analysis_test {

// Reads a play as the card table's play check does.
bool Read(CCardRulesTable& rules, const std::vector<int>& cards, CardCombination* out) {
  // AnalysePlay fills a list of readings and its return value says whether the play can be read;
  // the first entry is handed on. On false *out keeps what the caller had in it, so it may be used
  // only after true.
  CardCombinationList list;
  ClearCombinationList(&list);
  if (!rules.AnalysePlay(0, cards.data(), static_cast<int>(cards.size()), &list, 0)) return false;
  *out = list.entries[0];
  return true;
}

// The natural rank gives the value and wild cards join it: two sevens with both jokers are worth
// 6. When only wild cards are played, the lowest of them counts, so a two and a small joker give
// 40 and the two different jokers give 41. An eight beside three sevens is a second natural rank,
// which makes the play unreadable.
TEST(GameReading, PlaysReadAsOneRankWithWildCards) {
  struct Case {
    const char* name;
    std::vector<int> cards;
    bool readable;
    int value;
  };
  // Valid codes run from 0 to 215, four decks of 54 cards, so the last case holds no card at all.
  const std::vector<Case> cases = {
      {"three sevens and a two", Hand({{6, 3}, {1, 1}}), true, 6},
      {"three sevens and an eight", Hand({{6, 3}, {7, 1}}), false, 0},
      {"two twos", Hand({{1, 2}}), true, 40},
      {"a two and a small joker", Hand({{1, 1}, {14, 1}}), true, 40},
      {"small and big joker", Hand({{14, 1}, {15, 1}}), true, 41},
      {"two big jokers", Hand({{15, 2}}), true, 42},
      {"sevens with both jokers", Hand({{6, 2}, {14, 1}, {15, 1}}), true, 6},
      {"a single ace", Hand({{13, 1}}), true, 13},
      {"nothing valid", {-1, 216, 999}, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CCardRulesTable rules;
    CardCombination c;
    ASSERT_EQ(Read(rules, k.cards, &c), k.readable);
    // Read has not written c for an unreadable play, so none of its fields may be checked.
    if (!k.readable) continue;
    const int n = static_cast<int>(k.cards.size());
    EXPECT_EQ(c.value, k.value);
    EXPECT_EQ(c.count, n);
    EXPECT_EQ(c.type, static_cast<uint32_t>(n));
    EXPECT_EQ(c.mask, static_cast<uint32_t>(n));
    // The reading holds its cards in ascending code order, not in the order played. Three sevens
    // and a two go in as 5, 18, 31, 0 and must come out as 0, 5, 18, 31, with -1 in the place
    // after them.
    std::vector<int> sorted = k.cards;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::equal(sorted.begin(), sorted.end(), c.cards));
    EXPECT_EQ(c.cards[n], -1);
  }
}

// A wild card is counted in its own histogram entry and again in the wild count. The return value
// counts each valid card once: two sevens, a two and a big joker give 4, with wild at 2.
TEST(GameReading, CountRanksCountsWildCardsTwice) {
  CCardRulesTable rules;
  RankHistogram h;
  // Starts at -1 so that the check for 0 proves the call sets it even when no code is valid.
  int wild = -1;
  const int junk[] = {-1, 216, 1000, -7};
  EXPECT_EQ(rules.CountRanks(junk, 4, h.counts, 16, &wild), 0);
  EXPECT_EQ(h.Sum(), 0);
  EXPECT_EQ(wild, 0);
  const std::vector<int> mixed = Hand({{6, 2}, {1, 1}, {15, 1}});
  EXPECT_EQ(rules.CountRanks(mixed.data(), 4, h.counts, 16, &wild), 4);
  EXPECT_EQ(wild, 2);
  EXPECT_EQ(h[1], 1);
  EXPECT_EQ(h[15], 1);
  // An empty hand has to reset the wild count as well, or the 2 of the call before would remain.
  EXPECT_EQ(rules.CountRanks(mixed.data(), 0, h.counts, 16, &wild), 0);
  EXPECT_EQ(wild, 0);
  EXPECT_EQ(rules.CountSmallJokers(mixed.data(), 4), 0);
  EXPECT_EQ(rules.CountBigJokers(mixed.data(), 4), 1);
}

struct CompareCase {
  const char* name;
  std::vector<int> table;
  std::vector<int> play;
  bool beats;
};

// With no joker on the table the count must match and the value must be higher. A small joker has
// to be answered by a big one. One big joker asks for two big ones and one card more: three kings
// and a big joker (four cards) fall to three aces and two big jokers (five), but not to queens
// with the same jokers, since 11 is below 12. A small and a big joker together ask for three big
// ones.
TEST(GameComparison, JokersOnTheTableRaiseTheBar) {
  const std::vector<CompareCase> cases = {
      {"four nines on four eights", Hand({{7, 4}}), Hand({{8, 4}}), true},
      {"four nines on four nines", Hand({{8, 4}}), Hand({{8, 4}}), false},
      {"three nines on four eights", Hand({{7, 4}}), Hand({{8, 3}}), false},
      {"five nines on four eights", Hand({{7, 4}}), Hand({{8, 5}}), false},
      {"big joker answers a small one", Hand({{6, 2}, {14, 1}}), Hand({{8, 2}, {15, 1}}), true},
      {"small joker on a small one", Hand({{6, 2}, {14, 1}}), Hand({{8, 2}, {14, 1}}), false},
      {"no joker on a small one", Hand({{6, 2}, {14, 1}}), Hand({{8, 3}}), false},
      {"more jokers on a small one", Hand({{6, 2}, {14, 1}}), Hand({{8, 1}, {14, 1}, {15, 1}}),
       true},
      {"four cards on a big joker", Hand({{12, 3}, {15, 1}}), Hand({{13, 4}}), false},
      {"four cards with jokers on a big joker", Hand({{12, 3}, {15, 1}}),
       Hand({{13, 2}, {15, 2}}), false},
      {"five cards, two big jokers", Hand({{12, 3}, {15, 1}}), Hand({{13, 3}, {15, 2}}), true},
      {"five cards, one big joker", Hand({{12, 3}, {15, 1}}), Hand({{13, 4}, {15, 1}}), false},
      {"five lower cards, two big jokers", Hand({{12, 3}, {15, 1}}), Hand({{11, 3}, {15, 2}}),
       false},
      {"both jokers need three big", Hand({{12, 2}, {14, 1}, {15, 1}}), Hand({{13, 2}, {15, 3}}),
       true},
      {"both jokers, two big", Hand({{12, 2}, {14, 1}, {15, 1}}), Hand({{13, 3}, {15, 2}}),
       false},
      {"big jokers on big jokers, one more", Hand({{15, 2}}), Hand({{15, 3}}), false},
      {"big joker single on big joker single", Hand({{15, 1}}), Hand({{15, 2}}), true},
      {"six cards on a big joker", Hand({{12, 3}, {15, 1}}), Hand({{13, 4}, {15, 2}}), false},
  };
  for (const CompareCase& k : cases) {
    SCOPED_TRACE(k.name);
    CCardRulesTable rules;
    CardCombination table;
    ASSERT_TRUE(Read(rules, k.table, &table));
    CardCombinationList list;
    ClearCombinationList(&list);
    ASSERT_TRUE(rules.AnalysePlay(0, k.play.data(), static_cast<int>(k.play.size()), &list, 0));
    // CompareReadings works on the caller's list, so a copy is taken first. A play that beats the
    // table leaves one entry, while a rejected one must leave the list exactly as it was.
    const CardCombinationList before = list;
    EXPECT_EQ(rules.CompareReadings(table, &list), k.beats);
    if (k.beats) {
      EXPECT_EQ(list.count, 1);
    } else {
      EXPECT_EQ(std::memcmp(&list, &before, sizeof list), 0);
    }
  }
}

// The two checks give different results for the same pair of plays, so neither can stand in for
// the other: CanBeat accepts the higher value 8 over 6, CompareReadings refuses it.
TEST(GameComparison, PlayCheckRuleDiffersFromTheClientsOnJokers) {
  CCardRulesTable rules;
  CardCombination table;
  CardCombination play;
  ASSERT_TRUE(Read(rules, Hand({{6, 2}, {14, 1}}), &table));  // two sevens, a small joker
  ASSERT_TRUE(Read(rules, Hand({{8, 3}}), &play));             // three nines
  EXPECT_TRUE(rules.CanBeat(table, play));  // same count, higher value
  CardCombinationList list;
  ClearCombinationList(&list);
  // CompareReadings takes a list, so the single reading is put into one by hand; the entry and the
  // count have to be set together.
  list.entries[0] = play;
  list.count = 1;
  EXPECT_FALSE(rules.CompareReadings(table, &list));  // jokers must be answered

  // One card more: only with exactly one big joker against two.
  CardCombination bigOne;
  // Five cards of value 2 against four cards of value 12: here the two big jokers decide, not the
  // rank. CompareReadings refuses a lower play of the same shape in the test before.
  CardCombination twoBig;
  ASSERT_TRUE(Read(rules, Hand({{12, 3}, {15, 1}}), &bigOne));
  ASSERT_TRUE(Read(rules, Hand({{2, 3}, {15, 2}}), &twoBig));
  EXPECT_TRUE(rules.CanBeat(bigOne, twoBig));  // lower value, still beats
  EXPECT_FALSE(rules.CanBeat(twoBig, bigOne));
}

// The arguments after the histogram are its size, the cards needed, the wild cards available and
// the order to beat. Big jokers have order 42: they pass against 42 when two wild cards are
// counted, but with none counted they need a lower bar such as 41.
TEST(GameRankSearch, FindPlayRankTieBreaks) {
  CCardRulesTable rules;
  RankHistogram h{};
  h[4] = 1;   // a five
  h[15] = 2;  // two big jokers
  EXPECT_EQ(rules.FindPlayRank(h.counts, 16, 2, 2, 42), 15);  // an equal order passes here
  RankHistogram jokers{};
  jokers[15] = 2;
  EXPECT_EQ(rules.FindPlayRank(jokers.counts, 16, 2, 0, 42), -1);
  EXPECT_EQ(rules.FindPlayRank(jokers.counts, 16, 2, 0, 41), 15);

  RankHistogram tens{};
  tens[9] = 4;
  tens[10] = 3;
  EXPECT_EQ(rules.FindPlayRank(tens.counts, 16, 3, 0, 5), 9);  // most natural cards
  tens[7] = 3;
  EXPECT_EQ(rules.FindPlayRank(tens.counts, 16, 3, 0, 5), 7);  // exactly three: at once
  tens[3] = 1;
  // Lowering the bar to 0 brings rank 3 into range, but its one card cannot make three without
  // wild cards, so the result stays 7.
  EXPECT_EQ(rules.FindPlayRank(tens.counts, 16, 3, 0, 0), 7);

  // Wild cards alone, in the order twos, small jokers, big jokers.
  RankHistogram wild{};
  // One two and two small jokers make the wild count of 3. A natural rank goes before them once it
  // clears the bar: against 3, rank 5 is chosen with one card of its own and wild cards for the
  // rest.
  wild[1] = 1;
  wild[14] = 2;
  wild[5] = 1;
  EXPECT_EQ(rules.FindPlayRank(wild.counts, 16, 3, 3, 13), 1);  // the five is too low
  EXPECT_EQ(rules.FindPlayRank(wild.counts, 16, 3, 3, 3), 5);
  // The two is exchanged for a big joker, which keeps the wild count at 3 for the next calls.
  wild[1] = 0;
  wild[15] = 1;
  EXPECT_EQ(rules.FindPlayRank(wild.counts, 16, 3, 3, 13), 14);
  EXPECT_EQ(rules.FindPlayRank(wild.counts, 16, 3, 3, 41), -1);  // two big jokers short
}

// The last two arguments are the rank to start after and the mode. Mode 0 passes over the pair at
// rank 3 and takes rank 5, which has three cards of its own; mode 1 lets the wild card complete
// the pair, 2 + 1 = 3.
TEST(GameRankSearch, FindHintRankModes) {
  CCardRulesTable rules;
  RankHistogram h{};
  h[3] = 2;
  h[5] = 3;
  h[8] = 4;
  h[1] = 1;
  const int wild = 1;
  EXPECT_EQ(rules.FindHintRank(h.counts, 16, 3, wild, 0, 0), 5);
  EXPECT_EQ(rules.FindHintRank(h.counts, 16, 3, wild, 0, 2), 8);  // skips exactly three
  EXPECT_EQ(rules.FindHintRank(h.counts, 16, 3, wild, 0, 1), 3);
  EXPECT_EQ(rules.FindHintRank(h.counts, 16, 3, wild, 8, 0), -1);
  EXPECT_EQ(rules.FindHintRank(h.counts, 16, 1, wild, 8, 1), 1);  // the wild ranks, mode 1 only
  EXPECT_EQ(rules.FindHintRank(h.counts, 16, 1, wild, 8, 2), -1);

  // The same ten cards as the histogram, because the search gets both and they must agree.
  const std::vector<int> hand = Hand({{3, 2}, {5, 3}, {8, 4}, {1, 1}});
  CardCombination c = Beat(0, 0);
  ASSERT_TRUE(rules.FindHintCombination(hand.data(), 10, 3, h.counts, 16, wild, &c, 1));
  EXPECT_EQ(c.value, 3);
  EXPECT_EQ(RanksOf(c), (std::vector<int>{1, 3, 3}));
}

TEST(GameRankSearch, WildFillFollowsTheMainRank) {
  CCardRulesTable rules;
  std::vector<int> hand = Hand({{6, 2}, {1, 1}, {14, 1}, {15, 1}});
  int dest[kComboCards];
  std::fill(dest, dest + kComboCards, -1);
  std::vector<int> src = hand;
  EXPECT_EQ(rules.TakeCardsOfRank(dest, kComboCards, src.data(), 5, 6, 4, -1), 4);
  // Taken cards are overwritten with -1 in the source. Two sevens, the two and the small joker
  // make four, so only the big joker is left.
  EXPECT_EQ(std::count(src.begin(), src.end(), -1), 4);
  EXPECT_NE(std::find(src.begin(), src.end(), CardCode(15, 0)), src.end());  // twos, then small

  // With the fives as main rank the twos order 1: they cannot stand in.
  rules.SetMainRank(4);
  std::fill(dest, dest + kComboCards, -1);
  // The first call used up its source, so the hand is copied again. Now both jokers join the two
  // sevens and the two stays behind.
  src = hand;
  EXPECT_EQ(rules.TakeCardsOfRank(dest, kComboCards, src.data(), 5, 6, 4, -1), 4);
  EXPECT_NE(std::find(src.begin(), src.end(), CardCode(1, 0)), src.end());
  // A play of three sevens and a two cannot be read: the two cannot fill.
  CardCombination c;
  EXPECT_FALSE(Read(rules, Hand({{6, 3}, {1, 1}}), &c));
  EXPECT_TRUE(Read(rules, Hand({{6, 3}, {14, 1}}), &c));
}

TEST(GameRankSearch, FrameworkFindersReachTheOverrides) {
  CCardRulesTable rules;
  // One six, three nines and a two: the framework's lowest choice would be
  // the six; this game's rank finder keeps the rank with most natural cards.
  const std::vector<int> hand = Hand({{5, 1}, {8, 3}, {1, 1}});
  RankHistogram h;
  int wild = 0;
  rules.CountRanks(hand.data(), 5, h.counts, 16, &wild);
  CardCombination c = Beat(0, 0);
  ASSERT_TRUE(rules.FindPair(hand.data(), 5, h.counts, 16, wild, &c));
  EXPECT_EQ(c.value, 8);
  // A triple of sixes: the two fills in through this game's card taking.
  c = Beat(0, 0);
  const std::vector<int> sixes = Hand({{5, 2}, {1, 1}});
  // The histogram and wild count must be rebuilt for the new hand. The record was cleared too,
  // since the value 8 left by the pair would be a bar that sixes, value 5, cannot pass.
  rules.CountRanks(sixes.data(), 3, h.counts, 16, &wild);
  ASSERT_TRUE(rules.FindTriple(sixes.data(), 3, h.counts, 16, wild, &c));
  EXPECT_EQ(RanksOf(c), (std::vector<int>{1, 5, 5}));
}

TEST(GameChairCount, NegativeHistogramLogsEachEntry) {
  CCardRulesTable rules;
  // Fifteen ranks with three cards each give the 45 expected below.
  for (int r = 1; r < 16; ++r) rules.chairHistograms[2][r] = 3;
  EXPECT_EQ(rules.GetChairCardCount(2), 45);
  rules.finishRecord[2].bottomOther = 1;  // out of play: no cards counted
  EXPECT_EQ(rules.GetChairCardCount(2), 0);
  rules.finishRecord[2].bottomOther = 0;
  // The capture writes into this local vector, so the old one is put back before the ASSERT, which
  // could leave the test early.
  std::vector<std::string> lines;
  LogCapture old = SetLogCapture([&](std::string_view line) { lines.emplace_back(line); });
  for (int r = 1; r < 16; ++r) rules.chairHistograms[2][r] = 0;
  rules.chairHistograms[2][6] = -1;
  rules.chairHistograms[2][3] = 0;
  // The negative entry yields a count of 0, not -1, and one log line naming its rank.
  EXPECT_EQ(rules.GetChairCardCount(2), 0);
  SetLogCapture(old);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("nCardCount < 0, Card Index = 6"), std::string::npos);
  // Chairs run from 0 to 5; an index outside them counts as holding no cards.
  EXPECT_EQ(rules.GetChairCardCount(6), 0);
  EXPECT_EQ(rules.GetChairCardCount(-1), 0);
}

}  // namespace card_rules_table_analysis_test
