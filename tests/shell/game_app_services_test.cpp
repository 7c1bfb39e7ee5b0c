// The application's services: values from the ini files, the web sign and
// signed addresses, the prompts, the enter and match replies, texts and
// boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/bus.h"
#include "platform/deadline.h"
#include "platform/event.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "shell/advert_html_ctrl.h"
#include "shell/game_frame_wnd.h"
#include "shell/hall_cipher.h"
#include "tests/support/card_test_app.h"
#include "tests/support/hall_stub.h"
#include "tests/support/headless_platform.h"
#include "tests/support/slow_opener.h"
#include "tests/support/temp_folder.h"

namespace game_app_services_test {

using Bytes = std::vector<uint8_t>;

Bytes Words(std::initializer_list<int32_t> values) {
  Bytes out;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  return out;
}

class AppServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<test::CardTestApp>();
    app->AttachTableWnd(&app->table);
  }
  // A fresh application after the ini files changed.
  void Remake() {
    app = std::make_unique<test::CardTestApp>();
    app->AttachTableWnd(&app->table);
  }
  void WriteIni(const char* section, const char* key, const char* value) {
    ASSERT_TRUE(plat::write_profile_string(section, key, value,
                                           plat::folders().program + "vrsk.ini"));
  }

  test::HeadlessPlatform platform;
  std::unique_ptr<test::CardTestApp> app;
};

TEST_F(AppServicesTest, IniValuesAndSkinColours) {
  EXPECT_FALSE(app->IsMatchMode());
  EXPECT_EQ(app->GetSkinIniPath(), "");
  EXPECT_EQ(app->GetAdvHeaderColor(), 0x355808u);
  EXPECT_EQ(app->GetAdvBkColor(), 0xE5F1E1u);
  EXPECT_EQ(app->GetAdvGridColor(), 0xD9E6D8u);

  const std::string skin = plat::folders().program + "skins/skin.ini";
  test::write_text(skin, "[CommColors]\r\nAdvHeader=1 2 3\r\nTitleText=255\r\n");
  WriteIni("Test", "IsMatch", "1");
  Remake();
  EXPECT_TRUE(app->IsMatchMode());
  EXPECT_EQ(app->GetSkinIniPath(), plat::folders().program + "skins\\skin.ini");
  EXPECT_EQ(app->GetAdvHeaderColor(), 0x030201u);
  EXPECT_EQ(app->GetTitleTextColor(), 0xFFFFFFu);
  EXPECT_EQ(app->GetAdvBkColor(), 0xE5F1E1u);

  // [SKIN] Path wins when its file exists.
  const std::string other = plat::folders().program + "other.ini";
  test::write_text(other, "[CommColors]\nAdvText=9 9 9\n");
  WriteIni("SKIN", "Path", other.c_str());
  Remake();
  EXPECT_EQ(app->GetSkinIniPath(), other);
  EXPECT_EQ(app->GetAdvTextColor(), 0x090909u);
}

TEST_F(AppServicesTest, PathsAndAddresses) {
  ASSERT_TRUE(plat::write_profile_string("SYSTEM", "ExePath", "/opt/hall/bin/hall", "qmtr.ini"));
  app->SetOwnUser(5000, 2);
  app->GetCommandLine().gameKind = 7;
  std::strcpy(app->GetRoomInfo().webHost, "web.example");
  const std::string program = plat::folders().program;
  EXPECT_EQ(app->GetIniPath(), program + "vrsk.ini");
  EXPECT_EQ(app->GetHallIniPath(), "/opt/hall/bin/RaziZudu.ini");
  EXPECT_EQ(app->GetPortraitDir(), "/opt/hall/bin/Share\\Image\\portrait\\");
  EXPECT_EQ(app->GetCharacterDir(3), "/opt/hall/bin/Share\\Image\\Character\\3\\");
  EXPECT_EQ(app->GetUserDataPath(), "/opt/hall/bin/users\\5000.dat");
  EXPECT_EQ(app->GetTempDir(), program + "temp\\");
  EXPECT_TRUE(plat::fs::is_directory(program + "temp"));

  // A blank WWW3 counts as empty.
  for (const char* www3 : {static_cast<const char*>(nullptr), "   "}) {
    if (www3) WriteIni("ADVERT", "WWW3", www3);
    EXPECT_EQ(app->GetAdvertUrl(), "http://web.example/advert/window/7/wz.htm");
  }
  WriteIni("ADVERT", "WWW3", "  http://ads/x.htm  ");
  EXPECT_EQ(app->GetAdvertUrl(), "http://ads/x.htm");
  EXPECT_EQ(app->GetPayUrl(), "");
  WriteIni("ADVERT", "Pay", " http://pay/ ");
  EXPECT_EQ(app->GetPayUrl(), "http://pay/");

  // Without a hall the sign is empty, but the query is still there.
  EXPECT_EQ(app->MakeSignedUrl("http://a/b", false), "http://a/b");
  EXPECT_EQ(app->MakeSignedUrl("http://a/b", true), "http://a/b?uid=5000&sign=");
  EXPECT_EQ(app->MakeSignedUrl("http://a/b?x=1", true), "http://a/b?x=1&uid=5000&sign=");
}

