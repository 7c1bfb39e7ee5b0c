// The table notifications through the card-table session, on recording fakes
// of the application, the table window, the game view and its engine objects:
// one table of (id, body) and the calls, texts, boxes and events it gives,
// then the seat algorithms, the bounds on short and lying bodies, and the
// last-message words.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "net/game_client_session.h"
#include "net/game_request_client.h"
#include "net/net_log.h"
#include "platform/journal.h"
#include "platform/message_queue.h"
#include "platform/thread.h"
#include "tests/support/fake_game_app.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"

namespace table_notify_test {

using test::FakeGameApp;
using Lines = std::vector<std::string>;

// In decimal this is 287454020, the number the expected OnUserLeave lines show.
constexpr uint32_t kOwnId = 0x11223344;  // the fake's user, on chair 3
constexpr uint32_t kAlice = 100, kBob = 101;

// A body written at offsets over zeros.
struct Body {
  std::string b;
  explicit Body(size_t n = 0) : b(n, '\0') {}
  // Stores a 32-bit value lowest byte first: 501, or 0x1F5, becomes F5 01 00 00. There is no
  // bounds check, so offset + 4 must not exceed the size given to the constructor.
  Body& w(size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = char(v >> (8 * i));
    return *this;
  }
  // Overwrites in place and adds no terminator; the zeros already in the body serve as one when
  // the text ends before it does. A text running past the end makes the body longer.
  Body& s(size_t offset, const std::string& text) {
    b.replace(offset, text.size(), text);
    return *this;
  }
};

// The extra byte keeps one zero behind the text, so Text(0, "hi") is 3 bytes long, the length seen
// in the expected lines.
Body Text(size_t offset, const std::string& text) {
  return Body(offset + text.size() + 1).s(offset, text);
}

// The 20-byte head of a game message followed by extra zero bytes. body_length is independent of
// extra so that a case can lie: Header(19840342, 5, 4) is 24 bytes long but promises 20 + 5.
Body Header(uint32_t message_id, uint32_t body_length, size_t extra) {
  return Body(20 + extra).w(0, 501).w(4, kOwnId).w(8, message_id).w(16, body_length);
}

// Gives each test a table with Alice on chair 0, Bob on chair 1 and the own user on chair 3, plus
// a capture of the network log. Tests change the fake's fields directly and then send bodies
// through Run.
class TableNotify : public testing::Test {
 protected:
  void SetUp() override {
    session.SetGameApp(&app);
    app.Seat(0, kAlice, "Alice");
    app.Seat(1, kBob, "Bob", "B2");
    app.Seat(3, kOwnId, "Player");
    // Set by hand to match the three seats, because the tests check how notifications move this
    // count.
    app.seated_count = 3;
    SetLogCapture([this](std::string_view line) { net_log.emplace_back(line); });
  }
  // The capture refers to this fixture, so it must be removed before the fixture is destroyed.
  void TearDown() override { SetLogCapture(nullptr); }

  // Dispatches one notification from an exact-size heap block and returns
  // what it did: the fakes' lines, then the native boxes it showed.
  Lines Run(uint32_t id, const std::string& bytes) {
    // Both records are emptied so that the result belongs to this one notification; net_log is
    // not, and tests that count its lines over several runs clear it themselves.
    app.log.clear();
    plat::Journal::clear();
    // A vector of exactly the body's size puts the end of the allocation at the end of the body,
    // so a memory checker notices a read even one byte past it. An empty body is passed as a null
    // pointer.
    std::vector<uint8_t> block(bytes.begin(), bytes.end());
    const uint8_t* body = block.empty() ? nullptr : block.data();
    // Set before Dispatch, so the fake already knows the block's address when the session's calls
    // arrive.
    app.dispatched_body = body;
    session.Dispatch(id, body, uint32_t(block.size()));
    // The second half of a delivery, with the same arguments: it records the last-message words
    // that GetLastNotification returns.
    session.OnDispatched(id, body, uint32_t(block.size()));
    // Boxes come from a separate journal and are appended after the fakes' lines, so their place
    // in the result says nothing about when they were shown.
    Lines out = app.log;
    for (const auto& e : plat::Journal::entries(plat::JournalKind::message_box))
      out.push_back("box " + e.text + "|" + e.detail);
    return out;
  }

