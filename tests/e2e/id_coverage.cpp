// Which notifications and game messages whole local games bring to the
// client, counted where the client dispatches them: every notification the
// communication thread hands the frame (and every request's reply) on its
// way into the game session, and each game message id inside 229500.  The
// ids the client dispatches are read from its own dispatchers; each of them
// is seen here at least once, or named with the reason no local game sends
// it (unsent_notices.h).  The seeded tables below were chosen so that the
// set holds every tribute kind and every return kind, buy-three deals, a
// burn, a revolution, a claim of the lead, a redeal after too many
// revolutions and a bomb counted on a player's badge.  The own seat is
// played by the server, so the games are those of the server's robots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/widgets/button_control.h"
#include "table/game/game_messages.h"
#include "table/game/game_session.h"
#include "table/game/result_board.h"
#include "tests/e2e/local_game.h"
#include "tests/tools/game_server/unsent_notices.h"

namespace id_coverage {

// The game message ids the view hands to a handler: the framework's (a
// chair back, auto-play on and off, a hand shown to onlookers) and the
// game's own tribute, return and declaration answers.  The buy-three and
// burn ids come under their own notification ids; inside 229500 the view
// passes them by.
constexpr uint32_t kClientGameMessages[] = {19840324, 19840329, 19840330, 19840337, 19840342,
                                            19840343, 19840344, 19840345, 19840346};

// Game message ids the view passes by inside 229500: the buy-three and burn
// messages come under their own notification ids; the buy-three request's
// reply (the same deals) comes back inside 229500 too.
constexpr uint32_t kPassedByGameMessages[] = {19840340, 19840347, 19840348};

// Every notification id the client's sessions take: the game session's, the
// card-table framework's and the table dispatcher's, as their own tables
// answer for them.
std::set<uint32_t> ClientNotificationIds() {
  std::set<uint32_t> ids;
  const auto probe = [&](uint32_t from, uint32_t to) {
    for (uint32_t id = from; id < to; ++id)
      if (CGameSession::MinimumBodyLength(id) >= 0) ids.insert(id);
  };
  probe(0, 1000000);
  probe(19840000, 19841000);
  return ids;
}

int32_t Word(const uint8_t* body, size_t index) {
  int32_t v;
  std::memcpy(&v, body + 4 * index, 4);
  return v;
}

// What the client was given, counted.
struct Seen {
  std::map<uint32_t, int> notices;
  std::map<uint32_t, int> messages;
  std::set<std::string> phases;

  void Take(uint32_t id, const uint8_t* body, uint32_t length) {
    ++notices[id];
    if (id == kNotifyRoundStart && length >= 4 * 87 && Word(body, 85) == 100)
      phases.insert("redeal");
    if (id == kNotifyRoundStart && length >= 4 * 87 && Word(body, 85) == 1)
      phases.insert("redeal without a bid");
    if (id == kNotifyRoundOver && length >= 4 * 447 && Word(body, 446) != 0)
      phases.insert("standoff");
    if (id == kNotifyBuyThree && length >= sizeof(BuyThreeNotice)) {
      for (int d = 0; d < kBuyThreeDeals; ++d) {
        const int32_t* deal = reinterpret_cast<const int32_t*>(body) + 6 * d;
        if (deal[0] != 0) phases.insert(deal[5] != 0 ? "buy-three ask" : "buy-three buy");
      }
    }
    if (id == kNotifyBurn && length >= 8 && Word(body, 1) != 0) phases.insert("burn");
    if (id != kNotifyGameMessage || length < kGameHeaderBytes) return;
    const uint32_t message = uint32_t(Word(body, 2));
    ++messages[message];
    const uint8_t* m = body + kGameHeaderBytes;
    const uint32_t n = length - kGameHeaderBytes;
    if (message == kGameMessageTribute && n >= sizeof(TributeNotice)) {
      TributeNotice t;
      std::memcpy(&t, m, sizeof t);
      phases.insert("tribute " + std::to_string(t.kind));
      if (t.kind == kTributePoint) phases.insert("point level " + std::to_string(t.pointLevel));
    }
    if (message == kGameMessageReturnTribute && n >= sizeof(ReturnTributeNotice)) {
      ReturnTributeNotice r;
      std::memcpy(&r, m, sizeof r);
      phases.insert("return " + std::to_string(r.kind));
    }
    if (message == kGameMessageRevolution && n >= 8 && Word(m, 1) != 0) phases.insert("revolution");
    if (message == kGameMessageClaimLead && n >= 8 && Word(m, 1) != 0) phases.insert("claim lead");
  }
};

struct Table {
  uint32_t roomFlags;
  uint32_t seed;
  size_t games;
};

// One table's games, the own seat left to the server from the start.
void PlayTable(const Table& t, Seen& seen) {
  SCOPED_TRACE("room flags " + std::to_string(t.roomFlags) + " seed " + std::to_string(t.seed));
  test::LocalGameOptions options;
  options.roomFlags = t.roomFlags;
  options.seed = t.seed;
  options.serverAutoPlayChair = 0;
  options.robotDelayMs = 50;
  options.dispatchWatch = [&seen](uint32_t id, const uint8_t* body, uint32_t length) {
    seen.Take(id, body, length);
  };
  test::LocalGame game(options);
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[0].userId, &why)) << why;
  CGameView& view = game.view();
  ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                            5000, "the start button"));
  for (size_t g = 1; g <= t.games; ++g) {
    SCOPED_TRACE("game " + std::to_string(g));
    // Pressed without a mouse press, which would end the server's auto-play.
    view.OnStartButton();
    ASSERT_TRUE(game.RunUntil(
        [&] {
          return game.server().Results().size() == g && view.ResultBoard &&
                 view.ResultBoard->IsVisible();
        },
        600000, "the result board"));
    ASSERT_TRUE(game.Settle());
    if (game.BombsCounted() > 0) seen.phases.insert("bomb badge");
  }
  // A redeal is told in the chat with the chair that revolted.
  for (const std::string& line : game.app().SystemLines())
    if (line.find("本轮革命人数超过两人，重新发牌！") != std::string::npos) seen.phases.insert("redeal told");
  EXPECT_EQ(game.server().RefusalCount(), 0);
  EXPECT_EQ(game.ErrorLines(), std::vector<std::string>{});
}

