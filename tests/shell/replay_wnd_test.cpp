// The replay player on the widget bed's manual clock with a recording
// notification handler: loading, stepping both ways, the pace of playback
// (the longest wait, equal times together, the end), seeks back that set
// the table up again with sounds muted, a long file of one instant, and
// refused files that change nothing.
#include "shell/replay_wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/progress_bar.h"
#include "net/table_notify_handler.h"
#include "platform/clock.h"
#include "shell/game_table_wnd.h"
#include "shell/replay_formats.h"
#include "tests/shell/replay_test_app.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/temp_folder.h"
#include "tests/support/widget_test_bed.h"

namespace replay_wnd_test {

// Counts the replay events the table window passes on to the game view.
class ReplayEventWnd : public CGameTableWnd {
 public:
  void OnReplayEvent3() override { ++events; }
  int events = 0;
};

class ReplayWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
      bed.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
    bed.AddSound(test::kReplaySound);
  }

  // A format-1 file of game messages recorded at `times`; the payload of
  // record i is the byte i.
  std::string WriteFile(const std::vector<uint32_t>& times) {
    const std::string path = bed.platform().folders().program() + "game.tvrep";
    test::WriteReplayFile(app, bed.platform().clock(), times, path);
    return path;
  }

  CReplayFormat1* MakePlayer() {
    auto* replay = bed.Add(new CReplayFormat1(app));
    replay->SetMaxGap(5000);  // as the game view makes it
    replay->MoveTo(320, 400);
    replay->Show();
    app.handler.sounder = replay;
    return replay;
  }

  void Send(CReplayWnd* replay, uint32_t id, uintptr_t p1 = 0) {
    EngineEvent e{replay->GetId(), id, p1, 0};
    replay->OnEvent(&e);
  }

  static bool Enabled(CButtonControl* b) { return b && b->IsInputEnabled(); }

  const void* PlayPicture(CReplayWnd* replay) {
    ImageFrameRecord shown;
    replay->GetPlayButton()->GetImageObject()->GetImage()->GetFrameRecord(&shown);
    return shown.image;
  }

  test::WidgetTestBed bed{640, 480};
  test::ReplayApp app;
};