// The application with the real communication thread, whose wait dialog
// takes the hall's web-sign answers.
struct CommApp : test::CardTestApp {
  std::function<uint32_t()> CommThreadBody() override { return {}; }
};

TEST_F(AppServicesTest, WebSignAnsweredNeverAndLate) {
  test::HallStub hall(platform.folders().bus());
  ASSERT_NE(hall.handle(), 0u);
  auto comm = std::make_unique<CommApp>();
  comm->GetCommandLine().hallWnd = int32_t(hall.handle());
  comm->SetOwnUser(5000, 2);
  ASSERT_TRUE(comm->StartCommThread());
  AppTimings t;
  t.web_sign_ms = 10000;
  comm->SetTimings(t);

  // Answered: the hall sees 0x910C with the dialog's window and answers.
  hall.run("user 5000");
  std::thread answer([&] {
    hall.wait_for("post 0x910C");
    hall.run("answer-sign signed 42");
  });
  EXPECT_EQ(comm->MakeSignedUrl("http://a/", true), "http://a/?uid=5000&sign=signed 42");
  answer.join();
  EXPECT_EQ(hall.wait_for("sent sign"), "sent sign 1");

  // Never: the wait runs out with an empty sign.
  t.web_sign_ms = 200;
  comm->SetTimings(t);
  EXPECT_EQ(comm->GetWebSign(), "");
  EXPECT_FALSE(hall.wait_for("post 0x910C").empty());

  // Late: the answer comes after the wait; the request is still there, no
  // longer waiting, and the dialog refuses the answer.
  hall.run("answer-sign too late");
  EXPECT_EQ(hall.wait_for("sent sign"), "sent sign 0");
  EXPECT_EQ(comm->FindWaitingSignRequest(1), nullptr);
  EXPECT_EQ(comm->FindWaitingSignRequest(12345), nullptr);
  comm.reset();
}

TEST_F(AppServicesTest, Prompts) {
  app->SetOwnUser(5000, 2);
  app->GetRoomInfo().roomFlags = 4;
  app->GetRoomInfo().roomOptions = 0x1000000;
  struct Case {
    bool too_much;
    bool input_bar;
    int carried, limit;
    const char* line;
  } cases[] = {
      {true, true, 12000, 10000,
       "ShowMsgBox1 本房间最多可携带银子10000两\r\n您携带了12000两\r\n仍超了2000两,是否将银子存入"
       "保险箱？|10|53|wzf财神|ok 4242 80000081 10000"},
      {false, true, 300, 1000,
       "ShowMsgBox1 本房间最少需携带银子1000两\r\n您只携带了300两\r\n仍少了700两,是否从保险箱划银"
       "？|10|53|wzf财神|ok 4242 80000081 1000"},
      {true, false, 12000, 10000, "ShowQuitBox 客官，您的银子也太多了，快去存起来吧！|10|48|wzf财神"},
      {false, false, 300, 1000, "ShowQuitBox 对不起，您的银子不够啦！|10|48|wzf没钱"},
  };
  for (const Case& c : cases) {
    app->table.has_input_bar = c.input_bar;
    app->log.clear();
    const Bytes record = Words({0, 0, c.carried, c.limit});
    if (c.too_much)
      app->PromptTooMuchSilver(record.data(), uint32_t(record.size()));
    else
      app->PromptTooLittleSilver(record.data(), uint32_t(record.size()));
    EXPECT_EQ(app->log, test::AppLog{c.line});
  }
  // A watcher is never offered the safe box.
  app->table.has_input_bar = true;
  app->GetCommandLine().looker = 1;
  app->log.clear();
  const Bytes record = Words({0, 0, 300, 1000});
  app->PromptTooLittleSilver(record.data(), uint32_t(record.size()));
  EXPECT_EQ(app->log, test::AppLog{"ShowQuitBox 对不起，您的银子不够啦！|10|48|wzf没钱"});
}

