// The program started on a replay file (its path the only argument): the
// table opens in replay mode with the file on the replay board, paused after
// its first record.  A file it cannot play is said so (a box for another
// game's file, a log line for a damaged one) and the board still takes the
// next file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/widgets/button_control.h"
#include "net/net_log.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/message_loop.h"
#include "shell/replay_wnd.h"
#include "table/game/game_app.h"
#include "table/game/game_view.h"
#include "table/game/game_wnd.h"
#include "tests/support/headless_platform.h"
#include "tests/table/game/quiet_comm_thread.h"
#include "tools/sample_replay/sample_replay.h"

namespace replay_start_test {

using Lines = std::vector<std::string>;

class BoxRecordingWnd : public CGameWnd {
 public:
  BoxRecordingWnd(CGameApp* app, Lines* boxes) : CGameWnd(app), boxes_(boxes) {}
  int ShowMsgBox1(const char* text, const EngineEvent* ok, const EngineEvent* cancel,
                  int seconds, int style, const char* face) override {
    boxes_->push_back(text);
    return CGameWnd::ShowMsgBox1(text, ok, cancel, seconds, style, face);
  }

 private:
  Lines* boxes_;
};

// Run without any skin: the replay board and its boxes are what is looked
// at, and the table's packs missing are log lines only.
class ReplayStartApp : public CGameApp {
 public:
  CGameWnd* CreateGameWnd() override { return new BoxRecordingWnd(this, &boxes); }
  bool TablePicturesRequired() override { return false; }
  CGameView* View() {
    COrvalisWnd* frame = GetMainFrame();
    auto* wnd = frame ? dynamic_cast<CGameWnd*>(frame->GetRootObject()) : nullptr;
    return wnd ? dynamic_cast<CGameView*>(wnd->GetGameView()) : nullptr;
  }
  CReplayWnd* Replay() { return View() ? View()->Replay : nullptr; }
  Lines boxes;

 protected:
  std::function<uint32_t()> CommThreadBody() override { return test::QuietCommThread(); }
};

class ReplayStartTest : public testing::Test {
 protected:
  void SetUp() override {
    SetLogCapture([this](std::string_view line) { log.emplace_back(line); });
    const auto table = game_server::DefaultTableDescription();
    ASSERT_TRUE(sample_replay::WriteTableSample(2, table, 3, Path("table.tvrep")));
    ASSERT_TRUE(sample_replay::WriteMatchSample(2, table, 3, Path("match.tvrep")));
    // The table file cut short: its header intact, its body not.
    std::vector<uint8_t> bytes = plat::fs::read_file(Path("table.tvrep")).value();
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(plat::fs::write_file_atomic(Path("cut.tvrep"), bytes));
  }
  void TearDown() override { SetLogCapture(nullptr); }

  std::string Path(const std::string& name) { return platform.folders().data() + name; }
  // Starts the program on `file` and lets it run its first seconds.
  void Start(const std::string& file) {
    plat::set_command_arguments({Path(file)});
    app = std::make_unique<ReplayStartApp>();
    ASSERT_TRUE(app->InitInstance());
    for (int i = 0; i < 200; ++i) {
      platform.clock().advance(10);
      plat::pump();
    }
  }
  bool Logged(std::string_view part) {
    for (const std::string& l : log)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  test::HeadlessPlatform platform;
  Lines log;
  std::unique_ptr<ReplayStartApp> app;
};

TEST_F(ReplayStartTest, TheFileOpensOnTheReplayBoard) {
  Start("table.tvrep");
  EXPECT_TRUE(app->IsReplayMode());
  CReplayWnd* replay = app->Replay();
  ASSERT_NE(replay, nullptr);
  EXPECT_TRUE(replay->IsLoaded());
  EXPECT_TRUE(replay->IsVisible());
  EXPECT_FALSE(replay->IsPlaying());
  // The first record (the deal) is on the table; the file's chair is ours.
  EXPECT_EQ(replay->GetRecordIndex(), 1);
  EXPECT_EQ(app->GetMyChair(), 3u);
  EXPECT_TRUE(app->boxes.empty());
}

// Nobody starts a game in a replay: the start button stays hidden from the
// first record to the result board.
TEST_F(ReplayStartTest, AReplayHasNoStartButton) {
  Start("table.tvrep");
  CReplayWnd* replay = app->Replay();
  ASSERT_NE(replay, nullptr);
  CButtonControl* start = app->View()->StartButton;
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->IsVisible());
  const int last = replay->GetStream().GetRecordCount();
  replay->SeekToRecord(last);
  for (int i = 0; i < 500; ++i) {
    platform.clock().advance(20);
    plat::pump();
  }
  EXPECT_EQ(replay->GetRecordIndex(), last);
  EXPECT_FALSE(start->IsVisible());
}

TEST_F(ReplayStartTest, AFileItCannotPlayIsSaidSoAndTheBoardTakesTheNext) {
  struct Case {
    const char* file;
    bool box;
    const char* logged;
  };
  for (const Case& c : {Case{"match.tvrep", true, "of another game or format"},
                        Case{"cut.tvrep", false, "Replay: refused"}}) {
    SCOPED_TRACE(c.file);
    log.clear();
    Start(c.file);
    CReplayWnd* replay = app->Replay();
    ASSERT_NE(replay, nullptr);
    EXPECT_FALSE(replay->IsLoaded());
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ(app->boxes, c.box ? Lines{"游戏类型不符，请选择本游戏的Replay"} : Lines{});
    // The program goes on: the board's open button takes a good file.
    EXPECT_TRUE(replay->LoadFile(Path("table.tvrep")));
    EXPECT_EQ(replay->GetRecordIndex(), 1);
    app.reset();
  }
}

}  // namespace replay_start_test
