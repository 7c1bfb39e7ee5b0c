// The application's start-up and shut-down: the command line and its prompt,
// connecting with the version check, the enter requests, the communication
// thread, relaunching, the replay argument and the replay file type.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/orvalis_wnd.h"
#include "platform/command_line.h"
#include "platform/event.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/journal.h"
#include "platform/message_box.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/screen.h"
#include "platform/socket.h"
#include "platform/terminate_signal.h"
#include "platform/thread.h"
#include "shell/game_frame_wnd.h"
#include "shell/game_table_wnd.h"
#include "shell/hall_command_line.h"
#include "tests/net/game_server_peer.h"
#include "tests/support/card_test_app.h"
#include "tests/support/hall_stub.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/words.h"

namespace game_app_start_test {

using test::WireWords;

using plat::JournalKind;

std::vector<std::string> Entries(const std::vector<plat::JournalEntry>& journal,
                                 JournalKind kind) {
  std::vector<std::string> out;
  for (const auto& e : journal)
    if (e.kind == kind) {
      std::string line = e.text;
      if (!e.detail.empty()) line += " " + e.detail;
      for (int64_t v : e.values) line += (line.empty() ? "" : " ") + std::to_string(v);
      out.push_back(line);
    }
  return out;
}

std::string HallLine(uint32_t hall, uint16_t port) {
  return "7|127.0.0.1|2|" + std::to_string(hall) + "|0|5000|12|3|0|0|Tavrel|" +
         std::to_string(port);
}

class AppStartTest : public testing::Test {
 protected:
  void SetUp() override {
    AppTimings t;
    t.web_sign_ms = 300;
    app = std::make_unique<test::CardTestApp>();
    app->SetTimings(t);
    GameChannelTimings c;
    c.connect_ms = 5000;
    app->channel.SetTimings(c);
  }
  void TearDown() override { app.reset(); }

  std::vector<std::string> Sleeps() {
    return Entries(platform.journal(), JournalKind::sleep);
  }

  test::HeadlessPlatform platform;
  std::unique_ptr<test::CardTestApp> app;
};

TEST_F(AppStartTest, TooFewFieldsOfferTheHall) {
  ASSERT_TRUE(plat::write_profile_string("SYSTEM", "ExePath", "/opt/hall/bin/hall", "qmtr.ini"));
  for (int answer : {plat::answer_yes, plat::answer_no}) {
    SCOPED_TRACE(answer);
    platform.take_journal();
    plat::set_command_arguments({"7|127.0.0.1|2|0|0|5000|12|3"});
    platform.answer_next_box(answer);
    EXPECT_FALSE(app->ParseCommandLine());
    const auto journal = platform.journal();
    const auto boxes = Entries(journal, JournalKind::message_box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find("\r\n")),
              "该程序必须从游戏大厅中启动,是否启动游戏大厅？");
    const auto spawns = Entries(journal, JournalKind::spawn);
    EXPECT_EQ(spawns.size(), answer == plat::answer_yes ? 1u : 0u);
    if (!spawns.empty()) {
      EXPECT_EQ(spawns[0], "/opt/hall/bin/hall");
    }
  }
  // Nine fields start.
  plat::set_command_arguments({"7|127.0.0.1|2|0|0|5000|12|3|1"});
  EXPECT_TRUE(app->ParseCommandLine());
  EXPECT_TRUE(app->IsSelfLooker());
  EXPECT_EQ(app->GetServerPort(), 21478);
}

TEST_F(AppStartTest, ConnectsAndPassesTheVersionCheck) {
  test::GameServer server;
  ASSERT_NE(server.port(), 0);
  ASSERT_TRUE(server.command("reply 201001 10 " + test::hex(WireWords({4, 0}))));
  plat::set_command_arguments({HallLine(0, server.port())});
  ASSERT_TRUE(app->InitInstance());
  EXPECT_NE(app->channel.GetConnectionId(), 0u);
  app->StopCommThread();
  EXPECT_EQ(app->WaitTexts(),
            (std::vector<std::string>{"show 正在连接游戏服务器......|0", "hide"}));
  EXPECT_TRUE(Sleeps().empty());
}