TEST_F(AppServicesTest, ReliefResultsAndSystemText) {
  app->ShowReliefConfigResult(true, "unused", 0, nullptr);
  app->ShowReliefConfigResult(false, "", 0, nullptr);
  app->ShowReliefConfigResult(false, "因故", 0, nullptr);
  app->ShowReliefGrantResult(false, "", 1, 2, 0);
  app->ShowReliefGrantResult(true, "", 1, 2, 500);
  EXPECT_EQ(app->log, (test::AppLog{
                          "SubSystem 80000057  <z=tv系统通知> <c=255>获取低保活动配置失败!\r\n 0",
                          "SubSystem 80000057  <z=tv系统通知> <c=255>因故\r\n 0",
                          "SubSystem 80000057  <z=tv系统通知> <c=255>领取银子失败!\r\n 0",
                          "ShowMsgBox1 已赠送银子500两到游戏中!|10|52|wzf财神",
                      }));
  // The match result's box with its link reaches the table window's.
  app->log.clear();
  app->ShowMsgBox3("本轮结束", "http://m/r", 1, 60, 1, nullptr, "查看成绩", "退出");
  EXPECT_EQ(app->log, test::AppLog{"ShowQuitBox2 本轮结束|http://m/r|60"});
}

TEST_F(AppServicesTest, EnterAndMatchReplies) {
  struct Case {
    void (CGameAppServices::*reply)(const uint8_t*, uint32_t);
    const char* line;
    bool own_chair_set;
    bool playing;
  } cases[] = {
      {&CGameAppServices::OnEnterReply210200, "OnEnterReply210200 8", true, false},
      {&CGameAppServices::OnEnterReply210210, "OnEnterReply210210 8", true, true},
      {&CGameAppServices::OnEnterReply210220, "OnEnterReply210220 8", true, true},
      {&CGameAppServices::OnMatchNoSignUp, "ShowNoSignUp 8", false, false},
      {&CGameAppServices::OnMatchWashout, "ShowWashout 8", false, false},
      {&CGameAppServices::OnMatchEnd, "ShowMatchEndPicture 8", false, false},
      {&CGameAppServices::OnMatchLate, "ShowMatchLate 8", false, false},
      {&CGameAppServices::OnMatchStarted, "ShowMatchStarted 8", false, false},
      {&CGameAppServices::OnMatchSystemCancel, "ShowSystemCancel", false, false},
      {&CGameAppServices::OnMatchSelfCancel, "ShowSelfCancel 8", false, false},
      {&CGameAppServices::OnMatchWaitSignUpCheck, "ShowWaitSignUpCheck 8", false, false},
      {&CGameAppServices::OnMatchSystemRejected, "ShowSystemRejected 8", false, false},
  };
  const Bytes reply = Words({1, 2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Remake();
    app->log.clear();
    (static_cast<CGameAppServices&>(*app).*c.reply)(reply.data(), uint32_t(reply.size()));
    EXPECT_EQ(app->log, test::AppLog{c.line});
    EXPECT_EQ(app->GetCommandLine().chair, c.own_chair_set ? 0 : -1);
    EXPECT_EQ(app->IsGamePlaying(), c.playing);
  }
  // Without a table window only the records change.
  Remake();
  app->AttachTableWnd(nullptr);
  app->OnEnterReply210210(reply.data(), uint32_t(reply.size()));
  EXPECT_TRUE(app->log.empty());
  EXPECT_TRUE(app->IsGamePlaying());
}

TEST_F(AppServicesTest, MatchEnteredFillsTheOwnChairAndTheMatchBlock) {
  app->SetOwnUser(5000, -1);
  app->GetCommandLine().tableNo = 9;
  std::vector<int32_t> words(82, 0);
  words[0] = 5000;
  std::memcpy(&words[5], "champion", 9);
  words[65 + 2] = 420;  // the match state code
  words[74] = 88;       // the next grade's points
  Bytes reply;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) reply.push_back(uint8_t(uint32_t(w) >> (8 * i)));
  app->OnMatchEntered(reply.data(), uint32_t(reply.size()));
  EXPECT_EQ(app->log, test::AppLog{"UpdateMatchSignUp 328"});
  EXPECT_EQ(app->GetCommandLine().chair, 0);
  EXPECT_EQ(app->GetChairRecord(0)->userId, 5000);
  EXPECT_EQ(app->GetChairRecord(0)->word66, 88);
  EXPECT_EQ(app->GetMatchRecordBlock().stateCode, 420);
  EXPECT_TRUE(app->IsStateBelow500());
  const UserRecord* own = app->GetSeatUser(0);
  EXPECT_EQ(own->userId, 5000);
  EXPECT_EQ(own->tableNo, 9);
  EXPECT_STREQ(own->nickname, "champion");

  // A short reply changes no record and still reaches the window.
  app->log.clear();
  app->OnMatchEntered(reply.data(), 100);
  EXPECT_EQ(app->log, test::AppLog{"UpdateMatchSignUp 100"});
  EXPECT_EQ(app->GetChairRecord(0)->word66, 88);
}

