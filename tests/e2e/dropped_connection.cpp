// The server drops the player's connection in the middle of a game.  The
// client that lost it clears its table and lays it out again from the last
// record it holds, and will start again when it closes; a fresh client of the
// same player then enters the running game, gets the chair's record, shows
// the server's table card for card and plays the game to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "rules/table_record.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/game/result_board.h"
#include "tests/e2e/local_game.h"

namespace dropped_connection {

constexpr int kOwnChair = 0;
constexpr int kDropAfterPlays = 10;

// Answers whatever the table asks of the own seat, by clicks: no to 宣点,
// 革命 and burning, yes to the lead, a turn played with the hint (or passed
// when it raises nothing).  True when it acted.
bool ActForOwnSeat(test::LocalGame& game) {
  CGameView& v = game.view();
  const auto shown = [](CEngineObject* o) { return o && o->IsVisible(); };
  if (shown(v.DeclareBoard)) return game.ClickButton(v.DeclareNo);
  if (shown(v.RevolutionBoard)) return game.ClickButton(v.RevolutionNo);
  if (shown(v.ClaimLeadBoard)) return game.ClickButton(v.ClaimLeadYes);
  if (shown(v.NoBurnButton)) return game.ClickButton(v.NoBurnButton);
  if (!shown(v.ThrowButton)) return false;
  game.ClickButton(v.HintButton);
  if (!game.RaisedCards().empty() && game.ClickButton(v.ThrowButton)) return true;
  return game.ClickButton(v.PassButton);
}

// The line the drop itself leaves: the server's note of the connection it
// closed.
bool ComesOfTheDrop(const std::string& line) {
  return line.rfind("server: connection ", 0) == 0 &&
         line.size() > 8 && line.compare(line.size() - 8, 8, " dropped") == 0;
}

TEST(LocalGameDroppedConnection, AFreshClientTakesUpTheRunningGame) {
  test::LocalGameOptions options;
  options.seed = 5;
  options.roomFlags = 0;
  options.dropAfterPlays = kDropAfterPlays;
  options.robotDelayMs = 250;  // on the client's manual clock: the game waits for the test
  test::LocalGame game(options);
  const int32_t user = options.table.seats[kOwnChair].userId;
  std::string why;
  ASSERT_TRUE(game.StartClient(user, &why)) << why;
  ASSERT_EQ(game.ownChair(), kOwnChair);
  {
    CGameView& view = game.view();
    ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                              5000, "the start button"));
    ASSERT_TRUE(game.ClickButton(view.StartButton));

    // Played by hand until the server drops the connection.
    ASSERT_TRUE(game.RunUntil(
        [&] {
          if (game.app().IsDisconnected()) return true;
          ActForOwnSeat(game);
          return false;
        },
        300000, "the dropped connection"));
    EXPECT_GE(game.server().PlaysMade(), kDropAfterPlays);
    EXPECT_TRUE(game.server().Results().empty()) << "the game runs on";

    // The table cleared and laid out again from the client's last record,
    // which holds the round's start and no card's place: no card is left in
    // a hand or on the table, no turn is offered, and the program will start
    // again on closing.
    for (CCardHandCtrl* card : view.Cards) {
      ASSERT_NE(card, nullptr);
      EXPECT_TRUE(card->state != 1 && card->state != 2 && card->state != 8) << card->state;
    }
    EXPECT_FALSE(view.ThrowButton && view.ThrowButton->IsVisible());
    EXPECT_FALSE(view.ResultBoard && view.ResultBoard->IsVisible());
    EXPECT_TRUE(game.app().IsRelaunchOnExit());
  }
  game.StopClient();

  // The fresh client: the running game's record for its chair, and the same
  // table as the server's, card by card.
  ASSERT_TRUE(game.StartClient(user, &why)) << why;
  CGameView& view = game.view();
  EXPECT_EQ(game.app().GetEnterReplyValue(), 1u) << "entered a running game (210210)";
  const game_server::Bytes bytes = game.server().ChairRecord(kOwnChair, false);
  ASSERT_EQ(bytes.size(), sizeof(TableRecord));
  TableRecord server;
  std::memcpy(&server, bytes.data(), sizeof server);
  int held = 0, hidden = 0, played = 0;
  for (int i = 0; i < kViewCardCount; ++i) {
    SCOPED_TRACE("card entry " + std::to_string(i));
    const CardEntry& e = server.state.cards[i];
    const CCardHandCtrl* card = view.Cards[size_t(i)];
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->code, e.code);
    EXPECT_EQ(card->ownerChair, e.chair);
    EXPECT_EQ(card->state, e.where);
    EXPECT_EQ(card->faceUp, e.code >= 0 ? 1 : 0);
    if (e.where == CardEntry::kInHand) (e.chair == kOwnChair ? held : hidden) += 1;
    if (e.where != CardEntry::kInHand && e.where != CardEntry::kInDeck) ++played;
  }
  EXPECT_GT(held, 0);
  EXPECT_GT(hidden, 0);
  EXPECT_GT(played, 0);
  std::vector<int32_t> hand = game.OwnHand();
  std::vector<int> serverHand = game.server().ChairCards(kOwnChair);
  std::sort(hand.begin(), hand.end());
  std::sort(serverHand.begin(), serverHand.end());
  EXPECT_EQ(std::vector<int>(hand.begin(), hand.end()), serverHand);
  EXPECT_EQ(game.app().GetGameTableState().GetPhaseFlags(), server.start.statusBits);

  // On to the end of the game, by hand.
  int acted = 0;
  ASSERT_TRUE(game.RunUntil(
      [&] {
        acted += ActForOwnSeat(game) ? 1 : 0;
        return view.ResultBoard && view.ResultBoard->IsVisible();
      },
      300000, "the result board"));
  ASSERT_TRUE(game.Settle());
  const std::vector<game_server::GameSummary> results = game.server().Results();
  ASSERT_EQ(results.size(), 1u);
  const GameOverRecord over(game.app().GetGameTableState().GetResultsBlock(), kResultsBytes);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(over.FinishPlace(c), results[0].places[c]) << c;
    EXPECT_EQ(over.ScoreChange(c), results[0].scores[c]) << c;
  }
  EXPECT_GT(acted, 0) << "the fresh client played its seat";

  std::vector<std::string> errors = game.ErrorLines();
  errors.erase(std::remove_if(errors.begin(), errors.end(), ComesOfTheDrop), errors.end());
  EXPECT_EQ(errors, std::vector<std::string>{});
}

}  // namespace dropped_connection
