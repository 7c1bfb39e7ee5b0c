// The shortest whole road: the client comes to the local table through the
// hall, the player presses start, the cards are dealt as the server dealt
// them, the 宣点 question is answered by a click, and the first play of the
// game reaches the table.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "table/framework/card_hand_ctrl.h"
#include "tests/e2e/local_game.h"

namespace first_play {

TEST(LocalGameFirstPlay, EnterDealAnswerAndTheFirstPlay) {
  test::LocalGame game;
  std::string why;
  ASSERT_TRUE(game.StartClient(10001, &why)) << why;
  CGameView& view = game.view();
  const int own = game.ownChair();
  ASSERT_EQ(own, 0);

  ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                            5000, "the start button"));
  ASSERT_TRUE(game.ClickButton(view.StartButton));

  // Dealt: the own hand is the server's hand for the chair, and the 宣点
  // question waits for the answer.
  ASSERT_TRUE(game.RunUntil([&] { return view.DeclareBoard && view.DeclareBoard->IsVisible(); },
                            30000, "the 宣点 question"));
  std::vector<int32_t> hand = game.OwnHand();
  std::vector<int> server_hand = game.server().ChairCards(own);
  std::sort(hand.begin(), hand.end());
  std::sort(server_hand.begin(), server_hand.end());
  EXPECT_EQ(hand.size(), 36u);
  EXPECT_EQ(std::vector<int>(hand.begin(), hand.end()), server_hand);
  ASSERT_TRUE(game.ClickButton(view.DeclareNo));

  // The first play: the own chair's through hint and play when it leads.
  ASSERT_TRUE(game.RunUntil(
      [&] {
        if (view.ThrowButton && view.ThrowButton->IsVisible() && game.server().PlaysMade() == 0) {
          game.ClickButton(view.HintButton);
          game.ClickButton(view.ThrowButton);
        }
        return game.server().PlaysMade() >= 1;
      },
      30000, "the first play"));
  ASSERT_TRUE(game.Settle());
  int shown = 0;
  for (CCardHandCtrl* card : view.Cards)
    if (card && card->state == 2) ++shown;
  EXPECT_GT(shown, 0) << "the first play's cards lie on the table";
  EXPECT_FALSE(view.DeclareBoard->IsVisible());
  EXPECT_EQ(game.ErrorLines(), std::vector<std::string>{});

}

}  // namespace first_play
