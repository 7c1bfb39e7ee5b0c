// The frame window: the hall's records, the relayed notifications, the
// timers and the leave rules, over the headless platform and the in-process
// bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "net/packet_records.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/screen.h"
#include "shell/advert_bar_services.h"
#include "shell/app_table_window.h"
#include "shell/hall_cipher.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/hall_record_writer.h"
#include "tests/support/headless_platform.h"

namespace game_frame_wnd_test {

using test::Bytes;

// Stands in both places where the hall is named: the command line's hallWnd and the sender of each
// copied record. A record that carries another number, such as 0x1234 below, counts as coming from
// another hall.
constexpr plat::Hwnd kHall = 0x7777;  // not a window unless a test makes one

// Drives a real CGameFrameWnd over a recording app. Tests send it the messages a hall or a
// connection would send, then compare app.calls (what the frame asked of the program) and
// app.channel.sent (what it asked of the server). Work done inside a sent message shows at once;
// work the frame posts to itself shows only after plat::pump().
class FrameTest : public ::testing::Test {
 protected:
  FrameTest() : frame(&app) {
    // No hall here: the hall watch stays quiet unless a test turns it on.
    app.offline = true;
    app.records.GetCommandLine().hallWnd = int32_t(kHall);
    EXPECT_TRUE(frame.CreateFrame("frame"));
    // These two need the window made above. The handler gets the frame's core because the dispatch
    // tests expect its calls to say whether the core's lock was held.
    app.main = frame.GetSafeHwnd();
    app.handler.core = frame.GetCore();
  }

  plat::Hwnd hwnd() { return frame.GetSafeHwnd(); }

  // Sends one hall record and returns the frame's answer. The size given is that of the bytes
  // really sent, after enciphering. With encipher false the bytes go as they are, which lets a
  // test hand over lengths that enciphering would not give. The send is synchronous, so the local
  // bytes and data live long enough for the frame to read them.
  intptr_t SendCopy(uint32_t kind, const Bytes& plain, bool encipher = true) {
    const Bytes bytes = encipher ? EncipherHallRecord(plain) : plain;
    plat::CopyData data{kind, uint32_t(bytes.size()), bytes.data()};
    return plat::send_message(hwnd(), plat::msg::copy_data, kHall,
                              reinterpret_cast<uintptr_t>(&data));
  }

  // Plays the connection's side of a notification. Both records are made with new and not deleted
  // here: the frame takes them over with the message, also when it drops the notification, so a
  // test must not touch them afterwards.
  void Notify(uint32_t connection, uint32_t id, const std::string& body) {
    auto* context = new RecvContext;
    context->connection_id = connection;
    auto* message = new RequestRecord;
    message->head.id = id;
    SetRequestData(message, reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size()));
    plat::send_message(hwnd(), kMsgCommNotify, reinterpret_cast<uintptr_t>(context),
                       reinterpret_cast<uintptr_t>(message));
  }

  std::vector<uint32_t> SentIds() {
    std::vector<uint32_t> ids;
    for (const auto& s : app.channel.sent) ids.push_back(s.id);
    return ids;
  }

  // The order matters: the frame is built with a pointer to app, and both need the platform.
  // Members are destroyed in reverse, so the frame goes first and the platform last.
  test::HeadlessPlatform platform;
  test::FrameApp app;
  CGameFrameWnd frame;
};

// Entry data for table 3 with the own user, 5000, on the given chair and user 5001 on chair 0.
// Chair 2 agrees with the command line and is accepted; chair 4 does not and is refused.
Bytes GameEntry(int32_t own_chair) {
  test::GameEntry e;
  e.table.tableNo = 3;
  e.seated = {test::MakeUser(5000, own_chair, "own"), test::MakeUser(5001, 0, "other")};
  return test::WriteGameEnterData(e);
}

