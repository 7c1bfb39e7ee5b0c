// The end of a game's text and board geometry: reading the game-over record
// safely, the finish and gain lines (padded by bytes), the two team blocks
// and the values' forms.
#include "table/game/result_board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace result_board_test {

// Values are planted at the edges of the record's fields, such as the last chair's score and the
// first chair's silver, so an index off by one reads a wrong value.
TEST(GameOverRecordTest, ReadsWordsInsideTheRecordOnly) {
  std::vector<int32_t> words(kOverWords, 0);
  words[kOverScoreChange + 5] = -12;
  words[kOverSilverChange + 0] = 300;
  words[kOverFinishPlace + 2] = 4;
  words[kOverSweep] = 1;
  words[kOverStandoffChair] = -1;
  words[kOverRemainingCards + 49 * 3] = 215;
  words[kOverRemainingCards + 49 * 3 + 1] = 216;
  // The length is given in bytes, four to a word.
  const GameOverRecord r(reinterpret_cast<const uint8_t*>(words.data()), words.size() * 4);
  EXPECT_EQ(r.ScoreChange(5), -12);
  EXPECT_EQ(r.SilverChange(0), 300);
  EXPECT_EQ(r.FinishPlace(2), 4);
  EXPECT_TRUE(r.Sweep());
  EXPECT_EQ(r.StandoffChair(), -1);
  // Chairs run from 0 to 5; a chair or word outside its range reads as 0, and a card list as null.
  EXPECT_EQ(r.ScoreChange(6), 0);
  EXPECT_EQ(r.FinishPlace(-1), 0);
  EXPECT_EQ(r.Word(kOverWords), 0);
  EXPECT_EQ(r.RemainingCards(6), nullptr);
  EXPECT_EQ(r.RemainingCards(3)[0], 215);
  EXPECT_FALSE(r.RemainingCardsValid(3));  // 216 is no card
  // Chair 0's 49 words are all 0 and still pass, so the check does not refuse repeated codes.
  EXPECT_TRUE(r.RemainingCardsValid(0));

  // A short block leaves the rest zero.
  const GameOverRecord short_one(reinterpret_cast<const uint8_t*>(words.data()), 4 * 46);
  // 46 words end after chair 5's score. The silver word behind them holds 300 in memory, yet reads
  // as 0 because the given length sets the limit.
  EXPECT_EQ(short_one.ScoreChange(5), -12);
  EXPECT_EQ(short_one.SilverChange(0), 0);
}

TEST(EndOfGameLinesTest, FinishLineNamesThePlace) {
  EXPECT_EQ(FinishLine("Bob", 1), "【走科】玩家<c=16711680>Bob<c=0>走头科!\r\n");
  EXPECT_EQ(FinishLine("Bob", 6), "【走科】玩家<c=16711680>Bob<c=0>走大落!\r\n");
  // A place with no word of its own still gives a whole line, only without the place.
  EXPECT_EQ(FinishLine("Bob", 9), "【走科】玩家<c=16711680>Bob<c=0>走!\r\n");
}

// The padding is 19 less the name's bytes, two for a Chinese character: Bob gets 19 - 3 = 16
// spaces. It stops at zero, so a name of 20 bytes is neither cut nor padded.
TEST(EndOfGameLinesTest, GainLinesPadNamesByBytes) {
  struct Case {
    const char* what;
    int32_t colour;
    std::string name;
    int32_t gain;
    const char* unit;
    std::string line;
  } cases[] = {
      {"four Chinese characters count 8", 255, "四个汉字", 0, "分",
       " <c=255>[四个汉字]" + std::string(11, ' ') + "<c=255>+0 分\r\n"},
      {"a loss", 2302755, "Bob", -30, "两",
       " <c=2302755>[Bob]" + std::string(16, ' ') + "<c=2302755>-30 两\r\n"},
      {"a gain", 2302755, "Bob", 12, "分",
       " <c=2302755>[Bob]" + std::string(16, ' ') + "<c=2302755>+12 分\r\n"},
      {"19 bytes: no padding", 255, std::string(19, 'x'), 5, "分",
       " <c=255>[" + std::string(19, 'x') + "]<c=255>+5 分\r\n"},
      {"20 bytes: no padding", 255, "十个汉字的名字长长长", 5, "分",
       " <c=255>[十个汉字的名字长长长]<c=255>+5 分\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(GainLine(c.colour, c.name, c.gain, c.unit), c.line) << c.what;
}

TEST(ResultBoardTest, TeamsAreTheOwnChairsEveryOtherSeat) {
  const auto rows = ResultRows(1);
  // Numbers within each team by chair; 0 marks a chair of the opposite team.
  const int32_t own[] = {0, 1, 0, 2, 0, 3}, other[] = {1, 0, 2, 0, 3, 0};
  for (int chair = 0; chair < 6; ++chair) {
    const ResultRow& r = rows[size_t(chair)];
    EXPECT_EQ(r.chair, chair);
    EXPECT_EQ(r.own, own[chair] != 0) << chair;
    EXPECT_EQ(r.number, r.own ? own[chair] : other[chair]) << chair;
  }
  EXPECT_TRUE(ResultRows(9)[0].own);  // no seat: as chair 0
}

TEST(ResultBoardTest, ValuesAndTheirPlaces) {
  EXPECT_EQ(ResultValueText(12), "+12");
  // Zero has no sign here, unlike the "+0" of a gain line.
  EXPECT_EQ(ResultValueText(0), "0");
  EXPECT_EQ(ResultValueText(-12), "-12");
  const ResultRow own2{2, true, 2}, other1{1, false, 1};
  // Rows are 31 apart, counted from the number in the team: number 2 adds 62, number 1 adds 31.
  EXPECT_EQ(ResultNamePoint(true, own2).y, 38 + 62);
  EXPECT_EQ(ResultNamePoint(false, other1).x, 82);
  EXPECT_EQ(ResultNamePoint(false, other1).y, 148 + 31);
  EXPECT_EQ(ResultValueY(other1), 139 + 31);
  EXPECT_EQ(ResultScorePoint(other1, "-12").x, 388 - 12);
  EXPECT_EQ(ResultScorePoint(own2, "+5").y, 123);
  EXPECT_EQ(ResultBadgePoint(true, false).y, 196);
  EXPECT_EQ(ResultBadgePoint(false, true).x, 268);
}

}  // namespace result_board_test
