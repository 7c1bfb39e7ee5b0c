// The game view between games: the start countdown (when it runs, how long,
// its line, its digits on the manual clock, the close at its end), the
// keep-alive, robot mode with the automatic top-up through the recorded
// requests, and the three-tick counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "panels/safe_box_dlg.h"
#include "platform/journal.h"
#include "platform/profile.h"
#include "shell/game_app_base.h"
#include "table/game/auto_deposit.h"
#include "table/game/game_app.h"
#include "table/game/game_view.h"
#include "tests/support/table_fixture.h"

namespace game_view_robot_test {

// Runs the view on a headless table with a manual clock and checks what it leaves behind: fields,
// visible controls, journal lines and recorded requests. A Table seats the own player, sets the
// room options and creates the view; the tests then call its methods directly or let the scene run
// so that its timers fire. DepositTable adds silver, an ini amount and scripted safe-box answers.
// Setup empties the journal, and for deposits the request list, so that what a test reads came
// from its own steps.
constexpr int kOwn = 0;
constexpr uint32_t kBothOptions = 0x40 | 0x80;

// Builds the journal entry the view should write: the journal's "line " prefix, then the chat
// text, which itself starts with a space.
std::string CountdownLine(int seconds) {
  char line[256];
  std::snprintf(line, sizeof line,
                "line  <z=tv系统通知> 如果您在<c=255,e=b>%d <>秒内未点击开始，游戏将自动关闭！\r\n",
                seconds);
  return line;
}

bool Has(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// Counts the keep-alive ticks that reach the view.
class CountingView : public CGameView {
 public:
  int keep_alive_ticks = 0;
  uint32_t OnControlEvent(EngineEvent* event) override {
    if (event && event->id == kGameEventKeepAlive) ++keep_alive_ticks;
    return CGameView::OnControlEvent(event);
  }
};

// One table at a time (each brings its own headless platform).
struct Table {
  test::TableFixture t{1024, 768};
  CountingView* view = nullptr;

  // Options and seat are set before the view is made, the start button is shown because the
  // countdown needs it, and the journal is emptied last so that setup lines do not reach the test.
  void Make(uint32_t options = kBothOptions, bool looker = false) {
    t.app().SeatTable(kOwn, looker);
    t.app().SetRoomOptions(options);
    view = t.MakeView<CountingView>();
    view->StartButton->Show();
    t.TakeJournal();
  }
  // Marks chairs 1 to n; the own chair 0 stays unready, so 5 means that everybody else at the
  // table has started.
  void ReadyOthers(int n) {
    for (int chair = 1; chair <= n; ++chair) t.app().GetGameTableState().SetChairReady(chair);
  }
  int Digits() { return view->CountdownDigits->GetValue(); }
  std::vector<uint32_t> RequestIds() {
    std::vector<uint32_t> ids;
    for (const test::SentRequest& r : t.requester().requests) ids.push_back(r.id);
    return ids;
  }
};

TEST(CountdownTest, RunsOnlyWithBothOptionsAStartButtonAndFiveReady) {
  CCardRulesTable& rules = GetGameRules();
  struct Case {
    const char* name;
    uint32_t options;
    bool start_shown;
    int ready;
    bool game_on;
    bool runs;
  };
  const Case cases[] = {
      {"everything in place", kBothOptions, true, 5, false, true},
      {"only option 0x40", 0x40, true, 5, false, false},
      {"only option 0x80", 0x80, true, 5, false, false},
      {"start button hidden", kBothOptions, false, 5, false, false},
      {"four others ready", kBothOptions, true, 4, false, false},
      {"a game under way", kBothOptions, true, 5, true, false},
  };
  for (const Case& c : cases) {
    Table table;
    table.Make(c.options);
    CGameView* v = table.view;
    if (!c.start_shown) v->StartButton->Hide();
    table.ReadyOthers(c.ready);
    if (c.game_on) table.t.app().GetGameTableState().SetPhaseFlags(1);
    // The notice names the last ready chair, not the own one: an own start would hide the
    // countdown instead of running it.
    v->OnGameStarted(c.ready > 0 ? c.ready : 1);
    const std::vector<std::string> lines = table.t.TakeJournal();
    const int seconds = rules.GetKickOffTimeStart();
    // The notice also writes a line about the chair that started, so the countdown line is
    // searched for instead of comparing the whole journal.
    EXPECT_EQ(Has(lines, CountdownLine(seconds)), c.runs) << c.name;
    EXPECT_EQ(v->CountdownDigits->IsVisible(), c.runs) << c.name;
    EXPECT_EQ(v->CountdownTickAction != 0, c.runs) << c.name;
  }
}

struct RobotTest : Table, ::testing::Test {};

TEST_F(RobotTest, CountdownLengthFollowsTheReadyPlayers) {
  CCardRulesTable& rules = GetGameRules();
  Make();
  ReadyOthers(4);
  view->ComputeStartCountdown();
  EXPECT_EQ(view->CountdownSeconds, rules.GetKickOffTimeEnter());
  // Marks chairs 1 to 4 again and adds the fifth, which moves the length from the enter time to
  // the start time.
  ReadyOthers(5);
  view->ComputeStartCountdown();
  EXPECT_EQ(view->CountdownSeconds, rules.GetKickOffTimeStart());
  // Without both options nothing is computed.
  view->CountdownSeconds = 99;
  // The 99 is a mark set by the test: if one option were enough, the computation would overwrite
  // it.
  t.app().SetRoomOptions(0x40);
  view->ComputeStartCountdown();
  EXPECT_EQ(view->CountdownSeconds, 99);
}

TEST_F(RobotTest, CountdownTicksOnTheClockAndClosesTheGameAtItsEnd) {
  Make();
  view->CountdownSeconds = 3;
  view->ShowStartCountdown();
  EXPECT_EQ(t.TakeJournal(), std::vector<std::string>{CountdownLine(3)});
  EXPECT_TRUE(view->CountdownDigits->IsVisible());
  EXPECT_EQ(Digits(), 3);
  // The extra 50 ms puts each look just past a tick: 1050 shows 2, 2050 shows 1, and 3250 lies
  // beyond the end at 3000.
  t.scene().RunFor(1050);
  EXPECT_EQ(Digits(), 2);
  EXPECT_EQ(view->CountdownRemaining, 2);
  t.scene().RunFor(1000);
  EXPECT_EQ(Digits(), 1);
  t.scene().RunFor(1200);
  const std::vector<std::string> lines = t.TakeJournal();
  const bool closed = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find(kCountdownExpiredText) != std::string::npos;
  });
  EXPECT_TRUE(closed) << ::testing::PrintToString(lines);
}