TEST_F(AppServicesTest, WaitTextsAndCloseAfterText) {
  app->ShowWaitText("ignored", 1);  // no communication thread: nothing
  ASSERT_TRUE(app->StartCommThread());
  app->ShowWaitText("正在连接", 1);
  app->ShowWaitTextTimed("定时", 15);
  app->CloseAfterText(Words({0}).data(), 4);  // an empty text
  const std::string text = "再见";
  app->CloseAfterText(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
  app->StopCommThread();
  EXPECT_EQ(app->WaitTexts(), (std::vector<std::string>{"show 正在连接|0", "show 定时|15",
                                                        "show |0", "hide", "show 再见|0",
                                                        "hide"}));
  std::vector<int64_t> sleeps;
  for (const auto& e : platform.journal())
    if (e.kind == plat::JournalKind::sleep) sleeps.push_back(e.values[0]);
  EXPECT_EQ(sleeps, (std::vector<int64_t>{5000, 5000}));
}

TEST_F(AppServicesTest, FlagTests) {
  RoomInfo& room = app->GetRoomInfo();
  room.roomOptions = 0;
  EXPECT_TRUE(app->CanOfferForceExit());
  app->table_state.exitRequestsSent = 2;
  EXPECT_FALSE(app->CanOfferForceExit());
  app->table_state.ResetExitState();
  room.roomOptions = 2;
  EXPECT_FALSE(app->CanOfferForceExit());
  room.extraFlags = 0x60000;
  EXPECT_FALSE(app->IsRecorderOn());  // never in the card-table framework
  EXPECT_TRUE(app->HasExtraFlag40000());
  app->GetSnapshotHead().words29_35[6] = 3;
  EXPECT_EQ(app->GetReplayUploadValue(), 3u);
  app->SetReplayMode(true);
  EXPECT_TRUE(app->IsOffline());
  EXPECT_EQ(app->GetReplayUploadValue(), 0u);
  app->SetMatchStateCode(600);
  EXPECT_TRUE(app->IsState500());
  EXPECT_TRUE(app->IsState600());
  EXPECT_EQ(app->GetMaxHandCards(), 64);
  EXPECT_EQ(app->GetTurnSeconds(), 20);
}

TEST_F(AppServicesTest, OpenUrlHandsThePageToTheOpenerAndShowsTheWaitText) {
  app->SetOwnUser(5000, 2);
  ASSERT_TRUE(app->StartCommThread());
  app->OpenUrl("http://example.com/a/very/long/path/to/a/page.htm", true);
  plat::Deadline until(10000);
  plat::Event idle(plat::Reset::manual, false);
  std::vector<std::string> opened;
  while (opened.empty() && !until.passed()) {
    idle.wait_for(5);
    for (const auto& e : platform.journal())
      if (e.kind == plat::JournalKind::open_url) opened.push_back(e.text);
  }
  EXPECT_EQ(opened, std::vector<std::string>{
                        "http://example.com/a/very/long/path/to/a/page.htm?uid=5000&sign="});
  app->StopCommThread();
  EXPECT_EQ(app->WaitTexts(),
            std::vector<std::string>{"show 正在打开http://example.com/a/very/long/p...|15"});
}

// The URL opener's word that the desktop could not open a page (no
// browser): the wait text goes and one line in the chat says so.
TEST_F(AppServicesTest, APageTheDesktopCannotOpenSaysSoInOneLine) {
  ASSERT_TRUE(app->StartCommThread());
  app->OpenUrl("http://example.com/shop", false);
  app->OnUrlNotOpened();
  app->StopCommThread();
  const std::vector<std::string> waits = app->WaitTexts();
  ASSERT_GE(waits.size(), 2u);
  EXPECT_EQ(waits.front(), "show 正在打开http://example.com/shop...|15");
  EXPECT_EQ(waits.back(), "hide");
  std::vector<std::string> lines;
  for (const std::string& l : app->log)
    if (l.rfind("SubSystem 80000057", 0) == 0) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "SubSystem 80000057  <z=tv系统通知> <c=255>无法打开网页：本机没有可以打开网页的浏览器。\r\n 0"}));
}