// A refused connection or version gives its text, a sleep and a status
// record with code 0 to the hall.
TEST_F(AppStartTest, RefusedConnectionOrVersionTellsTheHall) {
  test::HallStub hall(platform.folders().bus());
  ASSERT_NE(hall.handle(), 0u);
  struct Case {
    const char* name;
    uint32_t server_major;  // 0: nothing listens
    const char* text;
    const char* sleep;
    uint32_t required_major;
  } cases[] = {
      {"version", 5, "您的游戏程序太旧了,必须下载新的程序才能玩游戏。", "3000", 5},
      {"connect", 0, "无法连接游戏服务器，请稍后再试。", "2000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app = std::make_unique<test::CardTestApp>();
    platform.take_journal();
    std::unique_ptr<test::GameServer> server;
    uint16_t port;
    if (c.server_major) {
      server = std::make_unique<test::GameServer>();
      ASSERT_TRUE(server->command("reply 201001 10 " + test::hex(WireWords({c.server_major, 0}))));
      port = server->port();
    } else {
      // A port that was free a moment ago: nothing answers there.
      auto listener = plat::LoopbackListener::open();
      ASSERT_TRUE(listener);
      port = listener->port();
    }
    plat::set_command_arguments({HallLine(hall.handle(), port)});
    EXPECT_FALSE(app->InitInstance());
    const std::string record = hall.wait_for("copydata 2 ");
    ASSERT_FALSE(record.empty());
    // "copydata 2 <from> 188 <hex>": words 0 (code), 1 (user), 4 (required).
    const std::string hex = record.substr(record.rfind(' ') + 1);
    EXPECT_EQ(record.substr(0, 13), "copydata 2 0 ");
    EXPECT_EQ(hex.substr(0, 16), test::hex(WireWords({0, 5000})));
    EXPECT_EQ(hex.substr(32, 8), test::hex(WireWords({c.required_major})));
    app->StopCommThread();
    EXPECT_EQ(app->WaitTexts(), (std::vector<std::string>{"show 正在连接游戏服务器......|0",
                                                          std::string("show ") + c.text + "|0"}));
    EXPECT_EQ(Sleeps(), std::vector<std::string>{c.sleep});
  }
}

TEST_F(AppStartTest, EnterSuccessStartsTheTimerAndFailureCloses) {
  test::GameServer server;
  test::HallStub hall(platform.folders().bus());  // the frame quits without it
  ASSERT_TRUE(server.command("reply 201001 10 " + test::hex(WireWords({4, 0}))));
  plat::set_command_arguments({HallLine(hall.handle(), server.port())});
  app->SeatOwnUser(5000, 3);
  ASSERT_TRUE(app->InitInstance());
  ASSERT_TRUE(app->CreateMainFrame());
  const plat::Hwnd main = app->GetMainWnd();
  ASSERT_NE(main, 0u);

  // Success: the frame's keep-alive timer sends the pulse a minute later.
  ASSERT_TRUE(server.command("reply 200110 210200 -"));
  EXPECT_TRUE(app->EnterGame());
  auto next_request_id = [&server] {
    const std::string e = server.wait_event("request ", 3000);
    size_t at = 0;
    for (int blank = 0; blank < 3 && at != std::string::npos; ++blank) at = e.find(' ', at + 1);
    return at == std::string::npos ? std::string() : e.substr(at + 1, e.find(' ', at + 1) - at - 1);
  };
  EXPECT_EQ(next_request_id(), "201001");
  EXPECT_EQ(next_request_id(), "200110");
  platform.clock().advance(59999);
  plat::pump();
  platform.clock().advance(1);
  plat::pump();
  EXPECT_EQ(next_request_id(), "201020");

  ASSERT_TRUE(server.command("reply 200110 10100 -"));
  EXPECT_FALSE(app->EnterTable());
  EXPECT_EQ(Sleeps(), std::vector<std::string>{"2000"});
  bool closed = false;
  plat::Msg m;
  while (plat::peek_message(m))
    if (m.hwnd == main && m.id == plat::msg::close) closed = true;
  EXPECT_TRUE(closed);
  app->StopCommThread();
  const auto texts = app->WaitTexts();
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[2], "owner " + std::to_string(main));
  EXPECT_EQ(texts[3], "hide");
}

