// The card table's play searches on 49-card hands against a small single.
// Targets (one core), each with no heap allocation (counter "allocs" = 0):
//   BM_CompleteSelection/<hand>   one selection completion:               <= 200 us
//   BM_BeatingPlayWalk/<hand>     every beating play of every play type,
//                                 each found play fed back as the next
//                                 reference until none is left:           <= 200 us
// Hand 0 holds four of every rank three to ace and a joker (every type
// qualifies at every start); hand 1 is random.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "table/framework/play_search.h"
#include "tests/rules/alloc_counter.h"

namespace {

std::vector<int> RichHand() {
  std::vector<int> hand;
  for (int r = 2; r <= 13; ++r) {
    for (int k = 0; k < 4; ++k) hand.push_back((k % 4) * 13 + r - 1 + (k / 4) * 54);
  }
  hand.push_back(52);
  return hand;
}

std::vector<int> RandomHand() {
  std::mt19937 rng(57);
  std::vector<int> deck(216);
  for (int i = 0; i < 216; ++i) deck[i] = i;
  std::shuffle(deck.begin(), deck.end(), rng);
  return std::vector<int>(deck.begin(), deck.begin() + 49);
}

std::vector<int> Hand(int which) { return which == 0 ? RichHand() : RandomHand(); }

// A single three on the table.
CardCombination SmallSingle() {
  CardCombination c;
  ClearCombination(&c);
  c.type = CT_SINGLE;
  c.mask = CT_SINGLE;
  c.value = 2;
  c.count = 1;
  c.cards[0] = 2 + 54 * 3;
  return c;
}

void Report(benchmark::State& state, uint64_t allocations) {
  state.counters["allocs"] =
      benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}

void BM_CompleteSelection(benchmark::State& state) {
  const std::vector<int> hand = Hand(int(state.range(0)));
  const CardCombination table = SmallSingle();
  // One raised card of a rank the hand holds several times: many candidates
  // are walked and compared.
  const int raised[] = {hand[8]};
  int out[cardtable::kCardListSize];
  uint64_t allocations = 0;
  for (auto _ : state) {
    allocations += test::AllocationsDuring([&] {
      benchmark::DoNotOptimize(
          cardtable::CompleteSelection(hand.data(), int(hand.size()), raised, 1, &table, out));
    });
  }
  Report(state, allocations);
}
BENCHMARK(BM_CompleteSelection)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BeatingPlayWalk(benchmark::State& state) {
  const std::vector<int> hand = Hand(int(state.range(0)));
  const CardCombination table = SmallSingle();
  int out[cardtable::kCardListSize];
  uint64_t allocations = 0;
  int plays = 0;
  for (auto _ : state) {
    plays = 0;
    allocations += test::AllocationsDuring([&] {
      for (uint32_t type = 1; type <= cardtable::kPlayMask; type <<= 1) {
        if ((cardtable::kPlayMask & type) == 0) continue;
        CardCombination reference = table;
        while (cardtable::FindBeatingPlay(hand.data(), int(hand.size()), out, 64, reference,
                                          &reference, type, 0)) {
          ++plays;
        }
      }
    });
    benchmark::DoNotOptimize(plays);
  }
  state.counters["plays"] = plays;
  Report(state, allocations);
}
BENCHMARK(BM_BeatingPlayWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