// The desktop's opener is watched to its end, however long it takes: the
// pages a player opens from the table (诉 and the character shop without a
// hall, the 资讯 link panel's 在浏览器中打开) each say in the chat that they
// could not be opened when the opener fails, also after the five seconds
// once taken as success; a page opened well says nothing.  Nothing is
// waited for on this thread meanwhile: the frame takes each end as a
// message.
TEST(AppOpenerTest, EveryPageTheDesktopCannotOpenIsToldWheneverItFails) {
  test::HeadlessPlatform platform;
  plat::allow_real_processes(true);
  test::TempFolder files;
  const test::SlowOpener opener(files.path());
  struct App : test::CardTestApp {
    plat::Hwnd main = 0;
    plat::Hwnd GetMainWnd() override { return main; }
  } app;
  app.AttachTableWnd(&app.table);
  app.SetOffline(true);
  ASSERT_TRUE(app.StartCommThread());
  CGameFrameWnd frame(&app);
  ASSERT_TRUE(frame.CreateFrame("frame"));
  app.main = frame.GetSafeHwnd();

  app.OpenUrl("http://www.tavrel.example/advice.aspx?gameid=53", false);   // 诉
  app.OpenUrl("http://shop.tavrel.example/?clothesid=5", false);           // the shop
  CAdvertHtmlCtrl panel(&app);
  panel.OpenInBrowser("http://127.0.0.1/news/53.htm");                     // 在浏览器中打开
  app.OpenUrl("http://127.0.0.1/opens-well", false);
  const std::string line =
      "SubSystem 80000057  <z=tv系统通知> <c=255>无法打开网页：本机没有可以打开网页的浏览器。\r\n 0";
  auto count = [](const std::vector<std::string>& v, const std::string& what) {
    return size_t(std::count(v.begin(), v.end(), what));
  };
  // Each opener's end hides the wait text, a failure's line once more: all
  // four ended at 7.  A bound that only ends a failing run.
  const plat::Deadline bound(uint32_t(test::SlowOpener::Seconds()) * 1000 + 120000);
  while (count(app.WaitTexts(), "hide") < 7 && !bound.passed()) {
    plat::wait_message(50);
    plat::pump();
  }
  EXPECT_EQ(count(app.WaitTexts(), "hide"), 7u);
  EXPECT_EQ(count(app.log, line), 3u);
  app.StopCommThread();
}

}  // namespace game_app_services_test
