/*
 * Exercises the table base class of a six-chair game: seating and ownership of users, team walks,
 * turn and idle timing, the checks that gate a start, the table ini and the money arithmetic of
 * settlement. The tests build a table on the stack, set its public fields directly and compare
 * results and fields with values worked out by hand. Where time matters, a ManualClock is
 * constructed before the table and moved by exact amounts, so limits are tested on both sides of
 * their boundary. Several tests carry state from one step to the next, so the order of their steps
 * matters.
 */
#include "rules/game_table_base.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/manual_clock.h"
#include "platform/random.h"
#include "tests/support/test_folders.h"
#include "tests/rules/alloc_counter.h"

namespace game_table_base_test {

// The casts to uint8_t matter where char is signed: byte 0xD3 would otherwise be negative and
// index before the digits. It stops at the terminating zero and needs a non-null string.
std::string Hex(const char* s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (; *s; ++s) {
    out += digits[uint8_t(*s) >> 4];
    out += digits[uint8_t(*s) & 15];
  }
  return out;
}

// A user that reports its destruction, to check who owns it.
struct TrackedUser : CTableUser {
  // The deaths counter may be null for users whose end is not counted; otherwise it must outlive
  // the user.
  TrackedUser(int32_t id, int chair, int* deaths, bool looker = false)
      : CTableUser(id, chair, looker), deaths(deaths) {}
  // Being an override, it also runs when the table deletes the user through a CTableUser pointer.
  ~TrackedUser() override {
    if (deaths) ++*deaths;
  }
  int* deaths;
};

TEST(GameTableBase, ChairArithmeticWrapsAround) {
  CGameTableBase t(-1, -1, 1, 6, 0x100000, 0, 3);
  EXPECT_EQ(t.GetPrevChair(0), 5);
  EXPECT_EQ(t.GetNextChair(5), 0);
  EXPECT_EQ(t.GetPrevChair(3), 2);
  EXPECT_TRUE(t.IsValidChair(5));
  EXPECT_FALSE(t.IsValidChair(6));
  EXPECT_FALSE(t.IsValidChair(-1));
}

// Chair 7 still has a marked name at a six-chair table, while 8 and -1 fall back to the bare
// prefix. Comparing hex keeps the expected bytes independent of the source encoding.
TEST(GameTableBase, SeatNamesAreGbkBytes) {
  CGameTableBase t(-1, -1, 1, 6, 0x100000, 0, 3);
  const std::string player = "d3cecfb7cde6bcd2";  // the four characters before the mark
  EXPECT_EQ(Hex(t.GetSeatName(0)), player + "a1bebcd7a1bf");
  EXPECT_EQ(Hex(t.GetSeatName(2)), player + "a1beb1fba1bf");
  EXPECT_EQ(Hex(t.GetSeatName(7)), player + "a1bed0c1a1bf");
  EXPECT_EQ(Hex(t.GetSeatName(8)), player);
  EXPECT_EQ(Hex(t.GetSeatName(-1)), player);
}

// The table is also destroyed inside the lambda, so the count covers its whole life.
TEST(GameTableBase, DefaultConstructionAllocatesNothing) {
  const uint64_t n = test::AllocationsDuring([] {
    CGameTableBase t(-1, -1, 1, 6, 0x100000, 0, 3);
    EXPECT_EQ(t.GetCurrentChair(), -1);
  });
  EXPECT_EQ(n, 0u);
}

TEST(GameTableBase, UsersSeatsAndOwnership) {
  int deaths = 0;
  {
    CGameTableBase t(-1, -1, 1, 6, 0x100000, 0, 3);
    // On the heap because AddUser takes over an accepted user, and the table deletes it later
    // unless RemoveUser hands it back.
    auto* a = new TrackedUser(100, 2, &deaths);
    t.SetChairReady(2, true);
    EXPECT_EQ(t.AddUser(a), 1);
    EXPECT_FALSE(t.chairFlags[2] & CGameTableBase::kChairReady) << "seating clears ready";

    // These live on the stack, so the test relies on the table not keeping a user it refuses.
    // Chair 3 is free, so the duplicate can only be refused for its id.
    TrackedUser taken(101, 2, nullptr), outside(102, 6, nullptr), negative(103, -1, nullptr),
        duplicate(100, 3, nullptr);
    EXPECT_EQ(t.AddUser(&taken), -1);
    EXPECT_EQ(t.AddUser(&outside), -1);
    EXPECT_EQ(t.AddUser(&negative), -1);
    EXPECT_EQ(t.AddUser(&duplicate), -1) << "an id already at the table";
    EXPECT_EQ(t.AddUser(nullptr), -1);

    // Shares chair 2 with the seated user 100, which a second player could not do.
    auto* looker = new TrackedUser(200, 2, &deaths, true);
    EXPECT_EQ(t.AddUser(looker), 1) << "onlookers do not fill seats";
    EXPECT_TRUE(t.IsPlayer(100));
    EXPECT_FALSE(t.IsPlayer(200));
    EXPECT_TRUE(t.IsLooker(200));
    EXPECT_EQ(t.GetLooker(100), nullptr);

    EXPECT_EQ(t.RemoveUser(999, true), -1);
    EXPECT_EQ(t.RemoveUser(200, true), -1) << "an onlooker is not seated";
    // A seated user is never deleted through the onlooker operations.
    t.RemoveLooker(100, 2);
    t.RemoveLookerEverywhere(100, true);
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(t.IsPlayer(100));

    // Returns the chair that was freed, here 2, and deletes the user because of the second
    // argument.
    EXPECT_EQ(t.RemoveUser(100, true), 2);
    EXPECT_EQ(deaths, 1);
    // Onlooker 200 is still at the table, so emptiness is judged by seated users alone.
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.teamOfChair[2], -1);

    auto* b = new TrackedUser(300, 0, &deaths);
    t.AddUser(b);
    EXPECT_EQ(t.RemoveUser(300, false), 0);
    EXPECT_EQ(deaths, 1) << "kept by the caller when not asked to delete";
    delete b;
    EXPECT_EQ(deaths, 2);

    t.AddUser(new TrackedUser(400, 1, &deaths));
    // The onlooker 200 and the player 400 are deleted by the full reset.
  }
  // The four are 100, deleted by RemoveUser; 300, deleted by the test; and 200 and 400, deleted
  // with the table.
  EXPECT_EQ(deaths, 4);
}

