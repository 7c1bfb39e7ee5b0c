// The table window with the project's default skin in a real SDL window on
// an X server of 1280 x 1024: the frame, the window buttons, the tiled table
// with its halo and corners, drawn once headless and once on the server,
// must match pixel for pixel.  The picture is kept for a person to look at.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/canvas_object.h"
#include "platform/folders.h"
#include "shell/hall_records.h"
#include "shell/game_table_wnd.h"
#include "tests/display/display_check.h"
#include "tests/support/panel_harness.h"
#include "tests/support/png_writer.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tools/table_skin/table_skin.h"

namespace table_window_display_test {

constexpr int kW = 1280, kH = 1024;

using test::DefaultSkinTableWnd;

class TableScene {
 public:
  plat::Hwnd Draw() {
    // The engine's start clears the background: the table goes back.
    wnd->LayoutChildren();
    engine.Frames(3);
    return engine.window();
  }

  DefaultSkinTableWnd* wnd = new DefaultSkinTableWnd;  // owned by the engine
  test::PanelEngine engine{kW, kH, wnd};
};

TEST(TableWindowDisplay, TheDefaultSkinOnTheXServerMatchesItsHeadlessRender) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    TableScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
  }
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  // The frame's pieces are where the layout puts them: the top bar's wood,
  // the close button at the right end, the table between the borders.
  auto at = [&](int x, int y) { return expected[size_t(y) * kW + x]; };
  EXPECT_NE(at(640, 600), 0u);
  EXPECT_NE(at(kW - 16, 12), at(kW - 60, 2));

  const test::Rgb shown = test::ShowOnXServer<TableScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("table_window", shown, expected, kW, kH), 0)
      << "see render-failures/table_window_{shown,expected}.png";

  test::KeepScreenshot("table_window.png", shown.empty() ? expected : shown, kW, kH);
}

// The same window with a player's detail board beside the user list and a
// message board over the view: texts in the platform's fonts, the character
// picture from the hall folder, the boards' buttons.
class BoardsScene {
 public:
  plat::Hwnd Draw() {
    WriteCharacterPictures(plat::folders().program);
    wnd->LayoutChildren();
    UserRecord bob{};
    bob.userId = 55;
    std::strcpy(bob.nickname, "Bob");
    std::strcpy(bob.levelName, "新手");
    bob.silver = 1234;
    bob.score = 50;
    bob.wins = 3;
    bob.losses = 1;
    bob.state = 17;  // no pictures of its own: character 0's
    wnd->ShowPlayerDetail(reinterpret_cast<const uint8_t*>(&bob));
    wnd->LayoutUserListBar(55, 0);
    wnd->ShowMessageBoard("报名成功，请等待比赛开始。", 0xFFFFFF, 16);
    engine.Frames(3);
    return engine.window();
  }

  test::CardTestApp app;
  DefaultSkinTableWnd* wnd = new DefaultSkinTableWnd(&app);  // owned by the engine
  test::PanelEngine engine{kW, kH, wnd};
};

TEST(TableWindowDisplay, TheDetailAndMessageBoardsOnTheXServerMatchTheirHeadlessRender) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    BoardsScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
    // Both boards show: the detail board at the view's right edge, the
    // message board at a third of the view's height.
    ASSERT_NE(scene.wnd->detailBoard, nullptr);
    ASSERT_NE(scene.wnd->messageBoard, nullptr);
    EXPECT_TRUE(scene.wnd->detailBoard->IsVisible());
    EXPECT_TRUE(scene.wnd->messageBoard->IsVisible());
  }
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  const test::Rgb shown = test::ShowOnXServer<BoardsScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("table_boards", shown, expected, kW, kH), 0)
      << "see render-failures/table_boards_{shown,expected}.png";
}

}  // namespace table_window_display_test