  // The order of these members matters: the platform is built first and destroyed last, and app
  // outlives the session that holds a pointer to it.
  test::HeadlessPlatform platform;
  FakeGameApp app;
  CGameClientSession session;
  Lines net_log;
};

// One row: a notification, the state it meets and the exact calls it must cause. An empty expected
// list means the notification must be ignored.
struct Case {
  const char* name;
  uint32_t id;
  std::string body;
  Lines expected;
  // Runs after SetUp and before the dispatch, to change the default table.
  std::function<void(FakeGameApp&)> setup = nullptr;
  size_t log_lines = 0;  // net log lines the case leaves
};

// googletest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kBoard = "|16777215|16";

// Rows that share an id vary one condition at a time. For 211010 the user is at offset 0, the
// chair at 4, the table at 28 and a flag at 32; the rows with table 18 or chair 2 differ from the
// accepted one in that field alone and must do nothing. Times in 211137 are hours * 100 + minutes,
// so 830 shows as 8 hours 30, with the starts from offset 28 and the ends from 60.
std::vector<Case> Cases() {
  const std::string exit_record(84, '\x05');
  // A 64-byte head with the seat count 1 at offset 8, one seat of 136 bytes and 8 trailing bytes:
  // 208 in total, the length the expected line shows.
  const std::string seat_entry = Body(64 + 136 + 8).w(8, 1).b;
  return {
      {"server text to view then host", 60031, Text(0, "hi").b,
       {"view 80000070 body 3", "host 80000070 body 3"}},
      {"a call of the own user rings", 201200, Body(20).w(0, kAlice).w(16, kOwnId).b,
       {"app ShowSystemText  Alice呼叫 <c=32768>Player\n", "wnd PlaySound SndAhoo|1|0"}},
      {"a call of another user shows only", 201200, Body(20).w(0, kOwnId).w(16, kBob).b,
       {"app ShowSystemText  Player呼叫 <c=32768>Bob[B2]\n"}},
      {"exit text to the host", 201210, Text(0, "x").b, {"host 80000058 body 2"}},
      {"exit request box", 201212, exit_record, {"wnd ShowExitRequestBox 84"}},
      {"exit request refused", 201213, Body(24).w(0, kAlice).w(16, kOwnId).b,
       {"app ShowSystemText  <c=2906200>Alice拒绝Player的退出请求 \r\n", "app ClearExitRequest"}},
      {"exit request granted", 201213, Body(24).w(0, kAlice).w(16, kBob).w(20, 1).b,
       {"app ShowSystemText  <c=2906200>Alice答应Bob的退出请求 \r\n"}},
      {"plain box", 210530, Text(0, "bye").b, {"box bye|错误"}},
      {"player left: the connection ends", 211000, "",
       {"app ClearCloseFlag", "app ShowWaitText -|0", "app CloseConnection"}},
      {"another player leaves the table", 211010, Body(36).w(0, kBob).w(4, 1).w(28, 17).b,
       {"wnd OnUserLeave user 101"}},
      {"the own leave agreed", 211010, Body(36).w(0, kOwnId).w(4, 3).w(28, 17).w(32, 1).b,
       {"app ShowMsgBox2 其他玩家同意您退出游戏！|10|48|wzf胜利", "wnd OnUserLeave user 287454020"}},
      {"the own leave with flag 0 empties the seat silently", 211010,
       Body(36).w(0, kOwnId).w(4, 3).w(28, 17).b, {"wnd OnUserLeave user 287454020"}},
      {"the watched player leaves", 211010, Body(36).w(0, 103).w(4, 3).w(28, 17).b,
       {"app ShowMsgBox2 Carl 已经离开，旁观结束。|10|112|wzf抱歉", "wnd OnUserLeave user 103"},
       [](FakeGameApp& a) {
         // While watching, chair 3 holds the watched player instead of the own user, so Carl's
         // leave from it ends the watching.
         a.looker = true;
         a.Seat(3, 103, "Carl");
       }},
      {"no leave while a game runs", 211010, Body(36).w(0, kBob).w(4, 1).w(28, 17).b, {},
       [](FakeGameApp& a) { a.playing = true; }},
      {"a leave while playing where the room allows it", 211010,
       Body(36).w(0, kBob).w(4, 1).w(28, 17).b, {"wnd OnUserLeave user 101"},
       [](FakeGameApp& a) {
         // A running game alone blocks the leave, as the row before shows; the room option lifts
         // that block.
         a.playing = true;
         a.room_options = kRoomOptionSeatsWhilePlaying;
       }},
      {"a leave from another table", 211010, Body(36).w(0, kBob).w(4, 1).w(28, 18).b, {}},
      {"a leave from another chair", 211010, Body(36).w(0, kBob).w(4, 2).w(28, 17).b, {}},
      {"a leave of an onlooker", 211010, Body(36).w(0, 300).w(4, 2).w(28, 17).b, {},
       [](FakeGameApp& a) { a.Looker(0, 300, "Lou", 2); }},
      {"a user sits down", 211011, Body(120).w(0, 1).w(0, 200).w(12, 17).w(16, 2).s(36, "Dan").b,
       {"app UnpackUserRecord", "wnd OnUserEnter user 200"}},
      {"a count of 0 seats nobody", 211011, Body(120).w(16, 2).b, {}},
      {"an onlooker leaves", 211020, Body(4).w(0, 300).b, {"wnd OnLookerLeave user 300"},
       [](FakeGameApp& a) { a.Looker(0, 300, "Lou", 2); }},
      {"an unknown onlooker leaves", 211020, Body(4).w(0, 999).b, {}},
      {"hall value without a hall", 211025, Body(4).w(0, 5).b, {}},
      {"user list", 211030, Body(20 + 52).w(0, 1).w(20, kAlice).b, {}},
      {"random table", 211028, seat_entry,
       {"app RebuildSeatsByUserId 208", "wnd OnRandomTable"}},
      {"silver too low", 211110, Body(4).w(0, kAlice).b,
       {"app ShowMsgBox2 Alice的银子不够了，这一桌游戏结束。|5|65|-"}},
      {"silver too low of an unknown user", 211110, Body(4).w(0, 999).b, {}},
      {"silver too low without a main window", 211110, Body(4).w(0, kAlice).b, {},
       [](FakeGameApp& a) { a.has_main_window = false; }},
      {"player not seated", 211120, "", {"app ShowMsgBox2 有玩家未入座，游戏结束。|5|1|-"}},
      {"score too low", 211130, Body(4).w(0, kBob).b,
       {"app ShowMsgBox2 Bob的积分不够了，这一桌游戏结束。|5|65|-"}},
      {"score over limit", 211132, Body(4).w(0, kAlice).b,
       {"app ShowMsgBox2 Alice的积分超出限制，这一桌游戏结束。|5|65|-"}},
      {"user bout limit", 211134, Body(16).w(0, kAlice).w(12, 12).b,
       {"app ShowMsgBox2 Alice的总局数超出限制(12局)，这一桌游戏结束。|30|65|-"}},
      {"table bout limit", 211136, Body(12).w(8, 9).b,
       {"app ShowMsgBox2 这一桌的局数超出限制(9局)，游戏结束。|30|1|-"}},
      {"open hours", 211137, Body(92).w(8, 2).w(28, 830).w(32, 1900).w(60, 1130).w(64, 2330).b,
       {"app ShowMsgBox2 已超出限定时间，不能继续游戏。下列时间段开放：\r\n\r\n"
        "8点30分 ~ 11点30分\r\n19点00分 ~ 23点30分\r\n|60|1|-"}},
      {"open hours without windows", 211137, Body(12).b,
       {"app ShowMsgBox2 已超出限定时间，不能继续游戏。|60|1|-"}},
      {"text notice", 211138, Text(8, "<c=255>note").b,
       {"app ShowMsgBox2 <c=255>note|60|1|-"}},
      {"snapshot", 211150, Body(40).b,
       {"app LoadTableSnapshot 40", "wnd ShowMatchRound", "app SetGamePlaying"}},
      {"a snapshot that does not load", 211150, Body(40).b, {"app LoadTableSnapshot 40"},
       [](FakeGameApp& a) { a.snapshot_loads = false; }},
      {"standings", 211170, Body(24 + 64).w(4, 1).w(24, kAlice).w(28, 7).w(32, 8).w(36, 9).b,
       {"app SetChairInfoValues 100 7 8 9", "app UpdateMatchRanking"}},
      {"match end", 211190, Body(40).b,
       {"app SetMatchStateCode 600", "host 80000026 0 40", "wnd ScheduleMatchEnd 40"}},
      {"match result", 211191, Body(224).b, {"wnd ScheduleMatchResult 224"}},
      {"match begin", 211199, Body(8).b, {"app SetMatchStateCode 500", "wnd OnMatchBegin 8"}},
      {"chat to the host", 211200, Text(0, "#嗯哈").b, {"host 80000059 body 6"}},
      {"system cancel", 211201, "", {"wnd ShowSystemCancel"}},
      {"211202 does nothing", 211202, "", {}},
      {"signed up", 211203, "", {"wnd OnSignUpOk"}},
      {"withdrawn", 211204, "", {"wnd OnWithdrawn"}},
      {"sign-up failed, empty", 211205, Body(17).b,
       {"wnd ShowMessageBoard 报名失败,请重试!" + kBoard}},
      {"sign-up failed, abc", 211205, Text(16, "abc").b, {"wnd ShowMessageBoard abc" + kBoard}},
      {"withdraw failed", 211206, Body(17).b, {"wnd ShowMessageBoard 退赛失败,请重试!" + kBoard}},
      {"out count full", 211210, Body(12).w(8, 3).b,
       {"app ShowSystemText  <z=tv系统通知><c=255,s=240> 出局人数已满，本局结束后将等待其他桌结束确定前3名晋级者。\r\n"}},
      {"tables left", 211220, Body(8).b, {"wnd ShowTablesLeft 8"}},
      {"game timeout", 211230, "", {"app ShowSystemText  <z=tv系统通知>#r 游戏超时，本局结束!\r\n"}},
      {"match players", 211241, Body(160).b, {"wnd RefreshMatchPlayers 160"}},
      {"match value", 211242, Body(12).w(8, 77).b, {"view 80000028 77 12", "host 80000028 77 12"}},
      {"message board", 211243, Text(24, "wait").b, {"wnd ShowMessageBoard wait" + kBoard}},
      {"match notice copied for the host", 211400, Text(32, "Round 2").b,
       {"app SetMatchNotice Round 2", "host 80000060 \"Round 2\" 7"}},
      {"match result box", 211410, Text(32, "T|B").b,
       {"app ShowMsgBox3 T|B|1|60|1|-|查看成绩|退出"}},
      {"match result without a bar", 211410, Text(32, "all").b,
       {"app ShowMsgBox3 |all|1|60|1|-|查看成绩|退出"}},
      // A text that is no text (random bytes, control characters, a lead
      // byte without its trail) shows no box and keeps the connection.
      {"match result of random bytes", 211410,
       std::string(32, '\0') + "\xff\x13\x9c\x02\xd1|\x7f\x81\x20", {}, nullptr, 1},
      {"match result with a control character", 211410, Text(32, "T|\x1b[2J").b, {}, nullptr, 1},
      {"match result cut in a character", 211410, Text(32, "T|\xb0").b, {}, nullptr, 1},
      {"match result on lines", 211410, Text(32, "T|a\r\nb\tc").b,
       {"app ShowMsgBox3 T|a\r\nb\tc|1|60|1|-|查看成绩|退出"}},
      {"user state changed", 211430, Body(12).b,
       {"app OnUserStateChanged 12", "view 80000064 body 12", "host 80000064 body 12"}},
      {"user state unchanged", 211430, Body(12).b, {"app OnUserStateChanged 12"},
       [](FakeGameApp& a) { a.state_changes = false; }},
      {"user flag changed", 211440, Body(12).b,
       {"app SetUserFlagBit0 12", "view 80000065 body 12", "host 80000065 body 12"}},
      {"single result", 211510, Body(64).b, {"app ApplySingleUserResult 64"}},
      {"silver changed", 211600, Body(20).b, {"app OnUserSilverChanged 20"}},
      {"table changed", 211700, Body(68).b, {"app RebuildSeatsFromTable 68", "wnd OnTableChanged"}},
      {"change table hint", 211800, Body(12).w(0, kOwnId).w(4, 3).w(8, 4).b,
       {"app ShowMsgBox2 您已经连续4局未参与本桌游戏了，请您换张桌子！|5|1|-"}},
      {"change table hint for another user", 211800, Body(12).w(0, kBob).w(4, 1).w(8, 4).b, {}},
      {"change table hint while watching", 211800, Body(12).w(0, kOwnId).w(4, 3).w(8, 4).b, {},
       [](FakeGameApp& a) { a.looker = true; }},
      {"211900 host first", 211900, Body(8).b, {"host 80000061 body 8", "view 80000061 body 8"}},
      {"names changed", 211910, Body(312).b, {"app OnUserNamesChanged 312"}},
      {"211920 to the view", 211920, Body(8).b, {"view 80000063 body 8"}},
      {"214100", 214100, Body(4).b, {"view 80000066 body 4", "host 80000066 body 4"}},
      {"214101", 214101, Body(4).b, {"view 80000067 body 4", "host 80000067 body 4"}},
      {"214102", 214102, Body(4).b, {"view 80000068 body 4", "host 80000068 body 4"}},
      {"214103", 214103, Body(4).b, {"view 80000069 body 4", "host 80000069 body 4"}},
      // The card-table session's own.
      {"ready", 201160, Body(16).w(12, 4).b, {"app MarkChairReady 4", "game OnGameStarted 4"}},
      {"offline", 211240, Body(4).w(0, kBob).b, {"game OnPlayerOffline 101"}},
      {"211300 between games", 211300, "", {"game On211300"}},
      {"211300 while a game runs", 211300, "", {}, [](FakeGameApp& a) { a.playing = true; }},
      {"bid", 221165, Body(8).b, {"game On221165 8"}},
      {"bid end", 221168, Body(8).b, {"app SetPhaseFlags 257", "game On221168 8"}},
      {"throw", 221170, Body(8).b, {"game OnPlayerThrow 8"}},
      {"pass", 223100, Body(8).b, {"game OnPlayerPass 8"}},
      {"game message", 229500, Header(19840342, 4, 4).b, {"game OnGameMessage 24"}},
      {"game message promising more than came", 229500, Header(19840342, 5, 4).b, {}, nullptr, 1},
      {"look-on ask", 229550, Body(4).w(0, kAlice).b, {"game OnLookOnRequest 4"}},
      {"look-on ask rejected by the setting", 229550, Body(4).w(0, kAlice).b, {},
       [](FakeGameApp& a) { a.reject_look_on = true; }},
      {"look-on ask from a marked user", 229550, Body(4).w(0, kAlice).b, {},
       [](FakeGameApp& a) { WriteU32(a.seats[0].data() + 164, 1); }},
      {"look-on answer", 229570, Body(8).b, {"game OnLookOnPermission 8"}},
      {"229580", 229580, Body(8).b, {"game On229580 8"}},
      {"unknown id", 123456, Body(8).b, {}},
  };
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class EachNotification : public TableNotify, public testing::WithParamInterface<Case> {};

TEST_P(EachNotification, GivesItsCalls) {
  const Case& c = GetParam();
  if (c.setup) c.setup(app);
  EXPECT_EQ(Run(c.id, c.body), c.expected);
  // Tells two kinds of silence apart: a notification that does not apply leaves no log line, while
  // a malformed one leaves exactly one.
  EXPECT_EQ(net_log.size(), c.log_lines);
}

INSTANTIATE_TEST_SUITE_P(Table, EachNotification, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           // Test names must be unique and made of letters, digits and
                           // underscores. The index gives the first, the replacement below the
                           // second: row 0 becomes 0_server_text_to_view_then_host.
                           std::string name = std::to_string(info.index) + "_";
                           // The cast matters because isalnum is undefined for negative values,
                           // which a plain char can hold.
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Every id the session knows, each one byte short of what its handler reads
// and empty: a short body is dropped with one log line and touches nothing.
TEST_F(TableNotify, ShortBodiesAreDroppedWithOneLogLine) {
  // The ids come from the table above, where a negative minimum marks an id the session does not
  // know, such as 123456.
  std::set<uint32_t> ids;
  for (const Case& c : Cases())
    if (CGameClientSession::MinimumBodyLength(c.id) >= 0) ids.insert(c.id);
  // Guards the table's coverage: a row for a newly known id changes this number, and with it the
  // number of seeds in the corpus test at the end.
  EXPECT_EQ(ids.size(), 65u);
  const std::vector<uint8_t> seats_before = app.seats[1];
  for (uint32_t id : ids) {
    SCOPED_TRACE(id);
    const int64_t min = CGameClientSession::MinimumBodyLength(id);
    // With a minimum of 0 no shorter body exists, and the empty one is valid, so there is nothing
    // to be dropped or logged.
    if (min == 0) {
      Run(id, "");  // reads nothing past the empty body (the sanitizers watch)
      continue;
    }
    net_log.clear();
    // The bytes are 1 rather than 0, so that a handler which went on regardless would find nonzero
    // counts and ids to act on.
    EXPECT_EQ(Run(id, std::string(size_t(min - 1), '\x01')), Lines{});
    EXPECT_EQ(net_log.size(), 1u);
    net_log.clear();
    // The same id once more with a null pointer and length 0; the log is cleared in between so
    // that each drop is counted alone.
    EXPECT_EQ(Run(id, ""), Lines{});
    EXPECT_EQ(net_log.size(), 1u);
  }
  EXPECT_EQ(app.seats[1], seats_before);
  EXPECT_EQ(app.seated_count, 3u);
}

TEST_F(TableNotify, ChairsOutsideTheTableAreIgnored) {
  // The table has chairs 0 to 5. 0xFFFFFFFF stands for the values that turn negative when read as
  // signed and would slip past a check against the upper bound alone.
  for (uint32_t chair : {0xFFFFFFFFu, 6u, 7u, 8u, 255u}) {
    SCOPED_TRACE(chair);
    EXPECT_EQ(Run(211010, Body(36).w(0, kBob).w(4, chair).w(28, 17).b), Lines{});
    EXPECT_EQ(Run(211011, Body(120).w(0, 1).w(16, chair).b), Lines{});
    EXPECT_EQ(Run(211800, Body(12).w(0, kOwnId).w(4, chair).w(8, 1).b), Lines{});
    EXPECT_EQ(Run(201160, Body(16).w(12, chair).b), Lines{});
  }
  EXPECT_EQ(app.seated_count, 3u);
}

TEST_F(TableNotify, LeavingEmptiesTheSeatAndCountsDown) {
  Run(211010, Body(36).w(0, kBob).w(4, 1).w(28, 17).b);
  // The whole record is zeroed, not just the user id, so nothing of the old player remains for the
  // next one.
  EXPECT_EQ(app.seats[1], std::vector<uint8_t>(kUserRecordBytes, 0));
  EXPECT_EQ(app.seated_count, 2u);
  EXPECT_EQ(app.FindUser(kBob), nullptr);
  // The own chair, let go with flag 0: no box, the seat empties all the same.
  EXPECT_EQ(Run(211010, Body(36).w(0, kOwnId).w(4, 3).w(28, 17).b),
            Lines{"wnd OnUserLeave user 287454020"});
  EXPECT_EQ(app.seats[3], std::vector<uint8_t>(kUserRecordBytes, 0));
  EXPECT_EQ(app.seated_count, 1u);
  // The count stops at 0.
  app.seated_count = 0;
  // The count was set to 0 by hand while Alice still sits on chair 0, so this leave is accepted
  // with nothing left to subtract.
  Run(211010, Body(36).w(0, kAlice).w(4, 0).w(28, 17).b);
  EXPECT_EQ(app.seated_count, 0u);
}

TEST_F(TableNotify, SittingDownFillsTheSeatAndCountsUpToTheTable) {
  // The same kind of record as in the table above: 200 at offset 0, table 17 at offset 12, chair 2
  // at offset 16 and the name at offset 36.
  const std::string record = Body(120).w(0, 1).w(0, 200).w(12, 17).w(16, 2).s(36, "Dan").b;
  Run(211011, record);
  // The first word of a seat record is the user's id, so this shows that the record landed on
  // chair 2.
  EXPECT_EQ(ReadU32(app.seats[2].data()), 200u);
  EXPECT_EQ(app.GetChairDisplayName(2), "Dan");
  EXPECT_EQ(app.seated_count, 4u);
  // A taken chair is replaced without counting; a full table stays at 6.
  Run(211011, record);
  EXPECT_EQ(app.seated_count, 4u);
  app.seated_count = 6;
  // Chair 4 is empty, so this would count up were it not for the limit; the 6 was set by hand.
  Run(211011, Body(120).w(0, 5).w(12, 17).w(16, 4).b);
  EXPECT_EQ(app.seated_count, 6u);
}

TEST_F(TableNotify, UserInfoListUpdatesKnownUsersWithinTheBody) {
  // A 20-byte head and two entries of 52 bytes, which therefore start at offsets 20 and 72.
  Body list(20 + 2 * 52);
  list.w(0, 3);  // claims three entries, two fit
  // Within an entry the values lie at 8, 12 and 16 and the level name at 20. They end up at 104,
  // 80, 84 and 88 of the user's record, a different order from the one they arrive in.
  list.w(20, kAlice).w(28, 1500).w(32, 800).w(36, 4).s(40, "1234567890123456789");
  // User 999 is not at the table, so this entry must be passed over without harm.
  list.w(72, 999).w(80, 1);
  Run(211030, list.b);
  const uint8_t* alice = app.FindUser(kAlice);
  EXPECT_EQ(ReadU32(alice + 104), 1500u);
  EXPECT_EQ(ReadU32(alice + 80), 800u);
  EXPECT_EQ(ReadU32(alice + 84), 4u);
  // The level name is cut to its 16-byte field, on a character boundary.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(alice + 88)), "123456789012345");
  // Eight two-byte characters fill 16 bytes, but one byte is kept for the terminator. Cutting at
  // 15 would split the eighth character, so seven of them, 14 bytes, remain.
  Run(211030, Body(20 + 52).w(0, 1).w(20, kBob).s(40, "\xB8\xDF\xB8\xDF\xB8\xDF\xB8\xDF\xB8\xDF\xB8\xDF\xB8\xDF\xB8\xDF").b);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(app.FindUser(kBob) + 88)),
            "\xB8\xDF\xB8\xDF\xB8\xDF\xB8\xDF\xB8\xDF\xB8\xDF\xB8\xDF");
}

TEST_F(TableNotify, StandingsAreCappedByTheBlockAndTheBody) {
  // 150 records claimed, 101 present: 100 are taken and the head says so.
  Body standings(24 + 101 * 64);
  standings.w(0, 9).w(4, 150);
  // The ids run from 1000 to 1100, which makes the last accepted record recognizable: index 99 is
  // 1099, and 1100 must not appear.
  for (uint32_t i = 0; i < 101; ++i) standings.w(24 + 64 * i, 1000 + i);
  const Lines lines = Run(211170, standings.b);
  // One line for each of the 100 records and one for the ranking update.
  EXPECT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines[99], "app SetChairInfoValues 1099 0 0 0");
  EXPECT_EQ(ReadU32(app.match_block.data()), 9u);
  // The stored count is the number of records copied, not the 150 claimed; a later reader of the
  // block that trusted the claim would run past the records.
  EXPECT_EQ(ReadU32(app.match_block.data() + 4), 100u);
  // Two claimed, one present.
  EXPECT_EQ(Run(211170, Body(24 + 64).w(4, 2).w(24, 7).b).size(), 2u);
  // Here the body is the limit: one record was present, so the claimed 2 becomes 1.
  EXPECT_EQ(ReadU32(app.match_block.data() + 4), 1u);
}

