// Turns after plays and passes: round ends, the teammate's second chance,
// the lead across the table, finishing places, answers and game over.
#include <gtest/gtest.h>

#include <vector>

#include "rules/card_rules_table.h"
#include "tests/rules/table_setup.h"

using test::RankCounts;
using test::TableSetup;

namespace card_rules_table_flow_test {

// Ranks: 2 the three, 5 the six, 9 the ten, 11 the queen, 12 the king.
const RankCounts kSpread = {{2, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}};

struct Step {
  int chair;
  int rank;  // 0: a pass of kind `count`
  int count;
  int next;
  int roundOver;
  int pending = 0;
};

struct Scenario {
  const char* name;
  std::vector<RankCounts> hands;
  int first;
  bool rule16;
  std::vector<Step> steps;
  std::vector<int> places;  // expected at the end, chair order
};

TEST(TurnFlow, ScenariosOfPlaysAndPasses) {
  const std::vector<Scenario> scenarios = {
      {"all pass: the round ends back at the last player",
       {kSpread, kSpread, kSpread, kSpread, kSpread, kSpread},
       0,
       false,
       {{0, 2, 1, 5, 0},
        {5, 4, 1, 4, 0},
        {4, 0, 0, 3, 0},
        {3, 0, 0, 2, 0, 1},
        {2, 0, 0, 1, 0},
        {1, 0, 0, 0, 0},  // chair 0 has played, not passed: it may go again
        {0, 0, 0, 5, 1}},
       {0, 0, 0, 0, 0, 0}},
      {"the teammate who let the play go gets it back once",
       {kSpread, kSpread, kSpread, kSpread, kSpread, kSpread},
       0,
       false,
       {{0, 4, 1, 5, 0},
        {5, 0, 0, 4, 0},
        {4, 0, 0, 3, 0, 1},  // the last chance against its opposite's play
        {3, 0, 1, 2, 0},
        {2, 0, 0, 1, 0},
        {1, 0, 0, 3, 0},
        {3, 0, 1, 0, 1}},
       {0, 0, 0, 0, 0, 0}},
      {"a chair going out hands the lead across the table",
       {{{2, 1}, {11, 1}}, {{9, 1}}, kSpread, kSpread, kSpread, kSpread},
       0,
       false,
       {{0, 2, 1, 5, 0},
        {5, 0, 0, 4, 0},
        {4, 0, 0, 3, 0, 1},
        {3, 0, 0, 2, 0},
        {2, 0, 0, 1, 0},
        {1, 9, 1, 0, 0},    // chair 1 is out first
        {0, 11, 1, 3, 1}},  // chair 0 goes out and nobody may answer: chair 3 leads
       {2, 1, 0, 0, 0, 0}},
      {"a pass back to a chair that went out hands the turn on",
       {{{2, 1}, {6, 1}}, {{3, 1}, {10, 1}}, kSpread, kSpread, kSpread, kSpread},
       0,
       false,
       {{0, 2, 1, 5, 0},
        {5, 0, 0, 4, 0},
        {4, 0, 0, 3, 0, 1},
        {3, 0, 0, 2, 0},
        {2, 0, 0, 1, 0},
        {1, 3, 1, 0, 0},
        {0, 6, 1, 1, 0},    // out: chair 1 has not passed and may answer
        {1, 0, 0, 5, 1}},   // back at the chair that went out: on to chair 5
       {1, 0, 0, 0, 0, 0}},
      {"the teammate of a chair that went out gets the play back once",
       {{{11, 1}}, kSpread, kSpread, kSpread, kSpread, kSpread},
       0,
       false,
       {{0, 11, 1, 5, 0},
        {5, 0, 0, 4, 0},
        {4, 0, 0, 3, 0, 1},
        {3, 0, 1, 2, 0},
        {2, 0, 0, 1, 0},
        {1, 0, 0, 3, 0},    // back at chair 0, out: chair 3 let it go and may answer
        {3, 0, 1, 5, 1}},   // its second pass ends the round; chair 0 has no cards
       {1, 0, 0, 0, 0, 0}},
      {"one team out ends the game; the rest finish in chair order",
       {{{2, 1}}, kSpread, {{9, 1}}, kSpread, {{6, 1}}, kSpread},
       0,
       false,
       {{0, 2, 1, 5, 0}, {5, 0, 0, 4, 0}, {4, 6, 1, 3, 0}, {3, 0, 0, 2, 0}, {2, 9, 1, 2, 0}},
       {1, 4, 3, 5, 2, 6}},
      {"a chair left with threes is stuck once beaten",
       {kSpread, kSpread, kSpread, kSpread, {{7, 1}}, {{2, 2}, {4, 1}}},
       5,
       true,
       {{5, 4, 1, 4, 0}, {4, 7, 1, 3, 0}},
       {0, 0, 0, 0, 1, 6}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    TableSetup table(s.hands, s.first);
    CCardRulesTable& t = table.t;
    if (s.rule16) t.chairRuleFlags[0] = 16;
    for (size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      SCOPED_TRACE(testing::Message() << "step " << i);
      ASSERT_EQ(t.GetCurrentChair(), step.chair);
      int next = -1;
      int roundOver = 0;
      if (step.rank != 0) {
        const PlayRecord p = table.Play(step.chair, step.rank, step.count);
        next = p.nextChair;
        roundOver = p.roundOver;
      } else {
        const PassRecord p = table.Pass(step.chair, step.count);
        next = p.nextChair;
        roundOver = p.roundOver;
        EXPECT_EQ(p.pending, step.pending);
        EXPECT_EQ(t.pendingChair, step.pending ? next : -1);
      }
      EXPECT_EQ(next, step.next);
      EXPECT_EQ(t.GetCurrentChair(), step.next);
      EXPECT_EQ(roundOver, step.roundOver);
      if (roundOver) {
        EXPECT_EQ(t.GetStateArea()->lastPlayChair, -1);
        for (const CardEntry& e : t.GetStateArea()->cards) EXPECT_NE(e.where, CardEntry::kOnTable);
      }
    }
    for (int c = 0; c < 6; ++c) EXPECT_EQ(t.finishRecord[c].place, s.places[c]) << "chair " << c;
  }
}

TEST(TurnFlow, GameOverScoresTheFirstThreePlacesDouble) {
  TableSetup table({{{2, 1}}, kSpread, {{9, 1}}, kSpread, {{6, 1}}, kSpread}, 0);
  table.Play(0, 2, 1);
  table.Pass(5, 0);
  table.Play(4, 6, 1);
  table.Pass(3, 0);
  const PlayRecord last = table.Play(2, 9, 1);
  CCardRulesTable& t = table.t;
  ASSERT_TRUE(t.IsGameOver());
  EXPECT_EQ(t.scoreMode, 1);
  EXPECT_EQ(last.nextChair, 2);
  int32_t result[450] = {};
  int32_t scores[6] = {};
  EXPECT_EQ(t.CalcScores(result, sizeof result, 1, scores), 1);
  EXPECT_EQ(result[414], 1);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(scores[c], c % 2 ? -12 : 12);
}

TEST(TurnFlow, StuckThreesFinishFromTheBottomAndTransferAtScoring) {
  TableSetup table({kSpread, kSpread, kSpread, kSpread, {{7, 1}, {8, 1}}, {{2, 2}, {4, 1}}}, 5);
  CCardRulesTable& t = table.t;
  t.chairRuleFlags[0] = 16;
  table.Play(5, 4, 1);
  const PlayRecord p = table.Play(4, 7, 1);
  EXPECT_EQ(p.messageCode, 6 + 20 * (5 * 5 + 5));
  EXPECT_EQ(t.finishRecord[5].bottomByThrees, 1);
  EXPECT_EQ(t.linkRecord[5].byThrees, 1);
  EXPECT_EQ(t.linkRecord[5].madeFinish, 4);
  EXPECT_EQ(t.GetChairCardCount(5), 0);  // out of play, its threes still held
}

TEST(TurnFlow, ALevelPlayIsOfferedToTheChairsThatCanAnswer) {
  int order[4];
  CCardRulesTable probe;
  probe.GetAnswerChairs(0, order);
  EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{4, 2, 5, 1}));
  probe.GetAnswerChairs(3, order);
  EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{1, 5, 2, 4}));

  // Chairs 3 and 4 could both answer three queens with four kings; chair 3
  // sits across the table and is never asked.  Four natural ranks and no
  // joker never answer.
  const RankCounts weak = {{2, 1}, {3, 1}, {4, 1}, {5, 1}};
  TableSetup table({{{11, 3}, {2, 1}}, weak, weak, {{12, 4}}, {{12, 4}}, weak}, 0);
  CCardRulesTable& t = table.t;
  const PlayRecord p = table.Play(0, 11, 3);
  const TableStateArea* s = t.GetStateArea();
  EXPECT_EQ(std::vector<int>(s->answerMark, s->answerMark + 6),
            (std::vector<int>{0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(p.flags[1], 100);
  EXPECT_EQ(t.statusBits, 0x800001);
  EXPECT_EQ(p.nextChair, 0);
  EXPECT_EQ(t.turnTime, 16000);

  // Let go, the play passes on as any other.
  t.AssignStatus(0x101);
  PlayRecord again = p;
  t.PassTurnAfterPlay(again);
  EXPECT_EQ(again.nextChair, 5);
}

}  // namespace card_rules_table_flow_test
