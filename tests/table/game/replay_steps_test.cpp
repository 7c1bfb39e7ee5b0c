// The program on a replay file, headless on the manual clock: a step back
// shows exactly what the same step showed when it was reached going
// forward.  For every step of every sample replay the build writes, the
// table after stepping forward to it equals the table after stepping to the
// end and back to it: every card with its code, state and place, the turn
// clock, the boards, the chat lines and the picture on the screen.  At no
// step does a live control show or the clock run, and nothing of the
// demonstration table appears.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/object_module.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "engine/widgets/rich_text_view.h"
#include "panels/chat_box.h"
#include "panels/system_chat_box.h"
#include "platform/command_line.h"
#include "platform/message_loop.h"
#include "platform/screen.h"
#include "platform/file_system.h"
#include "shell/replay_stream.h"
#include "shell/replay_wnd.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"
#include "table/game/game_wnd.h"
#include "tests/support/headless_platform.h"
#include "tests/table/game/quiet_comm_thread.h"
#include "tools/sample_replay/sample_replay.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tools/table_skin/table_skin.h"

namespace replay_steps_test {

class ReplayApp : public CGameApp {
 public:
  CGameView* View() {
    COrvalisWnd* frame = GetMainFrame();
    auto* wnd = frame ? dynamic_cast<CGameWnd*>(frame->GetRootObject()) : nullptr;
    return wnd ? dynamic_cast<CGameView*>(wnd->GetGameView()) : nullptr;
  }
  CReplayWnd* Replay() { return View() ? View()->Replay : nullptr; }
  std::string ChatText() {
    CAppTableWindow* wnd = GetAppTableWnd();
    auto* bar = wnd ? dynamic_cast<CSystemChatBox*>(wnd->FindBar(kChatBarName)) : nullptr;
    if (!bar || !bar->GetDisplay()) return "<no chat>";
    std::string out;
    for (RichItem* i = bar->GetDisplay()->GetFirstItem(); i; i = i->next) {
      if (i->flags & RICH_ITEM_OBJECT)
        out += '@';
      else if (i->flags & RICH_ITEM_LINE_BREAK)
        out += '\n';
      else
        out += i->content.bytes;
    }
    return out;
  }

 protected:
  std::function<uint32_t()> CommThreadBody() override { return test::QuietCommThread(); }
};

// What one step of a replay shows.
struct TableShot {
  std::string cards, boards, clock, chat;
  uint64_t picture = 0;
};

std::string Visible(CEngineObject* o) { return o && o->IsVisible() ? "1" : "0"; }

TableShot Shoot(ReplayApp& app) {
  TableShot shot;
  CGameView* view = app.View();
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    CCardSprite* c = view->Sprite(i);
    if (!c) continue;
    char line[160];
    std::snprintf(line, sizeof line, "%d: code %d state %d owner %d seat %d row %d/%d face %d %s %g,%g\n",
                  int(i), int(c->code), int(c->state), int(c->ownerChair), int(c->seat),
                  int(c->rowIndex), int(c->rowCount), int(c->faceUp),
                  c->IsVisible() ? "shown" : "hidden", c->GetX(), c->GetY());
    shot.cards += line;
  }
  std::ostringstream boards;
  for (int32_t seat = 0; seat < kGameChairCount; ++seat) {
    CGamePlayerBoard* b = view->GameBoardAtSeat(seat);
    if (!b) continue;
    boards << seat << ": chair " << b->GetChair() << " turn " << b->GetTurnMark() << " shown "
           << Visible(b) << "\n";
  }
  shot.boards = boards.str();
  if (view->Clock)
    shot.clock = Visible(view->Clock) + " " + std::to_string(view->Clock->GetValue()) + " at " +
                 std::to_string(view->Clock->GetX()) + "," + std::to_string(view->Clock->GetY());
  shot.chat = app.ChatText();
  // The table's picture, kept as a hash (the chat's own scrolling is not
  // compared).
  // Read in place: a copy of the screen at every step was a tenth of the
  // test's time under AddressSanitizer.
  RECT r;
  view->GetViewRect(&r);
  plat::read_screen_buffer(app.GetMainWnd(), [&](const plat::ScreenBuffer& screen) {
    const int w = std::max(screen.width, 1), h = std::max(screen.height, 1);
    const size_t bpp = screen.bytes.size() / size_t(w * h);
    const int left = std::clamp(int(r.left), 0, w), right = std::clamp(int(r.right), left, w);
    const int top = std::clamp(int(r.top), 0, h), bottom = std::clamp(int(r.bottom), top, h);
    uint64_t hash = 14695981039346656037ull;
    for (int y = top; y < bottom; ++y) {
      const uint8_t* row = &screen.bytes[(size_t(y) * w + left) * bpp];
      for (size_t i = 0; i < size_t(right - left) * bpp; ++i) hash = (hash ^ row[i]) * 1099511628211ull;
    }
    shot.picture = hash;
  });
  return shot;
}