TEST_F(TableNotify, OpenHoursShowAtMostEightWindows) {
  Body hours(92);
  // Twelve windows are claimed, but the starts fill offsets 28 to 59 and the ends 60 to 91, room
  // for eight of each. A ninth start would be read from the first end.
  hours.w(8, 12);
  for (uint32_t i = 0; i < 8; ++i) hours.w(28 + 4 * i, 800 + i).w(60 + 4 * i, 900 + i);
  const Lines lines = Run(211137, hours.b);
  ASSERT_EQ(lines.size(), 1u);
  // The eighth window, 807 to 907, must be directly followed by the end of the text, which rules
  // out a ninth.
  EXPECT_NE(lines[0].find("8点07分 ~ 9点07分\r\n|60"), std::string::npos) << lines[0];
  // A shorter body bounds the windows: two ends fit in 68 bytes.
  const Lines short_lines = Run(211137, Body(68).w(8, 5).w(28, 100).w(32, 200).w(60, 300).b);
  // The ends begin at offset 60, so 68 bytes hold (68 - 60) / 4 = 2 of them and three of the five
  // claimed windows are dropped. The second end was left at zero and shows as 0 hours 00.
  ASSERT_EQ(short_lines.size(), 1u);
  EXPECT_NE(short_lines[0].find("1点00分 ~ 3点00分\r\n2点00分 ~ 0点00分\r\n|60"), std::string::npos);
}

