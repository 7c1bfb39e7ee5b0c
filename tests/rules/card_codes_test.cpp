#include "rules/card_codes.h"

#include <gtest/gtest.h>

namespace card_codes_test {

// Puts the framework defaults back after a test installs other functions.
class CardCodes : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = CardFunctionTable; }
  void TearDown() override { CardFunctionTable = saved_; }
  CardFunctions saved_{};
};

struct CodeCase {
  int code, rank, suit, face, score;
};

TEST_F(CardCodes, CodesGiveRankSuitFaceAndScore) {
  const CodeCase cases[] = {
      {0, 1, 0, 1, 0},      // the two of diamonds
      {3, 4, 0, 4, 5},      // the five
      {8, 9, 0, 9, 10},     // the ten
      {11, 12, 0, 12, 10},  // the king
      {12, 13, 0, 13, 0},   // the ace
      {13, 1, 1, 1, 0},     {16, 4, 1, 4, 5},     {29, 4, 2, 4, 5},  {42, 4, 3, 4, 5},
      {51, 13, 3, 13, 0},   {57, 4, 0, 4, 5},     {54, 1, 0, 1, 0},  {162, 1, 0, 1, 0},
      // Jokers of every deck: the face has no joker test.
      {52, 14, 5, 1, 0},    {106, 14, 5, 1, 0},   {160, 14, 5, 1, 0}, {214, 14, 5, 1, 0},
      {53, 15, 5, 2, 0},    {107, 15, 5, 2, 0},   {161, 15, 5, 2, 0}, {215, 15, 5, 2, 0},
      // Empty places and codes past the table never leave the tables' ranges.
      {-1, 0, 0, 0, 0},     {-14, 0, 0, 0, 0},    {-54, 0, 0, 0, 0},  {-2147483647 - 1, 0, 0, 0, 0},
      {216, 1, 0, 1, 0},    {269, 15, 5, 2, 0},   {2147483647, 12, 2, 12, 10},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(GetCardRank(c.code, 0), c.rank);
    EXPECT_EQ(GetCardSuit(c.code, 0), c.suit);
    EXPECT_EQ(GetCardFace(c.code, 0), c.face);
    EXPECT_EQ(CardFuncScoreOfCode(c.code, 0), c.score);
    EXPECT_GE(GetCardRank(c.code, 0), 0);
    EXPECT_LE(GetCardRank(c.code, 0), 15);
  }
}

struct OrderCase {
  int rank, mainRank, framework, game;
};

TEST_F(CardCodes, OrderOfRankForBothFunctions) {
  const OrderCase cases[] = {
      {1, 1, 20, 40},   {13, 1, 13, 13}, {14, 1, 21, 41}, {15, 1, 22, 42}, {2, 1, 2, 2},
      {5, 5, 20, 40},   {1, 5, 1, 1},    {14, 5, 21, 41}, {15, 5, 22, 42},
      {14, 14, 21, 41}, {15, 15, 22, 42},  // joker tests come first
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "rank " << c.rank << " main " << c.mainRank);
    EXPECT_EQ(CardFuncOrderOfRank(c.rank, c.mainRank, 0), c.framework);
    EXPECT_EQ(CardFuncOrderOfRankGame(c.rank, c.mainRank, 0), c.game);
    EXPECT_EQ(GetRankOrder(c.rank, c.mainRank, 0), c.framework);  // the defaults
  }
  CardFunctionTable.orderOfRank = CardFuncOrderOfRankGame;
  for (const OrderCase& c : cases) EXPECT_EQ(GetRankOrder(c.rank, c.mainRank, 7), c.game);
  // Code 0 is the two (rank 1), code 17 the five of clubs, code 215 the big joker.
  EXPECT_EQ(GetCardOrder(0, 1), 40);
  EXPECT_EQ(GetCardOrder(0, 5), 1);
  EXPECT_EQ(GetCardOrder(17, 5), 40);
  EXPECT_EQ(GetCardOrder(215, 1), 42);
  EXPECT_EQ(CardFuncOrderOfCode(106, 1, 0), 41);
  EXPECT_EQ(GetCardOrder(-1, 1), 0);
}

int RankOfCodeAlwaysNine(int, int) { return 9; }
int ExtraAsRank(int, int extra) { return extra; }

TEST_F(CardCodes, InstalledFunctionsReachEveryCaller) {
  CardFunctionTable.rankOfCode = RankOfCodeAlwaysNine;
  EXPECT_EQ(GetCardRank(0), 9);
  // The score and the order of a code read the rank through the table.
  EXPECT_EQ(CardFuncScoreOfCode(0, 0), 10);
  EXPECT_EQ(GetCardOrder(0, 9), 20);
  // The extra integer passes through unchanged.
  CardFunctionTable.rankOfCode = ExtraAsRank;
  EXPECT_EQ(GetCardRank(0, 12), 12);
  EXPECT_EQ(GetCardOrder(0, 1, 14), 21);
}

}  // namespace card_codes_test
