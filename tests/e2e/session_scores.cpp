// Three games in a row with the own seat played by the server: after each,
// the user list (each seat's score and silver), the score tab (the changes
// added up) and the result board (this game's changes) agree with each other
// and with the server's totals for the session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/button_control.h"
#include "table/game/result_board.h"
#include "tests/e2e/local_game.h"

namespace session_scores {

TEST(LocalGameScores, UserListScoreTabAndResultBoardAgreeAfterThreeGames) {
  test::LocalGameOptions options;
  options.roomFlags = 0;
  options.seed = 5;
  options.serverAutoPlayChair = 0;
  // Unequal starting totals: a base sent as 0 would show at once.
  for (int c = 0; c < 6; ++c) options.table.seats[size_t(c)].score = 100 * c - 50;
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[0].userId, &why)) << why;
  CGameView& view = game.view();
  ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                            5000, "the start button"));

  int32_t sums[6] = {};
  int moved = 0;
  for (size_t games = 1; games <= 3; ++games) {
    SCOPED_TRACE("game " + std::to_string(games));
    // Pressed without a mouse press, which would end the server's auto-play.
    view.OnStartButton();
    ASSERT_TRUE(game.RunUntil(
        [&] {
          return game.server().Results().size() == games && view.ResultBoard &&
                 view.ResultBoard->IsVisible();
        },
        600000, "the result board"));
    ASSERT_TRUE(game.Settle());
    const game_server::GameSummary server = game.server().Results().back();
    const GameOverRecord board(game.app().GetGameTableState().GetResultsBlock(), kResultsBytes);
    const ScoreHistory& tab = game.app().GetScoreHistory();
    for (int c = 0; c < 6; ++c) {
      SCOPED_TRACE("chair " + std::to_string(c));
      sums[c] += server.scores[c];
      moved += server.scores[c] != 0;
      EXPECT_EQ(board.ScoreChange(c), server.scores[c]);
      EXPECT_EQ(tab.totals[c], sums[c]);
      const UserRecord* user = game.app().GetSeatUser(c);
      ASSERT_NE(user, nullptr);
      EXPECT_EQ(user->score, options.table.seats[size_t(c)].score + sums[c]);
      EXPECT_EQ(user->silver, options.table.seats[size_t(c)].silver + [&] {
        int32_t silver = 0;
        for (const auto& r : game.server().Results()) silver += r.silver[c];
        return silver;
      }());
    }
  }
  EXPECT_GT(moved, 0) << "the games moved some score";
  EXPECT_EQ(game.server().RefusalCount(), 0);
}

}  // namespace session_scores