TEST_F(TableNotify, TextsStopAtTheBodysEnd) {
  // Four letters at offset 8 fill the 12 bytes completely, leaving no terminator, so the length
  // must stop the read. The two bodies below end the same way.
  EXPECT_EQ(Run(211138, Body(12).s(8, "abcd").b), Lines{"app ShowMsgBox2 abcd|60|1|-"});
  EXPECT_EQ(Run(211205, Body(18).s(16, "xy").b), Lines{"wnd ShowMessageBoard xy" + kBoard});
  EXPECT_EQ(Run(210530, "no end"), Lines{"box no end|错误"});
}

// Copies the block that follows the seats in a 211028 body, so that the test can look at it after
// the dispatch.
class RandomTableSession : public CGameClientSession {
 public:
  std::string block;
  void OnRandomTableData(const uint8_t* b, uint32_t n) override {
    block.assign(reinterpret_cast<const char*>(b), n);
  }
};

TEST_F(TableNotify, RandomTableHandsOnTheTrailingBlockOnlyWhenTheSeatsFit) {
  RandomTableSession random;
  random.SetGameApp(&app);
  // 64 + 2 * 136 = 336 bytes of head and seats, then 4 bytes of tail: 340 in total.
  std::string body = Body(64 + 2 * 136).w(8, 2).b + "tail";
  random.Dispatch(211028, reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size()));
  EXPECT_EQ(random.block, "tail");
  EXPECT_EQ(app.log, (Lines{"app RebuildSeatsByUserId 340", "wnd OnRandomTable"}));

  app.log.clear();
  // A marker that an unwanted call would overwrite, even a call with an empty block.
  random.block = "unchanged";
  // A million seats would take 136,000,000 bytes where 200 are present. The whole notification
  // must be dropped before the seats are rebuilt, not cut down to the one seat that fits.
  body = Body(64 + 136).w(8, 1000000).b;
  random.Dispatch(211028, reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size()));
  EXPECT_EQ(random.block, "unchanged");
  EXPECT_EQ(app.log, Lines{});
  // Counted over both dispatches, so it also shows that the good body was accepted without a log
  // line.
  EXPECT_EQ(net_log.size(), 1u);
}