// A failed entry is told in a box that names the real reason in the
// player's words, whatever the server answered or the connection became.
// Only a match that the program's ini asks for, refused by a server that
// serves no match, names that setting, and as its line stands in the ini.
TEST_F(AppStartTest, AFailedEntryNamesItsReasonAndTheSettingOnlyWhereItIsTheCause) {
  struct Case {
    const char* name;
    bool table;               // the table entry, else the match entry
    const char* is_match;     // the ini's [Test] IsMatch, or none
    std::string answer;       // the peer's rule for the request ("" none: disconnected)
    std::string reason;       // the box's first line after the colon
    const char* setting;      // the setting line the box names, or none
  } const cases[] = {
      {"an empty answer to a match entry", false, nullptr, "10 -",
       "服务器没有接受进入请求（回应代码 10）。", nullptr},
      {"no match served, as the ini asks for one", false, " 77 ", "60017 -", "该功能暂不支持。",
       "IsMatch=77"},
      {"no match served, without the setting", false, nullptr, "60017 -", "该功能暂不支持。",
       nullptr},
      {"no match served, the setting off", false, "0", "10000 -", "不支持的请求。", nullptr},
      {"another refusal, as the ini asks for a match", false, "1", "10100 -",
       "服务器没有接受进入请求（回应代码 10100）。", nullptr},
      {"a refusal with the server's text", false, "1", "60031 " + test::hex("比赛人数已满"),
       "比赛人数已满", nullptr},
      {"a refusal with an empty text", false, nullptr, "60031 -",
       "服务器拒绝了进入请求，没有说明原因。", nullptr},
      {"a lost connection", false, "1", "", "与游戏服务器的连接已断开。", nullptr},
      {"an empty answer to a table entry", true, "1", "10 -",
       "服务器没有接受进入请求（回应代码 10）。", nullptr},
      {"a table entry the server refused", true, nullptr, "1000 -", "对象不存在。", nullptr},
      {"a table entry on a lost connection", true, nullptr, "", "与游戏服务器的连接已断开。",
       nullptr},
  };
  test::GameServer server;
  ASSERT_TRUE(server.command("reply 201001 10 " + test::hex(WireWords({4, 0}))));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ini = app->GetIniPath();
    const std::string ini_text =
        c.is_match ? std::string("[GAMESET]\r\nMusic=1\r\n[Test]\r\nIsMatch=") + c.is_match + "\r\n"
                   : std::string("[GAMESET]\r\nMusic=1\r\n");
    ASSERT_TRUE(plat::fs::write_file_atomic(ini, ini_text));
    app.reset();
    app = std::make_unique<test::CardTestApp>();  // the ini is read as the application is made
    AppTimings t;
    app->SetTimings(t);
    const uint32_t request = c.table ? 200110 : 201220;
    if (!c.answer.empty()) {
      ASSERT_TRUE(server.command("reply " + std::to_string(request) + " " + c.answer));
    }
    plat::set_command_arguments({HallLine(0, server.port())});
    app->SeatOwnUser(5000, 3);
    ASSERT_TRUE(app->InitInstance());
    app->AttachTableWnd(&app->table);
    if (c.answer.empty()) app->channel.Disconnect();
    plat::Journal::clear();
    EXPECT_FALSE(c.table ? app->EnterTable() : app->EnterMatch());
    const auto boxes = plat::Journal::entries(plat::JournalKind::message_box);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& text = boxes[0].text;
    const std::string head = c.table ? "进入游戏桌失败：" : "进入比赛失败：";
    EXPECT_EQ(text.substr(0, text.find("\r\n")), head + c.reason) << text;
    if (c.setting) {
      EXPECT_NE(text.find("vrsk.ini 中 [Test] 的 " + std::string(c.setting)), std::string::npos)
          << text;
    } else {
      EXPECT_EQ(text.find("IsMatch"), std::string::npos) << text;
      EXPECT_NE(text.find("请稍后从游戏大厅重新进入。"), std::string::npos) << text;
    }
    app->StopCommThread();
    // The wait text says the same, and the ini is as it was.
    const auto texts = app->WaitTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "show " + c.reason + "|0"), texts.end());
    const auto kept = plat::fs::read_file(ini);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(std::string(kept->begin(), kept->end()), ini_text);
  }
}

