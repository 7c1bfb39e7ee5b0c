// The answer test of a level play (main rank 1).
#include <gtest/gtest.h>

#include <vector>

#include "rules/card_rules_table.h"
#include "tests/rules/card_hands.h"

using test::GamePlay;
using test::Hand;

namespace card_rules_table_answer_test {

// The chair asked to answer. It differs from chair 0, which GiveHand records as the one that
// played last.
constexpr int kChair = 1;

// Puts the hand into the table record's card entries of the tested chair.
void GiveHand(CCardRulesTable& rules, const std::vector<int>& hand) {
  // Overwrites the first entries of the table record and leaves the others alone, so it expects a
  // fresh table: a shorter second hand would leave cards of the first one behind.
  TableStateArea* state = rules.GetStateArea();
  state->lastPlayChair = 0;
  for (size_t i = 0; i < hand.size(); ++i) {
    CardEntry& e = state->cards[i];
    e.code = hand[i];
    e.where = CardEntry::kInHand;
    e.chair = kChair;
  }
}

// table and value describe the play to answer, hand the cards of kChair, and answers the expected
// result. flag switches on the rule bit 16.
struct AnswerCase {
  const char* name;
  std::vector<int> table;
  int value;
  std::vector<int> hand;
  bool flag;
  bool answers;
};

// Having the cards to beat the play is not enough: in these cases what remains must also come down
// to one rank, with a spare joker making up for one rank more. Four kings, fives and sixes answer
// three queens with three kings and keep three ranks, so one big joker is too few and two are
// enough. Jokers spent on the answer are not spare: two big ones against a single big joker leave
// nothing to cover fives and eights.
TEST(AnswerTest, TheCasesOfTheRules) {
  const auto queens = Hand({{11, 3}});
  const auto sevensSmall = Hand({{6, 2}, {14, 1}});
  const std::vector<AnswerCase> cases = {
      {"four kings", queens, 11, Hand({{12, 4}}), false, true},
      {"four kings, three fives", queens, 11, Hand({{12, 4}, {4, 3}}), false, false},
      {"three kings, three fives", queens, 11, Hand({{12, 3}, {4, 3}}), false, true},
      {"four kings, three fives, a big joker", queens, 11, Hand({{12, 4}, {4, 3}, {15, 1}}), false,
       true},
      {"three kings, fives, sixes, a big joker", queens, 11,
       Hand({{12, 3}, {4, 2}, {5, 2}, {15, 1}}), false, true},
      {"four kings, fives, sixes, a big joker", queens, 11,
       Hand({{12, 4}, {4, 2}, {5, 2}, {15, 1}}), false, false},
      {"four kings, fives, sixes, two big jokers", queens, 11,
       Hand({{12, 4}, {4, 2}, {5, 2}, {15, 2}}), false, true},
      {"twos answer, no spare joker", queens, 11, Hand({{1, 3}, {4, 2}, {5, 2}, {7, 2}, {15, 1}}),
       false, false},
      {"twos answer, a spare joker", queens, 11, Hand({{1, 3}, {4, 2}, {5, 2}, {7, 2}, {15, 2}}),
       false, true},
      {"four natural ranks", queens, 11, Hand({{12, 3}, {4, 1}, {5, 1}, {7, 1}}), false, false},
      {"big joker for a small one", sevensSmall, 6, Hand({{15, 1}, {8, 2}, {3, 3}}), false, true},
      {"two small jokers need two big", Hand({{6, 2}, {14, 2}}), 6, Hand({{15, 1}, {8, 2}, {3, 3}}),
       false, false},
      {"both jokers, two big", Hand({{12, 2}, {14, 1}, {15, 1}}), 12, Hand({{15, 2}, {13, 3}}),
       false, false},
      {"both jokers, three big", Hand({{12, 2}, {14, 1}, {15, 1}}), 12, Hand({{15, 3}, {13, 3}}),
       false, true},
      {"a big joker, nothing left for two ranks", Hand({{15, 1}}), 42,
       Hand({{15, 2}, {4, 3}, {7, 4}}), false, false},
      {"a big joker, a small one kept", Hand({{15, 1}}), 42,
       Hand({{15, 2}, {14, 1}, {4, 3}, {7, 4}}), false, true},
      {"a big joker, fives and a two", Hand({{15, 1}}), 42, Hand({{15, 2}, {4, 3}, {1, 1}}), false,
       true},
      {"a big joker, fives and a two, flag", Hand({{15, 1}}), 42, Hand({{15, 2}, {4, 3}, {1, 1}}),
       true, false},
      {"two cards against three", queens, 11, Hand({{13, 2}}), false, false},
  };
  for (const AnswerCase& k : cases) {
    SCOPED_TRACE(k.name);
    CCardRulesTable rules;
    // The bit goes to index 0, although the chair tested is 1.
    if (k.flag) rules.chairRuleFlags[0] = 16;
    GiveHand(rules, k.hand);
    // GamePlay does not work out the value, so each case supplies it; it has to fit the cards,
    // such as 42 for a single big joker.
    EXPECT_EQ(rules.CanAnswerPlay(GamePlay(k.table, k.value), kChair), k.answers);
  }
}

// Each entry sets one mark that must be enough to refuse a chair whose cards could answer. The
// lambdas capture nothing, which lets them convert to plain function pointers; kChair is a
// constant and needs no capture.
TEST(AnswerTest, ChairsThatMayNotActAreRefused) {
  const CardCombination table = GamePlay(Hand({{11, 3}}), 11);
  const std::vector<int> hand = Hand({{12, 4}});
  struct Refusal {
    const char* name;
    void (*apply)(CCardRulesTable&);
  };
  const std::vector<Refusal> refusals = {
      {"passed for the round", [](CCardRulesTable& r) { r.round[kChair].state = 1; }},
      {"early end marked", [](CCardRulesTable& r) { r.earlyEndMarks[kChair] = 1; }},
      {"last player marked", [](CCardRulesTable& r) { r.earlyEndMarks[0] = 1; }},
      {"finished", [](CCardRulesTable& r) { r.finishRecord[kChair].finished = 1; }},
      {"finished by threes", [](CCardRulesTable& r) { r.linkRecord[kChair].byThrees = 1; }},
      {"doubled", [](CCardRulesTable& r) { r.doubleMark[kChair] = 1; }},
      {"plays by itself", [](CCardRulesTable& r) { r.chairFlags[kChair] = 8; }},
  };
  for (const Refusal& k : refusals) {
    SCOPED_TRACE(k.name);
    // A new table for each entry keeps the marks from adding up.
    CCardRulesTable rules;
    GiveHand(rules, hand);
    // Shows that the hand does answer before the mark is set, so the refusal afterwards can only
    // come from the mark.
    ASSERT_TRUE(rules.CanAnswerPlay(table, kChair));
    k.apply(rules);
    EXPECT_FALSE(rules.CanAnswerPlay(table, kChair));
  }
  CCardRulesTable rules;
  GiveHand(rules, hand);
  EXPECT_FALSE(rules.CanAnswerPlay(table, 6));
  EXPECT_FALSE(rules.CanAnswerPlay(table, -1));
  // Two chairs out: the game ends early and every chair is marked.
  rules.finishRecord[3].finished = 1;
  // The call below does more than return false: it also leaves the early end marks and the decided
  // state in the table, so the checks on them have to come after it.
  rules.finishRecord[4].finished = 1;
  EXPECT_FALSE(rules.CanAnswerPlay(table, kChair));
  EXPECT_EQ(rules.earlyEndMarks[5], 1);
  EXPECT_EQ(rules.GetStateArea()->decided, 1);
}

// The arguments are the histogram, its size, the cards needed and the rank to stay above. The
// lowest rank with enough cards is returned: for three cards rank 2, for four rank 8 with its
// five. The bound itself is excluded, so starting from 12 finds nothing.
TEST(AnswerTest, FindAnswerRankBoundsAndTheFlag) {
  CCardRulesTable rules;
  RankHistogram h{};
  h[2] = 3;  // threes
  h[8] = 5;
  h[12] = 2;
  EXPECT_EQ(rules.FindAnswerRank(h.counts, 16, 3, 0), 2);
  // A size of 4 limits the search to ranks 0 to 3, which still includes the threes at rank 2.
  EXPECT_EQ(rules.FindAnswerRank(h.counts, 4, 3, 0), 2);
  EXPECT_EQ(rules.FindAnswerRank(h.counts, 16, 4, 0), 8);
  EXPECT_EQ(rules.FindAnswerRank(h.counts, 16, 1, 8), 12);
  EXPECT_EQ(rules.FindAnswerRank(h.counts, 16, 1, 12), -1);
  rules.chairRuleFlags[0] = 16;
  EXPECT_EQ(rules.FindAnswerRank(h.counts, 16, 3, 0), 8);  // threes only when alone
  // With no other rank to offer, the threes are returned even though the flag is still set.
  RankHistogram threes{};
  threes[2] = 3;
  EXPECT_EQ(rules.FindAnswerRank(threes.counts, 16, 3, 0), 2);
}

}  // namespace card_rules_table_answer_test
