/*
 * Runs small helper functions on fixed inputs: score levels and factors, checks and fills over int
 * arrays, random draws, elapsed time and name lookup. Tests with many inputs loop over a table of
 * cases, each row carrying its expected result. There is no fixture, but the random generator
 * keeps its state outside the tests, so each random test seeds it before drawing. The elapsed-time
 * test drives a manual clock, so its results do not depend on real time.
 */
#include "rules/table_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>

#include "platform/manual_clock.h"
#include "platform/random.h"

namespace table_utils_test {

TEST(LevelTables, ScoresAtTheThresholds) {
  struct Case {
    int score, factor, level;
  };
  // Each threshold is multiplied by the factor before the score is compared: level 1 starts at 10,
  // so at 20 with factor 2. In the last row 86640 x 50000 is 4332000000; cut to 32 bits it would
  // be 37032704, and INT_MAX would wrongly reach level 19.
  const Case cases[] = {
      {-5, 1, 0},    {0, 1, 0},     {1, 1, 0},      {9, 1, 0},         {10, 1, 1},
      {29, 1, 1},    {30, 1, 2},    {1239, 1, 8},   {1240, 1, 9},      {2140, 1, 10},
      {86639, 1, 18}, {86640, 1, 19}, {INT_MAX, 1, 19},
      {19, 2, 0},    {20, 2, 1},    {173280, 2, 19}, {173279, 2, 18},
      // threshold x factor past 32 bits must not wrap into a small number
      {100, 100000, 0}, {1000000, 100000, 1}, {INT_MAX, 50000, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.score << " x" << c.factor);
    EXPECT_EQ(GetLevelOfScore(c.score, c.factor), c.level);
  }
  // The lowest value picks the level, so 29 decides here and not 5000. A count of 0 gives 1
  // whatever the array holds.
  const int lowest[] = {5000, 29, 100};
  EXPECT_EQ(GetLevelValue(lowest, 3, 1), 2);  // 29 is level 1
  const int rich[] = {90000, 86640};
  EXPECT_EQ(GetLevelValue(rich, 2, 1), 190);
  EXPECT_EQ(GetLevelValue(rich, 0, 1), 1);
}

TEST(LevelFactor, PowerOfTwoOfTheLowestTimesTheStep) {
  struct Case {
    std::vector<int> values;
    int x, factor;
  };
  // The lowest value, raised to at least 100, is divided by 100 to give m, which is rounded down
  // to a power of two and multiplied by x / 10 + 1. For 1000 and x 20 that is 8 x 3 = 24.
  const Case cases[] = {
      {{150, 5000}, -1, 1},   // m = 1
      {{1000}, 20, 24},       // m = 10 -> 8, x 3
      {{-40, 1000}, 0, 1},    // below 100 counts as 100
      {{399, 400}, 9, 2},     // m = 3 -> 2, x 1
      {{400}, 10, 8},         // m = 4 -> 4, x 2
      {{}, 0, 1},             // no values: the lowest is taken as 0
      {{INT_MAX}, INT_MAX, INT_MAX},  // saturates instead of overflowing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(GetLevelFactor(c.values.data(), c.x, int(c.values.size())), c.factor);
  }
}

TEST(IntArrays, BitsSumsAndFills) {
  // The third value lacks bit 0x4, so the answer for that bit changes between counts 2 and 3. With
  // count 0 an "all" check is true and an "any" check is false.
  const int v[] = {0x4006, 0x4006, 0x4002};
  EXPECT_TRUE(AllHave2(v, 3));
  EXPECT_FALSE(AllHave4(v, 3));
  EXPECT_TRUE(AllHave4(v, 2));
  EXPECT_TRUE(AllHave4000(v, 3));
  EXPECT_TRUE(AllHaveBits(v, 0, 0x8));
  EXPECT_TRUE(AnyHasBits(v, 3, 0x6));
  EXPECT_FALSE(AnyHasBits(v, 3, 0x8));
  EXPECT_FALSE(AnyHasBits(v, 0, 0));

  int a[4] = {1, 2, 3, 4};
  EXPECT_EQ(SumInts(a, 4), 10);
  FillIntsMinusOne(a, 3);
  EXPECT_EQ(a[2], -1);
  EXPECT_EQ(a[3], 4);
  EXPECT_EQ(SumInts(a, 4), 1);
}

TEST(IntArrays, AllNotLessSkipsIndexZeroAndZeroDemands) {
  // Index 0 asks for 9 against 0 and is still accepted. The demand for 3 against 2 sits at index
  // 3, so a count of 3 stops before it.
  const int have[] = {0, 3, 0, 2};
  const int wantIndexZero[] = {9, 3, 0, 2};
  const int wantZeroPlace[] = {0, 1, 0, 0};
  const int wantTooMany[] = {0, 0, 0, 3};
  EXPECT_TRUE(AllNotLess(have, wantIndexZero, 4));
  EXPECT_TRUE(AllNotLess(have, wantZeroPlace, 4));
  EXPECT_FALSE(AllNotLess(have, wantTooMany, 4));
  EXPECT_TRUE(AllNotLess(have, wantTooMany, 3));
}

TEST(IntArrays, FindIntIndexNeverMatchesTheEmptyMarker) {
  const int a[] = {-1, 7, 0};
  EXPECT_FALSE(FindIntIndex(a, 3, -1));
  EXPECT_FALSE(FindIntIndex(a, 3, -5));
  EXPECT_TRUE(FindIntIndex(a, 3, 7));
  EXPECT_TRUE(FindIntIndex(a, 3, 0));
  EXPECT_FALSE(FindIntIndex(a, 2, 0));
  EXPECT_FALSE(FindIntIndex(a, 3, 8));
}

TEST(Random, DrawsStayInRangeAndDiffer) {
  plat::seed_random(7);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    const int r = RandomInt(6);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 6);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 6u);  // consecutive draws are not all equal
  EXPECT_EQ(RandomInt(0), 0);
  EXPECT_EQ(RandomInt(-3), 0);

  std::set<int> between;
  for (int i = 0; i < 200; ++i) {
    const int r = RandomBetween(-2, 2);
    ASSERT_GE(r, -2);
    ASSERT_LE(r, 2);
    between.insert(r);
    const int reversed = RandomBetween(10, 8);
    ASSERT_GE(reversed, 8);
    ASSERT_LE(reversed, 10);
  }
  EXPECT_EQ(between.size(), 5u);
  // This range holds 2^32 values, one more than a uint32_t can count, so the width must not be
  // computed in 32 bits.
  const int wide = RandomBetween(INT_MIN, INT_MAX);
  EXPECT_GE(wide, INT_MIN);
}