// No control of a player shows, and nothing on the table runs by itself.
void ExpectWatchedOnly(CGameView* view, int step) {
  SCOPED_TRACE("step " + std::to_string(step));
  const std::vector<CEngineObject*> controls = {
      view->ThrowButton, view->PassButton,    view->HintButton,     view->YieldButton,
      view->AutoPlayButton, view->ReturnButton, view->BurnButton,   view->NoBurnButton,
      view->StartButton,  view->DeclareBoard,  view->RevolutionBoard, view->ClaimLeadBoard};
  for (CEngineObject* control : controls) {
    if (!control) continue;
    EXPECT_FALSE(control->IsVisible()) << control->GetName();
  }
  for (CButtonControl* bid : view->BidButtons) {
    if (!bid) continue;
    EXPECT_FALSE(bid->IsVisible());
  }
  EXPECT_EQ(view->ClockAction, 0u);
  // A replay's turns run no clock, so none stands on the table.
  EXPECT_FALSE(view->Clock && view->Clock->IsVisible());
}

class ReplayStepsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::InstallDefaultSkin(platform.folders().program()));
    // A small screen keeps the pictures compared at every step cheap.
    plat::set_screen_size({1024, 768});
  }

  void Start(const std::string& file) {
    plat::set_command_arguments({file});
    app = std::make_unique<ReplayApp>();
    ASSERT_TRUE(app->InitInstance());
    Run(2000);
  }
  void Run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 20) {
      platform.clock().advance(20);
      plat::pump();
    }
  }
  void Press(uint32_t id) {
    CReplayWnd* replay = app->Replay();
    EngineEvent e{replay->GetId(), id, 0, 0};
    replay->OnEvent(&e);
    Run(40);
  }

  test::HeadlessPlatform platform;
  std::unique_ptr<ReplayApp> app;
};

