// The card table's play searches on 49-card hands against a small single.
// Targets (one core), each with no heap allocation (counter "allocs" = 0):
//   BM_CompleteSelection/<hand>   one selection completion:               <= 200 us
//   BM_BeatingPlayWalk/<hand>     every beating play of every play type,
//                                 each found play fed back as the next
//                                 reference until none is left:           <= 200 us
// Hand 0 holds four of every rank three to ace and a joker (every type
// qualifies at every start); hand 1 is random.
// This game's searches, each with no heap allocation either:
//   BM_GameHintPress/<n>          a first hint press on a 49-card hand against
//                                 a play of n = 1..8 cards:               <= 100 us
//   BM_GameAutoPlay               the automatic answer on 49 cards against an
//                                 8-card play with four jokers, every
//                                 candidate refused but the last:         <= 2 ms
//   BM_GameSelectionCheck         the game view's check of eight raised cards
//                                 of 49 against an eight-card play:      <= 20 us
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "table/framework/play_search.h"
#include "table/game/game_play_search.h"
#ifdef TAVREL_BENCH_GAME_VIEW
#include <cstring>

#include "engine/widgets/button_control.h"
#include "rules/card_rules_table.h"
#include "table/game/game_view.h"
#include "tests/support/table_fixture.h"
#endif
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


// ---- This game's searches ----

// The play: n cards of rank 7 with twos standing in for every third card;
// the hand: 49 other cards of the four decks in code order.
std::vector<int> GameTablePlay(int n) {
  std::vector<int> play;
  for (int k = 0; k < n; ++k) {
    const int rank = k % 3 == 2 ? 1 : 7;
    play.push_back((k / 4) * 54 + (k % 4) * 13 + rank - 1);
  }
  return play;
}

std::vector<int> GameHandBeside(const std::vector<int>& play) {
  std::vector<int> hand;
  for (int code = 0; code < 216 && hand.size() < 49; ++code) {
    if (std::find(play.begin(), play.end(), code) == play.end()) hand.push_back(code * 7 % 216);
  }
  return hand;
}

CardCombination GameRead(const std::vector<int>& cards) {
  CardCombination reading;
  ClearCombination(&reading);
  game_play::ReadSelection(cards.data(), int(cards.size()), 0, nullptr, &reading);
  return reading;
}

void BM_GameHintPress(benchmark::State& state) {
  const std::vector<int> play = GameTablePlay(int(state.range(0)));
  const std::vector<int> hand = GameHandBeside(play);
  const CardCombination table = GameRead(play);
  int out[game_play::kListSize];
  uint64_t allocations = 0;
  for (auto _ : state) {
    CardCombination record;
    CardCombination backup;
    ClearCombination(&record);
    int32_t mode = 0;
    allocations += test::AllocationsDuring([&] {
      benchmark::DoNotOptimize(game_play::PressHint(hand.data(), int(hand.size()), table,
                                                    {&record, &backup, &mode}, out));
    });
  }
  Report(state, allocations);
}
BENCHMARK(BM_GameHintPress)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);

// Counts the candidates and accepts the one numbered `accept`.
class CountingJudge : public game_play::AutoPlayJudge {
 public:
  explicit CountingJudge(int accept) : accept_(accept) {}
  bool Accept(const int*, int) override { return ++seen == accept_; }
  int seen = 0;

 private:
  int accept_;
};

void BM_GameAutoPlay(benchmark::State& state) {
  // Four sevens and the four small jokers; the hand holds the four big ones.
  std::vector<int> play;
  for (int k = 0; k < 4; ++k) play.push_back(k * 13 + 6);
  for (int d = 0; d < 4; ++d) play.push_back(d * 54 + 52);
  std::array<int, game_play::kListSize> hand;
  hand.fill(-1);
  int n = 0;
  for (int d = 0; d < 4; ++d) hand[size_t(n++)] = d * 54 + 53;
  for (int code = 0; code < 216 && n < 49; ++code) {
    const int card = code * 7 % 216;
    if (card % 54 < 52 && std::find(play.begin(), play.end(), card) == play.end()) {
      hand[size_t(n++)] = card;
    }
  }
  std::array<int, game_play::kListSize> chosen;
  chosen.fill(-1);
  const CardCombination table = GameRead(play);
  CountingJudge census(0);
  game_play::ChooseAutoPlay(hand, chosen, table, 4, 0, 0, 1, census);
  uint64_t allocations = 0;
  int result = 0;
  for (auto _ : state) {
    CountingJudge judge(census.seen);
    allocations += test::AllocationsDuring([&] {
      result = game_play::ChooseAutoPlay(hand, chosen, table, 4, 0, 0, 1, judge);
    });
    benchmark::DoNotOptimize(result);
  }
  state.counters["candidates"] = census.seen;
  state.counters["accepted"] = result;
  Report(state, allocations);
}
BENCHMARK(BM_GameAutoPlay)->Unit(benchmark::kMicrosecond);

#ifdef TAVREL_BENCH_GAME_VIEW
// The game view's selection check on the table fixture: 49 own cards, eight
// of them raised, against an eight-card play.
void BM_GameSelectionCheck(benchmark::State& state) {
  test::TableFixture t{1280, 900};
  CCardRulesTable install;  // this game's card functions
  t.app().SeatTable(0);
  CGameView* view = t.MakeView<CGameView>();
  int dealt = 0;
  for (int code = 0; code < 216 && dealt < 49; ++code) {
    if (code % 54 == 6) continue;  // the sevens lie on the table
    CCardHandCtrl* card = view->Cards[code];
    card->code = code;
    card->state = kCardInHand;
    card->ownerChair = 0;
    card->seat = 0;
    card->rowIndex = dealt++;
    card->raised = 0;
  }
  // Eight cards of rank 8 and twos raised against eight sevens.
  int raised = 0;
  for (CCardHandCtrl* card : view->Cards) {
    if (card->state == kCardInHand && card->ownerChair == 0 && raised < 8 &&
        (GetCardRank(card->code) == 8 || GetCardRank(card->code) == 1)) {
      card->raised = 1;
      ++raised;
    }
  }
  std::vector<int> sevens;
  for (int d = 0; d < 4; ++d) {
    for (int s = 0; s < 4 && sevens.size() < 8; ++s) sevens.push_back(d * 54 + s * 13 + 6);
  }
  const CardCombination table = GameRead(sevens);
  int32_t* area = view->GetGameStateArea();
  area[0] = 5;
  std::memcpy(area + 1, &table, sizeof table);
  view->AfterSelectionChange();  // the buttons take their state once
  uint64_t allocations = 0;
  for (auto _ : state) {
    allocations += test::AllocationsDuring([&] { view->AfterSelectionChange(); });
  }
  state.counters["throw"] = view->ThrowButton->IsInputEnabled() ? 1 : 0;
  Report(state, allocations);
}
BENCHMARK(BM_GameSelectionCheck)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
