// The own hand as the X server shows it, in the game a player met it missing
// in: a tribute room on 1280 x 1024, automatic play turned on as game 1 is
// dealt; in game 2 the own seat pays 落贡, is paid a card back and automatic
// play declares 革命 for it.  Once play has opened in game 2, and again
// after ten plays, the own hand's band of the screen shows card faces and
// the view's hand is the server's.  The screenshots are kept under
// screenshots/.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "engine/core/orvalis_wnd.h"
#include "engine/widgets/button_control.h"
#include "platform/message_loop.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "table/game/game_messages.h"
#include "table/game/game_wnd.h"
#include "table/game/result_board.h"
#include "tests/display/x_screen.h"
#include "tests/e2e/local_game.h"
#include "tests/e2e/own_hand_check.h"
#include "tests/e2e_display/table_picture.h"

namespace own_hand_on_screen_test {

constexpr int kOwn = 0;
constexpr uint32_t kGameMessageNotice = 229500;
// Face pixels of a hand of a few cards at the smallest size: a missing hand
// shows none.
constexpr int kLeastFacePixels = 2000;

TEST(OwnHandOnScreen, AfterTributeAndRevolutionUnderAutoPlay) {
  const std::optional<plat::Size> screen = test::XScreen();
  if (!screen) GTEST_SKIP() << "no X screen (the test runs under xvfb-run)";
  test::KeepDisplayLibrariesLoaded();
  const test::SkinColours skin;
  int revolutions = 0;
  test::LocalGameOptions options = test::TributeRoomOptions(7);
  options.backend = plat::Backend::sdl;
  options.dispatchWatch = [&](uint32_t id, const uint8_t* body, uint32_t length) {
    if (id != kGameMessageNotice || length < 20 + sizeof(RevolutionNotice)) return;
    uint32_t message = 0;
    std::memcpy(&message, body + 8, 4);
    RevolutionNotice n;
    std::memcpy(&n, body + 20, sizeof n);
    if (message == kGameMessageRevolution && n.chair == kOwn && n.choice != 0) ++revolutions;
  };
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[kOwn].userId, &why)) << why;
  CGameView& view = game.view();
  auto* wnd = dynamic_cast<CGameWnd*>(game.app().GetMainFrame()->GetRootObject());
  ASSERT_NE(wnd, nullptr);
  const auto shown = [&] {
    const plat::Point at = plat::client_to_screen(game.app().GetMainWnd(), plat::Point{0, 0});
    return test::ReadXArea(screen->width, screen->height, at.x, at.y, int(wnd->GetViewWidth()),
                           int(wnd->GetViewHeight()));
  };
  const auto resultShown = [&] { return view.ResultBoard && view.ResultBoard->IsVisible(); };

  ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                            10000, "the start button"));
  ASSERT_TRUE(game.ClickButton(view.StartButton));
  ASSERT_TRUE(game.RunUntil(
      [&] { return !game.OwnHand().empty() && game.ClickButton(view.AutoPlayButton); }, 60000,
      "托管 as the cards are dealt"));
  ASSERT_TRUE(game.RunUntil(resultShown, 900000, "the first result board"));
  ASSERT_TRUE(game.ClickButton(view.ResultOkButton()));
  ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                            30000, "the start button again"));
  ASSERT_TRUE(game.ClickButton(view.StartButton));

  const auto playing = [&] {
    return (game.app().GetGameTableState().GetPhaseFlags() & kPhasePlay) != 0;
  };
  ASSERT_TRUE(game.RunUntil(playing, 300000, "play in the second game"));
  ASSERT_GE(revolutions, 1) << "革命 declared for the own seat";
  const int plays = game.server().PlaysMade();
  for (const char* moment : {"opened", "ten_plays"}) {
    if (std::string(moment) == "ten_plays") {
      ASSERT_TRUE(game.RunUntil([&] { return game.server().PlaysMade() >= plays + 10; }, 300000,
                                "ten plays"));
    }
    game.Step(50);
    EXPECT_EQ(test::OwnHandFault(game), "") << moment;
    const test::Screen still = test::StillScreen(shown, 10000, [] { plat::pump(); });
    const test::TableReading reading = test::ReadTable(still, skin);
    test::KeepScreenshot(std::string("own_hand_") + moment + ".png", still);
    EXPECT_GE(reading.hand_faces, kLeastFacePixels)
        << moment << ": " << reading.Describe() << "; "
        << test::KeepScreenshot(std::string("own_hand_") + moment + "_failed.png", still);
  }
}

}  // namespace own_hand_on_screen_test