TEST_F(RobotTest, OwnStartHidesTheCountdownAndTheButton) {
  Make();
  view->CountdownSeconds = 10;
  view->ShowStartCountdown();
  t.TakeJournal();
  view->OnGameStarted(kOwn);
  EXPECT_FALSE(view->CountdownDigits->IsVisible());
  EXPECT_FALSE(view->StartButton->IsVisible());
  EXPECT_EQ(view->CountdownTickAction, 0u);
  // Nothing is said of the own start; another chair's start is a line.
  view->OnGameStarted(2);
  const std::vector<std::string> lines = t.TakeJournal();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" 已经开始\r\n"), std::string::npos);
  EXPECT_EQ(lines[0].rfind("line <c=8421504> ", 0), 0u);
  // In match mode the notice changes nothing.
  t.app().SetMatchMode(true);
  view->OnGameStarted(3);
  EXPECT_TRUE(t.TakeJournal().empty());
}

TEST_F(RobotTest, KeepAliveEveryThreeSeconds) {
  Make();
  view->ClearReadyMarks();
  const int64_t action = view->KeepAliveAction;
  EXPECT_GT(action, 0);
  view->ClearReadyMarks();  // a second clear starts no second timer
  EXPECT_EQ(view->KeepAliveAction, action);
  // 6100 ms covers the ticks at 3000 and 6000; a second timer would make the count 4.
  t.scene().RunFor(6100);
  EXPECT_EQ(view->keep_alive_ticks, 2);
}

TEST_F(RobotTest, RobotModeStartsNoKeepAlive) {
  Make();
  view->EnterRobotMode();
  view->ClearReadyMarks();
  EXPECT_EQ(view->KeepAliveAction, -1);
  t.scene().RunFor(6100);
  EXPECT_EQ(view->keep_alive_ticks, 0);
}

TEST_F(RobotTest, ThreeTickCounterCountsDownThenStops) {
  Make();
  // Two ticks take 2 to 0. The tick that finds 0 reloads 3 and clears the action, so 77 is put in
  // just to make that clearing visible.
  view->ThreeTickCounter = 2;
  view->OnThreeTickTimer();
  view->OnThreeTickTimer();
  EXPECT_EQ(view->ThreeTickCounter, 0);
  view->ThreeTickAction = 77;
  view->OnThreeTickTimer();
  EXPECT_EQ(view->ThreeTickCounter, 3);
  EXPECT_EQ(view->ThreeTickAction, 0u);
}

// ---- robot mode and the top-up -----------------------------------------------------

