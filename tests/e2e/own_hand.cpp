// The own hand stays drawn in every game: whenever the server says the own
// chair holds cards, the deal is over and no paid card is on its way, each of
// those cards is a card of the own hand, shown, and its picture is on the
// object module's draw list.  Checked after every step of whole games with
// automatic play turned on and off, tribute of every kind (the own seat
// paying and receiving, returning by hand or the server returning for it)
// and 革命 declared for the own seat by hand and by automatic play.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/widgets/button_control.h"
#include "table/game/game_messages.h"
#include "table/game/result_board.h"
#include "tests/e2e/local_game.h"
#include "tests/e2e/own_hand_check.h"
#include "tools/game_server/table_description.h"

namespace own_hand {

constexpr uint32_t kGameMessageNotice = 229500;
constexpr int kOwn = 0;

// What the games showed: the tribute kinds the own seat paid or was paid,
// its returns, and the 革命 declared for it.
struct Seen {
  std::set<int32_t> tributeKinds;
  int returns = 0;        // made by the own seat
  int returnsToOwn = 0;
  int revolutions = 0;

  void Watch(uint32_t id, const uint8_t* body, uint32_t length) {
    if (id != kGameMessageNotice || length < 20) return;
    uint32_t message = 0;
    std::memcpy(&message, body + 8, 4);
    body += 20;
    length -= 20;
    if (message == kGameMessageTribute && length >= sizeof(TributeNotice)) {
      TributeNotice n;
      std::memcpy(&n, body, sizeof n);
      if (n.giver == kOwn || n.pointReceiver == kOwn || n.fallReceiver == kOwn ||
          n.heldReceiver == kOwn)
        tributeKinds.insert(n.kind);
    } else if (message == kGameMessageReturnTribute && length >= sizeof(ReturnTributeNotice)) {
      ReturnTributeNotice n;
      std::memcpy(&n, body, sizeof n);
      if (n.chair == kOwn && n.count > 0) ++returns;
      if (n.receiver == kOwn && n.count > 0) ++returnsToOwn;
    } else if (message == kGameMessageRevolution && length >= sizeof(RevolutionNotice)) {
      RevolutionNotice n;
      std::memcpy(&n, body, sizeof n);
      if (n.chair == kOwn && n.choice != 0) ++revolutions;
    }
  }
};

test::LocalGameOptions TableOptions(uint32_t seed, Seen& seen) {
  test::LocalGameOptions options;
  std::string error;
  EXPECT_TRUE(
      game_server::ParseTableDescription(test::kTributeRoomWithLongNames, options.table, error))
      << error;
  options.roomFlags = options.table.roomFlags;
  options.seed = seed;
  options.robotDelayMs = 200;
  options.dealPauseMs = 1500;
  options.dispatchWatch = [&seen](uint32_t id, const uint8_t* body, uint32_t length) {
    seen.Watch(id, body, length);
  };
  return options;
}

bool ResultShown(CGameView& view) { return view.ResultBoard && view.ResultBoard->IsVisible(); }

// The game a player reported: automatic play on from game 1's deal; in game
// 2 the own seat pays 落贡, gets a card back, and automatic play declares
// 革命 for it.
TEST(LocalGameOwnHand, TheHandStaysDrawnAfterTributeAndRevolutionUnderAutoPlay) {
  Seen seen;
  test::LocalGameOptions options = TableOptions(7, seen);
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[kOwn].userId, &why)) << why;
  CGameView& view = game.view();
  std::string fault;
  const auto checked = [&] {
    if (fault.empty()) fault = test::OwnHandFault(game);
    return fault.empty();
  };

  ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                            5000, "the start button"));
  ASSERT_TRUE(game.ClickButton(view.StartButton));
  ASSERT_TRUE(game.RunUntil(
      [&] { return !game.OwnHand().empty() && game.ClickButton(view.AutoPlayButton); }, 60000,
      "托管 as the cards are dealt"));
  ASSERT_TRUE(game.RunUntil([&] { return !checked() || ResultShown(view); }, 900000,
                            "the first result board"));
  ASSERT_EQ(fault, "");
  ASSERT_TRUE(game.ClickButton(view.ResultOkButton()));
  ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                            30000, "the start button again"));
  ASSERT_TRUE(game.ClickButton(view.StartButton));
  ASSERT_TRUE(game.RunUntil(
      [&] { return !checked() || (ResultShown(view) && game.server().Results().size() == 2); },
      900000, "the second result board"));
  EXPECT_EQ(fault, "");
  EXPECT_TRUE(seen.tributeKinds.count(kTributeFall)) << "the own seat in a 落贡";
  EXPECT_GE(seen.revolutions, 1) << "革命 declared for the own seat";
  EXPECT_EQ(game.server().RefusalCount(), 0);
}