TEST(LocalGameIdCoverage, EveryIdTheClientDispatchesIsSentOrNamed) {
  // A tribute table whose second and third games pay every kind between
  // them, and a buy-three table whose game is dealt again after a third
  // revolution.
  const Table tables[] = {{0x20, 336, 3}, {0x10, 595, 1}};
  Seen seen;
  for (const Table& t : tables) {
    PlayTable(t, seen);
    if (HasFatalFailure()) return;
  }

  const std::set<uint32_t> dispatched = ClientNotificationIds();
  ASSERT_GT(dispatched.size(), 60u) << "the client's dispatchers were read";
  for (uint32_t id : dispatched) {
    const bool named = test::UnsentNotifications().count(id) != 0;
    EXPECT_TRUE(seen.notices[id] > 0 || named) << "notification " << id
                                               << " neither sent nor named";
    if (named && seen.notices[id] > 0)
      ADD_FAILURE() << "notification " << id << " is named as unsent but came "
                    << seen.notices[id] << " times: "
                    << test::UnsentNotifications().at(id);
  }
  for (uint32_t id : kClientGameMessages) {
    const bool named = test::UnsentGameMessages().count(id) != 0;
    EXPECT_TRUE(seen.messages[id] > 0 || named) << "game message " << id
                                                << " neither sent nor named";
  }
  // The client takes everything the games send.
  for (const auto& [id, n] : seen.notices) {
    if (n == 0) continue;
    EXPECT_TRUE(dispatched.count(id)) << "sent, not dispatched: " << id;
  }
  const auto listed = [](const auto& ids, uint32_t id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
  };
  for (const auto& [id, n] : seen.messages)
    EXPECT_TRUE(listed(kClientGameMessages, id) || listed(kPassedByGameMessages, id))
        << "game message sent, not dispatched: " << id;

  // The phases of the client no local game reaches, and why: a standoff and
  // a redeal for want of a bid both end rounds in which nobody bid, and this
  // game has no bidding.
  const std::map<std::string, std::string> notReached = {
      {"standoff", "the game-over record's standoff word: three games in a row without a bid"},
      {"redeal without a bid", "start word 85 = 1: a round in which nobody bid"},
  };
  for (const auto& [phase, why] : notReached) EXPECT_FALSE(seen.phases.count(phase)) << why;
  for (const char* phase :
       {"tribute 2", "tribute 3", "tribute 4", "tribute 5", "return 6", "return 7", "return 8",
        "return 9", "buy-three buy", "buy-three ask", "burn", "revolution", "claim lead", "redeal",
        "bomb badge"})
    EXPECT_TRUE(seen.phases.count(phase)) << "not seen: " << phase;
  EXPECT_TRUE(seen.phases.count("redeal told")) << "the client's redeal line";

  std::string report;
  for (const auto& [id, n] : seen.notices)
    if (n > 0) report += " " + std::to_string(id) + ":" + std::to_string(n);
  report += "; inside 229500:";
  for (const auto& [id, n] : seen.messages)
    report += " " + std::to_string(id) + ":" + std::to_string(n);
  report += "; phases:";
  for (const std::string& p : seen.phases) report += " [" + p + "]";
  RecordProperty("counts", report);
  std::printf("%s\n", report.c_str());
}

}  // namespace id_coverage