TEST_F(FrameTest, IsABorderlessFrameOnTheWorkArea) {
  CreateStruct cs;
  ASSERT_TRUE(frame.PreCreateWindow(cs));
  EXPECT_EQ(cs.style, 0x830A0000u);
  EXPECT_EQ(cs.rect, plat::work_area());
  EXPECT_EQ(plat::window_rect(hwnd()), plat::work_area());

  // The maximised size: the work area once fitted, else the table's least.
  MinMaxInfo info{};
  plat::send_message(hwnd(), plat::msg::get_min_max, 0, reinterpret_cast<uintptr_t>(&info));
  const plat::Rect area = plat::work_area();
  EXPECT_EQ(info.maxSize, (plat::Size{area.right - area.left, area.bottom - area.top}));
  // The same question gives another answer once the table no longer counts as fitted: 1000 by 700
  // instead of the work area. The least tracking size keeps the zeros that info started with.
  app.table.fitted = false;
  plat::send_message(hwnd(), plat::msg::get_min_max, 0, reinterpret_cast<uintptr_t>(&info));
  EXPECT_EQ(info.maxSize, (plat::Size{1000, 700}));
  EXPECT_EQ(info.minTrackSize, (plat::Size{0, 0}));
}

TEST_F(FrameTest, EntryDataStartsTheGameOrClosesAfterTheFailureText) {
  // The record is loaded while it is being sent, but OnInitDone comes from a message the frame
  // posts, so the pump is needed before the calls are compared.
  SendCopy(kCopyEnterData, GameEntry(2));
  plat::pump();
  EXPECT_EQ(app.calls, (test::Calls{"OnInitDone"}));
  EXPECT_EQ(app.records.GetSeatUser(2)->userId, 5000);

  // The own record on another chair than the command line's: refused.
  app.calls.clear();
  // The failure path runs wholly inside the send: the text is shown, at least 2000 ms of the
  // platform's clock go by, and only then does the send return. The close is merely posted, which
  // is why the window still exists until the next pump.
  const uint32_t before = plat::Clock::tick_ms();
  SendCopy(kCopyEnterData, GameEntry(4));
  EXPECT_EQ(app.calls, (test::Calls{"ShowWaitText 游戏程序初始化失败! 1"}));
  EXPECT_GE(plat::ticks_since(before, plat::Clock::tick_ms()), 2000u);
  EXPECT_TRUE(plat::is_window(hwnd()));
  plat::pump();  // the close runs the leave rules; the window goes
  EXPECT_FALSE(plat::is_window(hwnd()));
}

// A table window whose bar host holds an advert bar that notes its page loads.
class AdvertTable : public CAppTableWindow {
 public:
  explicit AdvertTable(test::Calls* calls) { bar_.calls = calls; }
  // Compares the text of the name, not the pointer, and finds nothing under other names. The name
  // must not be null, since a std::string is made from it.
  CEngineObject* FindBar(const char* name) override {
    return std::string(name) == kAdvertBarName ? &bar_ : nullptr;
  }

 private:
  // Has both bases so that the object found as a CEngineObject also offers the advert services.
  // Only Navigate leaves a trace; the other services do nothing, so they cannot disturb the
  // expected calls.
  struct Bar : CEngineObject, CAdvertBarServices {
    test::Calls* calls = nullptr;
    void Navigate() override { calls->push_back("Navigate"); }
    bool IsWebPageShown() override { return false; }
    void HideWebWindow() override {}
    void RestoreWebWindow() override {}
    void SendPageCommand(const char*) override {}
  } bar_;
};

TEST_F(FrameTest, StartUpDoneLoadsTheAdvertPageAfterTheTableWindowStarted) {
  AdvertTable table(&app.calls);
  app.records.AttachTableWnd(&table);
  plat::post_message(hwnd(), kMsgInitDone, 0, 0);
  plat::pump();
  EXPECT_EQ(app.calls, (test::Calls{"OnInitDone", "Navigate"}));
  // The table is a local and is destroyed before the fixture's app, so the records must let go of
  // it before the test returns.
  app.records.AttachTableWnd(nullptr);
}