// A sign-up notice with an empty body, in a room whose server serves no
// match: the table window enters the match again, and the refusal is told
// as the server gave it, with no setting the ini does not hold.
TEST_F(AppStartTest, AnEmptySignUpNoticeOutsideAMatchTellsTheRefusal) {
  struct SignUpWindow : test::RecordingTableWindow {
    SignUpWindow(test::AppLog* log, CGameAppBase* app) : RecordingTableWindow(log), app_(app) {}
    void OnSignUpOk() override { app_->EnterMatch(); }  // as the table window does
    CGameAppBase* app_;
  } window(&app->log, app.get());
  test::GameServer server;
  ASSERT_TRUE(server.command("reply 201001 10 " + test::hex(WireWords({4, 0}))));
  plat::set_command_arguments({HallLine(0, server.port())});
  app->SeatOwnUser(5000, 3);
  ASSERT_TRUE(app->InitInstance());
  ASSERT_FALSE(app->IsMatchMode());
  app->AttachTableWnd(&window);
  plat::Journal::clear();
  app->handler.Dispatch(211203, nullptr, 0);
  const auto boxes = plat::Journal::entries(plat::JournalKind::message_box);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "进入比赛失败：服务器没有接受进入请求（回应代码 10）。\r\n\r\n"
            "请稍后从游戏大厅重新进入。");
  app->StopCommThread();
}

// The test server builds the enter-match reply by the names of the match
// record block's words; the application reads them by the same names.
TEST_F(AppStartTest, EnterMatchReadsTheMatchValuesTheServerNamed) {
  test::GameServer server;
  ASSERT_TRUE(server.command("reply 201001 10 " + test::hex(WireWords({4, 0}))));
  ASSERT_TRUE(server.command(
      "match_reply 201220 210500 5000 state=420 seconds_left=3725 fee_kind=2 fee_amount=5 "
      "round=3 value=77 next_grade_points=88"));
  plat::set_command_arguments({HallLine(0, server.port())});
  app->SeatOwnUser(5000, 3);
  ASSERT_TRUE(app->InitInstance());
  app->AttachTableWnd(&app->table);
  ASSERT_TRUE(app->EnterMatch());
  EXPECT_EQ(app->GetMatchStateCode(), 420);
  EXPECT_TRUE(app->IsStateBelow500());
  EXPECT_EQ(app->GetSignUpSecondsLeft(), 3725);
  EXPECT_EQ(app->GetMatchFeeKind(), kMatchFeeCoin);
  EXPECT_EQ(app->GetMatchFeeAmount(), 5);
  EXPECT_EQ(app->GetMatchRound(), 3);
  EXPECT_EQ(app->GetMatchValue(), 77);
  EXPECT_EQ(app->GetNextGradePoints(), 88);
  EXPECT_EQ(app->log, test::AppLog{"UpdateMatchSignUp 328"});
  // Before the server goes: its closing notice then finds no thread to leak in.
  app->StopCommThread();
}

