// Combination searches.  Targets (one core):
//   BM_ReadAndSelect            reading + best-reading selection, 1-16 cards: >= 1,000,000/s
//   BM_PlayCheck                rules object built + play read and compared, 36-card hands:
//                               >= 300,000/s
//   BM_HintDecision             the card table's beating-play search on 36-card hands:
//                               >= 100,000/s
//   BM_WorstFinder/<finder>/<L> one finder call on a 49-card hand: <= 100 us
//   BM_TriplesSingles14 vs BM_TriplesSingles14_BruteForce: the finder against a subset
//                               enumerator on the same 14-card hands (ratio in the output).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "rules/card_rules_table.h"
#include "table/game/game_play_search.h"

namespace {

// Each hand is the front of a freshly shuffled deck of the codes 0 to 215, so no code occurs twice
// in a hand. Sizes run from minSize to maxSize inclusive; maxSize must be at least minSize and at
// most 216. The fixed seeds give the same hands on each run of the same build.
std::vector<std::vector<int>> RandomHands(int count, int minSize, int maxSize, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int> deck(216);
  for (int i = 0; i < 216; ++i) deck[i] = i;
  std::vector<std::vector<int>> hands;
  for (int i = 0; i < count; ++i) {
    std::shuffle(deck.begin(), deck.end(), rng);
    const int size = minSize + static_cast<int>(rng() % (maxSize - minSize + 1));
    hands.emplace_back(deck.begin(), deck.begin() + size);
  }
  return hands;
}

// Plays of one rank (some with wild cards), as the table shows them.
std::vector<std::vector<int>> RandomPlays(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<int>> plays;
  for (int i = 0; i < count; ++i) {
    // Ranks run from 2 to 13, leaving out rank 1, whose cards serve as the wild ones below.
    const int rank = 2 + static_cast<int>(rng() % 12);
    const int n = 1 + static_cast<int>(rng() % 6);
    std::vector<int> play;
    for (int k = 0; k < n; ++k) {
      const int deck = k / 4;
      const int suit = k % 4;
      // A code is deck * 54 + suit * 13 + rank - 1, and one card in five takes offset 0 instead of
      // its rank. With k = 5 and rank 7 the card is 54 + 13 + 6 = 73, or 67 as a wild card. Each k
      // has its own deck and suit, so the codes in a play differ.
      play.push_back(rng() % 5 == 0 ? deck * 54 + suit * 13 : deck * 54 + suit * 13 + rank - 1);
    }
    plays.push_back(play);
  }
  return plays;
}

void BM_ReadAndSelect(benchmark::State& state) {
  const auto sets = RandomHands(1024, 1, 16, 7);
  CCardRulesTable rules;
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index only because there are 1,024 sets, a power of two; a change to the
    // count must change the mask.
    const auto& s = sets[i++ & 1023];
    CardCombinationList list;
    list.count = 0;
    // The result is not checked, so the selection is timed for sets that give no reading as well.
    rules.AnalysePlay(0, s.data(), static_cast<int>(s.size()), &list, 0);
    rules.SelectBestReading(&list);
    benchmark::DoNotOptimize(list.count);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadAndSelect);

void BM_PlayCheck(benchmark::State& state) {
  const auto plays = RandomPlays(1024, 11);
  size_t i = 0;
  for (auto _ : state) {
    CCardRulesTable rules;  // built for every check, as the card table does
    const auto& table = plays[i & 1023];
    // Pairs each table play with another one: iteration 0 takes plays 0 and 3, iteration 1 takes 1
    // and 10. The two indexes differ by 6i + 3, which is odd, so a play never meets itself, and
    // the factor 7 still visits all 1,024 plays.
    const auto& play = plays[(i * 7 + 3) & 1023];
    ++i;
    CardCombinationList tableList;
    tableList.count = 0;
    rules.AnalysePlay(0, table.data(), static_cast<int>(table.size()), &tableList, 0);
    CardCombinationList list;
    list.count = 0;
    bool ok = rules.AnalysePlay(0, play.data(), static_cast<int>(play.size()), &list, 0);
    // The comparison needs a reading on both sides; the count check also keeps entries[0] from
    // being used when the table play gave none.
    if (ok && tableList.count > 0) {
      rules.SelectBestReading(&list);
      ok = rules.CompareReadings(tableList.entries[0], &list);
    }
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayCheck);

void BM_HintDecision(benchmark::State& state) {
  const auto hands = RandomHands(512, 36, 36, 13);
  const auto plays = RandomPlays(512, 17);
  CCardRulesTable rules;
  std::vector<CardCombination> tables;
  for (const auto& p : plays) {
    CardCombinationList list;
    list.count = 0;
    // Plays that cannot be read are dropped, so tables may hold fewer than 512 entries. That is
    // why the loop below indexes by modulo instead of a mask; at least one play must be readable,
    // or the modulo would divide by zero.
    if (rules.AnalysePlay(0, p.data(), static_cast<int>(p.size()), &list, 0)) {
      tables.push_back(list.entries[0]);
    }
  }
  size_t i = 0;
  // One buffer serves every search and is not cleared between them; its 64 places exceed the 49
  // passed as the limit.
  int out[64];
  for (auto _ : state) {
    // The card table's own search, its temporary rules object included.
    const auto& hand = hands[i % hands.size()];
    CardCombination found;
    const int ok = game_play::FindBeatingPlay(hand.data(), int(hand.size()), out, 49,
                                              tables[i % tables.size()], &found, 0xFFFFFFFFu, 1);
    ++i;
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HintDecision);

// A 49-card hand rich in every type: four of each rank three to ace and a
// small joker, so every start of every run qualifies.
std::vector<int> RichHand() {
  std::vector<int> hand;
  for (int r = 2; r <= 13; ++r) {
    // With k below 4 the deck term is always 0, so the cards come from one deck: twelve ranks of
    // four make 48, and code 52 brings the hand to 49. Rank 1 is left out.
    for (int k = 0; k < 4; ++k) hand.push_back((k / 4) * 54 + (k % 4) * 13 + r - 1);
  }
  hand.push_back(52);
  return hand;
}

// The value is the first argument of BM_WorstFinder and so appears as a number in the benchmark's
// name; reordering the entries would rename the results.
enum WorstFinder { kTriplesSingles, kTripleRunPairs, kPairRun, kFourTwoSingles, kFourTwoPairs,
                   kStraight, kBomb, kTripleSingle };

void BM_WorstFinder(benchmark::State& state) {
  const auto which = static_cast<WorstFinder>(state.range(0));
  const int size = static_cast<int>(state.range(1));
  const std::vector<int> hand = RichHand();
  CCardRulesTable rules;
  RankHistogram h;
  int w = 0;
  const int n = static_cast<int>(hand.size());
  // Counted once before the loop, because the hand never changes; the timing covers only clearing
  // the combination and the finder's search.
  rules.CountRanks(hand.data(), n, h.counts, 16, &w);
  const int* x = hand.data();
  for (auto _ : state) {
    CardCombination c;
    ClearCombination(&c);
    bool found = false;
    // Three of the finders take no size, so their registrations pass 0 as a mere placeholder.
    switch (which) {
      case kTriplesSingles: found = rules.FindTriplesSingles(x, n, h.counts, 16, w, &c, size); break;
      case kTripleRunPairs: found = rules.FindTripleRunPairs(x, n, h.counts, 16, w, &c, size); break;
      case kPairRun: found = rules.FindPairRun(x, n, h.counts, 16, w, &c, size); break;
      case kFourTwoSingles: found = rules.FindFourTwoSingles(x, n, h.counts, 16, w, &c); break;
      case kFourTwoPairs: found = rules.FindFourTwoPairs(x, n, h.counts, 16, w, &c); break;
      case kStraight: found = rules.FindStraight(x, n, h.counts, 16, w, &c, size); break;
      case kBomb: found = rules.FindBomb(x, n, h.counts, 16, w, &c, size); break;
      case kTripleSingle: found = rules.FindTripleSingle(x, n, h.counts, 16, w, &c); break;
    }
    benchmark::DoNotOptimize(found);
  }
}
// Both ends of each dense range are included. The longest runs asked for are 12, as many as the
// ranks in RichHand.
BENCHMARK(BM_WorstFinder)
    ->ArgsProduct({{kTriplesSingles}, benchmark::CreateDenseRange(2, 12, 1)})
    ->ArgsProduct({{kTripleRunPairs}, benchmark::CreateDenseRange(2, 9, 1)})
    ->ArgsProduct({{kPairRun}, benchmark::CreateDenseRange(3, 12, 1)})
    ->ArgsProduct({{kStraight}, benchmark::CreateDenseRange(5, 12, 1)})
    ->ArgsProduct({{kBomb}, benchmark::CreateDenseRange(4, 16, 1)})
    ->Args({kFourTwoSingles, 0})
    ->Args({kFourTwoPairs, 0})
    ->Args({kTripleSingle, 0})
    ->Unit(benchmark::kMicrosecond);

// The same 14-card hands through the finder and through an enumerator of
// every choice of singles.
std::vector<std::vector<int>> DenseHands() {
  std::mt19937 rng(23);
  std::vector<std::vector<int>> hands;
  for (int i = 0; i < 64; ++i) {
    std::vector<int> hand;
    const int low = 2 + static_cast<int>(rng() % 8);
    // Codes are scanned in rising order until 14 cards are taken: those within five neighbouring
    // ranks, plus about half of the rank 1 cards met. If no rank 1 card is taken, the suits give 5
    // + 5 + 4, so four ranks have three cards and the highest has two.
    for (int code = 0; code < 216 && hand.size() < 14; ++code) {
      const int r = GetCardRank(code);
      if ((r >= low && r < low + 5) || (r == 1 && rng() % 2)) hand.push_back(code);
    }
    hands.push_back(hand);
  }
  return hands;
}

void BM_TriplesSingles14(benchmark::State& state) {
  const auto hands = DenseHands();
  CCardRulesTable rules;
  size_t i = 0;
  for (auto _ : state) {
    const auto& hand = hands[i++ & 63];
    RankHistogram h;
    int w = 0;
    const int n = static_cast<int>(hand.size());
    // The ranks are counted inside the timed loop, as each iteration takes another hand and the
    // enumerator also starts from the bare cards. The size 2 passed below matches the enumerator's
    // runs of two triples.
    rules.CountRanks(hand.data(), n, h.counts, 16, &w);
    CardCombination c;
    ClearCombination(&c);
    benchmark::DoNotOptimize(rules.FindTriplesSingles(hand.data(), n, h.counts, 16, w, &c, 2));
  }
}
BENCHMARK(BM_TriplesSingles14);

void BM_TriplesSingles14_BruteForce(benchmark::State& state) {
  const auto hands = DenseHands();
  CCardRulesTable rules;
  const int mainRank = rules.GetMainRank();
  size_t i = 0;
  for (auto _ : state) {
    const auto& hand = hands[i++ & 63];
    const int n = static_cast<int>(hand.size());
    int best = -1;
    // A run takes the ranks start and start + 1, so 12 is the last start that stays within rank
    // 13.
    for (int start = 2; start <= 12; ++start) {
      // Each start needs its own copy, because taking cards marks them in work with negative
      // values, and the next start must see the whole hand again.
      std::vector<int> work = hand;
      bool ok = true;
      for (int r = start; r < start + 2 && ok; ++r) {
        int dest[kComboCards];
        std::fill(dest, dest + kComboCards, -1);
        ok = rules.TakeCardsOfRank(dest, kComboCards, work.data(), n, r, 3, -1) == 3;
      }
      if (!ok) continue;
      std::vector<int> rest;
      for (int c : work) {
        // Leaves out the cards already taken and any spare ones of the run's own ranks, so the
        // singles come from other ranks.
        if (c >= 0 && (GetCardRank(c) < start || GetCardRank(c) >= start + 2)) rest.push_back(c);
      }
      for (size_t a = 0; a < rest.size(); ++a) {
        // Starting b after a tries each pair of singles once: the 8 cards at most left from 14
        // after two triples give 28 pairs.
        for (size_t b = a + 1; b < rest.size(); ++b) {
          // The lowest value wins. The 20000 is the same for every candidate and does not affect
          // the choice; the weight of 100 puts the run's start before the singles as long as their
          // two orders add up to less than 100.
          const int v = 20000 + GetRankOrder(start, mainRank) * 100 +
                        GetRankOrder(GetCardRank(rest[a]), mainRank) +
                        GetRankOrder(GetCardRank(rest[b]), mainRank);
          if (best < 0 || v < best) best = v;
        }
      }
    }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_TriplesSingles14_BruteForce);

}  // namespace

// Supplies the program's main, which runs the benchmarks registered above; the ratio between the
// finder and the enumerator is read from their two times.
BENCHMARK_MAIN();