TEST_F(FrameTest, MatchEntryArmsTheNoticeTimerOnlyForAPositivePeriod) {
  app.records.SetMatchMode(true);
  // Zero, a negative and a positive period must each load and start the game just the same. The
  // calls are cleared in each round, so one OnInitDone belongs to one record.
  for (int32_t period : {0, -5, 60}) {
    test::MatchEntry e;
    e.room.noticePeriod = period;
    e.table.tableNo = 3;
    e.own = test::MakeUser(5000, 2, "own");
    app.calls.clear();
    SendCopy(kCopyEnterData, test::WriteMatchEnterData(e));
    plat::pump();
    EXPECT_EQ(app.calls, (test::Calls{"OnInitDone"})) << period;
  }
  // Bytes that are no multiple of 16 never reach the loader.
  app.calls.clear();
  // Sent without enciphering to keep the odd length: 40 is two blocks of 16 and 8 bytes over.
  // Match mode is still on, so the failure text is the match's, not the plain game's.
  SendCopy(kCopyEnterData, Bytes(40, 1), false);
  EXPECT_EQ(app.calls, (test::Calls{"ShowWaitText 比赛程序初始化失败! 1"}));
}

TEST_F(FrameTest, OnlookersFillTheFirstFreePlaceUntilAllAreTaken) {
  // A place with a user id counts as taken, so 901 goes to place 1. The count becomes 1 and not 2
  // because user 900 was written straight into the records and never came as an entry.
  app.records.GetLookerUser(0)->userId = 900;
  SendCopy(kCopyLookerEnter, test::WriteUserRecord(test::MakeUser(901, -1, "w", {}, true)));
  EXPECT_EQ(app.records.GetLookerUser(1)->userId, 901);
  EXPECT_EQ(app.records.GetTableInfo().lookerCount, 1);
  EXPECT_EQ(app.calls, (test::Calls{"OnLookerEnter 901"}));

  // With each place taken, a late onlooker must change nothing: no call, the count still 1, and
  // place 63 still holding 1000 + 63.
  for (int i = 0; i < kLookerCount; ++i) app.records.GetLookerUser(i)->userId = 1000 + i;
  app.calls.clear();
  SendCopy(kCopyLookerEnter, test::WriteUserRecord(test::MakeUser(999, -1, "late", {}, true)));
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(app.records.GetTableInfo().lookerCount, 1);
  EXPECT_EQ(app.records.GetLookerUser(63)->userId, 1063);
}

TEST_F(FrameTest, RecordsOfTheWrongSizeAreDropped) {
  struct Case {
    uint32_t kind;
    size_t size;
  };
  // 304 is 19 blocks of 16, so a whole number of blocks is not enough for an onlooker's record;
  // 321 is one byte over 20 blocks. The others are an empty record, a single block and one byte
  // less than a block.
  for (const Case& c : {Case{kCopyLookerEnter, 304}, Case{kCopyLookerEnter, 321},
                        Case{kCopyUserLeft, 0}, Case{kCopyUserClicked, 16},
                        Case{kCopyIgnored, 15}}) {
    SendCopy(c.kind, Bytes(c.size, 0x41), false);
    EXPECT_TRUE(app.calls.empty()) << c.kind << " " << c.size;
  }
  EXPECT_EQ(app.records.GetTableInfo().lookerCount, 0);
  EXPECT_TRUE(app.channel.sent.empty());
}