TEST_F(TableNotify, HallValueIsPostedToTheHall) {
  app.hall_wnd = 0x7001;
  plat::ensure_queue();
  // Binds the hall's window to this thread's queue, so the posted message can be picked up here.
  // The case without a hall is a row of the table.
  plat::bind_window_queue(app.hall_wnd, plat::current_thread_id());
  Run(211025, Body(4).w(0, 42).b);
  plat::Msg msg;
  ASSERT_TRUE(plat::peek_message(msg));
  EXPECT_EQ(msg.hwnd, 0x7001u);
  EXPECT_EQ(msg.id, 0x9107u);
  // The message names the main window as its sender and carries the value 42 as its second
  // parameter.
  EXPECT_EQ(msg.wparam, app.main_wnd);
  EXPECT_EQ(msg.lparam, 42u);
  // Undoes the binding, so that the window number does not stay tied to this thread after the
  // test.
  plat::unbind_window_queue(app.hall_wnd);
}

TEST_F(TableNotify, MissingViewHostAndWindowAreSkipped) {
  // The three are switched off together, and the rows run without their setups; the loop below
  // checks survival, not results.
  app.has_view = app.has_host = app.has_table_wnd = false;
  for (const Case& c : Cases()) Run(c.id, c.body);  // nothing to call, nothing breaks
  app.has_host = true;
  // With the host back and the view and window still missing, the host must get its call: one
  // absent receiver may not stop the others.
  EXPECT_EQ(Run(211400, Text(32, "n").b), (Lines{"app SetMatchNotice n", "host 80000060 \"n\" 1"}));
}