TEST(GameTableBase, TeamsWalkBackwardsAndStopAtTheStart) {
  CGameTableBase t(-1, -1, 1, 6, 0x100000, 0, 3);
  EXPECT_EQ(t.CountTeams(), 0);
  // Chairs 0, 2 and 4 form team 0, chairs 1 and 3 team 1, and chair 5 is alone in team 2.
  const int teams[6] = {0, 1, 0, 1, 0, 2};
  std::memcpy(t.teamOfChair, teams, sizeof teams);
  EXPECT_EQ(t.CountTeams(), 3);
  EXPECT_EQ(t.CountChairsOfTeam(0), 3);
  EXPECT_EQ(t.CountChairsNotOfTeam(0), 3);
  // From chair 0 the walk meets 5 (team 2) and then 4 (team 0), so 4 is the answer although 2 is
  // also in the team.
  EXPECT_EQ(t.NextChairOfTeam(0, 0), 4) << "walks 5, 4, ...";
  EXPECT_EQ(t.NextChairOfTeam(5, 2), -1) << "no other chair has team 2";
  EXPECT_EQ(t.NextChairNotOfTeam(2, 0), 1);
  EXPECT_EQ(t.NextChairOfTeam(6, 0), -1);
  EXPECT_EQ(t.NextChairNotOfTeam(-1, 0), -1);
  t.AssignOwnTeams();
  EXPECT_EQ(t.CountTeams(), 6);
  EXPECT_EQ(t.NextChairOfTeam(3, 3), -1);
}