TEST_F(FrameTest, AUserLeftRecordActsOnlyForThisTableAndThisHall) {
  app.records.GetTableInfo().tableNo = 3;
  app.records.GetSeatUser(4)->userId = 5004;
  test::SetField(app.records.GetSeatUser(4)->nickname, "gone");
  SendCopy(kCopyUserLeft, test::WriteUserLeft(int32_t(kHall), 5004, 8, 4));   // other table
  SendCopy(kCopyUserLeft, test::WriteUserLeft(0x1234, 5004, 3, 4));           // other hall
  EXPECT_TRUE(app.calls.empty());
  EXPECT_TRUE(app.channel.sent.empty());

  // With hall and table both right, the frame sends 201120 and shows the name from the seat
  // record, then counts down the 3 seconds it announced: the window stands at 2999 ms and goes
  // after 3000.
  SendCopy(kCopyUserLeft, test::WriteUserLeft(int32_t(kHall), 5004, 3, 4));
  EXPECT_EQ(SentIds(), (std::vector<uint32_t>{201120}));
  EXPECT_EQ(app.calls, (test::Calls{"ShowWaitTextTimed gone已经退出,游戏结束。 3"}));
  platform.clock().advance(2999);
  plat::pump();
  EXPECT_TRUE(plat::is_window(hwnd()));
  platform.clock().advance(1);
  plat::pump();  // timer 3 posts the close
  plat::pump();
  EXPECT_FALSE(plat::is_window(hwnd()));
}

TEST_F(FrameTest, AClearedCloseFlagIgnoresLeavers) {
  app.records.GetTableInfo().tableNo = 3;
  frame.ClearCloseFlag();
  // Hall and table match here, so only the cleared flag can be what keeps the frame from acting.
  SendCopy(kCopyUserLeft, test::WriteUserLeft(int32_t(kHall), 5004, 3, 4));
  EXPECT_TRUE(app.calls.empty());
  EXPECT_TRUE(app.channel.sent.empty());
}

TEST_F(FrameTest, AClickedUserShowsItsDetailsAndTheSmallBoard) {
  SendCopy(kCopyUserClicked, test::WriteUserRecord(test::MakeUser(77, 1, "x")));
  EXPECT_EQ(app.calls, (test::Calls{"ShowPlayerDetail 77", "ShowSmallPlayerBoard 77"}));
  app.calls.clear();
  // Once the table reports user 77's details as shown, a second click draws them again but does
  // not place the small board anew.
  app.table.detail_shown_id = 77;
  SendCopy(kCopyUserClicked, test::WriteUserRecord(test::MakeUser(77, 1, "x")));
  EXPECT_EQ(app.calls, (test::Calls{"ShowPlayerDetail 77"}));
}

TEST_F(FrameTest, NotificationsAreDispatchedUnderTheCoreLock) {
  // Moves the clock on first, so that the tick compared below is one taken when the notification
  // came.
  platform.clock().advance(123);
  // The handler runs while the core is locked and the hook after it is released. The logged number
  // between is the body's size, 3 for "abc". Connection 9 is the current one; 8 below is stale.
  Notify(9, 211000, "abc");
  EXPECT_EQ(app.calls, (test::Calls{"Dispatch 211000 3 locked", "OnDispatched 211000 3 unlocked"}));
  EXPECT_EQ(frame.GetLastNotifyTick(), plat::Clock::tick_ms());

  // A stale connection's notification is only freed.
  app.calls.clear();
  Notify(8, 211000, "abc");
  EXPECT_TRUE(app.calls.empty());

  // A throwing handler: one report, the lock released, the hook still runs,
  // and the next notification is handled.
  Notify(9, 666, "xy");
  Notify(9, 211001, "");
  EXPECT_EQ(app.calls, (test::Calls{"Dispatch 666 2 locked", "OnDispatched 666 2 unlocked",
                                    "Dispatch 211001 0 locked", "OnDispatched 211001 0 unlocked"}));
  EXPECT_EQ(SentIds(), (std::vector<uint32_t>{201162}));
  EXPECT_FALSE(frame.GetCore()->IsLocked());
}

