// End-of-game scoring and the exchange records built after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/net_log.h"
#include "rules/card_rules_table.h"

namespace card_rules_table_scoring_test {

// A table whose game ended with the given places (per chair).
void Finish(CCardRulesTable& t, const std::vector<int>& places) {
  t.scoreMode = 1;
  for (int c = 0; c < 6; ++c) t.finishRecord[c] = FinishRecord{places[c] != 0, 0, 0, places[c]};
}

std::vector<int> Scores(CCardRulesTable& t, int32_t* result = nullptr) {
  int32_t local[450] = {};
  int32_t s[6] = {};
  EXPECT_EQ(t.CalcScores(result ? result : local, 1800, 1, s), 1);
  return std::vector<int>(s, s + 6);
}

class LogLines {
 public:
  LogLines() {
    SetLogCapture([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogLines() { SetLogCapture({}); }
  std::vector<std::string> lines;
};

TEST(Scoring, PlacesAndTheDouble) {
  CCardRulesTable t;
  int32_t result[450] = {};
  Finish(t, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(Scores(t, result), (std::vector<int>{2, -2, 2, -2, 2, -2}));
  EXPECT_EQ(result[414], 0);

  Finish(t, {1, 4, 2, 5, 3, 6});
  EXPECT_EQ(Scores(t, result), (std::vector<int>{12, -12, 12, -12, 12, -12}));
  EXPECT_EQ(result[414], 1);
  EXPECT_EQ(std::vector<int>(t.winStreak, t.winStreak + 6), (std::vector<int>{2, 0, 2, 0, 2, 0}));

  // Places 1, 2 and a doubled 4 on one team.
  int32_t again[450] = {};
  Finish(t, {1, 3, 2, 5, 4, 6});
  t.doubleMark[4] = 1;
  EXPECT_EQ(Scores(t, again), (std::vector<int>{12, -12, 12, -12, 12, -12}));
  EXPECT_EQ(again[414], 1);
}

TEST(Scoring, DeclarationBonusesAgainstTheOppositeChair) {
  struct Case {
    int k, f, ko, fo;
    int bonus;  // chair 0's; chair 3 gets the opposite
  };
  const std::vector<Case> cases = {
      {1, 1, 1, 0, 4},  {1, 0, 1, 1, -4}, {1, 1, 1, 1, 0},  {2, 1, 2, 0, 1},
      {2, 0, 2, 1, -1}, {2, 1, 1, 0, 3},  {2, 0, 1, 0, -1}, {2, 1, 1, 1, 2},
      {2, 0, 1, 1, -3}, {1, 1, 2, 0, 3},  {1, 0, 2, 0, 1},  {1, 1, 2, 1, -2},
      {1, 0, 2, 1, -3}, {0, 1, 1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.k << k.f << k.ko << k.fo);
    CCardRulesTable t;
    Finish(t, {1, 2, 3, 4, 5, 6});
    t.bonusKind[0] = k.k;
    t.bonusFlag[0] = k.f;
    t.bonusKind[3] = k.ko;
    t.bonusFlag[3] = k.fo;
    const std::vector<int> s = Scores(t);
    EXPECT_EQ(t.bonusTotals[0], k.bonus);
    EXPECT_EQ(t.bonusTotals[3], -k.bonus);
    EXPECT_EQ(s[0], 2 + k.bonus);  // chair 0's team: base 2 and the bonus
    EXPECT_EQ(s[0] + s[1], 0);
  }
}

TEST(Scoring, LinksTransfersAndTheRuleThatTurnsThemOff) {
  CCardRulesTable t;
  Finish(t, {1, 2, 3, 4, 5, 6});
  t.outRecord[0].result = 1;
  t.outRecord[0].linkedTo = 5;
  t.chairRuleFlags[0] = 16;
  t.finishRecord[1].bottomByThrees = 1;
  t.linkRecord[1].madeFinish = 2;
  EXPECT_EQ(Scores(t), (std::vector<int>{6, -6, 6, -6, 6, -6}));
  EXPECT_EQ(t.linkTotals[0], 2);
  EXPECT_EQ(t.linkTotals[5], -2);
  EXPECT_EQ(t.transferTotals[1], -2);
  EXPECT_EQ(t.transferTotals[2], 2);

  t.chairRuleFlags[0] = 32;
  t.bonusKind[0] = t.bonusKind[3] = 1;
  t.bonusFlag[0] = 1;
  EXPECT_EQ(Scores(t), (std::vector<int>{2, -2, 2, -2, 2, -2}));
}

TEST(Scoring, AMissingPlaceIsLoggedAndScoresNothing) {
  LogLines log;
  CCardRulesTable t;
  Finish(t, {1, 2, 3, 4, 5, 0});
  t.winStreak[0] = 3;
  EXPECT_EQ(Scores(t), (std::vector<int>(6, 0)));
  EXPECT_EQ(t.winStreak[0], 0);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("VozUv-6\xA3\xBA" "1-2-3-4-5-0"), std::string::npos);

  // Two chairs on one place: no crash, no scores.
  log.lines.clear();
  Finish(t, {1, 1, 3, 4, 5, 6});
  EXPECT_EQ(Scores(t), (std::vector<int>(6, 0)));
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(Exchange, KindsCountsAndReceivers) {
  CCardRulesTable t;
  // Chair 0 declared kind 1 without the flag against chair 3's kind 1 with
  // it; the even team holds places 1-3.
  Finish(t, {1, 4, 2, 5, 3, 6});
  t.bonusKind[0] = t.bonusKind[3] = 1;
  t.bonusFlag[3] = 1;
  t.outRecord[2].linked[0] = 5;
  t.outRecord[2].linkedCount = 1;
  t.BuildExchangeRecords();
  const ExchangeRecord* r = t.exchangeRecords;
  EXPECT_EQ(r[0].kind, 4);
  EXPECT_EQ(r[0].opposite, 3);
  EXPECT_EQ(r[3].kind, 0);  // its flag: unchanged, no cycle
  EXPECT_EQ(r[3].opposite, -1);
  EXPECT_EQ(t.exchangeCycle[3], -1);
  EXPECT_EQ(r[2].linkedCount, 1);
  EXPECT_EQ(r[2].linked[0], 5);
  EXPECT_EQ(r[2].linked[1], -1);
  // Chairs 1, 3, 5 in places 4-6: count 1 each, to the opposite chair,
  // since the even chairs visited in between set the cycle back.
  for (int c : {1, 3, 5}) {
    EXPECT_EQ(r[c].count, 1) << c;
    EXPECT_EQ(r[c].receiver, (c + 3) % 6) << c;
  }
  for (int c : {0, 2, 4}) EXPECT_EQ(r[c].count, 0) << c;
  EXPECT_EQ(r[0].unused[0], -1);

  // Place 6 on a team that also holds place 2 gives two cards to place 1;
  // place 5 gives one to place 2.
  Finish(t, {1, 2, 3, 4, 5, 6});
  t.BuildExchangeRecords();
  EXPECT_EQ(r[5].count, 2);
  EXPECT_EQ(r[5].receiver, 0);
  EXPECT_EQ(r[4].count, 1);
  EXPECT_EQ(r[4].receiver, 1);
  EXPECT_EQ(t.placeChair6, 5);
  EXPECT_EQ(t.placeChair5, 4);
  EXPECT_EQ(t.placeChair1, 0);
  EXPECT_EQ(t.placeChair2, 1);
}

TEST(Exchange, TheCycleRunsFromGameToGameUntilTheFullReset) {
  CCardRulesTable t;
  Finish(t, {1, 2, 3, 4, 5, 6});
  t.bonusKind[1] = t.bonusKind[4] = 2;  // 2 against 2, no flags: kind 1
  std::vector<int> kinds;
  for (int game = 0; game < 4; ++game) {
    t.BuildExchangeRecords();
    kinds.push_back(t.exchangeRecords[1].kind);
  }
  EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 1}));
  // A flag breaks the cycle.
  t.bonusFlag[1] = 1;
  t.BuildExchangeRecords();
  EXPECT_EQ(t.exchangeCycle[1], -1);
  EXPECT_EQ(t.exchangeRecords[1].kind, 0);  // 2 with the flag against 2: 0
  EXPECT_EQ(t.exchangeRecords[1].opposite, -1);
  t.bonusFlag[1] = 0;
  t.BuildExchangeRecords();
  t.ResetGame();
  EXPECT_EQ(t.exchangeCycle[1], 0);  // kept by the game reset
  t.Reset(1);
  EXPECT_EQ(t.exchangeCycle[1], -1);
}

}  // namespace card_rules_table_scoring_test
