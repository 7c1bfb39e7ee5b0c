/*
 * Checks the encoding of narrow literals, the clock under a hand-driven time source, and the
 * seeded random numbers. A ManualClock alive in a test supplies what the static plat::Clock calls
 * read, so time moves only by advance or sleep_ms. The random state is shared too, which is why
 * seeding again restarts the sequence.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/clock.h"
#include "platform/manual_clock.h"
#include "platform/random.h"

namespace clock_test {

TEST(Build, NarrowLiteralsAreGbk) {
  const char text[] = "方块";
  // Two bytes for each character plus the NUL; as UTF-8 the literal would take 7.
  ASSERT_EQ(sizeof text, 5u);
  EXPECT_EQ(0, std::memcmp(text, "\xB7\xBD\xBF\xE9", 4));
}

TEST(ManualClock, TickWrapsAndDifferencesStayCorrect) {
  plat::ManualClock clock(0xFFFFF000u);
  const uint32_t start = plat::Clock::tick_ms();
  clock.advance(0x2000);
  // 0xFFFFF000 + 0x2000 passes 2^32 and leaves 0x1000; unsigned subtraction still yields the
  // 0x2000 elapsed.
  EXPECT_EQ(plat::Clock::tick_ms(), 0x1000u);
  EXPECT_EQ(plat::ticks_since(start, plat::Clock::tick_ms()), 0x2000u);
  EXPECT_EQ(plat::Clock::counter(), uint64_t(0x1000) * 1000);
}

TEST(ManualClock, WallClockMovesWithTheTick) {
  plat::LocalTime start{2026, 12, 31, 23, 59, 59, 500, 4};
  plat::ManualClock clock(100, start);
  clock.advance(600);
  plat::LocalTime t = plat::Clock::local_time();
  EXPECT_EQ(t.year, 2027);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.millisecond, 100);
  EXPECT_EQ(t.day_of_week, 5);  // a Friday
  clock.advance(86400 * 1000);
  EXPECT_EQ(plat::Clock::local_time().day, 2);
}

TEST(ManualClock, SleepAdvancesInsteadOfWaiting) {
  plat::ManualClock clock(0);
  plat::Clock::sleep_ms(250);
  EXPECT_EQ(plat::Clock::tick_ms(), 250u);
}

TEST(Random, SeededSequenceRepeatsAndStaysInRange) {
  plat::seed_random(42);
  std::vector<uint32_t> first;
  for (int i = 0; i < 100; ++i) first.push_back(plat::random15());
  plat::seed_random(42);
  std::set<uint32_t> distinct;
  for (int i = 0; i < 100; ++i) {
    uint32_t v = plat::random15();
    EXPECT_EQ(v, first[i]);
    EXPECT_LE(v, 32767u);
    distinct.insert(v);
  }
  // Repeats are legitimate among 100 draws from 32768 values, so a few are tolerated.
  EXPECT_GT(distinct.size(), 90u);
  EXPECT_EQ(plat::random_below(0), 0u);
  EXPECT_LT(plat::random_below(7), 7u);
}

}  // namespace clock_test