TEST_F(FrameTest, ConnectionEndsGiveTheDisconnectionTexts) {
  test::SetField(app.records.GetRoomInfo().roomName, "room");
  test::SetField(app.records.GetRoomInfo().locationText, "place");
  Notify(9, 1, "");
  EXPECT_EQ(app.calls, (test::Calls{"ShowMsgBox2 与服务器连接断开。 30,49,wzf大哭"}));
  EXPECT_FALSE(app.disconnected);

  app.calls.clear();
  app.playing = true;
  // The next end is sent for connection 9, and one for any other connection would be dropped as
  // stale, so the channel is put on 9 again.
  app.channel.SetConnectionId(9);
  Notify(9, 2, "");
  EXPECT_EQ(app.calls,
            (test::Calls{"ShowMsgBox2 断线了！请尽快重入房间续玩。\r\n\r\n您的位置【room_place】。 30,49,wzf大哭",
                         "OnNetworkFailure"}));
  EXPECT_TRUE(app.disconnected);

  // An onlooker's lost game has no network-failure handling.
  app.calls.clear();
  app.records.GetCommandLine().looker = 1;
  app.channel.SetConnectionId(9);
  Notify(9, 1, "");
  EXPECT_EQ(app.calls, (test::Calls{"ShowMsgBox2 与服务器连接断开。 30,49,wzf大哭"}));
}

TEST_F(FrameTest, TheHallWatchQuitsOnceTheHallIsGone) {
  app.offline = true;
  platform.clock().advance(1000);
  EXPECT_TRUE(plat::pump());
  // The second before this passed quietly because the program was offline. Now the watch counts,
  // and since kHall is no window the next tick finds the hall gone.
  app.offline = false;
  platform.clock().advance(1000);
  plat::pump();  // the watch posts the quit, which the next pass takes
  EXPECT_FALSE(plat::pump());
  EXPECT_EQ(plat::last_quit_code(), 0);
}

TEST_F(FrameTest, TheAppTimerSendsThePulse) {
  frame.StartDefaultAppTimer();
  // One millisecond short of the 60000 ms period nothing may be sent; the next one brings the
  // pulse. After the stop, two more whole periods pass without a second.
  platform.clock().advance(59999);
  plat::pump();
  EXPECT_TRUE(app.channel.sent.empty());
  platform.clock().advance(1);
  plat::pump();
  EXPECT_EQ(app.channel.sent.size(), 1u);
  frame.SetAppTimer(0);  // stops it
  platform.clock().advance(120000);
  plat::pump();
  EXPECT_EQ(app.channel.sent.size(), 1u);
}