// Told to end, a communication thread still inside a long call (here:
// once it took the quit message) is waited for, never left running:
// StopCommThread returns only once its body returned.  The call ends when
// a peer sees the quit taken.
TEST_F(AppStartTest, StopCommThreadWaitsForAThreadInALongCall) {
  app->StopCommThread();  // none: nothing happens
  struct Held {
    plat::Event quit_taken{plat::Reset::manual, false};
    plat::Event release{plat::Reset::manual, false};
    std::atomic<bool> returned{false};
  };
  struct SlowApp : test::CardTestApp {
    std::shared_ptr<Held> held = std::make_shared<Held>();
    std::function<uint32_t()> CommThreadBody() override {
      return [held = held]() -> uint32_t {
        plat::Msg m;
        while (plat::get_message(m) && m.id != kCommQuitMessage) {
        }
        held->quit_taken.set();
        held->release.wait_for(plat::kInfinite);
        held->returned = true;
        return 0;
      };
    }
  };
  auto slow = std::make_unique<SlowApp>();
  auto held = slow->held;
  ASSERT_TRUE(slow->StartCommThread());
  EXPECT_NE(slow->GetCommThreadId(), 0u);
  auto peer = plat::Thread::start("peer", [held] {
    if (held->quit_taken.wait_for(60000)) held->release.set();
    return 0u;
  });
  slow->StopCommThread();
  EXPECT_TRUE(held->returned) << "StopCommThread returned with the thread still running";
  EXPECT_EQ(slow->GetCommThreadId(), 0u);
  ASSERT_TRUE(peer->join_for(60000));
}

// A communication thread that does not start (here: the program was asked
// to end before it was ready) ends start-up with the status record, code 0,
// as every other failed start-up after the command line does; no box waits.
TEST_F(AppStartTest, AFailedCommunicationThreadTellsTheHall) {
  test::HallStub hall(platform.folders().bus());
  ASSERT_NE(hall.handle(), 0u);
  struct RealThreadApp : test::CardTestApp {
    std::function<uint32_t()> CommThreadBody() override { return {}; }
  };
  auto real = std::make_unique<RealThreadApp>();
  plat::set_command_arguments({HallLine(hall.handle(), 1)});
  plat::install_terminate_signals();
  ASSERT_EQ(::raise(SIGTERM), 0);
  platform.take_journal();
  EXPECT_FALSE(real->InitInstance());
  const std::string record = hall.wait_for("copydata 2 ");
  ASSERT_FALSE(record.empty()) << "no status record";
  EXPECT_EQ(record.substr(0, 13), "copydata 2 0 ");
  const std::string hex = record.substr(record.rfind(' ') + 1);
  EXPECT_EQ(hex.substr(0, 16), test::hex(WireWords({0, 5000})));
  EXPECT_EQ(real->GetCommThreadId(), 0u);
  EXPECT_TRUE(real->StatusTold());
  real->ExitInstance();
}

TEST_F(AppStartTest, RelaunchLineParsesBackWithFields8And9Changed) {
  const std::string line = "7|10.0.0.9|2|4097|0|5000|12|3|1|0|Tavrel 一桌|8000|4|72|131072";
  plat::set_command_arguments({line});
  ASSERT_TRUE(app->ParseCommandLine());
  HallCommandLine before = app->GetCommandLine();
  app->SetRelaunch(true);
  platform.take_journal();
  app.reset();
  const auto spawns = Entries(platform.journal(), JournalKind::spawn);
  ASSERT_EQ(spawns.size(), 1u);
  const std::string own = plat::folders().program + plat::folders().program_file;
  ASSERT_EQ(spawns[0].substr(0, own.size() + 1), own + " ");
  HallCommandLine after{};
  ASSERT_TRUE(ParseHallCommandLine(spawns[0].substr(own.size() + 1), 21478, after));
  before.looker = 0;
  before.relaunched = 1;
  EXPECT_EQ(std::memcmp(&before, &after, sizeof after), 0);
}