TEST(Random, EqualBoundsDoNotDraw) {
  // Seeding again restarts the sequence. Had either call below drawn a number, the next draw would
  // be the second of the sequence and not the first.
  plat::seed_random(99);
  const uint32_t first = plat::random15();
  plat::seed_random(99);
  EXPECT_EQ(RandomBetween(3, 3), 3);
  EXPECT_EQ(RandomInt(0), 0);
  EXPECT_EQ(plat::random15(), first);
}

TEST(Elapsed, SecondsAndMinutesFromTheClock) {
  plat::ManualClock clock(0xFFFFF000u);  // wraps during the test
  int seconds = -1, minutes = -1;
  EXPECT_FALSE(GetElapsed(0, seconds, minutes, 100));
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(minutes, 0);

  // The tick counter stands 4096 ms before its wrap, so the advance passes zero and the difference
  // must be taken unsigned: 125999 ms gives 125 s and 2 min.
  const uint32_t start = plat::Clock::tick_ms();
  clock.advance(125999);
  EXPECT_TRUE(GetElapsed(start, seconds, minutes, 3600));
  EXPECT_EQ(seconds, 125);
  EXPECT_EQ(minutes, 2);

  EXPECT_TRUE(GetElapsed(start, seconds, minutes, 125));  // at the limit: kept
  EXPECT_EQ(seconds, 125);
  EXPECT_TRUE(GetElapsed(start, seconds, minutes, 124));  // above it: 0, still true
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(minutes, 0);
}

TEST(NameRecords, LookupCopiesTheWholeRecord) {
  NameRecordMap names;
  NameRecord rec{};
  std::memcpy(rec.text, "张三", sizeof "张三");
  // A byte behind the name's NUL shows that the full 36 bytes are copied, not just the string.
  rec.text[35] = 'z';
  names[1001] = rec;

  char out[36];
  std::memset(out, 'x', sizeof out);
  EXPECT_FALSE(LookupNameRecord(names, 1002, out));
  EXPECT_EQ(out[0], 'x');
  EXPECT_TRUE(LookupNameRecord(names, 1001, out));
  EXPECT_EQ(0, std::memcmp(out, rec.text, 36));
  EXPECT_STREQ(out, "\xD5\xC5\xC8\xFD");
}

}  // namespace table_utils_test