// A file that stores every chair's deal in a block after the game's start
// record: when play begins, every hand shows its codes, sorted, face up.
TEST_F(ReplayStepsTest, AStoredDealShowsEveryHandWhenPlayBegins) {
  const std::string plain = platform.folders().data() + "plain.tvrep";
  const std::string dealt = platform.folders().data() + "dealt.tvrep";
  ASSERT_TRUE(sample_replay::WriteTableSample(2, game_server::DefaultTableDescription(), 3, plain));
  Start(plain);
  CReplayWnd* replay = app->Replay();
  ASSERT_TRUE(replay && replay->IsLoaded());
  replay->SettleTable();
  CGameView* view = app->View();
  const int32_t own = int32_t(app->GetMyChair());
  // The own hand as dealt; the other 180 codes shared out, 36 a chair.
  std::vector<int32_t> codes[kGameChairCount];
  std::vector<bool> taken(kCardCodeCount);
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    CCardSprite* c = view->Sprite(i);
    if (c && c->ownerChair == own && c->state == kCardInHand && c->code >= 0) {
      codes[own].push_back(c->code);
      taken[size_t(c->code)] = true;
    }
  }
  ASSERT_EQ(codes[own].size(), 36u);
  for (int32_t code = 0, chair = own == 0 ? 1 : 0; code < kCardCodeCount; ++code) {
    if (taken[size_t(code)]) continue;
    codes[chair].push_back(code);
    if (codes[chair].size() == 36) chair = chair + 1 == own ? chair + 2 : chair + 1;
  }
  // The block: its record head, then a run of 49 codes a chair.
  std::vector<int32_t> block(3 + kGameChairCount * 49, -1);
  block[0] = 0, block[1] = 0, block[2] = kGameChairCount * 49 * 4;
  for (int32_t chair = 0; chair < kGameChairCount; ++chair)
    std::copy(codes[chair].begin(), codes[chair].end(), block.begin() + 3 + chair * 49);
  CReplayStream stream(*app, ReplayFormat::kTable);
  const std::vector<uint8_t> bytes = plat::fs::read_file(plain).value();
  ASSERT_TRUE(stream.Load(bytes.data(), bytes.size()));
  stream.AppendBlock(block.data(), uint32_t(block.size() * 4));
  ASSERT_TRUE(stream.Save(dealt, true));

  ASSERT_TRUE(replay->LoadFile(dealt));
  replay->SettleTable();
  Run(40);
  for (int32_t chair = 0; chair < kGameChairCount; ++chair) {
    SCOPED_TRACE("chair " + std::to_string(chair));
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < kViewCardCount; ++i) {
      CCardSprite* c = view->Sprite(i);
      if (!c || c->ownerChair != chair || c->state != kCardInHand) continue;
      EXPECT_EQ(c->faceUp, 1);
      shown.push_back(c->code);
    }
    std::sort(shown.begin(), shown.end());
    std::sort(codes[chair].begin(), codes[chair].end());
    EXPECT_EQ(shown, codes[chair]);
  }
}

#ifdef TAVREL_SAMPLE_REPLAY_DIR

std::vector<std::string> SampleFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(TAVREL_SAMPLE_REPLAY_DIR))
    if (entry.path().extension() == ".tvrep") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(ReplayStepsTest, EveryStepBackShowsWhatTheStepForwardShowed) {
  int played = 0;
  for (const std::string& file : SampleFiles()) {
    SCOPED_TRACE(file);
    Start(file);
    CReplayWnd* replay = app->Replay();
    ASSERT_NE(replay, nullptr);
    // A match table's file plays only in a match room's table.
    if (!replay->IsLoaded()) {
      app.reset();
      continue;
    }
    ++played;
    CGameView* view = app->View();
    const int count = replay->GetStream().GetRecordCount();
    ASSERT_GT(count, 1);
    // Forward, each step's table played out as a viewer who waits sees it.
    std::vector<TableShot> forward(size_t(count) + 1);
    for (int n = 1; n <= count; ++n) {
      if (n > 1) Press(kReplayEventNextStep);
      ASSERT_EQ(replay->GetRecordIndex(), n);
      replay->SettleTable();
      Run(40);
      ExpectWatchedOnly(view, n);
      forward[size_t(n)] = Shoot(*app);
    }
    EXPECT_FALSE(replay->GetNextStepButton()->IsInputEnabled());
    // Back, step by step, to the first record.
    for (int n = count - 1; n >= 1; --n) {
      SCOPED_TRACE("back to step " + std::to_string(n));
      Press(kReplayEventPreStep);
      ASSERT_EQ(replay->GetRecordIndex(), n);
      ExpectWatchedOnly(view, n);
      const TableShot back = Shoot(*app);
      const TableShot& ahead = forward[size_t(n)];
      EXPECT_EQ(back.cards, ahead.cards);
      EXPECT_EQ(back.boards, ahead.boards);
      EXPECT_EQ(back.clock, ahead.clock);
      EXPECT_EQ(back.chat, ahead.chat);
      EXPECT_EQ(back.picture, ahead.picture) << "the table's picture differs";
      if (testing::Test::HasFailure()) return;  // one step's report is enough
    }
    app.reset();
  }
  EXPECT_GT(played, 0) << "no sample replay under " << TAVREL_SAMPLE_REPLAY_DIR;
}

#endif

}  // namespace replay_steps_test
