// Whole games without a window: thousands of seeded games all end well.
#include "rules/game_simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/net_log.h"

namespace game_simulator_test {

// Checks one finished game against the table it was played on.
void CheckGame(CCardRulesTable& t, const SimulationResult& r) {
  ASSERT_EQ(r.code, kSimulateOk);
  std::vector<int> places(r.places, r.places + 6);
  std::sort(places.begin(), places.end());
  EXPECT_EQ(places, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  int sum = 0;
  for (int c = 0; c < 6; ++c) sum += r.scores[c];
  EXPECT_EQ(sum, 0);

  // Every card is somewhere, once: in the hand it is counted for, or played.
  EXPECT_TRUE(t.CheckDeck());
  int held[6] = {};
  int played = 0;
  for (const CardEntry& e : t.GetStateArea()->cards) {
    if (e.where == CardEntry::kInHand) {
      ASSERT_TRUE(e.chair >= 0 && e.chair < 6);
      ++held[e.chair];
    } else {
      EXPECT_TRUE(e.where == CardEntry::kOnTable || e.where == CardEntry::kPlayedEarlier);
      ++played;
    }
  }
  int total = played;
  for (int c = 0; c < 6; ++c) {
    total += held[c];
    EXPECT_EQ(t.chairHistograms[c].Sum(), held[c]);
  }
  EXPECT_EQ(total, 216);

  // The result says what the table says.
  const int32_t* g = r.gameResult;
  EXPECT_EQ(g[2], 6);
  EXPECT_EQ(g[3], t.boutCount);
  EXPECT_EQ(g[13], 1);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(g[415 + c], t.finishRecord[c].place);
    EXPECT_EQ(g[14 + c], r.scores[c]);
    EXPECT_EQ(g[40 + c], r.scores[c] * t.tableLevel);
    EXPECT_EQ(g[402 + c], held[c]);
    for (int i = 0; i < 49; ++i) {
      const int code = g[108 + 49 * c + i];
      if (i >= held[c]) {
        EXPECT_EQ(code, -1);
        continue;
      }
      const CardEntry* e = t.FindCardEntry(code);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->chair, c);
      EXPECT_EQ(e->where, CardEntry::kInHand);
    }
  }
}

class ManyGames : public testing::TestWithParam<int> {};

// 10,000 games in four slices, a rules object per slice kept from game to
// game as at a table; odd seeds play with rule bit 16.
TEST_P(ManyGames, AllEndWithSixPlacesAndZeroSum) {
  std::vector<std::string> errors;
  SetLogCapture([&](std::string_view line) {
    if (line.find("WinPoints") != std::string_view::npos ||
        line.find("VozUv") != std::string_view::npos)
      errors.emplace_back(line);
  });
  CCardRulesTable rules;
  int64_t totals[6] = {};
  const int first = GetParam() * 2500;
  for (int seed = first; seed < first + 2500; ++seed) {
    SimulationOptions options;
    options.ruleFlag16 = seed % 2 == 1;
    SimulationResult r;
    SimulateGame(rules, uint32_t(seed), options, &r);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    CheckGame(rules, r);
    for (int c = 0; c < 6; ++c) totals[c] += r.gameResult[40 + c];
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
  SetLogCapture({});
  EXPECT_TRUE(errors.empty()) << errors.front();
  for (int c = 0; c < 6; ++c) EXPECT_EQ(rules.scoreTotals[c], totals[c]);
}

INSTANTIATE_TEST_SUITE_P(Slices, ManyGames, testing::Range(0, 4));

std::vector<std::string> Transcript(uint32_t seed) {
  CCardRulesTable rules;
  std::vector<std::string> lines;
  SimulationResult r;
  SimulateGame(rules, seed, SimulationOptions{}, &r, [&](const SimulatedAction& a) {
    std::string line = std::to_string(a.chair) + (a.pass ? " pass" : " play");
    for (int i = 0; i < a.combo.count; ++i) line += " " + DescribeCard(a.combo.cards[i]);
    lines.push_back(line);
  });
  EXPECT_EQ(r.code, kSimulateOk);
  EXPECT_EQ(int(lines.size()), r.actions);
  return lines;
}

TEST(GameSimulator, ASeedAlwaysGivesTheSameGame) {
  const std::vector<std::string> a = Transcript(42);
  EXPECT_EQ(Transcript(42), a);
  EXPECT_NE(Transcript(43), a);
}

TEST(GameSimulator, CardNames) {
  EXPECT_EQ(DescribeCard(0), "\xB7\xBD\xBF\xE9" "2");          // diamonds two
  EXPECT_EQ(DescribeCard(54 + 13 + 8), "\xC3\xB7\xBB\xA8" "10");  // clubs ten
  EXPECT_EQ(DescribeCard(2 * 54 + 26 + 9), "\xBA\xEC\xCC\xD2" "J");
  EXPECT_EQ(DescribeCard(51), "\xBA\xDA\xCC\xD2" "A");           // spades ace
  EXPECT_EQ(DescribeCard(52), "\xD0\xA1\xCD\xF5");              // small joker
  EXPECT_EQ(DescribeCard(215), "\xB4\xF3\xCD\xF5");             // big joker
  EXPECT_EQ(DescribeCard(216), "?");
  EXPECT_EQ(DescribeCard(-1), "?");
}

}  // namespace game_simulator_test
