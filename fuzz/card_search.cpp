// Random card arrays, lengths and table plays through this game's reading,
// comparison and every finder.  Each result must hold only cards of the hand,
// with its places after the count empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rules/card_rules_table.h"

namespace {

// One reader hands out the input byte by byte, and the main rank, the hand and the table play are
// drawn from it in that order. The reading found for the table play becomes the combination to
// beat, and the hand's rank counts feed the finders along with it. A result that breaks a rule
// aborts, which the fuzzer reports as a crash. Since all draws share one position, adding or
// moving a read changes what every later byte of a saved input means.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  // Past the end it gives 0 and stays there, so a short input still runs the whole target.
  int Byte() { return pos < size ? data[pos++] : 0; }
  int Code() {
    // The range is -2 to 259; once the input has run out each code is -2.
    const int v = Byte() | (Byte() << 8);
    return v % 262 - 2;  // mostly cards, some empty places and codes past the deck
  }
};

// Every card of the result comes from the hand, no more often than the hand
// holds it (a fuzzed hand may repeat codes).
void Check(const CardCombination& c, const int* hand, int n) {
  if (c.count < 0 || c.count > kComboCards) std::abort();
  for (int i = 0; i < c.count; ++i) {
    if (c.cards[i] < 0) std::abort();
    int used = 0;
    int held = 0;
    // Counts by code, not by place: from a hand of 5, 5, 9 the result 5, 5 passes (2 used, 2
    // held), while 5, 5, 5 aborts (3 used, 2 held).
    for (int j = 0; j < c.count; ++j) used += c.cards[j] == c.cards[i];
    for (int j = 0; j < n; ++j) held += hand[j] == c.cards[i];
    if (used > held) std::abort();
  }
  for (int i = c.count; i < kComboCards; ++i) {
    if (c.cards[i] != -1) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  CCardRulesTable rules;
  rules.SetMainRank(in.Byte() % 16);
  // At most 79 cards and 8 played ones, so the fills below stay inside hand and play; either may
  // be 0.
  const int n = in.Byte() % 80;
  const int k = in.Byte() % 9;
  int hand[80];
  int play[8];
  for (int i = 0; i < n; ++i) hand[i] = in.Code();
  for (int i = 0; i < k; ++i) play[i] = in.Code();

  CardCombinationList tableList;
  ClearCombinationList(&tableList);
  CardCombination table;
  // Stays cleared when the play has no reading, so the calls below also meet an empty table.
  ClearCombination(&table);
  if (rules.AnalysePlay(0, play, k, &tableList, 0)) {
    table = tableList.entries[0];
    Check(table, play, k);
  }
  CardCombinationList list;
  ClearCombinationList(&list);
  if (rules.AnalysePlay(0, hand, n, &list, 0)) {
    rules.SelectBestReading(&list);
    Check(list.entries[0], hand, n);
    // The answers of these two are dropped: they run only to show a crash.
    rules.CompareReadings(table, &list);
    rules.CanBeat(table, list.entries[0]);
  }

  // Histogram lengths past 16 must be clamped, never read beyond.
  const int length = in.Byte() % 20;
  RankHistogram h;
  int wild = 0;
  rules.CountRanks(hand, n, h.counts, length, &wild);
  // From -2 to 69, so the finders also get negative and zero sizes.
  const int size2 = in.Byte() % 72 - 2;
  const int beatPick = in.Byte();
  // Remainder 0 keeps the table's reading, 1 clears it, and 2 overwrites type, value and count but
  // leaves the cards, so the count need not match them.
  CardCombination beat = table;
  if (beatPick % 3 == 1) ClearCombination(&beat);
  if (beatPick % 3 == 2) {
    beat.type = 1u << (in.Byte() % 32);
    beat.value = in.Byte() | (in.Byte() << 8);
    beat.count = in.Byte() % 70;
  }
  rules.FindPlayRank(h.counts, length, size2, wild, beat.value);
  rules.FindHintRank(h.counts, length, size2, wild, beat.value, in.Byte() % 4);
  auto run = [&](auto&& find) {
    // The finder takes the combination to beat and leaves its result in the same object, so each
    // gets a fresh copy; when it returns false the copy goes unchecked.
    CardCombination c = beat;
    if (find(&c)) Check(c, hand, n);
  };
  const int* x = hand;
  run([&](CardCombination* c) { return rules.FindRankCombination(x, n, size2, h.counts, length, wild, c); });
  // The last argument reuses the remainder that chose beat, so 1 always comes with a cleared
  // combination.
  run([&](CardCombination* c) { return rules.FindHintCombination(x, n, size2, h.counts, length, wild, c, beatPick % 3); });
  run([&](CardCombination* c) { return rules.FindSingle(x, n, h.counts, length, wild, c); });
  run([&](CardCombination* c) { return rules.FindPair(x, n, h.counts, length, wild, c); });
  run([&](CardCombination* c) { return rules.FindTriple(x, n, h.counts, length, wild, c); });
  run([&](CardCombination* c) { return rules.FindBomb(x, n, h.counts, length, wild, c, size2); });
  run([&](CardCombination* c) { return rules.FindBigBomb(x, n, h.counts, length, wild, c, size2); });
  run([&](CardCombination* c) { return rules.FindTriplePair(x, n, h.counts, length, wild, c); });
  run([&](CardCombination* c) { return rules.FindTripleSingle(x, n, h.counts, length, wild, c); });
  run([&](CardCombination* c) { return rules.FindStraight(x, n, h.counts, length, wild, c, size2); });
  run([&](CardCombination* c) { return rules.FindPairRun(x, n, h.counts, length, wild, c, size2); });
  run([&](CardCombination* c) { return rules.FindTripleRun(x, n, h.counts, length, wild, c, size2); });
  run([&](CardCombination* c) { return rules.FindTripleRunPairs(x, n, h.counts, length, wild, c, size2); });
  run([&](CardCombination* c) { return rules.FindTriplesSingles(x, n, h.counts, length, wild, c, size2); });
  run([&](CardCombination* c) { return rules.FindSuitRun(x, n, h.counts, length, wild, c, size2); });
  run([&](CardCombination* c) { return rules.FindFourJokers(x, n, h.counts, length, wild, c); });
  run([&](CardCombination* c) { return rules.FindFourTwoSingles(x, n, h.counts, length, wild, c); });
  run([&](CardCombination* c) { return rules.FindFourTwoPairs(x, n, h.counts, length, wild, c); });
  run([&](CardCombination* c) { return rules.FindJokerPair(x, n, h.counts, length, wild, c); });

  // Taking cards into a short destination stays inside it.
  int dest[8];
  const int destLength = 1 + in.Byte() % 8;
  // A place holding 5 is already taken and -1 is empty, so dest may start full, partly full or
  // empty.
  for (int i = 0; i < destLength; ++i) dest[i] = in.Byte() % 3 == 0 ? 5 : -1;
  rules.TakeCardsOfRank(dest, destLength, hand, n, in.Byte() % 17, in.Byte() % 20 - 2, -1);
  return 0;
}
