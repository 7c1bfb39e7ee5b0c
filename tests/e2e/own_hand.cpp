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
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/core/object_module.h"
#include "engine/widgets/button_control.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/game/card_sprite.h"
#include "table/game/game_messages.h"
#include "table/game/main_frame.h"
#include "table/game/result_board.h"
#include "tests/e2e/local_game.h"
#include "tools/game_server/table_description.h"

namespace own_hand {

constexpr uint32_t kGameMessageNotice = 229500;

// A tribute room with the safe box, long names and two onlookers.
constexpr const char* kTable =
    "room 1001\n"
    "table 1\n"
    "flags 0x24\n"
    "options 0x1000000\n"
    "seat 0 10001 10000 0 WjqgyMWm_\n"
    "seat 1 10002 10000 0 长长长长名字的玩家乙号\n"
    "seat 2 10003 10000 0 玩家3\n"
    "seat 3 10004 10000 0 VeryLongPlayerNameABCDE\n"
    "seat 4 10005 10000 0 五\n"
    "seat 5 10006 10000 0 玩家六号的名字很长很长\n"
    "looker 20109 0 看客甲\n"
    "looker 20110 3 旁观的人\n";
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
      if (getenv("TRACE_HAND")) std::printf("tribute giver %d kind %d fall %d->%d count %d held %d->%d point %d->%d\n", n.giver, n.kind, n.fallCards[0], n.fallReceiver, n.fallCount, n.heldCard, n.heldReceiver, n.pointCards[0], n.pointReceiver);
      if (n.giver == kOwn || n.pointReceiver == kOwn || n.fallReceiver == kOwn ||
          n.heldReceiver == kOwn)
        tributeKinds.insert(n.kind);
    } else if (message == kGameMessageReturnTribute && length >= sizeof(ReturnTributeNotice)) {
      ReturnTributeNotice n;
      std::memcpy(&n, body, sizeof n);
      if (getenv("TRACE_HAND")) std::printf("return chair %d card %d count %d -> %d\n", n.chair, n.cards[0], n.count, n.receiver);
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
  EXPECT_TRUE(game_server::ParseTableDescription(kTable, options.table, error)) << error;
  options.roomFlags = options.table.roomFlags;
  options.seed = seed;
  options.robotDelayMs = 200;
  options.dealPauseMs = 1500;
  options.dispatchWatch = [&seen](uint32_t id, const uint8_t* body, uint32_t length) {
    seen.Watch(id, body, length);
  };
  return options;
}

// The own hand against the server's: "" when every card the own chair holds
// is drawn and the hand shows no other, else what is wrong.  Nothing is checked while the deal runs or a
// tribute's or return's card flies.
std::string CheckOwnHand(test::LocalGame& game) {
  if (!game.Settle()) return "the client did not take what the server sent";
  CGameView& view = game.view();
  if (view.DealRound < view.DealRounds()) return "";
  for (CCardHandCtrl* card : view.Cards)
    if (auto* sprite = dynamic_cast<CCardSprite*>(card); sprite && sprite->paymentInFlight)
      return "";
  const std::vector<int> held = game.server().ChairCards(kOwn);
  if (held.empty()) return "";
  auto* objects = dynamic_cast<CObjectModule*>(
      game.app().GetMainFrame()->GetCore()->GetModule(ORVALIS_MODULE_OBJECT));
  if (!objects) return "no object module";
  std::set<const CEngineObject*> drawn;
  for (const CObjectModule::DrawnObject& d : objects->DrawnObjects()) drawn.insert(d.object);
  std::map<int32_t, CCardHandCtrl*> hand;
  for (CCardHandCtrl* card : view.Cards)
    if (card && card->ownerChair == kOwn && card->state == kCardInHand) hand[card->code] = card;
  int missing = 0, hidden = 0, undrawn = 0;
  for (int code : held) {
    const auto at = hand.find(code);
    CCardHandCtrl* card = at == hand.end() ? nullptr : at->second;
    CImageObject* body = card ? card->GetBodyImage() : nullptr;
    if (!card) ++missing;
    else if (!card->IsVisible() || !body || !body->IsVisible()) ++hidden;
    else if (!drawn.count(body)) ++undrawn;
  }
  const std::set<int> server(held.begin(), held.end());
  int extra = 0;
  for (const auto& [code, card] : hand) { extra += server.count(code) ? 0 : 1; if (!server.count(code) && getenv("TRACE_HAND")) std::printf("extra %d visible %d\n", code, int(card->IsVisible())); }
  if (missing + hidden + undrawn + extra == 0) return "";
  return "the own chair holds " + std::to_string(held.size()) + " cards: " +
         std::to_string(missing) + " not in the own hand, " + std::to_string(hidden) +
         " hidden, " + std::to_string(undrawn) + " not on the draw list; the hand shows " +
         std::to_string(extra) + " more; " + game.DescribeTable();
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
    if (fault.empty()) fault = CheckOwnHand(game);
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
          const std::string now = CheckOwnHand(game);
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