TEST_F(AppStartTest, ReplayArguments) {
  test::TempFolder files;
  const std::string lower = files / "a game.tvrep";
  const std::string upper = files / "B.TVREP";
  test::write_text(lower, "x");
  test::write_text(upper, "x");
  struct Case {
    std::string argument;
    bool replay;
    std::string kept;
  } cases[] = {
      {lower, true, lower},
      {upper, false, upper},
      {files / "missing.tvrep", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    test::CardTestApp a;
    plat::set_command_arguments({c.argument});
    a.ParseReplayCommandLine();
    EXPECT_EQ(a.IsReplayMode(), c.replay);
    EXPECT_EQ(a.IsOffline(), c.replay);
    EXPECT_EQ(a.GetReplayArgument(), c.kept);
  }
}

TEST_F(AppStartTest, RegistersTheReplayFileType) {
  ASSERT_TRUE(plat::write_profile_string("SYSTEM", "ExePath", "/opt/hall/bin/hall", "qmtr.ini"));
  app->RegisterReplayFileType();
  const std::string root = "HKEY_CLASSES_ROOT\\";
  EXPECT_EQ(plat::registry_get(root + ".tvrep", ""), "TvReplay");
  EXPECT_EQ(plat::registry_get(root + "TvReplay", ""), "Korvane存盘文件");
  EXPECT_EQ(plat::registry_get(root + "TvReplay\\DefaultIcon", ""),
            "/opt/hall/bin/share\\Image\\common\\replayico.ico");
  EXPECT_EQ(plat::registry_get(root + "TvReplay\\Shell\\Open\\Command", ""),
            plat::folders().program + "Replayer.exe %1");
}

TEST_F(AppStartTest, NetworkFailureRelaunchesAndTellsThePlayer) {
  app->AttachTableWnd(&app->table);
  app->OnNetworkFailure();
  EXPECT_EQ(app->log, (test::AppLog{"OnNetworkFailureView1", "OnNetworkFailureView2",
                                    "ShowQuitBox 您的网络出现了异常，请重新登录大厅。|10|0|-"}));
  EXPECT_TRUE(app->GetRelaunch());
  app->SetRelaunch(false);
  app->log.clear();
  app->SetOffline(true);
  app->OnNetworkFailure();
  EXPECT_TRUE(app->log.empty());
}

TEST_F(AppStartTest, MainWindowTellsTheHallAndTheCommunicationThread) {
  test::HallStub hall(platform.folders().bus());
  ASSERT_NE(hall.handle(), 0u);
  plat::set_screen_size({1024, 768});
  plat::set_command_arguments({HallLine(hall.handle(), 1) + "|0|0|0"});
  ASSERT_TRUE(app->ParseCommandLine());
  ASSERT_TRUE(app->StartCommThread());
  ASSERT_TRUE(app->CreateMainFrame());
  const plat::Hwnd main = app->GetMainWnd();
  ASSERT_NE(main, 0u);
  EXPECT_EQ(plat::main_window(), main);
  EXPECT_EQ(plat::window_title(main), "Tavrel");
  // The shell's frame places itself on the work area.
  EXPECT_EQ(plat::window_rect(main), plat::work_area());
  // The shell's frame and table window, the table window the engine's root.
  EXPECT_NE(dynamic_cast<CGameFrameWnd*>(app->GetMainFrame()), nullptr);
  EXPECT_NE(dynamic_cast<CGameTableWnd*>(app->GetAppTableWnd()), nullptr);
  EXPECT_EQ(app->GetTableWindow(), app->GetAppTableWnd());
  std::vector<std::string> window_steps;
  for (const auto& e : platform.journal())
    if (e.kind == JournalKind::window && e.owner == main) window_steps.push_back(e.text);
  EXPECT_NE(std::find(window_steps.begin(), window_steps.end(), "icon"), window_steps.end());
  EXPECT_NE(std::find(window_steps.begin(), window_steps.end(), "raise"), window_steps.end());
  EXPECT_EQ(hall.wait_for("post 0x9105"),
            "post 0x9105 " + std::to_string(main) + " 12");
  app->StopCommThread();
  EXPECT_EQ(app->WaitTexts(), std::vector<std::string>{"owner " + std::to_string(main)});

  // The text record goes enciphered with the window, user, kind and text.
  EXPECT_TRUE(app->SendStringToHall("http://shop/", 1));
  const std::string record = hall.wait_for("copydata 11 ");
  const std::string head = "copydata 11 " + std::to_string(main) + " 544 ";
  EXPECT_EQ(record.substr(0, head.size()), head);
  EXPECT_NE(record.find(test::hex(WireWords({main, 5000, 7, 2, 1}) + "http://shop/")),
            std::string::npos);
}

}  // namespace game_app_start_test
