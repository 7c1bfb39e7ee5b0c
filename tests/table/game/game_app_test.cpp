// The game's application: its settings in the program ini, the offline
// start-up with its demonstration table, and the table window it roots the
// engine with.
#include "table/game/game_app.h"
#include "table/game/game_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/orvalis_wnd.h"
#include "net/net_log.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/journal.h"
#include "platform/message_box.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/profile.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "net/game_comm_thread.h"
#include "platform/messages.h"
#include "panels/system_bar_host.h"
#include "table/game/game_wnd.h"
#include "table/game/main_frame.h"
#include "tests/net/game_server_peer.h"
#include "tests/support/hall_stub.h"
#include "tests/support/headless_platform.h"
#include "tests/table/game/quiet_comm_thread.h"

namespace game_app_test {

// The application with a communication thread that only waits for its quit,
// run without any skin: the table's packs missing are log lines here, not
// the end of the start.
class TestGameApp : public CGameApp {
 public:
  bool TablePicturesRequired() override { return false; }

 protected:
  std::function<uint32_t()> CommThreadBody() override { return test::QuietCommThread(); }
};

class GameAppTest : public testing::Test {
 protected:
  void SetUp() override {
    SetLogCapture([this](std::string_view line) { log.emplace_back(line); });
    app = std::make_unique<TestGameApp>();
  }
  void TearDown() override {
    app.reset();
    SetLogCapture(nullptr);
  }
  std::string Ini() { return platform.folders().program() + "vrsk.ini"; }
  std::vector<int32_t> Settings() {
    const auto& s = app->settings;
    return {s.SoundEffect, s.Music,     s.RejectKanPaiAsk, s.RejectPassSound,
            s.LikeReMaind, s.UnLikeTip, s.ShowRestCard};
  }
  bool Logged(const std::string& part) {
    for (const auto& l : log)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  test::HeadlessPlatform platform;
  std::vector<std::string> log;
  std::unique_ptr<TestGameApp> app;
};

TEST_F(GameAppTest, SettingsDefaultsAndRoundTrip) {
  app->LoadGameSettings();  // no ini at all
  EXPECT_EQ(Settings(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1}));

  ASSERT_TRUE(plat::fs::write_file_atomic(
      Ini(), std::string("\x01\xff[GAMESET\r\nSoundEffect=abc\r\n[GAMESET]\r\nMusic==\r\n"
                         "ShowRestCard=\r\nRejectPassSound= 7 \r\n")));
  app->LoadGameSettings();  // what cannot be read takes its default
  EXPECT_EQ(Settings(), (std::vector<int32_t>{0, 0, 0, 7, 0, 0, 1}));