TEST_F(ReplayWndTest, LoadsPausedAtTheFirstRecordAndStepsBothWays) {
  const std::string path = WriteFile({0, 100, 20100, 20100, 20200});
  ReplayEventWnd table;
  app.AttachTableWnd(&table);
  CReplayFormat1* replay = MakePlayer();
  EXPECT_FALSE(Enabled(replay->GetPlayButton()));  // nothing loaded yet
  EXPECT_TRUE(Enabled(replay->GetOpenFileButton()));

  ASSERT_TRUE(replay->LoadFile(path));
  EXPECT_TRUE(app.IsReplayMode());
  EXPECT_EQ(app.table_heads, 1);
  EXPECT_EQ(table.events, 1);  // the table window hears once that playback starts
  EXPECT_EQ(app.handler.payloads, (std::vector<int>{0}));
  EXPECT_EQ(replay->GetRecordIndex(), 1);
  EXPECT_TRUE(Enabled(replay->GetPlayButton()));
  EXPECT_TRUE(Enabled(replay->GetPreStepButton()));

  Send(replay, kReplayEventPreStep);  // back to the start: the table set up again, empty
  EXPECT_EQ(replay->GetRecordIndex(), 0);
  EXPECT_EQ(app.handler.payloads, (std::vector<int>{0}));
  EXPECT_EQ(app.table_heads, 2);
  EXPECT_EQ(table.events, 2);
  EXPECT_FALSE(Enabled(replay->GetPreStepButton()));

  for (int i = 0; i < 5; ++i) Send(replay, kReplayEventNextStep);
  EXPECT_EQ(app.handler.payloads, (std::vector<int>{0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(replay->GetRecordIndex(), 5);
  EXPECT_FALSE(Enabled(replay->GetNextStepButton()));
  Send(replay, kReplayEventNextStep);  // past the end: nothing
  EXPECT_EQ(app.handler.payloads.size(), 6u);

  // A step back sets the table up again from the file and replays it from
  // the first record, muted.
  bed.TakeSounds();
  Send(replay, kReplayEventPreStep);
  EXPECT_EQ(replay->GetRecordIndex(), 4);
  EXPECT_EQ(app.handler.payloads, (std::vector<int>{0, 0, 1, 2, 3, 4, 0, 1, 2, 3}));
  EXPECT_TRUE(bed.TakeSounds().empty());
  EXPECT_EQ(app.table_heads, 3);
  EXPECT_EQ(table.events, 3);
  app.AttachTableWnd(nullptr);
}

TEST_F(ReplayWndTest, PlaysAtTheRecordedPaceUpToTheLongestWait) {
  const std::string path = WriteFile({0, 100, 20100, 20100, 20200});
  CReplayFormat1* replay = MakePlayer();
  ASSERT_TRUE(replay->LoadFile(path));
  Send(replay, kReplayEventPlay);
  EXPECT_TRUE(replay->IsPlaying());
  EXPECT_EQ(app.handler.payloads, (std::vector<int>{0, 1}));
  EXPECT_EQ(PlayPicture(replay), bed.Picture(kReplayStopPicture).image);

  bed.RunFor(4900);  // 20 s apart, cut to the longest wait of 5 s
  EXPECT_EQ(app.handler.payloads.size(), 2u);
  bed.RunFor(200);
  ASSERT_EQ(app.handler.payloads, (std::vector<int>{0, 1, 2, 3}));
  const std::vector<uint32_t>& at = app.handler.ticks;
  EXPECT_GE(at[2] - at[1], 5000u);
  EXPECT_LT(at[2] - at[1], 5100u);
  EXPECT_EQ(at[3], at[2]);  // equal times in one tick

  bed.RunFor(300);
  EXPECT_EQ(app.handler.payloads.size(), 5u);
  // Nothing is left to step on to; back still goes.
  EXPECT_FALSE(Enabled(replay->GetNextStepButton()));
  EXPECT_TRUE(Enabled(replay->GetPreStepButton()));
  // At the end the player still says it plays; Play pauses, Reset starts over.
  EXPECT_TRUE(replay->IsPlaying());
  EXPECT_EQ(PlayPicture(replay), bed.Picture(kReplayStopPicture).image);
  Send(replay, kReplayEventPlay);
  EXPECT_FALSE(replay->IsPlaying());
  EXPECT_EQ(PlayPicture(replay), bed.Picture(kReplayPlayPicture).image);
  Send(replay, kReplayEventReset);
  EXPECT_EQ(replay->GetRecordIndex(), 1);
  EXPECT_EQ(app.table_heads, 2);
  EXPECT_EQ(app.handler.payloads.back(), 0);
}

TEST_F(ReplayWndTest, PausingStopsTheWait) {
  const std::string path = WriteFile({0, 100, 1100, 2100});
  CReplayFormat1* replay = MakePlayer();
  ASSERT_TRUE(replay->LoadFile(path));
  Send(replay, kReplayEventPlay);
  Send(replay, kReplayEventPlay);
  bed.RunFor(3000);
  EXPECT_EQ(app.handler.payloads, (std::vector<int>{0, 1}));
  // A wait that ended while its cancel was on the way changes nothing.
  Send(replay, kReplayEventTick);
  EXPECT_EQ(app.handler.payloads.size(), 2u);
}

TEST_F(ReplayWndTest, SeekingBackRebuildsTheTableMuted) {
  const std::string path = WriteFile({0, 100, 20100, 20100, 20200});
  CReplayFormat1* replay = MakePlayer();
  ASSERT_TRUE(replay->LoadFile(path));
  for (int i = 0; i < 4; ++i) Send(replay, kReplayEventNextStep);
  EXPECT_FALSE(bed.TakeSounds().empty());  // live steps sound
  app.handler.payloads.clear();

  double half = 0.5;  // 10100 ms: the records before it
  Send(replay, ORVALIS_EVENT_PROGRESS_CHOSEN, reinterpret_cast<uintptr_t>(&half));
  EXPECT_EQ(app.handler.payloads, (std::vector<int>{0, 1}));
  EXPECT_EQ(replay->GetRecordIndex(), 2);
  EXPECT_EQ(replay->GetCurrentTime(), 100);
  EXPECT_TRUE(bed.TakeSounds().empty());
  EXPECT_EQ(app.table_heads, 2);
  EXPECT_DOUBLE_EQ(replay->GetProgressBar()->GetPosition(), 100.0 / 20200);

  double forward = 0.999;  // on from here
  Send(replay, ORVALIS_EVENT_PROGRESS_CHOSEN, reinterpret_cast<uintptr_t>(&forward));
  EXPECT_EQ(app.handler.payloads, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ReplayWndTest, ManyRecordsOfOneInstantPlayInOneTick) {
  const std::string path = WriteFile(std::vector<uint32_t>(100000, 0));
  CReplayFormat1* replay = MakePlayer();
  app.handler.sounder = nullptr;
  ASSERT_TRUE(replay->LoadFile(path));
  Send(replay, kReplayEventPlay);
  EXPECT_EQ(replay->GetRecordIndex(), 100000);
  EXPECT_EQ(app.handler.payloads.size(), 100000u);
  EXPECT_EQ(replay->GetPendingAction(), 0u);  // nothing left to wait for
}

TEST_F(ReplayWndTest, RefusedFilesLeaveThePlayerAsItWas) {
  const std::string path = WriteFile({0, 100, 200});
  CReplayFormat1* replay = MakePlayer();
  ASSERT_TRUE(replay->LoadFile(path));
  Send(replay, kReplayEventNextStep);
  const std::vector<uint8_t> stream = replay->GetStream().GetStream();

  const std::string folder = bed.platform().folders().program();
  test::write_text(folder + "bad.tvrep", std::string(300, 'x'));
  EXPECT_FALSE(replay->LoadFile(folder + "bad.tvrep"));
  EXPECT_FALSE(replay->LoadFile(folder + "missing.tvrep"));
  EXPECT_EQ(replay->GetRecordIndex(), 2);
  EXPECT_EQ(replay->GetStream().GetStream(), stream);
  Send(replay, kReplayEventNextStep);
  EXPECT_EQ(app.handler.payloads, (std::vector<int>{0, 1, 2}));
}

TEST_F(ReplayWndTest, ShowsTheTimeAndTipsOnTheBoard) {
  const std::string path = WriteFile({0, 61000, 3725000});
  CReplayFormat1* replay = MakePlayer();
  ASSERT_TRUE(replay->LoadFile(path));
  Send(replay, kReplayEventNextStep);
  EXPECT_DOUBLE_EQ(replay->GetProgressBar()->GetPosition(), 61000.0 / 3725000);
  // The tip's width follows its text: 6 a byte and 6.
  Send(replay, kReplayEventTip, replay->GetOpenFileButton()->GetId());
  ASSERT_NE(replay->GetTooltip(), nullptr);
  EXPECT_EQ(replay->GetTooltip()->GetPixelWidth(), 6 * 8 + 6);
  EXPECT_TRUE(replay->GetTooltip()->IsVisible());
  Send(replay, kReplayEventTip, replay->GetPlayButton()->GetId());
  EXPECT_EQ(replay->GetTooltip()->GetPixelWidth(), 6 * 4 + 6);
  Send(replay, kReplayEventTipHide);
  EXPECT_FALSE(replay->GetTooltip()->IsVisible());
}

// The game makes the player topmost, high over the table: the tip, made on
// the first hover, is drawn in the board's layer, above the board and its
// buttons, not behind them.
TEST_F(ReplayWndTest, TheTipStandsOverTheTopmostBoard) {
  CReplayFormat1* replay = MakePlayer();
  replay->SetTopmost();
  replay->SetZ(10000);
  Send(replay, kReplayEventTip, replay->GetPlayButton()->GetId());
  CCanvasObject* tip = replay->GetTooltip();
  ASSERT_NE(tip, nullptr);
  EXPECT_GT(tip->GetBottom(), replay->GetBoard()->GetTop()) << "the tip overlaps the board";
  for (CEngineObject* under : {static_cast<CEngineObject*>(replay->GetBoard()),
                               static_cast<CEngineObject*>(replay->GetPlayButton())}) {
    EXPECT_EQ(tip->GetLayer(), under->GetLayer());
    EXPECT_GT(tip->GetZ(), under->GetZ());
  }
}

// The bed in the real glyphs, where the tips' words differ in their pixels.
class RealGlyphBed : private test::HeadlessPlatformHolder, public test::WidgetEngine {
 public:
  RealGlyphBed() : WidgetEngine(640, 480) {}
  test::HeadlessPlatform& platform() { return platform_; }

 protected:
  void AdvanceTime(uint32_t ms) override { platform_.clock().advance(ms); }
};

std::vector<uint32_t> TipPixels(CReplayWnd* replay) {
  std::vector<uint32_t> pixels;
  CCanvasObject* tip = replay->GetTooltip();
  if (!tip || !tip->IsVisible()) return pixels;
  for (int y = 0; y < tip->GetPixelHeight(); ++y)
    for (int x = 0; x < tip->GetPixelWidth(); ++x)
      pixels.push_back(test::WidgetEngine::CanvasPixel(tip, x, y));
  return pixels;
}

// The play button shows the stop picture while playing; its tip says 停止
// then (as the reset button's does), the tip already up included, and 播放
// again once paused.
TEST(ReplayTip, ThePlayButtonsTipSaysWhatItsPictureShows) {
  RealGlyphBed bed;
  for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
    bed.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
  bed.AddSound(test::kReplaySound);
  test::ReplayApp app;
  const std::string path = bed.platform().folders().program() + "game.tvrep";
  test::WriteReplayFile(app, bed.platform().clock(), {0, 100, 60000}, path);
  auto* replay = bed.Add(new CReplayFormat1(app));
  replay->MoveTo(320, 400);
  replay->Show();
  app.handler.sounder = replay;
  ASSERT_TRUE(replay->LoadFile(path));
  auto send = [replay](uint32_t id, uintptr_t p1 = 0) {
    EngineEvent e{replay->GetId(), id, p1, 0};
    replay->OnEvent(&e);
  };
  const uintptr_t play = replay->GetPlayButton()->GetId();
  send(kReplayEventTip, replay->GetResetButton()->GetId());
  const std::vector<uint32_t> stop_tip = TipPixels(replay);
  send(kReplayEventTip, play);
  const std::vector<uint32_t> play_tip = TipPixels(replay);
  ASSERT_FALSE(stop_tip.empty());
  ASSERT_NE(play_tip, stop_tip);

  send(kReplayEventPlay);  // clicked: the tip stays up until the pointer moves
  ASSERT_TRUE(replay->IsPlaying());
  EXPECT_EQ(TipPixels(replay), stop_tip);
  send(kReplayEventTipHide);
  send(kReplayEventTip, play);
  EXPECT_EQ(TipPixels(replay), stop_tip);
  send(kReplayEventPlay);
  EXPECT_EQ(TipPixels(replay), play_tip);
  app.handler.sounder = nullptr;
}

}  // namespace replay_wnd_test
