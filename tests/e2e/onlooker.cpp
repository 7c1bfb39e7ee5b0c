// An onlooker enters a game that is running already: every card in a hand
// lies face down, the onlooker's client sends nothing that acts at the table,
// an ask to look shows the watched hand as the server holds it, and at the
// end the result board offers its OK, which closes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/game/result_board.h"
#include "tests/e2e/local_game.h"

namespace onlooker {

constexpr int32_t kLooker = 20001;
constexpr int kWatched = 2;

std::vector<int32_t> SortedFaces(CGameView& view, int chair) {
  std::vector<int32_t> codes;
  for (CCardHandCtrl* card : view.Cards)
    if (card && card->ownerChair == chair && card->state == 1 && card->faceUp)
      codes.push_back(card->code);
  std::sort(codes.begin(), codes.end());
  return codes;
}

TEST(LocalGameOnlooker, EntersARunningGameLooksOnAndSeesTheResult) {
  test::LocalGameOptions options;
  options.seed = 7;
  options.roomFlags = 0;
  options.serverAutoPlayChair = 0;
  options.robotDelayMs = 250;  // on the client's manual clock: the game waits for the test
  options.table.lookers.push_back(game_server::TableLooker{kLooker, kWatched, "looker"});
  test::LocalGame game(options);

  // A player starts the game, which the server plays on for it once it has
  // gone.
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[0].userId, &why)) << why;
  {
    CGameView& view = game.view();
    ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                              5000, "the start button"));
    ASSERT_TRUE(game.ClickButton(view.StartButton));
    ASSERT_TRUE(game.RunUntil([&] { return game.server().PlaysMade() >= 4; }, 120000,
                              "four plays"));
  }
  game.StopClient();

  ASSERT_TRUE(game.StartClient(kLooker, &why)) << why;
  CGameView& view = game.view();
  ASSERT_TRUE(game.app().IsSelfLooker());
  ASSERT_EQ(game.app().GetMyChair(), kWatched);
  ASSERT_TRUE(game.server().Results().empty()) << "the game still runs";
  const int refusalsBefore = game.server().RefusalCount();

  // Every card in a hand face down, every hand there.
  int held = 0;
  for (CCardHandCtrl* card : view.Cards) {
    ASSERT_NE(card, nullptr);
    if (card->state != 1) continue;
    ++held;
    EXPECT_EQ(card->faceUp, 0) << "a held card of chair " << card->ownerChair;
    EXPECT_EQ(card->code, -1);
  }
  int serverHeld = 0;
  for (int c = 0; c < 6; ++c) serverHeld += int(game.server().ChairCards(c).size());
  EXPECT_EQ(held, serverHeld);
  EXPECT_GT(held, 100);
  EXPECT_FALSE(view.ThrowButton && view.ThrowButton->IsVisible());
  EXPECT_FALSE(view.DeclareBoard && view.DeclareBoard->IsVisible());

  // The ask to look: the watched hand face up, as the server holds it.
  ASSERT_TRUE(game.RunUntil(
      [&] { return view.AskCardViewButton && view.AskCardViewButton->IsVisible(); }, 5000,
      "the ask-to-look button"));
  ASSERT_TRUE(game.ClickButton(view.AskCardViewButton));
  ASSERT_TRUE(game.Settle());
  std::vector<int> serverHand = game.server().ChairCards(kWatched);
  std::sort(serverHand.begin(), serverHand.end());
  EXPECT_FALSE(serverHand.empty());
  const std::vector<int32_t> shown = SortedFaces(view, kWatched);
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.end()), serverHand);
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(SortedFaces(view, c).empty(), c != kWatched) << c;

  // Watched to the end: the board with its OK, which closes it.
  ASSERT_TRUE(game.RunUntil([&] { return view.ResultBoard && view.ResultBoard->IsVisible(); },
                            600000, "the result board"));
  ASSERT_TRUE(game.Settle());
  ASSERT_EQ(game.server().Results().size(), 1u);
  const GameOverRecord over(game.app().GetGameTableState().GetResultsBlock(), kResultsBytes);
  EXPECT_FALSE(over.NoButtons());
  for (int c = 0; c < 6; ++c) EXPECT_EQ(over.FinishPlace(c), game.server().Results()[0].places[c]);
  EXPECT_TRUE(view.ResultCloseButton && view.ResultCloseButton->IsVisible());
  // A click on the board itself leaves it; the OK, across its middle 287
  // pixels below its top, closes it.
  game.Click(int(view.ResultBoard->GetX()), int(view.ResultBoard->GetTop()) + 100);
  EXPECT_TRUE(view.ResultBoard->IsVisible());
  game.Click(int(view.ResultBoard->GetX()), int(view.ResultBoard->GetTop()) + 287);
  EXPECT_FALSE(view.ResultBoard->IsVisible()) << "the OK closed the board";

  // Nothing the onlooker sent was an action the server had to refuse.
  EXPECT_EQ(game.server().RefusalCount(), refusalsBefore);
  EXPECT_EQ(game.ErrorLines(), std::vector<std::string>{});
}

}  // namespace onlooker