// A name written as markup, in every id of this handler that names a user:
// chat lines get it escaped; boxes get it as it is, with the plain-text style.
TEST_F(TableNotify, NamesInMarkupShowLiterally) {
  // Combines a tag, the escape character itself, a line break and a lead byte without its trail.
  app.Seat(0, kAlice, "<c=255>#r\n\x81");
  // In chat '#' is the escape character, so '<', '>' and '#' each get one in front. The line break
  // and the cut character together leave a single space.
  EXPECT_EQ(Run(201200, Body(20).w(0, kAlice).w(16, kBob).b),
            Lines{"app ShowSystemText  #<c=255#>##r 呼叫 <c=32768>Bob[B2]\n"});
  EXPECT_EQ(Run(201213, Body(24).w(0, kAlice).w(16, kBob).w(20, 1).b),
            Lines{"app ShowSystemText  <c=2906200>#<c=255#>##r 答应Bob的退出请求 \r\n"});
  app.Seat(0, kAlice, "<size=40>大");
  // Boxes keep the name as written and add 64 to the style number to have it shown as plain text:
  // 65 here against 1 for a box that names nobody, and 112 against 48 in the leave rows of the
  // table.
  const char* const box = "app ShowMsgBox2 <size=40>大";
  EXPECT_EQ(Run(211110, Body(4).w(0, kAlice).b),
            Lines{std::string(box) + "的银子不够了，这一桌游戏结束。|5|65|-"});
  EXPECT_EQ(Run(211130, Body(4).w(0, kAlice).b),
            Lines{std::string(box) + "的积分不够了，这一桌游戏结束。|5|65|-"});
  EXPECT_EQ(Run(211132, Body(4).w(0, kAlice).b),
            Lines{std::string(box) + "的积分超出限制，这一桌游戏结束。|5|65|-"});
  EXPECT_EQ(Run(211134, Body(16).w(0, kAlice).w(12, 3).b),
            Lines{std::string(box) + "的总局数超出限制(3局)，这一桌游戏结束。|30|65|-"});
}