  app->settings = {1, 2, 3, 4, 5, 6, 0};
  app->ExitInstance();
  for (const char* key : {"SoundEffect", "Music", "RejectKanPaiAsk", "RejectPassSound",
                          "LikeReMaind", "UnLikeTip", "ShowRestCard"})
    EXPECT_NE(plat::profile_int("GAMESET", key, -99, Ini()), -99) << key;
  TestGameApp again;
  again.LoadGameSettings();
  EXPECT_EQ(again.settings.Music, 2);
  EXPECT_EQ(again.settings.ShowRestCard, 0);
  EXPECT_EQ(again.IsSoundOff(), 1);
  EXPECT_EQ(again.IsRejectPassSound(), 4);
  EXPECT_TRUE(again.RejectKanPaiAsk());
}

TEST_F(GameAppTest, AnswersOfTheGame) {
  EXPECT_EQ(app->GetName(), "vrsk");
  EXPECT_EQ(app->GetDefaultPort(), 21478);
  EXPECT_EQ(app->GetVersionMajor(), 4);
  EXPECT_EQ(app->GetPlayerCount(), 6u);
  EXPECT_EQ(app->GetMaxHandCards(), 49);
  EXPECT_EQ(app->GetMainRank(), 1);
  EXPECT_EQ(app->GetTableMode(), 1);
  EXPECT_FALSE(app->IsRecorderOn());
  app->GetGameTableState().GetTableRecord()->start.operateTime = 25;
  EXPECT_EQ(app->GetTurnSeconds(), 25);
  EXPECT_EQ(app->GetTableState(), &app->GetGameTableState());
  EXPECT_EQ(app->GetGameChannel(), &app->GetRequester());
  EXPECT_EQ(app->GetTableRecordBytes().data(),
            reinterpret_cast<uint8_t*>(app->GetGameTableState().GetTableRecord()));
  app->SetWideLayout(1);
  EXPECT_EQ(app->IsWideLayout(), 1);

  app->MarkChairReady(4);
  app->MarkChairReady(9);  // refused, logged
  EXPECT_TRUE(app->GetGameTableState().IsChairReady(4));
  EXPECT_TRUE(Logged("chair 9"));

  EXPECT_EQ(app->HasCardCounter(), 0);
  app->GetRoomInfo().extraFlags = 0x40000;
  EXPECT_EQ(app->HasCardCounter(), 1);
}

// Only a start without any argument is the demonstration table: a line that
// is not the hall's still asks for the hall, and nothing starts.
TEST_F(GameAppTest, AStrangeCommandLineAsksForTheHall) {
  plat::set_command_arguments({"7|127.0.0.1|2"});
  platform.answer_next_box(plat::answer_no);
  EXPECT_FALSE(app->InitInstance());
  EXPECT_FALSE(app->IsOffline());
  EXPECT_EQ(app->GetMainFrame(), nullptr);
  int boxes = 0;
  for (const auto& e : platform.take_journal())
    if (e.kind == plat::JournalKind::message_box) ++boxes;
  EXPECT_EQ(boxes, 1);
}

// Offline, the window comes up with the demonstration table: six players,
// six onlookers, the score history of 100 rounds, the start-up-done message
// posted; the table window is the engine's root.
TEST_F(GameAppTest, OfflineStartShowsTheDemonstrationTable) {
  plat::set_command_arguments({});  // started by hand: no hall, no replay
  ASSERT_TRUE(app->InitInstance());
  EXPECT_TRUE(app->IsOffline());
  EXPECT_EQ(app->GetTitle(), kOfflineTitle);
  EXPECT_EQ(app->GetGameKind(), 53u);
  EXPECT_EQ(app->GetServerAddress(), "127.0.0.1");
  EXPECT_EQ(app->GetMyChair(), 0u);
  EXPECT_EQ(app->GetUserId(), 0u);
  for (int chair = 0; chair < 6; ++chair) {
    const UserRecord* u = app->GetSeatUser(chair);
    EXPECT_EQ(u->userId, chair + 10);
    EXPECT_EQ(u->chair, chair);
    EXPECT_EQ(u->bouts, u->wins + u->losses + u->draws);
    const UserRecord* l = app->GetLookerUser(chair);
    EXPECT_EQ(l->userId, chair + 20);
    EXPECT_EQ(l->looker, 1);
  }
  EXPECT_EQ(app->GetSeatUser(0)->silver, 99999999);
  EXPECT_EQ(app->GetTableInfo().seatedCount, 6);
  const ScoreHistory& h = app->GetScoreHistory();
  EXPECT_EQ(h.counter, 100u);
  // The last round added: v = 1000100 + 99 x 100.
  const uint32_t last = (h.counter - 1) % kHistoryRounds;
  EXPECT_EQ(h.rounds[0][last], 1000100 + 9900);
  EXPECT_EQ(h.rounds[5][last], 1000105 + 9900);

  auto* frame = dynamic_cast<CMainFrame*>(app->GetMainFrame());
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->GetDialogBar(), nullptr);
  EXPECT_EQ(frame->GetDialogBar()->buttonId, 1046u);
  auto* wnd = dynamic_cast<CGameWnd*>(frame->GetRootObject());
  ASSERT_NE(wnd, nullptr);
  // The demonstration table runs in this game's view.
  EXPECT_NE(dynamic_cast<CGameView*>(wnd->GetGameView()), nullptr);
  // A missing skin pack is a log line; the card counter's is never looked for.
  EXPECT_TRUE(Logged("skins\\common.wzr"));
  EXPECT_FALSE(Logged("cardmaster"));
  bool init_done = false;
  plat::Msg m;
  while (plat::peek_message(m))
    if (m.id == 0x85B1) init_done = true;
  EXPECT_TRUE(init_done);

  // The close button closes the main window.
  EngineEvent close{wnd->GetId(), kTableEventClose, 0, 0};
  EXPECT_EQ(wnd->OnEvent(&close), 1u);
  bool closing = false;
  while (plat::peek_message(m))
    if (m.id == plat::msg::close) closing = true;
  EXPECT_TRUE(closing);
  // The main window gone, the program's message loop ends.
  plat::destroy_window(app->GetMainWnd());
  EXPECT_EQ(plat::run_message_loop(), 0);
}

// The card counter's pack is looked for only where the room offers it.
TEST_F(GameAppTest, CardCounterPackOnlyWithItsRoomFlag) {
  plat::set_command_arguments({});
  app->GetRoomInfo().extraFlags = 0x40000;
  ASSERT_TRUE(app->InitInstance());
  EXPECT_TRUE(Logged("skins\\cardmaster.wzr"));
}

// A main window that cannot be made (its dialog bar fails) stops start-up
// with a log line instead of running a loop without a window.
TEST_F(GameAppTest, AFrameThatFailsStopsStartUp) {
  class NoBarFrame : public CMainFrame {
   public:
    using CMainFrame::CMainFrame;
    bool CreateDialogBar() override { return false; }
  };
  class NoBarApp : public TestGameApp {
   protected:
    std::unique_ptr<COrvalisWnd> NewMainFrame() override {
      return std::make_unique<NoBarFrame>(this);
    }
  };
  app.reset();
  NoBarApp failing;
  plat::set_command_arguments({});
  EXPECT_FALSE(failing.InitInstance());
  EXPECT_TRUE(Logged("start-up stopped"));
}