struct DepositTable : Table {
  // A silver room where the safe box may be used; the own player carries
  // `own` and the ini asks for `wanted`.
  void Arrange(int32_t own, const char* wanted, bool looker = false) {
    // Room flag, options, silver and ini amount are in place before robot mode is entered;
    // requests and journal are cleared after it, so that a test counts just its own.
    Make(kBothOptions, looker);
    t.app().GetRoomInfo().roomFlags |= int32_t(kRoomFlagSilver);
    t.app().SetRoomOptions(kBothOptions | 0x1000000);
    if (UserRecord* me = t.app().GetSeatUser(kOwn)) me->silver = own;
    if (wanted)
      plat::write_profile_string("Robot", "AutoTakeDeposit", wanted, t.app().GetIniPath());
    view->EnterRobotMode();
    t.requester().requests.clear();
    plat::Journal::clear();
  }
  void ScriptBox(int32_t silver) {
    SafeBoxInfo info;
    info.words[1] = silver;
    const auto bytes = info.Bytes();
    t.requester().Script(200040, {1, 10, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
  int Sleeps() { return int(plat::Journal::entries(plat::JournalKind::sleep).size()); }
};

TEST(DepositTest, DecisionTreeOverTheRecordedRequests) {
  struct Case {
    const char* name;
    int32_t own;
    int32_t box;
    std::vector<uint32_t> requests;
    int sleeps;
    uint8_t checked;
  };
  // With 500 wanted, 800 in hand needs no box query. With 100 in hand, a box of 300 ends in
  // 229525, while 900 leads on to the password query 200043 and the take 200041.
  const Case cases[] = {
      {"silver enough", 800, 0, {229526}, 0, 1},
      {"box short", 100, 300, {200040, 229525}, 1, 0},
      {"enough in the box", 100, 900, {200040, 200043, 200041}, 3, 0},
  };
  for (const Case& c : cases) {
    DepositTable d;
    d.Arrange(c.own, "500");
    d.ScriptBox(c.box);
    d.t.requester().Script(200043, {1, kNoProtectPassword, {}});
    // Robot mode has left this at 1, so it is zeroed to show which branch sets it.
    d.view->DepositChecked = 0;
    d.view->AutoTakeDeposit();
    EXPECT_EQ(d.RequestIds(), c.requests) << c.name;
    EXPECT_EQ(d.Sleeps(), c.sleeps) << c.name;
    EXPECT_EQ(d.view->DepositChecked, c.checked) << c.name;
  }
  // The take carries the amount the ini names and the user's record.
  DepositTable d;
  d.Arrange(100, "500");
  d.ScriptBox(900);
  d.t.requester().Script(200043, {1, kNoProtectPassword, {}});
  // DepositChecked is still 1 here and the take goes out all the same: the flag holds back the
  // timer's check, not a direct call.
  d.view->AutoTakeDeposit();
  const std::vector<test::SentRequest> takes = d.t.requester().Sent(200041);
  ASSERT_EQ(takes.size(), 1u);
  // The whole 500 is taken, not the 400 missing from the 100 in hand.
  EXPECT_EQ(takes[0].word(5), 500);
  const std::vector<test::SentRequest> password = d.t.requester().Sent(200043);
  ASSERT_EQ(password.size(), 1u);
}

TEST(DepositTest, FailuresAndOnlookersSendNoTake) {
  {
    DepositTable d;  // the query fails: one log line, nothing more
    d.Arrange(100, "500");
    d.t.requester().Script(200040, {0, 10100, {}});
    d.view->AutoTakeDeposit();
    EXPECT_EQ(d.RequestIds(), std::vector<uint32_t>{200040});
  }
  {
    DepositTable d;  // a negative amount asks for nothing
    d.Arrange(100, "-300");
    d.view->AutoTakeDeposit();
    // The 100 in hand already exceeds -300, so this ends like the case with silver enough, without
    // a box query.
    EXPECT_EQ(d.RequestIds(), std::vector<uint32_t>{229526});
  }
  {
    DepositTable d;  // an onlooker sends nothing at all
    d.Arrange(100, "500", /*looker=*/true);
    d.ScriptBox(900);
    d.view->AutoTakeDeposit();
    EXPECT_TRUE(d.RequestIds().empty());
  }
}

struct RobotModeTest : DepositTable, ::testing::Test {};

TEST_F(RobotModeTest, ChecksEveryTenSecondsBetweenGames) {
  Arrange(100, "500");
  EXPECT_EQ(view->AutoPlayEngaged, 1);
  EXPECT_EQ(view->DepositChecked, 1);
  EXPECT_NE(view->DepositCheckAction, 0u);
  // Checked already: the tick takes nothing.
  t.scene().RunFor(10100);
  EXPECT_TRUE(RequestIds().empty());
  view->DepositChecked = 0;
  ScriptBox(100);
  t.scene().RunFor(10000);
  // The second tick comes at 20000 ms, inside the 20100 run so far; 100 in the box is short of
  // 500, so the query is followed by 229525.
  EXPECT_EQ(RequestIds(), (std::vector<uint32_t>{200040, 229525}));
}

}  // namespace game_view_robot_test
