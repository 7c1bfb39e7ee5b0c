/*
 * Builds the options of a tribute table from a text description and checks, for a running game,
 * that the client draws the cards the server says the own chair holds. The check first lets client
 * and server catch up, then looks at the payment flags on the card sprites, and only then compares
 * server hand, client hand and draw list. It moves no client clock, so a test can call it inside a
 * RunUntil condition after every step.
 */
#include "tests/e2e/own_hand_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <set>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/core/object_module.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/game/card_sprite.h"
#include "table/game/main_frame.h"
#include "tests/e2e/local_game.h"
#include "tools/game_server/table_description.h"

namespace test {

namespace {

// UTF-8, as a table file is: the program text is GBK.
constexpr char8_t kTributeRoomText[] =
    u8"room 1001\n"
    u8"table 1\n"
    u8"flags 0x24\n"
    u8"options 0x1000000\n"
    u8"seat 0 10001 10000 0 WjqgyMWm_\n"
    u8"seat 1 10002 10000 0 长长长长名字的玩家乙号\n"
    u8"seat 2 10003 10000 0 玩家3\n"
    u8"seat 3 10004 10000 0 VeryLongPlayerNameABCDE\n"
    u8"seat 4 10005 10000 0 五\n"
    u8"seat 5 10006 10000 0 玩家六号的名字很长很长\n"
    u8"looker 20109 0 看客甲\n"
    u8"looker 20110 3 旁观的人\n";

}  // namespace

const char* const kTributeRoomWithLongNames = reinterpret_cast<const char*>(kTributeRoomText);

LocalGameOptions TributeRoomOptions(uint32_t seed) {
  LocalGameOptions options;
  std::string error;
  if (!game_server::ParseTableDescription(kTributeRoomWithLongNames, options.table, error))
    ADD_FAILURE() << error;
  // The options have a roomFlags of their own, 0x20 by default; without this copy the table's 0x24
  // would not reach it.
  options.roomFlags = options.table.roomFlags;
  options.seed = seed;
  options.robotDelayMs = 200;
  options.dealPauseMs = 1500;
  return options;
}

std::string OwnHandFault(LocalGame& game) {
  if (!game.Settle()) return "the client did not take what the server sent";
  CGameView& view = game.view();
  const int own = game.ownChair();
  // A paid card's flight ends with its landing, another payment of it or
  // the next deal: a flag that outlives them is a fault, not a flight to
  // wait for (it would keep this check from ever looking again).
  const bool dealing = view.DealRound < view.DealRounds();
  // The loop does not stop at the first card in flight, so a wrongly marked card further on is
  // still reported. Empty slots fail the cast and are skipped.
  bool flying = false;
  for (CCardHandCtrl* card : view.Cards) {
    auto* sprite = dynamic_cast<CCardSprite*>(card);
    if (!sprite || !sprite->paymentInFlight) continue;
    if (dealing)
      return "card " + std::to_string(sprite->code) +
             " is still marked as a flying payment while a deal runs; " + game.DescribeTable();
    if (sprite->state != kCardPlayed)
      return "card " + std::to_string(sprite->code) + " of chair " +
             std::to_string(sprite->ownerChair) + " is marked as a flying payment in state " +
             std::to_string(sprite->state) + "; " + game.DescribeTable();
    flying = true;
  }
  if (dealing || flying) return "";
  const std::vector<int> held = game.server().ChairCards(own);
  if (held.empty()) return "";
  auto* objects = dynamic_cast<CObjectModule*>(
      game.app().GetMainFrame()->GetCore()->GetModule(ORVALIS_MODULE_OBJECT));
  if (!objects) return "no object module";
  std::set<const CEngineObject*> drawn;
  for (const CObjectModule::DrawnObject& d : objects->DrawnObjects()) drawn.insert(d.object);
  std::map<int32_t, CCardHandCtrl*> hand;
  // Keyed by code, so cards with equal codes share one entry. If the server holds 5, 9 and 12 and
  // the client has 12 face down as -1, the map has 5, 9 and -1: one card missing and one extra.
  for (CCardHandCtrl* card : view.Cards)
    if (card && card->ownerChair == own && card->state == kCardInHand) hand[card->code] = card;
  // A held card adds to one count at most, the first that applies: a hidden card is not also
  // counted as undrawn.
  int missing = 0, hidden = 0, undrawn = 0;
  for (int code : held) {
    const auto at = hand.find(code);
    CCardHandCtrl* card = at == hand.end() ? nullptr : at->second;
    CImageObject* body = card ? card->GetBodyImage() : nullptr;
    if (!card) ++missing;
    else if (!card->IsVisible() || !body || !body->IsVisible()) ++hidden;
    else if (!drawn.count(body)) ++undrawn;
  }
  // The reverse comparison finds cards the server no longer lists: held 5 and 9 against a shown 5,
  // 9 and 12 gives one extra.
  const std::set<int> server(held.begin(), held.end());
  int extra = 0;
  for (const auto& [code, card] : hand) extra += server.count(code) ? 0 : 1;
  if (missing + hidden + undrawn + extra == 0) return "";
  return "the own chair holds " + std::to_string(held.size()) + " cards: " +
         std::to_string(missing) + " not in the own hand, " + std::to_string(hidden) +
         " hidden, " + std::to_string(undrawn) + " not on the draw list; the hand shows " +
         std::to_string(extra) + " more; " + game.DescribeTable();
}

}  // namespace test