// From the hall: the hall's command line, the game server's version check,
// then the main frame with the game's table window as the engine's root and
// the side bar's host in it; the hall is told the window.  No
// demonstration table.
TEST_F(GameAppTest, StartsFromTheHall) {
  test::GameServer server;
  ASSERT_NE(server.port(), 0);
  test::HallStub hall(platform.folders().bus());
  ASSERT_NE(hall.handle(), 0u);
  std::string version;
  for (uint32_t v : {4u, 0u})
    for (int i = 0; i < 4; ++i) version += char(v >> (8 * i));
  ASSERT_TRUE(server.command("reply 201001 10 " + test::hex(version)));
  plat::set_command_arguments({"7|127.0.0.1|2|" + std::to_string(hall.handle()) +
                               "|0|5000|12|3|0|0|Tavrel|" + std::to_string(server.port())});
  ASSERT_TRUE(app->InitInstance());
  EXPECT_FALSE(app->IsOffline());
  EXPECT_EQ(app->GetUserId(), 5000u);
  EXPECT_EQ(app->GetMyChair(), 3u);
  const plat::Hwnd main = app->GetMainWnd();
  ASSERT_NE(main, 0u);
  EXPECT_EQ(plat::window_title(main), "Tavrel");

  auto* frame = dynamic_cast<CMainFrame*>(app->GetMainFrame());
  ASSERT_NE(frame, nullptr);
  auto* wnd = dynamic_cast<CGameWnd*>(frame->GetRootObject());
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(app->GetAppTableWnd(), wnd);
  // The side bar's host stands in it with its bars.
  auto* host = dynamic_cast<CSystemBarHost*>(wnd->GetSubSystem());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(wnd->FindObjectByName(kSystemBarHostName), host);
  EXPECT_NE(host->FindObjectByName("ChatBox"), nullptr);
  EXPECT_EQ(hall.wait_for("post 0x9105"), "post 0x9105 " + std::to_string(main) + " 12");

  EXPECT_EQ(app->GetSeatUser(0)->userId, 0);
  plat::Msg m;
  while (plat::peek_message(m)) EXPECT_NE(m.id, 0x85B1u);
}

// Filling the work area keeps the side bar open from 801 pixels up; fitting
// the window closes it and sets both widths to 250.
TEST_F(GameAppTest, FillAndFitTheWindow) {
  for (int32_t width : {800, 801}) {
    SCOPED_TRACE(width);
    plat::set_screen_size({width, 700});
    app = std::make_unique<TestGameApp>();
    app->SetOffline(true);
    ASSERT_TRUE(app->InitInstance());
    auto* wnd = dynamic_cast<CGameWnd*>(app->GetMainFrame()->GetRootObject());
    ASSERT_NE(wnd, nullptr);
    ASSERT_NE(wnd->GetSplitter(), nullptr);
    plat::set_window_rect(app->GetMainWnd(), plat::Rect{5, 5, 100, 100});
    wnd->ToggleFitWindow();  // not filling: fill
    EXPECT_EQ(wnd->fillsWorkArea, 1);
    EXPECT_EQ(plat::window_rect(app->GetMainWnd()).width(), plat::work_area().width());
    EXPECT_EQ(wnd->GetSplitter()->IsCollapsed(), width < 801);
    EXPECT_EQ(wnd->shownSideBarWidth == 0, width < 801);
    wnd->ToggleFitWindow();  // filling: fit
    EXPECT_EQ(wnd->fitted, 1);
    EXPECT_EQ(wnd->sideBarWidth, kFittedSideBarWidth);
    EXPECT_TRUE(wnd->GetSplitter()->IsCollapsed());
    EXPECT_EQ(wnd->shownSideBarWidth, 0);
  }
}

// Once drawing is off the window shows nothing new, while the engine ticks on.
TEST_F(GameAppTest, DrawingOffStopsThePresents) {
  app->SetOffline(true);
  ASSERT_TRUE(app->InitInstance());
  auto* frame = dynamic_cast<CMainFrame*>(app->GetMainFrame());
  ASSERT_NE(frame, nullptr);
  auto presents = [this] {
    int n = 0;
    for (const auto& e : platform.take_journal())
      if (e.kind == plat::JournalKind::present) ++n;
    return n;
  };
  platform.take_journal();
  plat::invalidate(frame->GetSafeHwnd(), nullptr);
  for (int i = 0; i < 20; ++i) {
    platform.clock().advance(5);
    plat::pump();
  }
  EXPECT_GT(presents(), 0);
  frame->SetDrawingOff();
  const uint32_t ticks = frame->GetCore()->GetTime();
  plat::invalidate(frame->GetSafeHwnd(), nullptr);
  for (int i = 0; i < 20; ++i) {
    platform.clock().advance(5);
    plat::pump();
  }
  EXPECT_EQ(presents(), 0);
  EXPECT_GT(frame->GetCore()->GetTime(), ticks);
}

}  // namespace game_app_test
