// Results, the score history, the match ranking and the user notifications.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/hall_record_writer.h"
#include "tests/support/records_app.h"

namespace game_app_results_test {

using test::Bytes;
using test::MakeUser;

// Feeds results, rankings and user notices to a RecordsApp, mostly as raw bytes, then reads back
// the seats, chair records, score history and ranking block they should have changed. The fixture
// seats users 500 to 502 on chairs 0 to 2, with the own user on chair 1, and adds onlooker 601
// watching chair 2. app.calls logs the refreshes and events in order, so comparing the whole list
// also proves that nothing else was logged. Because the log keeps growing, tests clear it before a
// step whose calls they compare afresh.
constexpr int32_t kOwn = 501;

struct ResultsFixture : ::testing::Test {
  test::RecordsApp app;
  // Tests also call this by hand between cases. It rewrites the own id and chair, seats 0 to 2 and
  // the first onlooker; the call log, score history, room flags and match mode carry over unless
  // the test resets them.
  void SetUp() override {
    app.GetCommandLine().userId = kOwn;
    app.GetCommandLine().chair = 1;
    // Chairs from 3 upwards get no user here, and later tests rely on them as empty seats.
    for (int c = 0; c < 3; ++c) *app.GetSeatUser(c) = MakeUser(500 + c, c, "p");
    *app.GetSeatUser(1) = MakeUser(kOwn, 1, "own");
    *app.GetLookerUser(0) = MakeUser(601, 2, "watcher", "", true);
  }
  bool Apply(const GameResultRecord& r) {
    const Bytes b = test::BytesOf(r);
    return app.ApplyGameResult(b.data(), uint32_t(b.size()));
  }
};

// The sign of one change decides the outcome: the silver change in a silver room, the score change
// elsewhere. The cases give the two different values, so reading the wrong one fails.
TEST_F(ResultsFixture, GameResultUpdatesTakenChairsOutsideTheSkipMask) {
  struct Case {
    const char* name;
    bool silver_room;
    int32_t score_change, silver_change;
    int want_wins, want_losses, want_draws;
  } cases[] = {
      {"score room, score up", false, 5, -5, 1, 0, 0},
      {"score room, score down", false, -5, 5, 0, 1, 0},
      {"silver room counts silver", true, -5, 5, 1, 0, 0},
      {"silver room, d = 0 is a draw though the score moved", true, 7, 0, 0, 0, 1},
      {"score room, d = 0", false, 0, 9, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // Fresh users bring the bout, win, loss and draw counts back to their start; otherwise the
    // second case would find two bouts.
    SetUp();
    app.ClearScoreHistory();
    app.calls.clear();
    // Bit 4 of the room flags is what makes this a silver room.
    app.GetRoomInfo().roomFlags = c.silver_room ? 4 : 0;
    GameResultRecord r{};
    // Every entry is filled, also those of the skipped and the empty chairs, so an unchanged seat
    // there proves the entry was ignored and not merely zero.
    for (int i = 0; i < 8; ++i) {
      r.baseScore[i] = 100;
      r.baseSilver[i] = 1000;
      r.scoreChange[i] = c.score_change;
      r.silverChange[i] = c.silver_change;
      r.levelIndex[i] = 40 + i;
      test::SetField(r.levelName[i], "level-name-16byt");  // fills the field
    }
    // Bit n stands for chair n, so this mask has the value 4 and leaves out chair 2.
    r.skipMask = 1u << 2;
    ASSERT_TRUE(Apply(r)) << c.name;
    const UserRecord& u = *app.GetSeatUser(1);
    // The new score is the record's base plus its change, as in 100 + 5 = 105, whatever the user
    // had before.
    EXPECT_EQ(u.score, 100 + c.score_change) << c.name;
    EXPECT_EQ(u.silver, 1000 + c.silver_change) << c.name;
    EXPECT_EQ(u.bouts, 1) << c.name;
    EXPECT_EQ(u.wins, c.want_wins) << c.name;
    EXPECT_EQ(u.losses, c.want_losses) << c.name;
    EXPECT_EQ(u.draws, c.want_draws) << c.name;
    EXPECT_EQ(u.levelIndex, 41) << c.name;
    // The 16 characters leave no room for a terminator, so the stored name keeps the first 15.
    EXPECT_STREQ(u.levelName, "level-name-16by") << c.name;
    EXPECT_EQ(app.GetSeatUser(2)->bouts, 0) << c.name;  // skipped
    EXPECT_EQ(app.GetSeatUser(3)->userId, 0) << c.name;  // empty: untouched
    EXPECT_EQ(app.GetSeatUser(3)->bouts, 0) << c.name;
    // The first index is the chair and the second the round's slot, which is 0 after the clearing
    // above. In the third case it holds the silver change 5, not the score change -5.
    EXPECT_EQ(app.GetScoreHistory().rounds[1][0],
              c.silver_room ? c.silver_change : c.score_change) << c.name;
    EXPECT_EQ(app.GetLastResult().skipMask, 4u) << c.name;
    EXPECT_EQ(app.calls, (std::vector<std::string>{"RefreshAdvertBar", "RefreshUserListBar",
                                                   "NotifyUserListBar", "ShowUserCardAtCursor"}))
        << c.name;
  }
}

TEST_F(ResultsFixture, MatchResultSetsChairRecords) {
  app.SetMatchMode(true);
  GameResultRecord r{};
  r.chairCount = 2;
  r.baseScore[1] = 300;
  r.scoreChange[1] = 20;
  r.baseSilver[1] = 7000;
  r.silverChange[1] = -700;
  ASSERT_TRUE(Apply(r));
  EXPECT_EQ(app.GetChairRecord(1)->totalScore, 320);
  EXPECT_EQ(app.GetChairRecord(1)->silver, 6300);  // base silver and its change
  EXPECT_EQ(app.GetSeatUser(1)->bouts, 0);       // seats are not counted in a match

  // Nine chairs are more than the record's eight entries, so the whole record is refused. Had it
  // been applied, the total would read 0 + 20 = 20 instead of 320, and the last result would show
  // 9 chairs.
  r.chairCount = 9;
  r.baseScore[1] = 0;
  EXPECT_FALSE(Apply(r));
  EXPECT_EQ(app.GetChairRecord(1)->totalScore, 320);
  EXPECT_EQ(app.GetLastResult().chairCount, 2);
  Bytes cut = test::BytesOf(r);
  cut.pop_back();
  EXPECT_FALSE(app.ApplyGameResult(cut.data(), uint32_t(cut.size())));
}

TEST_F(ResultsFixture, ScoreHistoryIsARingOf30WhoseTotalsKeepGrowing) {
  for (int round = 0; round < 31; ++round) {
    const int32_t v[] = {round, 10 * round, -round, 0, 0, 0, 0, 99};
    app.AddRoundScores(v);
  }
  const ScoreHistory& h = app.GetScoreHistory();
  // The counter counts calls and does not wrap with the 30 slots; round 30 lands in slot 30 % 30 =
  // 0.
  EXPECT_EQ(h.counter, 31u);
  EXPECT_EQ(h.rounds[0][0], 30);  // the 31st call overwrote slot 0
  EXPECT_EQ(h.rounds[0][1], 1);
  EXPECT_EQ(h.rounds[1][29], 290);
  // The sum of 0 to 30, so the total still includes rounds whose slot has been overwritten.
  EXPECT_EQ(h.totals[0], 465);
  EXPECT_EQ(h.totals[2], -465);
  EXPECT_EQ(h.totals[7], 0);  // beyond the game's six chairs
  app.ClearScoreHistory();
  EXPECT_EQ(app.GetScoreHistory().counter, 0u);
  EXPECT_EQ(app.GetScoreHistory().totals[0], 0);
  EXPECT_EQ(app.GetScoreHistory().rounds[0][0], 0);
}

TEST_F(ResultsFixture, RankingPutsTheOwnRowFirstThenTheLeadingRows) {
  MatchRankingBlock& b = app.GetMatchRankingBlock();
  const int32_t rows[][2] = {{700, 5}, {701, 40}, {kOwn, 90}, {703, 3}, {704, 3}, {705, 1}};
  b.entryCount = 6;
  b.leadingCount = 2;
  b.leadingFlag = 1;
  for (int i = 0; i < 6; ++i) {
    b.entries[i].userId = rows[i][0];
    b.entries[i].rankValue = rows[i][1];
  }
  app.UpdateMatchRanking();
  // Keys: 700 -> 5-1e6, 701 -> 40-1e6, own -> 90-1e7, then 3, 3, 1.
  std::vector<int32_t> order;
  for (int i = 0; i < 6; ++i) order.push_back(b.entries[i].userId);
  // Rows sort by ascending key. The first two rows lead and get 1,000,000 taken off, the own row
  // 10,000,000: 90 becomes -9,999,910 and comes first, then 700 at -999,995 and 701 at -999,960.
  // Rows 703 and 704 tie at 3 and are expected in reverse of their input order.
  EXPECT_EQ(order, (std::vector<int32_t>{kOwn, 700, 701, 705, 704, 703}));
  EXPECT_EQ(app.calls, std::vector<std::string>{"Event:80000022"});

  // A count of 101 is refused without sorting or an event. The second row's value would otherwise
  // put it ahead of the own row.
  b.entryCount = 101;
  b.entries[1].rankValue = -99999999;
  app.UpdateMatchRanking();
  EXPECT_EQ(b.entries[0].userId, kOwn);
  EXPECT_EQ(app.calls.size(), 1u);
}

TEST_F(ResultsFixture, StateAndFlagNotificationsIgnoreWhatDoesNotFit) {
  struct Case {
    const char* name;
    int32_t user, chair, value;
    bool random_room;
    bool want;
  } cases[] = {
      {"a seated user", 500, 0, 3, false, true},
      {"an onlooker on the chair watched", 601, 2, 3, false, true},
      {"chair outside 0-7", 500, 8, 3, false, false},
      {"negative chair", 500, -1, 3, false, false},
      {"another chair than the user's", 500, 2, 3, false, false},
      {"unknown user", 999, 0, 3, false, false},
      {"user 0 on an empty chair", 0, 0, 3, false, false},
      {"random room, somebody else", 500, 0, 3, true, false},
      {"random room, the own user", kOwn, 1, 3, true, true},
  };
  for (const Case& c : cases) {
    SetUp();
    // With chair 0 emptied, its stored id 0 equals the id in the message, yet the message must
    // still be refused.
    if (c.user == 0) *app.GetSeatUser(0) = UserRecord{};
    app.GetRoomInfo().roomOptions = c.random_room ? 8 : 0;
    const Bytes state = test::Words({c.user, c.chair, c.value});
    EXPECT_EQ(app.OnUserStateChanged(state.data(), state.size()), c.want) << c.name;
    // A repeat returns false in every case: either the message is refused again or the state
    // already has that value.
    EXPECT_FALSE(app.OnUserStateChanged(state.data(), state.size())) << c.name << ", again";
    // The flag ignores the same users and chairs (random rooms aside).
    if (!c.random_room) {
      const Bytes on = test::Words({c.user, c.chair, 1});
      EXPECT_EQ(app.SetUserFlagBit0(on.data(), on.size()), c.want) << c.name;
      EXPECT_FALSE(app.SetUserFlagBit0(on.data(), on.size())) << c.name << ", unchanged";
      EXPECT_EQ(app.UserHasFlag1(c.user), c.want) << c.name;
    }
  }
  SetUp();
  const Bytes negative = test::Words({500, 0, -1});
  EXPECT_FALSE(app.OnUserStateChanged(negative.data(), negative.size()));
  const Bytes off = test::Words({500, 0, 0});
  const Bytes on = test::Words({500, 0, 1});
  // The result tells whether the bit changed, so both setting it and clearing it again return
  // true.
  EXPECT_TRUE(app.SetUserFlagBit0(on.data(), on.size()));
  EXPECT_TRUE(app.SetUserFlagBit0(off.data(), off.size()));
  EXPECT_FALSE(app.UserHasFlag1(500));
  EXPECT_FALSE(app.OnUserStateChanged(on.data(), 11));  // cut
}

TEST_F(ResultsFixture, StateChangeRefreshesTheDetailsBoardOfItsUser) {
  // The details board is showing user 500, so only a change to that user redraws the card; the
  // later change to user 502 refreshes just the list.
  app.card_shown_id = 500;
  const Bytes shown = test::Words({500, 0, 7});
  ASSERT_TRUE(app.OnUserStateChanged(shown.data(), shown.size()));
  EXPECT_EQ(app.GetSeatUser(0)->state, 7);
  EXPECT_EQ(app.calls, (std::vector<std::string>{"RefreshUserListBar", "ShowUserCardAtCursor"}));
  app.calls.clear();
  const Bytes other = test::Words({502, 2, 7});
  ASSERT_TRUE(app.OnUserStateChanged(other.data(), other.size()));
  EXPECT_EQ(app.calls, std::vector<std::string>{"RefreshUserListBar"});
}

TEST_F(ResultsFixture, SilverSingleResultsAndNames) {
  auto apply = [](auto member, test::RecordsApp& a, const Bytes& b) {
    (a.*member)(b.data(), uint32_t(b.size()));
  };
  // Silver: word 2 zero or an empty chair change nothing.
  apply(&CGameAppBase::OnUserSilverChanged, app, test::Words({kOwn, 1, 0, 0, 55}));
  // Chair 5 has no user, so the silver has nowhere to go even though word 2 is set.
  apply(&CGameAppBase::OnUserSilverChanged, app, test::Words({0, 5, 1, 0, 55}));
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(app.GetSeatUser(1)->silver, 1000 + kOwn);
  // The last word is the new amount itself, not a change: 1501 becomes 55.
  apply(&CGameAppBase::OnUserSilverChanged, app, test::Words({kOwn, 1, 1, 0, 55}));
  EXPECT_EQ(app.GetSeatUser(1)->silver, 55);
  EXPECT_EQ(app.calls, (std::vector<std::string>{"RefreshUserListBar", "ShowUserCardAtCursor",
                                                 "OnSilverChanged:20"}));
  // In match mode the amount goes to the chair record, and the seat keeps its earlier 55.
  app.SetMatchMode(true);
  apply(&CGameAppBase::OnUserSilverChanged, app, test::Words({kOwn, 1, 1, 0, 66}));
  EXPECT_EQ(app.GetChairRecord(1)->silver, 66);
  EXPECT_EQ(app.GetSeatUser(1)->silver, 55);
  app.SetMatchMode(false);

  // A single player's result counts a loss.
  apply(&CGameAppBase::ApplySingleUserResult, app,
        test::WriteSingleResult(1, 200, 3000, -20, -300, 6, "铜牌"));
  // A reference to the live seat, so the bout check after the refused results below sees its
  // current state.
  const UserRecord& u = *app.GetSeatUser(1);
  // Base plus change again: 200 - 20 = 180 for score and 3000 - 300 = 2700 for silver.
  EXPECT_EQ(u.score, 180);
  EXPECT_EQ(u.silver, 2700);
  EXPECT_EQ(u.bouts, 1);
  EXPECT_EQ(u.losses, 1);
  EXPECT_EQ(u.levelIndex, 6);
  EXPECT_STREQ(u.levelName, "铜牌");
  app.calls.clear();
  // An empty chair, a chair beyond 7 and a record one byte short must each leave no call and no
  // extra bout.
  apply(&CGameAppBase::ApplySingleUserResult, app, test::WriteSingleResult(5, 1, 1, 1, 1, 1, "x"));
  apply(&CGameAppBase::ApplySingleUserResult, app, test::WriteSingleResult(8, 1, 1, 1, 1, 1, "x"));
  Bytes cut = test::WriteSingleResult(1, 1, 1, 1, 1, 1, "x");
  cut.pop_back();
  apply(&CGameAppBase::ApplySingleUserResult, app, cut);
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(u.bouts, 1);

  // Names: taken seats below the game's chairs take their entry's nickname.
  const Bytes names = test::WriteUserNames({"n0", "n1", "n2", "n3", "n4", "n5"});
  apply(&CGameAppBase::OnUserNamesChanged, app, names);
  EXPECT_EQ(app.GetChairUserName(1), "n1");
  // The list has an entry for chair 3, but nobody sits there, so no name is stored.
  EXPECT_EQ(app.GetChairUserName(3), "");
  EXPECT_EQ(app.calls, std::vector<std::string>{"OnEvent62:312"});
  // Five names are one short of the game's six chairs. This list and the null one after it change
  // no name and raise no second event.
  const Bytes short_names = test::WriteUserNames({"x0", "x1", "x2", "x3", "x4"});
  apply(&CGameAppBase::OnUserNamesChanged, app, short_names);
  app.OnUserNamesChanged(nullptr, 0);
  EXPECT_EQ(app.GetChairUserName(1), "n1");
  EXPECT_EQ(app.calls.size(), 1u);
}

}  // namespace game_app_results_test