// Thirty games in turn: automatic play on all game, on at the deal and
// turned off and on again mid-game, or off with the seat played by hand
// (declaring and revolting when asked in some games).
TEST(LocalGameOwnHand, ThirtyGamesWithAutoPlayTurnedOnAndOff) {
  Seen seen;
  test::LocalGameOptions options = TableOptions(23, seen);
  // A strong hand every fourth game: the own seat finishes high and is paid
  // a tribute, and returns, in the next.
  options.afterDeal = [](CCardRulesTable& rules, int gameNumber) {
    if (gameNumber % 4 == 0) test::GiveHand(rules, kOwn, test::StrongHand());
  };
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[kOwn].userId, &why)) << why;
  CGameView& view = game.view();
  std::string fault;
  int checks = 0;
  constexpr size_t kGames = 30;
  for (size_t g = 1; g <= kGames && fault.empty(); ++g) {
    SCOPED_TRACE("game " + std::to_string(g));
    ASSERT_TRUE(game.RunUntil(
        [&] {
          if (ResultShown(view)) game.ClickButton(view.ResultOkButton());
          return view.StartButton && view.StartButton->IsVisible();
        },
        30000, "the start button"));
    ASSERT_TRUE(game.ClickButton(view.StartButton));
    const int kind = int(g % 3);  // 0: on all game; 1: by hand; 2: on, off, on
    test::LocalGame::SeatPolicy policy;
    policy.declare = g % 4 == 1;
    policy.revolt = g % 2 == 1;
    policy.burn = g % 5 == 0;
    const int playsAtStart = game.server().PlaysMade();
    int toggles = 0;
    ASSERT_TRUE(game.RunUntil(
        [&] {
          const std::string now = test::OwnHandFault(game);
          ++checks;
          if (!now.empty()) fault = "game " + std::to_string(g) + ": " + now;
          if (!fault.empty()) return true;
          const bool dealt = !game.OwnHand().empty();
          const int plays = game.server().PlaysMade() - playsAtStart;
          const bool on = view.AutoPlayOn != 0;
          // 托管 at the deal, 取消托管 after ten plays, 托管 again after thirty.
          const bool wanted = kind == 0 || (kind == 2 && (plays < 10 || plays >= 30));
          if (dealt && on != wanted && toggles < 3 && game.ClickButton(view.AutoPlayButton))
            ++toggles;
          if (!view.AutoPlayOn) game.ActForOwnSeat(policy);
          return ResultShown(view) && game.server().Results().size() == g;
        },
        900000, "the result board"));
  }
  EXPECT_EQ(fault, "");
  EXPECT_GT(checks, 3000);
  // The games went through what they are meant to try.
  EXPECT_GE(seen.tributeKinds.size(), 3u);
  EXPECT_GE(seen.returns, 3);
  EXPECT_GE(seen.returnsToOwn, 1);
  std::printf("tribute kinds %zu, own returns %d, returns to own %d, revolutions %d, checks %d\n",
              seen.tributeKinds.size(), seen.returns, seen.returnsToOwn, seen.revolutions, checks);
  EXPECT_GE(seen.revolutions, 1);
  EXPECT_EQ(game.server().RefusalCount(), 0) << testing::PrintToString(game.ErrorLines());
}

}  // namespace own_hand
