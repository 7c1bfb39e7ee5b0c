// The client base: the idle kick, the platform's requests inside their wait
// texts, the platform notices and the replay object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/replay_wnd.h"
#include "table/framework/card_table_view.h"
#include "tests/support/table_fixture.h"

namespace game_client_base_test {

// Records the platform-notice handlers it is given.
class NoticeView : public CCardTableView {
 public:
  // Each entry is the last two digits of the event id, a space and the argument as the handler saw
  // it. A test can then compare arrivals, order and values in one vector comparison.
  std::vector<std::string> calls;
  // The argument is a record's address, which differs from run to run, so it is recorded as 1 for
  // non-null and 0 for null.
  void On80000063(uintptr_t p1) override { calls.push_back("63 " + std::to_string(p1 != 0)); }
  void OnUserStateChanged(uintptr_t p1) override { calls.push_back("64 " + std::to_string(p1)); }
  void On80000070(uintptr_t p1) override { calls.push_back("70 " + std::to_string(p1)); }
};

struct ClientBaseTest : ::testing::Test {
  test::TableFixture t;
  NoticeView* view = nullptr;

  void SetUp() override {
    t.app().SeatTable(0);
    view = t.MakeView<NoticeView>();
    // Drops the lines that seating and view creation wrote, so that tests comparing the whole
    // journal start from an empty one.
    t.TakeJournal();
  }
  // The event carries the view's own id. OnEvent must answer 1 even where no handler follows, as
  // with a null text record or id 80000065.
  void Send(uint32_t id, uintptr_t p1 = 0) {
    EngineEvent e{view->GetId(), id, p1, 0};
    EXPECT_EQ(view->OnEvent(&e), 1u);
  }
  size_t QuitBoxes() {
    size_t n = 0;
    // rfind with start position 0 can match only at the beginning, so this is a prefix test that
    // adds 0 or 1.
    for (const std::string& line : t.app().journal) n += line.rfind("quit ", 0) == 0;
    return n;
  }
};

TEST_F(ClientBaseTest, IdleKickArmsOnlyInAKickRoomWithAPositiveTime) {
  struct Case {
    const char* name;
    uint32_t options;
    int32_t seconds;
    bool armed;
  };
  // 0xC0 is 0x40 and 0x80 together. With 0x40 alone, even 30 seconds must leave the kick unarmed.
  const Case cases[] = {
      {"never loaded", 0xC0, -1, false},
      {"zero seconds", 0xC0, 0, false},
      {"one option bit only", 0x40, 30, false},
      {"a kick room", 0xC0, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.app().SetRoomOptions(c.options);
    // Clears what an earlier case may have armed, so that a nonzero IdleKickAction below belongs
    // to this case.
    view->CancelIdleKick();
    view->IdleKickSeconds = c.seconds;
    view->ShowIdleKickNotice();
    EXPECT_EQ(view->IdleKickAction != 0, c.armed);
  }
}

TEST_F(ClientBaseTest, TheKickTimeComesFromTheRulesBlockOfAKickRoom) {
  // The time is in the block before the first load, so the -1 below is due to the missing options
  // and not to a missing time.
  t.app().GetTableInfoBlock()->base.kickTime = 45;
  view->LoadIdleKickTime();
  EXPECT_EQ(view->IdleKickSeconds, -1) << "no kick options";
  t.app().SetRoomOptions(0xC0);
  view->LoadIdleKickTime();
  EXPECT_EQ(view->IdleKickSeconds, 45);
}

// The clock runs as follows: armed at 0, re-armed at 1000 and now due at 3000. At 2800 there is no
// box, although the first kick would have fired at 2000. At 3200 there is one, and at 6200 still
// one.
TEST_F(ClientBaseTest, ReArmingLeavesOneQuitBoxWhichComesAfterTheWholeTime) {
  t.app().SetRoomOptions(0xC0);
  view->IdleKickSeconds = 2;
  view->ShowIdleKickNotice();
  t.scene().RunFor(1000);
  view->ShowIdleKickNotice();  // the first one is cancelled
  t.scene().RunFor(1800);
  EXPECT_EQ(QuitBoxes(), 0u) << "the second kick waits its own two seconds";
  t.scene().RunFor(400);
  EXPECT_EQ(QuitBoxes(), 1u);
  // A nonzero IdleKickAction therefore does not prove that a kick is still pending.
  EXPECT_NE(view->IdleKickAction, 0u) << "firing leaves the serial";
  t.scene().RunFor(3000);
  EXPECT_EQ(QuitBoxes(), 1u);
  EXPECT_EQ(t.app().journal.back(),
            "quit 由于您长时间没有开始游戏，系统请您离开游戏|10|48|wzf抱歉");
}

TEST_F(ClientBaseTest, PlatformRequestsRunInsideTheirWaitTexts) {
  struct Case {
    const char* name;
    void (*call)(NoticeView*);
    std::vector<std::string> journal;
  };
  // The order matters: wait text, request, hiding of the same text, and only then the result line.
  // The silver reward adds no result line when it succeeds.
  const Case cases[] = {
      {"allowance configuration", [](NoticeView* v) { v->RequestLowAllowanceConfig(7); },
       {"wait 正在获取低保配置，请稍等......", "request 214010 320",
        "wait hide 正在获取低保配置，请稍等......", "config 1  7"}},
      {"allowance", [](NoticeView* v) { v->RequestLowAllowance(1, 0); },
       {"wait 正在领取低保，请稍等......", "request 214000 104",
        "wait hide 正在领取低保，请稍等......", "grant 1  1 0 0"}},
      {"second allowance", [](NoticeView* v) { v->RequestLowAllowance2(1, 1); },
       {"wait 正在领取低保，请稍等......", "request 214001 136",
        "wait hide 正在领取低保，请稍等......", "grant 1  1 1 0"}},
      {"silver reward", [](NoticeView* v) { v->RequestSilverReward(50); },
       {"wait 正在领取银子奖励，请稍等......", "request 201303 192",
        "wait hide 正在领取银子奖励，请稍等......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The configuration answers with its record; the grants with nothing.
    t.requester().Script(214010, {1, 10, std::vector<uint8_t>(124, 1)});
    c.call(view);
    // Taking the journal also empties it for the next case. Comparing all of it catches extra
    // lines as well as missing or misplaced ones.
    EXPECT_EQ(t.TakeJournal(), c.journal);
  }
}

TEST_F(ClientBaseTest, AFailedSilverRewardShowsTheServersText) {
  t.requester().Script(201303, {0, 0, {}});
  view->RequestSilverReward(50);
  const std::vector<std::string> j = t.TakeJournal();
  // The first three lines are the wait text, the request and the hide, so the box must come
  // fourth, after the wait text is gone. The assertion also guards the index j[3].
  ASSERT_EQ(j.size(), 4u);
  EXPECT_EQ(j[3], "box request failed|10|48|wzf抱歉");
}

TEST_F(ClientBaseTest, Request201302GoesOnlyInARoomWithOptionBitTwo) {
  t.app().SetRoomOptions(0x40000);  // the start check alone
  view->Request201302();
  EXPECT_TRUE(t.requester().Sent(201302).empty());
  // The transfer event is a second way to the same request and must stay just as silent under
  // these options.
  Send(kViewEventTableTransfer);
  EXPECT_TRUE(t.requester().Sent(201302).empty());
}

TEST_F(ClientBaseTest, PlatformNoticesReachTheirHandlersAndAnEmptyTextIsIgnored) {
  // The text starts at byte 32. With the record all zero it is empty, so the first send must not
  // reach the handler.
  char record[40] = {};
  Send(kEventPlatformText, reinterpret_cast<uintptr_t>(record));
  Send(kEventPlatformText, 0);  // no record at all
  // Three bytes copy the two letters and the terminating zero.
  std::memcpy(record + 32, "hi", 3);
  Send(kEventPlatformText, reinterpret_cast<uintptr_t>(record));
  Send(kEventUserStateChanged, 9);
  Send(kEventPlatformNotice70, 3);
  Send(80000065, 1);
  // Six sends leave three entries: the empty text, the null record and id 80000065 add nothing.
  EXPECT_EQ(view->calls, (std::vector<std::string>{"63 1", "64 9", "70 3"}));
}

TEST_F(ClientBaseTest, TheReplayObjectComesOnlyWithTheRecorderOrReplayMode) {
  view->CreateReplay();
  EXPECT_EQ(view->Replay, nullptr);
  t.app().recorder_on = true;
  view->CreateReplay();
  ASSERT_NE(view->Replay, nullptr);
  CReplayWnd* first = view->Replay;
  view->CreateReplay();
  EXPECT_EQ(view->Replay, first) << "made once";
  EXPECT_EQ(first->GetMaxGap(), 5000);
  EXPECT_EQ(first->GetZ(), 10000.0);
  EXPECT_EQ(first->IsVisible(), 0u) << "shown only when replaying";
}

TEST_F(ClientBaseTest, TheAccessorsReachTheApplicationsObjects) {
  // These compare addresses, so an equal copy of an object would not pass.
  EXPECT_EQ(GetAppGameData(), t.app().GetTableState());
  EXPECT_EQ(GetAppInfoObject(), t.window());
  EXPECT_EQ(GetTableEventSequencer(), t.window()->eventSequencer);
}

}  // namespace game_client_base_test
