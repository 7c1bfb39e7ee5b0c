// The replay player's board in the default skin, a file loaded and stepped
// twice (buttons enabled and disabled, the progress and the time text), in
// a real SDL window on the X server: drawn once headless and once on the
// server, it must match pixel for pixel.  The picture is kept for a person
// to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/core/canvas_object.h"
#include "shell/replay_formats.h"
#include "tests/display/display_check.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/png_writer.h"
#include "tests/support/records_app.h"
#include "tests/support/widget_test_bed.h"

namespace replay_board_display_test {

constexpr int kW = 560, kH = 160;

// A file of three game messages, 61 s and 62 min apart, made once on the
// headless clock and played by both scenes.
std::vector<uint8_t>& ReplayBytes() {
  static std::vector<uint8_t> bytes;
  return bytes;
}

void MakeReplayBytes() {
  test::HeadlessPlatform platform;
  test::RecordsApp app;
  CReplayStream stream(app, ReplayFormat::kTable);
  stream.BeginRecord();
  stream.WriteTableRecord();
  for (uint32_t step : {0u, 61000u, 3664000u}) {
    platform.clock().advance(step);
    const uint8_t payload = 1;
    stream.AppendRecord(kNotifyGameMessage, &payload, 1);
  }
  const std::string path = platform.folders().program() + "board.tvrep";
  ASSERT_TRUE(stream.Save(path, true));
  const std::string text = test::read_text(path);
  ReplayBytes().assign(text.begin(), text.end());
}

class ReplayBoardScene {
 public:
  plat::Hwnd Draw() {
    for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
      engine.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
    auto* replay = engine.Add(new CReplayFormat1(app));
    replay->MoveTo(kW / 2, kH / 2);
    replay->Show();
    if (replay->Load(ReplayBytes().data(), ReplayBytes().size())) {
      replay->Reset();
      replay->OnNextStep();
      replay->UpdateTimeText();
    }
    engine.Frames(3);
    return engine.window();
  }

  test::RecordsApp app;
  test::WidgetEngine engine{kW, kH};
};

TEST(ReplayBoardDisplay, TheBoardOnTheXServerMatchesItsHeadlessRender) {
  MakeReplayBytes();
  ASSERT_FALSE(ReplayBytes().empty());
  const test::Rgb expected = test::DrawHeadless<ReplayBoardScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  // The board covers the middle, the play button its left end.
  auto at = [&](int x, int y) { return expected[size_t(y) * kW + x]; };
  EXPECT_NE(at(kW / 2, kH / 2), 0u);
  EXPECT_NE(at(kW / 2 - 200, kH / 2), at(kW / 2 - 230, kH / 2));

  const test::Rgb shown = test::ShowOnXServer<ReplayBoardScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("replay_board", shown, expected, kW, kH), 0)
      << "see render-failures/replay_board_{shown,expected}.png";

  test::KeepScreenshot("replay_board.png", shown.empty() ? expected : shown, kW, kH);
}

}  // namespace replay_board_display_test
