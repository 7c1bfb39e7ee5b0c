// This game's turn order, bouts, teams, settlement multiplier and level
// plays.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/manual_clock.h"
#include "rules/card_rules_table.h"
#include "tests/rules/card_hands.h"

using test::GamePlay;
using test::Hand;

TEST(TurnRules, ChairsAndTeams) {
  CCardRulesTable t;
  EXPECT_EQ(t.GetOppositeChair(4), 1);
  EXPECT_EQ(t.GetOppositeChair(0), 3);
  EXPECT_EQ(t.GetOppositeChair(7), -1);
  EXPECT_EQ(t.GetOppositeChair(-1), -1);
  EXPECT_TRUE(t.IsSameTeam(0, 4));
  EXPECT_TRUE(t.IsSameTeam(1, 5));
  EXPECT_FALSE(t.IsSameTeam(0, 3));
  // Only chairs of the table: 6 has chair 0's parity but is no chair.
  EXPECT_FALSE(t.IsSameTeam(6, 0));
  EXPECT_FALSE(t.IsSameTeam(0, -2));
}

TEST(TurnRules, LeastBoutsKeepAChairPlayingBetweenGames) {
  CCardRulesTable t;
  t.leastBout = 3;
  t.boutCount = 2;
  EXPECT_TRUE(t.IsPlaying());
  EXPECT_FALSE(t.IsNotPlaying());
  t.boutCount = 3;
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_TRUE(t.IsNotPlaying());
  t.boutCount = 0;
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_TRUE(t.IsNotPlaying());
  t.SetStatusBits(1);
  EXPECT_TRUE(t.IsPlaying());
  EXPECT_FALSE(t.IsNotPlaying());
  EXPECT_EQ(t.statusBits & 0x10001, 0x1);
  t.SetStatus1();
  EXPECT_EQ(t.statusBits & 0x10001, 0x10001);
}

TEST(TurnRules, TurnsAtTheStartOfABoutAndTheirTimeOuts) {
  plat::ManualClock clock(1000);
  CCardRulesTable t;
  t.firstChair = 2;
  t.operateTime = 20;
  t.boutCount = 1;
  EXPECT_EQ(t.GiveTurnToLeadChair(), 2);
  EXPECT_EQ(t.turnTime, 21000);
  t.boutCount = 2;
  EXPECT_EQ(t.GiveTurnToLeadChair(), 5);
  EXPECT_EQ(t.turnTime, 9000);
  t.boutCount = 1;
  t.chairRuleFlags[0] = 16;
  EXPECT_EQ(t.GiveTurnToLeadChair(), 5);

  // The chair with the turn, or one still within its least bouts, is never
  // moved on; otherwise the current chair after the seconds have run out.
  t.leastBout = 0;
  EXPECT_EQ(t.CheckTurnTimeout(5, 10), 5);
  EXPECT_EQ(t.CheckTurnTimeout(3, 10), 3);
  clock.advance(10001);
  EXPECT_EQ(t.CheckTurnTimeout(3, 10), 5);
  t.leastBout = 2;
  EXPECT_EQ(t.CheckTurnTimeout(3, 10), 3);

  // An answer window runs 20 seconds whatever the turn's own time.
  t.StartTurn(1, 60);
  t.AssignStatus(0x800001);
  clock.advance(19999);
  EXPECT_FALSE(t.IsTurnTimedOut());
  clock.advance(1);
  EXPECT_TRUE(t.IsTurnTimedOut());
  t.AssignStatus(0x101);
  EXPECT_FALSE(t.IsTurnTimedOut());
  t.round[1].passCountdown = 3;
  EXPECT_TRUE(t.IsTurnTimedOut());
}

TEST(TurnRules, StakesAreMultipliedByBombsAndBidWithoutWrapping) {
  CCardRulesTable t;
  t.baseScore = 1;
  t.bid = 2;
  t.GetStateArea()->bombCount = 3;
  EXPECT_EQ(t.IsOpponentByTeam(1, 1, 10), -160);
  EXPECT_EQ(t.CapChairLoss(1, 10, nullptr), 160);
  t.bid = 0;
  EXPECT_EQ(t.IsOpponentByTeam(1, 1, 10), -10);
  t.bid = 1000;
  t.GetStateArea()->bombCount = 40;
  EXPECT_EQ(t.IsOpponentByTeam(1, 1, 1000000), -INT_MAX);
  EXPECT_EQ(t.IsOpponentByTeam(1, 1, -1000000), INT_MAX);  // INT_MIN, negated without wrap
}

TEST(TurnRules, ScoreHistoryRingAndTotals) {
  CCardRulesTable t;
  int32_t result[450] = {};
  for (int bout = 1; bout <= 31; ++bout) {
    t.boutCount = bout;
    for (int c = 0; c < 6; ++c) result[40 + c] = bout * (c + 1);
    t.FillResultDeposits(result);
  }
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(t.scoreHistory[c][0], 31 * (c + 1));
    EXPECT_EQ(t.scoreHistory[c][1], 2 * (c + 1));
    EXPECT_EQ(t.scoreTotals[c], 496 * (c + 1));
  }
  // With a base score the money is recorded instead of the points.
  t.baseScore = 5;
  t.boutCount = 32;
  result[48] = -7;
  t.FillResultDeposits(result);
  EXPECT_EQ(t.scoreHistory[0][1], -7);
  // A game reset keeps them; the full reset clears them.
  t.ResetGame();
  EXPECT_EQ(t.scoreTotals[0], 496 - 7);
  t.Reset(1);
  EXPECT_EQ(t.scoreTotals[0], 0);

  t.ClearResultDeposits(result);
  EXPECT_EQ(result[446], 1);
}