class TurnClock : public ::testing::Test {
 protected:
  // Near the 32-bit wrap, so every comparison must use tick differences.
  plat::ManualClock clock{0xFFFFF000u};
  // Declared after the clock because members are built in order and destroyed in reverse, so the
  // manual clock is there for the table's whole life.
  CGameTableBase t{-1, -1, 1, 6, 0x100000, 0, 3};
};

TEST_F(TurnClock, TurnTimeOutIsReachedAtTheTurnTime) {
  EXPECT_EQ(t.StartTurn(2, 20), 2);
  // Twenty seconds become 21000 ticks: StartTurn adds one second to the time asked for.
  EXPECT_EQ(t.turnTime, 21000);
  // The clock starts 4096 ticks before the wrap, so this step crosses it; comparing absolute ticks
  // would go wrong here.
  clock.advance(20999);
  EXPECT_FALSE(t.IsTurnTimedOut());
  EXPECT_FALSE(t.IsChairTimedOut(2));
  clock.advance(1);
  EXPECT_TRUE(t.IsTurnTimedOut());
  EXPECT_FALSE(t.IsChairTimedOut(2)) << "the chair's own test is strictly after";
  clock.advance(1);
  EXPECT_TRUE(t.IsChairTimedOut(2));
  EXPECT_FALSE(t.IsChairTimedOut(9));
}

// The clock is not advanced at all: the flag alone makes the chair count as timed out.
TEST_F(TurnClock, AutoChairIsAlwaysTimedOut) {
  t.StartTurn(1, 20);
  t.chairFlags[1] |= CGameTableBase::kChairAuto8;
  EXPECT_TRUE(t.IsChairTimedOut(1));
  EXPECT_TRUE(t.IsChairAuto(1));
}

// Naming the chair that already has the turn must not give it fresh time. Invalid chairs return -1
// and leave the turn with chair 3.
TEST_F(TurnClock, SameChairDoesNotRestartTheTurn) {
  t.StartTurn(3, 20);
  const uint32_t started = t.turnStartTick;
  clock.advance(5000);
  EXPECT_EQ(t.SetCurrentChair(3), 3);
  EXPECT_EQ(t.turnStartTick, started);
  EXPECT_EQ(t.turnTime, 21000);
  EXPECT_EQ(t.SetCurrentChair(7), -1);
  EXPECT_EQ(t.StartTurn(-1, 20), -1);
  EXPECT_EQ(t.GetCurrentChair(), 3);
}

// Both SetCurrentChair and StartTurn close the running turn: 7000 ticks go to chair 3 and 1500 to
// chair 2 before the new chair is stamped.
TEST_F(TurnClock, UsedTimeAccruesToThePreviousChair) {
  t.StartTurn(3, 20);
  clock.advance(7000);
  t.SetCurrentChair(2);
  clock.advance(1500);
  t.StartTurn(1, 10);
  EXPECT_EQ(t.usedTime[3], 7000);
  EXPECT_EQ(t.usedTime[2], 1500);
  EXPECT_EQ(t.turnTime, 11000);
  EXPECT_EQ(t.chairTurnTick[1], clock.tick());
}

TEST_F(TurnClock, IdleTestsAtTheirBoundaries) {
  t.AssignStatus(0);
  // Exactly 120000 ticks is not yet idle; the limit must be passed.
  clock.advance(120000);
  EXPECT_FALSE(t.IsTableIdle());
  clock.advance(1);
  EXPECT_TRUE(t.IsTableIdle());

  t.SetStatusBits(1);  // running: twice the turn time plus ten seconds
  t.StartTurn(0, 20);
  // With a 21000 turn the limit is 52000. Unlike the limit of a table that is not running, it
  // counts as soon as it is reached, so 51999 is the last tick that is not idle.
  clock.advance(2 * 21000 + 10000 - 1);
  EXPECT_FALSE(t.IsTableIdle());
  clock.advance(1);
  EXPECT_TRUE(t.IsTableIdle());

  t.AssignStatus(0);
  clock.advance(60001);
  EXPECT_FALSE(t.IsLongIdle()) << "needs table-info word 34";
  t.tableInfo[34] = 1;
  EXPECT_TRUE(t.IsLongIdle());
}