TEST_F(TableNotify, LastMessageWords) {
  // Moves the clock off its starting value, so that a tick that was not recorded cannot pass by
  // chance.
  platform.clock().advance(250);
  const uint32_t tick = plat::Clock::tick_ms();
  Run(229500, Header(19840342, 0, 0).b);
  uint32_t words[4];
  session.GetLastNotification(words);
  EXPECT_EQ(words[0], 229500u);
  EXPECT_EQ(words[1], 19840342u);
  // The four words are the notification id, the game message id, the body length and the tick.
  EXPECT_EQ(words[2], 20u);
  EXPECT_EQ(words[3], tick);
  Run(211200, Text(0, "chat").b);
  session.GetLastNotification(words);
  EXPECT_EQ(words[0], 211200u);
  // Chat has no game message id, so the word must return to 0 instead of keeping 19840342 from the
  // notification before.
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], 5u);
  // The base dispatcher never fills the game message id.
  CTableNotifyHandler base;
  const std::string header = Header(19840342, 0, 0).b;
  // Calls OnDispatched directly on a handler with no application set; the same header that gave
  // 19840342 through the session must leave 0 here.
  base.OnDispatched(229500, reinterpret_cast<const uint8_t*>(header.data()), 20);
  base.GetLastNotification(words);
  EXPECT_EQ(words[1], 0u);
}

