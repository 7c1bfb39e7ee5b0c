// Two whole games at a table with tribute (room flag 0x20), the own seat
// played by hand and by auto-play.  Game 1: start pressed, 宣点 declared by a
// click, the revolution question answered, plays through the hint and the
// play button, burn offers taken up; every finish told in the chat, the result
// board agreeing with the server's result, closed by its OK button, start
// pressed again.  Game 2: the last place's tribute reaches the own seat (first
// in game 1), which raises a card and returns it through the return button,
// answers 宣点 and leaves the rest to auto-play.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/game/result_board.h"
#include "tests/e2e/local_game.h"

namespace two_games {

constexpr int kOwnChair = 2;


size_t Count(const std::vector<std::string>& lines, const std::string& part) {
  return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(part) != std::string::npos;
  }));
}

// Every finish told in the chat: by playing out, held with threes, or by a
// failed burn.
size_t Finishes(const std::vector<std::string>& lines) {
  return Count(lines, "【走科】") + Count(lines, "【憋三】") + Count(lines, "【烧牌失败】");
}

// Plays the own seat until the result board shows; the codes seen on the
// table on the way.
std::set<int32_t> PlayToTheResult(test::LocalGame& game, const test::LocalGame::SeatPolicy& policy,
                                  bool autoPlayOnceOpen) {
  CGameView& view = game.view();
  std::set<int32_t> seen;
  bool autoPlayAsked = false;
  EXPECT_TRUE(game.RunUntil(
      [&] {
        for (CCardHandCtrl* card : view.Cards)
          if (card && card->state == 2) seen.insert(card->code);
        const bool playing = (game.app().GetGameTableState().GetPhaseFlags() & 0x100) != 0;
        if (autoPlayOnceOpen && playing && !autoPlayAsked) {
          autoPlayAsked = game.ClickButton(view.AutoPlayButton);
        } else if (!autoPlayAsked || !view.AutoPlayOn) {
          game.ActForOwnSeat(policy);
        }
        return view.ResultBoard && view.ResultBoard->IsVisible();
      },
      300000, "the result board"));
  EXPECT_EQ(autoPlayAsked, autoPlayOnceOpen);
  return seen;
}

// The result board's record against the server's, and every card of the
// game either seen played or left in a hand.
void CheckResult(test::LocalGame& game, size_t games, const std::set<int32_t>& seenPlayed) {
  ASSERT_TRUE(game.Settle());
  const std::vector<game_server::GameSummary> results = game.server().Results();
  ASSERT_EQ(results.size(), games);
  const game_server::GameSummary& server = results.back();
  const GameOverRecord over(game.app().GetGameTableState().GetResultsBlock(), kResultsBytes);
  std::set<int32_t> cards = seenPlayed;
  int left = 0;
  for (int c = 0; c < 6; ++c) {
    SCOPED_TRACE("chair " + std::to_string(c));
    EXPECT_EQ(over.FinishPlace(c), server.places[c]);
    EXPECT_EQ(over.ScoreChange(c), server.scores[c]);
    EXPECT_EQ(over.SilverChange(c), server.silver[c]);
    const int32_t* rest = over.RemainingCards(c);
    ASSERT_NE(rest, nullptr);
    for (int i = 0; i < kOverRemainingPerChair; ++i)
      if (rest[i] >= 0) {
        cards.insert(rest[i]);
        ++left;
      }
  }
  EXPECT_EQ(left, server.cardsLeft);
  // A revolutionary's cards are hidden from its 革命 on, its plays still
  // lie on the table.
  EXPECT_EQ(cards.size(), 216u) << "every card played or left in a hand";
  EXPECT_EQ(over.NextBase(), game_server::BodyWord(server.record, kOverNextBase));
  EXPECT_GT(over.NextBase(), 0);
  // The score changes of a game add up to nothing.
  int sum = 0;
  for (int c = 0; c < 6; ++c) sum += over.ScoreChange(c);
  EXPECT_EQ(sum, 0);
}

TEST(LocalGameTwoGames, TributeTableTwoGamesByHandAndAutoPlay) {
  test::LocalGameOptions options;
  options.afterDeal = [](CCardRulesTable& rules, int gameNumber) {
    if (gameNumber == 1) test::GiveHand(rules, kOwnChair, test::StrongHand());
  };
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[kOwnChair].userId, &why)) << why;
  ASSERT_EQ(game.ownChair(), kOwnChair);
  CGameView& view = game.view();

  // ---- game 1: by hand ----
  ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                            5000, "the start button"));
  ASSERT_TRUE(game.ClickButton(view.StartButton));
  test::LocalGame::SeatPolicy first;
  first.declare = true;
  first.burn = true;
  const std::set<int32_t> played1 = PlayToTheResult(game, first, false);
  CheckResult(game, 1, played1);
  const std::vector<std::string>& acts = game.Actions();
  EXPECT_EQ(Count(acts, "declare yes"), 1u);
  EXPECT_GE(Count(acts, "burn yes"), 1u);
  EXPECT_GE(Count(acts, "play "), 1u);
  EXPECT_EQ(game.server().Results().back().places[kOwnChair], 1);
  // Each player's finish in the chat.
  // A game ends once three chairs of one team are out; the rest take their
  // places without a line.
  const size_t finishes1 = Finishes(game.app().SystemLines());
  EXPECT_GE(finishes1, 3u);
  EXPECT_LE(finishes1, 6u);

  // Closed by OK; start again.
  ASSERT_TRUE(game.ClickButton(view.ResultOkButton()));
  EXPECT_FALSE(view.ResultBoard->IsVisible());
  ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                            5000, "the start button again"));
  ASSERT_TRUE(game.ClickButton(view.StartButton));

  // ---- game 2: the tribute comes to the own seat, which returns a card ----
  ASSERT_TRUE(game.RunUntil([&] { return view.ReturnButton && view.ReturnButton->IsVisible(); },
                            30000, "the return button"));
  EXPECT_EQ(game.OwnHand().size(), 37u) << "the tribute card joined the hand";
  const size_t before = game.Actions().size();
  test::LocalGame::SeatPolicy second;
  ASSERT_EQ(game.ActForOwnSeat(second).substr(0, 7), "return ");
  const int32_t returned = std::stoi(game.Actions()[before].substr(7));
  ASSERT_TRUE(game.Settle());
  std::vector<int32_t> hand = game.OwnHand();
  EXPECT_EQ(hand.size(), 36u);
  EXPECT_EQ(std::count(hand.begin(), hand.end(), returned), 0);
  std::vector<int> server_hand = game.server().ChairCards(kOwnChair);
  std::sort(hand.begin(), hand.end());
  std::sort(server_hand.begin(), server_hand.end());
  EXPECT_EQ(std::vector<int>(hand.begin(), hand.end()), server_hand);

  const std::set<int32_t> played2 = PlayToTheResult(game, second, true);
  CheckResult(game, 2, played2);
  EXPECT_EQ(Count(game.Actions(), "declare no"), 1u);
  const size_t finishes2 = Finishes(game.app().SystemLines()) - finishes1;
  EXPECT_GE(finishes2, 3u);
  EXPECT_LE(finishes2, 6u);
  EXPECT_EQ(game.ErrorLines(), std::vector<std::string>{});
}

}  // namespace two_games
