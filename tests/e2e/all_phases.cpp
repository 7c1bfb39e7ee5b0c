// The phases a local game leads the client through besides plays: at a
// buy-three table (room flag 0x10) the deals shown in the chat, and at a
// tribute table (0x20) the second game's tribute and return lines; in both
// the bombs the table typed counted on the players' entries, so their badge
// shows.  The own seat is played by hand with the default answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/widgets/button_control.h"
#include "table/game/result_board.h"
#include "tests/e2e/local_game.h"

namespace all_phases {

constexpr int kOwnChair = 0;

size_t Count(const std::vector<std::string>& lines, const std::string& part) {
  return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(part) != std::string::npos;
  }));
}

// Plays games by hand until `games` results were shown.
void PlayGames(test::LocalGame& game, int games) {
  CGameView& view = game.view();
  test::LocalGame::SeatPolicy policy;
  for (int g = 0; g < games; ++g) {
    ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                              10000, "the start button"));
    ASSERT_TRUE(game.ClickButton(view.StartButton));
    ASSERT_TRUE(game.RunUntil(
        [&] {
          game.ActForOwnSeat(policy);
          return view.ResultBoard && view.ResultBoard->IsVisible();
        },
        600000, "the result board"));
    ASSERT_TRUE(game.Settle());
    if (g + 1 < games) {
      ASSERT_TRUE(game.ClickButton(view.ResultOkButton()));
    }
  }
}

TEST(LocalGamePhases, BuyThreeDealsAndBombs) {
  test::LocalGameOptions options;
  options.roomFlags = 0x10;
  options.seed = 4;
  options.table.roomFlags = options.roomFlags;
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[kOwnChair].userId, &why)) << why;
  PlayGames(game, 1);
  EXPECT_GT(Count(game.app().SystemLines(), "【买三】"), 0u);
  EXPECT_GT(game.BombsCounted(), 0);
  // Every turn played by the hint and the play button goes out (under the
  // three rule too): no seat's clock runs out, nothing is refused.
  EXPECT_EQ(game.ErrorLines(), std::vector<std::string>{});
}

TEST(LocalGamePhases, TributeOfTheSecondGame) {
  test::LocalGameOptions options;
  options.roomFlags = 0x20;
  options.seed = 6;
  options.table.roomFlags = options.roomFlags;
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[kOwnChair].userId, &why)) << why;
  PlayGames(game, 2);
  const std::vector<std::string>& lines = game.app().SystemLines();
  EXPECT_GT(Count(lines, "【落贡】"), 0u);
  EXPECT_GT(Count(lines, "【还贡】"), 0u);
  EXPECT_EQ(game.ErrorLines(), std::vector<std::string>{});
}

}  // namespace all_phases