TEST_F(TurnClock, WaitWindowAndPause) {
  // The window is counted from this tick: 3 seconds cover ticks 0 to 2999, and a window of 0 is
  // closed from the start.
  t.gameStartTick = clock.tick();
  clock.advance(2999);
  EXPECT_TRUE(t.IsInWaitWindow(3));
  EXPECT_FALSE(t.IsInWaitWindow(0));
  clock.advance(1);
  EXPECT_FALSE(t.IsInWaitWindow(3));

  t.SetPause(true, 5);
  EXPECT_TRUE(t.IsPaused());
  clock.advance(4999);
  // SetPause takes seconds, but the remainder is in ticks: 5000 - 4999 = 1.
  EXPECT_EQ(t.GetPauseRemaining(), 1);
  clock.advance(1);
  EXPECT_FALSE(t.IsPaused());
  t.SetPause(true, 5);
  t.ClearPause();
  EXPECT_FALSE(t.IsPaused());
}

TEST_F(TurnClock, StatusChangesStampTheIdleClock) {
  t.AssignStatus(2);
  clock.advance(120001);
  EXPECT_TRUE(t.IsTableIdle());
  EXPECT_EQ(t.SetStatusBits(1), 1) << "setting the running bit clears bit 2";
  t.ClearStatusBits(1);
  // More than 120000 ticks have passed since AssignStatus, so this holds only because the later
  // status changes stamped the clock again.
  EXPECT_FALSE(t.IsTableIdle());
}

// ------------------------------------------------------------- StartGame

struct StartFixture {
  // The fixture describes a table that passes all the start checks, so a case can break one
  // condition and see its code alone.
  plat::ManualClock clock{1000};
  CGameTableBase t{7, 1, 1, 6, 0x100000, 0, 3};
  int32_t s[18] = {};
  CTableUser* users[6] = {};

  StartFixture() {
    for (int c = 0; c < 6; ++c) {
      users[c] = new CTableUser(1000 + c, c);
      users[c]->silver = 5000;
      users[c]->valueA = 50;
      t.AddUser(users[c]);
      // Must follow AddUser, because seating a user clears the chair's ready mark.
      t.SetChairReady(c, true);
      // Rule 4 on all six chairs switches the silver test on; a single chair without it switches
      // the test off for the whole table.
      t.chairRuleFlags[c] = 4;
    }
    s[0] = 1;      // s1: base-score factor
    s[1] = 100;    // s2: least silver
    s[10] = 5;     // s11: table level
    s[11] = 0;     // s12: least value A
    s[12] = 1000;  // s13: most value A
    s[13] = 10;    // s14: most bouts of one user
    s[14] = 10;    // s15: most bouts at the table
    s[15] = 6;     // s16: least ready chairs
  }
};

