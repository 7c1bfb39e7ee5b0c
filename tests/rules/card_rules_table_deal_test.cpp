// The start of a game: the seeded shuffle, the normal deal and the bomb deal.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "net/net_log.h"
#include "platform/manual_clock.h"
#include "platform/random.h"
#include "rules/card_rules_table.h"

namespace card_rules_table_deal_test {

std::vector<int> Deck(CCardRulesTable& t) {
  std::vector<int> codes;
  for (const CardEntry& e : t.GetStateArea()->cards) codes.push_back(e.code);
  return codes;
}

int HeldBy(CCardRulesTable& t, int chair) {
  int n = 0;
  for (const CardEntry& e : t.GetStateArea()->cards)
    n += e.where == CardEntry::kInHand && e.chair == chair;
  return n;
}

void Seat(CCardRulesTable& t, int word12) {
  auto user = std::make_unique<CTableUser>(7, 0);
  user->word12 = word12;
  ASSERT_GE(t.AddUser(user.get()), 0);
  user.release();
}

TEST(GameStart, TheShuffleFollowsTheSeatAndTheClock) {
  plat::ManualClock clock;
  auto deal = [](int word12, bool seated) {
    CCardRulesTable t;
    if (seated) Seat(t, word12);
    t.boutCount = 1;
    t.OnGameStart();
    EXPECT_TRUE(t.CheckDeck());
    EXPECT_EQ(t.GetStateArea()->dealPosition, 216);
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(HeldBy(t, c), 36);
      EXPECT_EQ(t.chairHistograms[c].Sum(), 36);
    }
    EXPECT_EQ(t.GetCurrentChair(), t.firstChair);
    return Deck(t);
  };
  const std::vector<int> a = deal(5, true);
  EXPECT_EQ(deal(5, true), a);
  EXPECT_NE(deal(6, true), a);
  // Without a user at chair 0 its part of the seed is 0.
  EXPECT_EQ(deal(0, false), deal(0, true));
}

TEST(GameStart, BombPlans) {
  plat::ManualClock clock;
  std::vector<std::string> lines;
  SetLogCapture([&](std::string_view line) { lines.emplace_back(line); });
  {
    CCardRulesTable t;
    EXPECT_FALSE(t.PlanBombs(100));  // nobody at chair 0
    Seat(t, 1);
    EXPECT_FALSE(t.PlanBombs(0));
  }
  // The same draw decides both the chance and the bomb count: below 350 of
  // 1001 there is no bomb deal even when the chance came up.
  int normal = 0;
  int bombs = 0;
  for (int seed = 0; seed < 200; ++seed) {
    CCardRulesTable t;
    Seat(t, seed);
    plat::seed_random(uint64_t(plat::Clock::unix_seconds() + int64_t(seed) * 1000));
    const uint32_t x = plat::random15();
    const bool chance = x % 101 >= 1;
    const bool planned = t.PlanBombs(100);
    EXPECT_EQ(planned, chance && x % 1001 >= 350) << seed;
    normal += chance && !planned;
    if (!planned) continue;
    ++bombs;
    int count = 0;
    for (int p = 1; p < 16; ++p) {
      if (t.bombPlan[p][1] == 0) continue;
      ++count;
      EXPECT_EQ(t.chairHistograms[t.bombPlan[p][0]][t.bombPlan[p][1]], 4);
    }
    EXPECT_EQ(t.bombPlan[0][0], 0);
    EXPECT_EQ(t.bombPlan[0][1], 0);
    EXPECT_GE(count, 1);
  }
  EXPECT_GT(normal, 0);
  EXPECT_GT(bombs, 0);
  EXPECT_FALSE(lines.empty());  // "chair:%d, %d" for each planned bomb
  SetLogCapture({});
}

TEST(GameStart, AForcedBombPlanHandsTheFirstDeckCardsOver) {
  CCardRulesTable t;
  TableStateArea* s = t.GetStateArea();
  for (int i = 0; i < 216; ++i)
    s->cards[i] = CardEntry{i, GetCardRank(i), GetCardSuit(i), GetCardFace(i), 0, -1, i, 0};
  // Chair 2 gets the first deck's aces and sixes, chair 4 its twos.
  const int plan[3][2] = {{2, 13}, {2, 5}, {4, 1}};
  for (int p = 0; p < 3; ++p) {
    t.bombPlan[p + 1][0] = plan[p][0];
    t.bombPlan[p + 1][1] = plan[p][1];
    t.chairHistograms[plan[p][0]][plan[p][1]] = 4;
  }
  t.DealWithBombs();
  EXPECT_EQ(s->dealPosition, 216);
  EXPECT_TRUE(t.CheckDeck());
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(HeldBy(t, c), 36) << c;
    EXPECT_EQ(t.chairHistograms[c].Sum(), 36) << c;
  }
  for (int suit = 0; suit < 4; ++suit) {
    EXPECT_EQ(t.FindCardEntry(suit * 13 + 12)->chair, 2);  // ace
    EXPECT_EQ(t.FindCardEntry(suit * 13 + 4)->chair, 2);   // six
    EXPECT_EQ(t.FindCardEntry(suit * 13 + 0)->chair, 4);   // two
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.setAsidePositions[i], -1);
}

}  // namespace card_rules_table_deal_test