TEST(TurnRules, GameMessageIds) {
  CCardRulesTable t;
  for (int id : {19840324, 19840332, 19840335, 19840337, 19840339, 19840348})
    EXPECT_TRUE(t.IsGameMessageId(id)) << id;
  for (int id : {19840323, 19840333, 19840334, 19840338, 19840349})
    EXPECT_FALSE(t.IsGameMessageId(id)) << id;
}

TEST(TurnRules, LevelPlays) {
  CCardRulesTable t;
  struct Case {
    const char* name;
    std::vector<int> cards;
    int value;
    bool strong;
    bool plain;
  };
  const std::vector<Case> cases = {
      {"three queens", Hand({{11, 3}}), 11, true, true},
      {"two queens", Hand({{11, 2}}), 11, false, false},
      {"five tens", Hand({{9, 5}}), 9, true, true},
      {"four tens", Hand({{9, 4}}), 9, false, false},
      {"two aces", Hand({{13, 2}}), 13, true, true},
      {"one ace", Hand({{13, 1}}), 13, false, false},
      {"two sevens and a small joker", Hand({{6, 2}, {14, 1}}), 6, true, false},
      {"three twos", Hand({{1, 3}}), 40, true, true},
      {"one two", Hand({{1, 1}}), 40, true, false},
      {"two kings with a two", Hand({{12, 1}, {1, 1}}), 12, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(t.IsStrongPlay(GamePlay(k.cards, k.value)), k.strong);
    EXPECT_EQ(t.IsStrongPlainPlay(GamePlay(k.cards, k.value)), k.plain);
  }
}

TEST(TurnRules, GameOver) {
  struct Case {
    const char* name;
    std::vector<int> places;  // per chair, 0 still playing
    int doubled;              // chair holding the double mark, -1 none
    bool over;
  };
  const std::vector<Case> cases = {
      {"two out", {1, 2, 0, 0, 0, 0}, -1, false},
      {"places 1-3 on one team", {1, 0, 3, 0, 2, 0}, -1, true},
      {"three out, mixed teams", {1, 2, 3, 0, 0, 0}, -1, false},
      {"a whole team out", {1, 0, 4, 2, 3, 0}, -1, true},
      {"five out", {1, 2, 4, 3, 5, 0}, -1, true},
      {"four out, two of each", {1, 2, 4, 3, 0, 0}, -1, false},
      {"the double mark counts as out", {1, 0, 2, 0, 0, 0}, 4, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CCardRulesTable t;
    for (int c = 0; c < 6; ++c)
      if (k.places[c]) t.finishRecord[c] = FinishRecord{1, 0, 0, k.places[c]};
    if (k.doubled >= 0) t.doubleMark[k.doubled] = 1;
    EXPECT_EQ(t.IsGameOver(), k.over);
  }
}

TEST(TurnRules, ResetRoundKeepsTheCountDowns) {
  CCardRulesTable t;
  TableStateArea* s = t.GetStateArea();
  s->lastPlayChair = 3;
  s->lastPlay[3] = 2;
  s->cards[0].where = CardEntry::kOnTable;
  t.round[2] = RoundRecord{3, 2};
  t.ResetRound();
  EXPECT_EQ(s->lastPlayChair, -1);
  EXPECT_EQ(s->lastPlay[3], 0);
  EXPECT_EQ(s->cards[0].where, CardEntry::kPlayedEarlier);
  EXPECT_EQ(t.round[2].state, 0);
  EXPECT_EQ(t.round[2].passCountdown, 2);
  // Two chairs out: the open chairs and the early end.
  t.finishRecord[0].finished = t.finishRecord[1].finished = 1;
  EXPECT_EQ(t.CountOpenChairs(), 4);
  EXPECT_TRUE(t.CheckEarlyEnd());
  EXPECT_EQ(s->decided, 1);
  // The next game starts undecided: the marks would refuse every answer.
  t.ResetGame();
  for (int c = 0; c < 6; ++c) EXPECT_EQ(t.earlyEndMarks[c], 0);
  EXPECT_EQ(t.GetStateArea()->decided, 0);
}

// The game is decided once two chairs are out, whether they finished (from
// the top or the bottom) or hold the double mark; so is whether any chair has
// finished at all.
TEST(TurnRules, EarlyEndAndAnyFinished) {
  struct Case {
    const char* name;
    std::vector<FinishRecord> finished;  // chairs 0, 1, ... in order
    int doubled;                         // chair holding the double mark, -1 none
    bool decided;
    bool anyFinished;
  };
  const std::vector<Case> cases = {
      {"nobody out", {}, -1, false, false},
      {"one out", {{1, 0, 0, 1}}, -1, false, true},
      {"two finished from the top", {{1, 0, 0, 1}, {1, 0, 0, 2}}, -1, true, true},
      {"one finished, one doubled", {{1, 0, 0, 1}}, 3, true, true},
      {"only a bottom finish", {{1, 1, 0, 6}}, -1, false, true},
      {"a doubled chair alone", {}, 2, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CCardRulesTable t;
    for (size_t c = 0; c < k.finished.size(); ++c) t.finishRecord[c] = k.finished[c];
    if (k.doubled >= 0) t.doubleMark[k.doubled] = 1;
    EXPECT_EQ(t.AnyChairFinishedFirst(), k.anyFinished);
    EXPECT_EQ(t.CheckEarlyEnd(), k.decided);
    EXPECT_EQ(t.GetStateArea()->decided, k.decided ? 1 : 0);
    EXPECT_EQ(t.earlyEndMarks[5], k.decided ? 1 : 0);
  }
}