TEST_F(TableNotify, ReplayRecorderIsFedOnlyWhenItsGateIsOnOutsideReplays) {
  app.recorder_on = true;
  // The recorder's line comes last, after the notification's own calls, and carries the id and the
  // length of the body.
  EXPECT_EQ(Run(211242, Body(12).w(8, 1).b),
            (Lines{"view 80000028 1 12", "host 80000028 1 12", "game FeedReplayRecorder 211242 12"}));
  EXPECT_EQ(Run(201160, Body(16).w(12, 2).b),
            (Lines{"app MarkChairReady 2", "game OnGameStarted 2", "game FeedReplayRecorder 201160 16"}));
  app.replay_mode = true;
  // 211202 makes no calls of its own, so a line here could come only from the recorder. The gate
  // is still on, which leaves replay mode as the reason for silence.
  EXPECT_EQ(Run(211202, ""), Lines{});
  app.replay_mode = false;
  app.recorder_on = false;
  // Now the reverse: outside a replay, the gate being off must be enough to stop the recorder.
  EXPECT_EQ(Run(211202, ""), Lines{});
}

// The fuzz seeds: the first (good) body of each id in the table above, with
// its setup.  Written when TAVREL_WRITE_CORPUS names a folder; otherwise
// checked against the stored ones.  Layout: [id][setup bits][body].
TEST(TableNotifyCorpus, FuzzSeedsAreTheTablesBodies) {
  std::vector<std::pair<std::string, std::string>> seeds;
  std::set<uint32_t> seen;
  for (const Case& c : Cases()) {
    // An unknown id is skipped before it reaches the set; insert reports false for an id already
    // seen, which keeps the first row.
    if (CGameClientSession::MinimumBodyLength(c.id) < 0 || !seen.insert(c.id).second) continue;
    std::string seed;
    // The id goes in lowest byte first, followed by one zero byte. 211202 is 0x33902, so with its
    // empty body the seed is 02 39 03 00 00.
    for (int i = 0; i < 4; ++i) seed += char(c.id >> (8 * i));
    seed += '\0';
    seeds.emplace_back(std::to_string(c.id), seed + c.body);
  }
  ASSERT_EQ(seeds.size(), 65u);
  // Writing does not replace the check: the comparison below still runs, so new seeds written
  // elsewhere than the corpus folder leave the test failing until they are stored there.
  if (const char* write_to = std::getenv("TAVREL_WRITE_CORPUS")) {
    for (const auto& [name, bytes] : seeds) test::write_text(std::string(write_to) + "/" + name, bytes);
  }
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  // Changing the first body of an id in the table therefore also requires writing its seed again.
  for (const auto& [name, bytes] : seeds)
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/table_notify/" + name), bytes)
        << name;
}

}  // namespace table_notify_test