// The close rules.  Answers: the leave query's result (210030: leaving costs
// the player), then the leave request's.
TEST_F(FrameTest, CloseRules) {
  constexpr uint32_t kCostly = 210030;
  constexpr uint32_t kFree = 10;
  struct Case {
    const char* name;
    bool match;
    int32_t state;
    bool looker;
    uint32_t query;
    bool playing;
    int32_t asked_ms_ago;  // -1: no force-exit request
    bool can_force_exit;
    int32_t room_flags;
    uint32_t leave;        // the leave request's result (210086: refused)
    std::vector<uint32_t> sent;
    std::string call;      // the first call of note, "" for none
    bool closes;
  };
  const std::string costly_box =
      "ShowMsgBox 游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？ 5,53,wzf疑问 ok 42,80000089";
  const std::string stay_box =
      "ShowMsgBox 生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出) 5,49,wzf打牌";
  // The edges are the point of the table. Match states 500 to 599 ask with the quit board and send
  // nothing, while 499 and 600 leave at once. A forced exit asked 29999 ms ago has 1 ms left of
  // its 30000, shown as 1 second; at 30000 the dialog comes.
  const std::vector<Case> cases = {
      {"onlooker", false, 0, true, 0, false, -1, false, 0, kFree, {201125}, "StopCommThread", true},
      {"match 499", true, 499, false, 0, false, -1, false, 0, kFree, {201125}, "StopCommThread", true},
      {"match 500", true, 500, false, 0, false, -1, false, 0, kFree, {}, "ShowQuitConfirmBoard", false},
      {"match 599", true, 599, false, 0, false, -1, false, 0, kFree, {}, "ShowQuitConfirmBoard", false},
      {"match 600", true, 600, false, 0, false, -1, false, 0, kFree, {201125}, "StopCommThread", true},
      {"free leave", false, 0, false, kFree, true, -1, false, 0, kFree, {201130, 201125}, "StopCommThread", true},
      {"asked 29999 ms ago", false, 0, false, kCostly, true, 29999, true, 0, kFree, {201130},
       "Host 80000057  <c=2906200>已经请求退出，请耐心等候其他玩家回应(1秒)。\r\n", false},
      {"asked 30000 ms ago", false, 0, false, kCostly, true, 30000, true, 0, kFree, {201130},
       "ShowForceExitDialog", false},
      {"asked, not playing", false, 0, false, kCostly, false, 100, true, 0, kFree, {201130},
       "ShowForceExitDialog", false},
      {"two requests sent", false, 0, false, kCostly, true, -1, false, 0, kFree, {201130}, costly_box, false},
      {"room flag 0x4000", false, 0, false, kCostly, true, -1, false, 0x4000, kFree, {201130}, stay_box, false},
      {"leave refused", false, 0, false, kFree, true, -1, false, 0, 210086, {201130, 201125},
       "ShowMsgBox 生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出) 5,0,-",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This app and the frame below hide the fixture's members of the same name, so each case
    // starts with fresh records and empty logs. The app is declared first because the frame points
    // to it until the end of the round.
    test::FrameApp app;
    app.offline = true;
    app.records.GetCommandLine().hallWnd = int32_t(kHall);
    app.records.SetMatchMode(c.match);
    app.records.GetMatchRecordBlock().stateCode = c.state;
    app.records.GetCommandLine().looker = c.looker ? 1 : 0;
    app.records.GetRoomInfo().roomFlags = c.room_flags;
    app.playing = c.playing;
    app.force_exit_ok = c.can_force_exit;
    if (c.asked_ms_ago >= 0) app.force_exit_tick = plat::Clock::tick_ms() - uint32_t(c.asked_ms_ago);
    // Answers are queued in the order the requests go out. Matches and onlookers leave without the
    // query 201130, so a query answer queued for them would be taken for that of the leave request
    // 201125.
    if (!c.match && !c.looker) app.channel.answers.push_back({1, c.query, "", ""});
    app.channel.answers.push_back({1, c.leave, "", ""});
    CGameFrameWnd frame(&app);
    ASSERT_TRUE(frame.CreateFrame("frame"));
    app.main = frame.GetSafeHwnd();
    plat::send_message(frame.GetSafeHwnd(), plat::msg::close, 0, 0);
    std::vector<uint32_t> sent;
    for (const auto& s : app.channel.sent) sent.push_back(s.id);
    EXPECT_EQ(sent, c.sent);
    if (c.call.empty())
      EXPECT_TRUE(app.calls.empty());
    else
      EXPECT_NE(std::find(app.calls.begin(), app.calls.end(), c.call), app.calls.end())
          << (app.calls.empty() ? "no call" : app.calls[0]);
    EXPECT_EQ(plat::is_window(frame.GetSafeHwnd()), !c.closes);
  }
}

TEST(LockedSplitterTest, ALockedSplitterIgnoresTheLeftPress) {
  CLockedSplitterWnd splitter;
  // The press is accepted first, which shows that the refusal below comes from the lock.
  EXPECT_TRUE(splitter.OnLButtonDown(1, 1));
  splitter.SetLocked(true);
  EXPECT_FALSE(splitter.OnLButtonDown(1, 1));
}

}  // namespace game_frame_wnd_test