TEST(StartGame, ResultCodes) {
  struct Case {
    const char* name;
    std::function<void(StartFixture&)> setup;
    int result;
    // The chair at fault, or -1 when the start succeeds or no single chair is to blame.
    int badChair;
  };
  const Case cases[] = {
      {"all ready", [](StartFixture&) {}, 1, -1},
      {"too few ready", [](StartFixture& f) { f.t.SetChairReady(4, false); }, -10010, -1},
      {"fewer needed", [](StartFixture& f) { f.t.SetChairReady(4, false); f.s[15] = 5; }, 1, -1},
      {"every chair must sit: empty chair",
       [](StartFixture& f) {
         f.t.chairValueK[0] = 0x1000;
         f.t.RemoveUser(1003, true);
       },
       -10010, 3},
      {"every chair may not need to sit when one has value K 2",
       [](StartFixture& f) {
         f.t.chairValueK[0] = 0x1000;
         f.t.chairValueK[1] = 2;
         f.t.RemoveUser(1003, true);
         // Only five users remain ready, so the least ready count must drop from 6 to 5 for the
         // start to pass.
         f.s[15] = 5;
       },
       1, -1},
      {"silver below the least", [](StartFixture& f) { f.users[2]->silver = 99; }, -10001, 2},
      {"silver test skipped by the option",
       [](StartFixture& f) {
         f.users[2]->silver = 99;
         f.t.options |= CGameTableBase::kOptSkipSilverTest;
       },
       1, -1},
      {"silver test only when every chair has rule 4",
       [](StartFixture& f) {
         f.users[2]->silver = 99;
         f.t.chairRuleFlags[5] = 0;
       },
       1, -1},
      {"an absent user is not tested",
       [](StartFixture& f) {
         // With 0x1000 on chair 0 and all six seated, the start passes with five ready although
         // s16 is still 6. The user of chair 4 is skipped; silver 1 and value A -5 would otherwise
         // fail both tests.
         f.t.chairValueK[0] = 0x1000;
         f.t.SetChairReady(4, false);
         f.users[4]->silver = 1;
         f.users[4]->valueA = -5;
       },
       1, -1},
      {"value A below the least", [](StartFixture& f) { f.s[11] = 51; }, -10100, 0},
      {"value A above the most", [](StartFixture& f) { f.users[5]->valueA = 1001; }, -10200, 5},
      {"too many bouts of one user", [](StartFixture& f) { f.users[1]->boutsAtTable = 10; }, -10300, 1},
      {"too many bouts at the table", [](StartFixture& f) { f.t.boutCount = 10; }, -10400, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartFixture f;
    c.setup(f);
    // StartGame writes -1 when it blames no chair, so 99 reveals a result that was left unset.
    int bad = 99;
    EXPECT_EQ(f.t.StartGame(&bad, f.s), c.result);
    EXPECT_EQ(bad, c.badChair);
  }
}

// Chair 1 goes from 10 to 11 and fails the limit of 10, yet chairs 2 to 5 are counted too:
// counting finishes before testing. The raised counts stay after the refusal.
TEST(StartGame, EverySeatedUsersBoutCountsBeforeTheLimitIsTested) {
  StartFixture f;
  f.users[1]->boutsAtTable = 10;
  int bad = 99;
  ASSERT_EQ(f.t.StartGame(&bad, f.s), -10300);
  EXPECT_EQ(bad, 1);
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(f.users[c]->boutsAtTable, c == 1 ? 11 : 1) << "chair " << c;
}

TEST(StartGame, SuccessStartsTheGame) {
  StartFixture f;
  int bad = 99;
  ASSERT_EQ(f.t.StartGame(&bad, f.s), 1);
  EXPECT_EQ(f.t.boutCount, 1);
  EXPECT_EQ(f.t.firstBoutFlag, 1);
  EXPECT_EQ(f.t.tableLevel, 5);
  // Every chair has rule flag 4 and none has 2, hence 1 here and 0 in the next field.
  EXPECT_EQ(f.t.allHave4, 1);
  EXPECT_EQ(f.t.allHave2, 0);
  EXPECT_TRUE(f.t.IsPlaying());
  EXPECT_EQ(f.t.GetCurrentChair(), f.t.leadChair);
  EXPECT_TRUE(f.t.IsValidChair(f.t.leadChair));
  for (int c = 0; c < 6; ++c) EXPECT_EQ(f.t.teamOfChair[c], c);
  EXPECT_EQ(f.t.snapshot[3][0], 1003) << "users' fields copied at the start";
  EXPECT_EQ(f.users[0]->boutsAtTable, 1);

  ASSERT_EQ(std::strlen(f.t.gameId), 30u);
  for (int i = 0; i < 30; ++i)
    EXPECT_TRUE(std::isxdigit(uint8_t(f.t.gameId[i])) && !std::isupper(uint8_t(f.t.gameId[i])));

  // The id lives until the game is reset.
  f.t.ResetGame();
  EXPECT_EQ(f.t.gameId[0], 0);
}

TEST(GameTableBase, TableStateRecord) {
  plat::ManualClock clock;
  CGameTableBase t(9, 3, 1, 6, 0x100000, 0, 3);
  t.chairFlags[0] = 2;
  t.chairFlags[5] = 8;
  t.boutCount = 4;
  t.tableLevel = 2;
  t.baseScore = 40;
  int32_t rec[24];
  // The 0x55 pattern shows which words were written: none on refusal, and only the first 22 (88
  // bytes) on success.
  std::memset(rec, 0x55, sizeof rec);
  EXPECT_EQ(t.FillTableState(rec, 87), 0) << "refuses a short buffer";
  EXPECT_EQ(rec[0], 0x55555555);
  ASSERT_EQ(t.FillTableState(rec, 88), 1);
  // Words 5 to 10 are the six chair flags, so chair 5's 8 lands in word 10; the bout count 4 is
  // word 13. Words not listed are zero.
  const int32_t expect[22] = {9, 3, 6, 2, 40, 2, 0, 0, 0, 0, 8, 0, 0, 4, 120};
  EXPECT_EQ(std::memcmp(rec, expect, sizeof expect), 0);
  EXPECT_EQ(rec[22], 0x55555555) << "nothing past the given size";
}

TEST(GameTableBase, KickTimeFromTheTableIni) {
  test::TestFolders folders;
  CGameTableBase t(-1, -1, 1, 6, 0x100000, 0, 3);
  const std::string prefix = plat::folders().program_file.substr(0, 4);
  // The program folder ends in a separator, which is cut off before the backslash is added.
  EXPECT_EQ(t.GetTableIniPath(), plat::folders().program.substr(0, plat::folders().program.size() - 1) +
                                     "\\" + prefix + "svr.ini");
  EXPECT_EQ(t.GetKickTime(), 120) << "no ini";

  // Found whatever the case of the file, section and key.
  std::string upper = prefix + "SVR.INI";
  for (char& ch : upper) ch = char(std::toupper(uint8_t(ch)));
  test::write_text(folders.program() + upper, "; table settings\r\n[zavodoziv]\r\n kicktime = 45 \r\n");
  EXPECT_EQ(t.GetKickTime(), 45);
  // Rewriting the file changes the next answer, so the ini is read again on each call. The missing
  // key gives 120, not the earlier 45.
  test::write_text(folders.program() + upper, "[ZavoDoziv]\r\nOther=1\r\n");
  EXPECT_EQ(t.GetKickTime(), 120) << "a missing key";
}

// ------------------------------------------------------------ settlement

TEST(Settlement, CapLossesShareTheCutAmongWinners) {
  CGameTableBase t(-1, -1, 1, 6, 0x100000, 0, 3);
  // The poorest player holds 300: losses above that are cut, and the
  // winners give up their share of the cut, rounded up.
  const int32_t limits[8] = {1000, 300, 5000, 5000, 5000, 5000};
  int32_t wins[8] = {600, -500, 300, -100, -200, -100};
  const int sum = t.CapLosses(limits, wins);
  // cut 200 over total 900: 600 loses ceil(133.3) = 134, 300 loses ceil(66.7) = 67.
  const int32_t expect[6] = {466, -300, 233, -100, -200, -100};
  EXPECT_EQ(std::memcmp(wins, expect, sizeof expect), 0);
  // Rounding up takes 134 + 67 = 201 from the winners for a cut of 200, so the total ends one
  // below zero.
  EXPECT_EQ(sum, -1);

  // Per-loser cap: each loser's own limit.
  t.options |= CGameTableBase::kOptPerLoserCap;
  // Chair 1 is held to its own 1000, not to the poorest player's 10. The cut of 500 falls on the
  // only winner: 1500 - 500 = 1000.
  int32_t wins2[8] = {1500, -1500, 0, 0, 0, 0};
  const int32_t limits2[8] = {10, 1000, 10, 10, 10, 10};
  t.CapLosses(limits2, wins2);
  EXPECT_EQ(wins2[1], -1000);
  EXPECT_EQ(wins2[0], 1000);
}

TEST(Settlement, CapLossesWithoutWinnersAndWithHugeAmounts) {
  CGameTableBase t(-1, -1, 1, 6, 0x100000, 0, 3);
  const int32_t limits[8] = {100, 100, 100, 100, 100, 100};
  int32_t wins[8] = {-500, -500, 0, 0, 0, 0};
  EXPECT_EQ(t.CapLosses(limits, wins), -200);  // no division by zero winners

  const int32_t rich[8] = {1, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
  // INT_MIN + 1 is -INT_MAX, and chair 0's limit of 1 cuts nearly all of it. Each winner keeps
  // about four fifths of INT_MAX, so their sum overflows 32 bits unless it saturates.
  int32_t big[8] = {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MIN + 1};
  t.CapLosses(rich, big);  // products past 32 bits neither wrap nor trap
  for (int c = 0; c < 5; ++c) EXPECT_GE(big[c], 0);
  EXPECT_EQ(big[5], -1);
  EXPECT_EQ(t.SumOverChairs(big), INT_MAX) << "the sum saturates";
}

TEST(Settlement, TaxesByMode) {
  CGameTableBase t(-1, -1, 1, 6, 0x100000, 0, 3);
  t.startParams[6] = 6;  // mode
  t.startParams[2] = 3;  // s3: percent
  int32_t wins[8] = {100, 101, 10000, 30000, 200000, -50};
  int32_t taxes[8];
  // Lowers the wins in place and records each tax as a negative amount. A win of 100 pays nothing;
  // 101 is the first to pay.
  t.ComputeTaxes(wins, taxes);
  // 101 -> 1 x 3; 10000 -> 100 x 3; 30000 -> 300 x 3 x 2 = 1800, capped at
  // 300 x 5 = 1500; 200000 -> 2000 x 3 x 5, capped at 10000.
  const int32_t expectTax[6] = {0, -3, -300, -1500, -10000, 0};
  const int32_t expectWin[6] = {100, 98, 9700, 28500, 190000, -50};
  EXPECT_EQ(std::memcmp(taxes, expectTax, sizeof expectTax), 0);
  EXPECT_EQ(std::memcmp(wins, expectWin, sizeof expectWin), 0);

  t.startParams[6] = 3;
  int32_t none[8] = {500, -500, 0, 0, 0, 0};
  t.ComputeTaxes(none, taxes);
  EXPECT_EQ(taxes[0], 0);
  EXPECT_EQ(none[0], 500);
}

TEST(Settlement, TransfersByMode) {
  CGameTableBase t(-1, -1, 1, 6, 0x100000, 0, 3);
  const int32_t silver[8] = {50, 1000, 20000, 0, 300, 7000};
  int32_t rest[8], paid[8];
  t.startParams[6] = 7;
  t.startParams[7] = 100;  // s8
  // Mode 7 takes a flat s8 from each chair, limited to what it holds: 50 pays 50, 1000 pays 100
  // and keeps 900.
  t.ComputeTransfers(silver, rest, paid);
  const int32_t paid7[6] = {50, 100, 100, 0, 100, 100};
  EXPECT_EQ(std::memcmp(paid, paid7, sizeof paid7), 0);
  EXPECT_EQ(rest[1], 900);

  t.startParams[6] = 9;
  t.startParams[12] = 150;   // s17: 1.5 percent
  t.startParams[13] = 1000;  // s18: from 1000 on
  // Mode 9 charges each chair on its own silver: 7000 x 150 / 10000 = 105. Chair 4's 300 is below
  // s18 and pays nothing.
  t.ComputeTransfers(silver, rest, paid);
  const int32_t paid9[6] = {0, 15, 300, 0, 0, 105};
  EXPECT_EQ(std::memcmp(paid, paid9, sizeof paid9), 0);

  t.startParams[6] = 8;
  t.startParams[13] = 50;  // the smallest positive silver (50) qualifies
  // Mode 8 charges one amount, worked out from the smallest positive silver, to each chair that
  // has any; the chair with 0 neither sets the amount nor pays.
  t.ComputeTransfers(silver, rest, paid);
  const int32_t paid8[6] = {1, 1, 1, 0, 1, 1};  // ceil(50 x 150 / 10000)
  EXPECT_EQ(std::memcmp(paid, paid8, sizeof paid8), 0);
}

TEST(Settlement, BaseScoreByModeAndChairLoss) {
  plat::ManualClock clock;
  CGameTableBase t(-1, 0, 1, 6, 0x100000, 0, 3);
  for (int c = 0; c < 6; ++c) {
    auto* u = new CTableUser(c + 1, c);
    u->silver = 1000 + 1000 * c;  // lowest 1000 -> m 10 -> 8
    t.AddUser(u);
  }
  EXPECT_EQ(t.CalcBaseScore(3), 24);  // 8 x (0 / 10 + 1) x 3
  t.startParams[6] = 1;
  t.startParams[8] = 20;  // s9 caps
  EXPECT_EQ(t.CalcBaseScore(3), 20);
  t.startParams[6] = 8;
  EXPECT_EQ(t.CalcBaseScore(3), 20) << "the poorest holds at least the cap";
  t.startParams[8] = 5000;
  EXPECT_EQ(t.CalcBaseScore(3), 24);
  // The answer is INT_MAX and not s9's 5000: in mode 8 the cap is not applied while the poorest
  // player, with 1000, holds less than it.
  EXPECT_EQ(t.CalcBaseScore(INT_MAX), INT_MAX) << "saturates";

  t.baseScore = 10;
  t.startParams[3] = 400;  // s4
  t.startParams[4] = 5;    // s5
  int32_t tax = 0;
  // 10 x 30 = 300 stays under s4's 400, and 5 percent of it is the tax of -15. At 50 the product
  // is 500, so 400 is returned.
  EXPECT_EQ(t.CapChairLoss(0, 30, &tax), 300);
  EXPECT_EQ(tax, -15);
  EXPECT_EQ(t.CapChairLoss(0, 50, &tax), 400);
  EXPECT_EQ(t.CapChairLoss(0, 5000000, &tax), 400);
}

TEST(Settlement, ReliefNeverWorsensALoss) {
  CGameTableBase t(-1, -1, 1, 6, 0x100000, 0, 3);
  EXPECT_EQ(t.RollRelief(100), 100);
  // The draw is random, so the loop checks only that each result is one of the allowed ones, not
  // how often it comes.
  for (int i = 0; i < 500; ++i) {
    const int r = t.RollRelief(-7);
    EXPECT_TRUE(r == -7 || r == -6 || r == -4 || r == 0) << r;
  }
  EXPECT_LE(t.RollRelief(INT_MIN), 0);
}

TEST(Settlement, ReliefDrawIsSeededFromTheTickCount) {
  plat::ManualClock clock{123456};
  CGameTableBase t(-1, -1, 1, 6, 0x100000, 0, 3);
  for (int c = 0; c < 6; ++c) {
    auto* u = new CTableUser(c + 1, c);
    u->flags = c == 5 ? 0 : 1;  // chair 5 takes no part in the draw
    t.AddUser(u);
  }
  // Seeds the shared generator differently before each draw. Equal results then show that
  // RollReliefAll seeds it anew from the tick, which holds only while the clock stands still
  // between draws.
  auto draw = [&](uint64_t earlierSeed) {
    plat::seed_random(earlierSeed);
    const std::vector<int32_t> before = {-1000, -2000, -3000, -4000, 500, -5000, 0, 0};
    std::vector<int32_t> amounts = before;
    t.RollReliefAll(amounts.data());
    // The relief reported for a chair is exactly what was added to its amount, so it is 0 for the
    // winner in chair 4 and for chair 5.
    for (int c = 0; c < 6; ++c) EXPECT_EQ(t.GetReliefPaid(c), amounts[c] - before[c]);
    return amounts;
  };
  const std::vector<int32_t> first = draw(1);
  EXPECT_EQ(first, draw(987654321)) << "the same tick gives the same draw";
  EXPECT_EQ(first[4], 500);
  EXPECT_EQ(first[5], -5000);
}

}  // namespace game_table_base_test
