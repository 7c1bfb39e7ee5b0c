// The tribute, its return and the buy-three of whole local games, as the
// player sees them: a prompt and a clock stand only while some chair still
// owes a payment, a return or the buy, and the clock stands at that chair.
// Within half a second of game time after the notice that ends the tribute
// no prompt, 还贡 button or payment clock is on the felt.  The own seat pays
// (its tribute's line in the daily log), and returns by hand the card it
// raised, which the server receives; at a buy-three table the clock stands
// only at a chair that buys or sells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "rules/card_codes.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/game/game_messages.h"
#include "table/game/game_player_board.h"
#include "table/game/result_board.h"
#include "tests/e2e/local_game.h"

namespace tribute_phase {

constexpr uint32_t kGameMessageNotice = 229500;
constexpr uint32_t kHalfSecond = 500;

bool Shown(CEngineObject* o) { return o && o->IsVisible() && o->GetX() > kParkedClockAt; }


// The notices of the tribute and the buy-three as the client's session is
// given them, with the game time they came at.
struct PhaseNotices {
  const test::LocalGame* game = nullptr;
  int64_t endedAt = -1;              // the notice after which nothing is owed
  std::set<int32_t> buyThreeChairs;  // buyers and sellers of the last deals
  bool buyThreeSeen = false;

  void Watch(uint32_t id, const uint8_t* body, uint32_t length) {
    const int64_t now = game ? int64_t(game->ManualMsElapsed()) : 0;
    // The deals come under their own id, or as the asking client's answer
    // inside a game message.
    uint32_t message = id;
    if (id == kGameMessageNotice) {
      if (length < 20) return;
      std::memcpy(&message, body + 8, 4);
      body += 20;
      length -= 20;
    }
    if (message == kGameMessageBuyThree && length >= sizeof(BuyThreeNotice)) {
      BuyThreeNotice n;
      std::memcpy(&n, body, sizeof n);
      buyThreeChairs.clear();
      for (const BuyThreeDeal& d : n.deals)
        if (d.active) buyThreeChairs.insert({d.buyer, d.seller});
      buyThreeSeen = true;
    } else if (message == kGameMessageTribute && length >= sizeof(TributeNotice)) {
      TributeNotice n;
      std::memcpy(&n, body, sizeof n);
      if (n.tributeOver && n.noFurtherStep) endedAt = now;
    } else if (message == kGameMessageReturnTribute && length >= sizeof(ReturnTributeNotice)) {
      ReturnTributeNotice n;
      std::memcpy(&n, body, sizeof n);
      if (n.returnsOver) endedAt = now;
    }
  }
};

class TributeGame {
 public:
  explicit TributeGame(test::LocalGameOptions options) {
    options.dispatchWatch = [this](uint32_t id, const uint8_t* body, uint32_t length) {
      notices.Watch(id, body, length);
    };
    game_ = std::make_unique<test::LocalGame>(std::move(options));
    notices.game = game_.get();
  }
  test::LocalGame& game() { return *game_; }
  CGameView& view() { return game_->view(); }

  // The chair whose clock point the clock stands at; -1 off the table, -2
  // on the table at no chair's point.
  int32_t ClockChair() {
    CGameView& v = view();
    if (!Shown(v.Clock)) return -1;
    for (int32_t chair = 0; chair < 6; ++chair) {
      POINT at{};
      if (CGamePlayerBoard* board = v.GameBoardOfChair(chair))
        board->GetClockAnchor(&at, v.TurnPromptKind());
      if (at.x == int32_t(v.Clock->GetX()) && at.y == int32_t(v.Clock->GetY())) return chair;
    }
    return -2;
  }
  // What stands on the felt of the payments now; "" when nothing.
  std::string PaymentsShown() {
    CGameView& v = view();
    std::string out;
    const auto add = [&](bool on, const char* what) {
      if (on) out += std::string(out.empty() ? "" : ", ") + what;
    };
    add(Shown(v.WaitTributePrompt), "wait tribute");
    add(Shown(v.WaitReturnPrompt), "wait return");
    add(Shown(v.ReturnButton), "return button");
    add(Shown(v.ReturnTributeBoard), "return board");
    // The 宣点 question that follows asks the own seat with its own clock.
    const int32_t phases = game_->app().GetGameTableState().GetPhaseFlags();
    add(Shown(v.Clock) && !(phases & kQuestionOrPlayPhases), "clock");
    return out;
  }

  // Starts game 1 (played by hand) and plays it to its result board, then
  // starts game 2.
  void PlayFirstGameAndStartTheSecond() {
    CGameView& v = view();
    test::LocalGame::SeatPolicy policy;
    for (int g = 0; g < 2; ++g) {
      ASSERT_TRUE(game_->RunUntil([&] { return v.StartButton && v.StartButton->IsVisible(); },
                                  10000, "the start button"));
      ASSERT_TRUE(game_->ClickButton(v.StartButton));
      if (g == 1) return;
      ASSERT_TRUE(game_->RunUntil(
          [&] {
            game_->ActForOwnSeat(policy);
            return v.ResultBoard && v.ResultBoard->IsVisible();
          },
          600000, "the result board"));
      ASSERT_TRUE(game_->ClickButton(v.ResultOkButton()));
    }
  }

  // Runs until play opens; from the notice that ended the tribute on, for
  // half a second of game time, nothing of the payments stands on the felt.
  // `act` runs at every step before that (the own seat's part).
  void RunToPlayCheckingTheEnd(const std::function<void()>& act) {
    CGameView& v = view();
    std::vector<std::string> faults;
    int checks = 0;
    ASSERT_TRUE(game_->RunUntil(
        [&] {
          const int64_t now = int64_t(game_->ManualMsElapsed());
          if (notices.endedAt >= 0 && now - notices.endedAt <= int64_t(kHalfSecond)) {
            ++checks;
            const std::string shown = PaymentsShown();
            if (!shown.empty() && faults.size() < 5)
              faults.push_back(std::to_string(now - notices.endedAt) + " ms after: " + shown);
          }
          if (notices.endedAt < 0) act();
          return (game_->app().GetGameTableState().GetPhaseFlags() & kPhasePlay) != 0 ||
                 (v.ResultBoard && v.ResultBoard->IsVisible());
        },
        60000, "play"));
    EXPECT_GE(notices.endedAt, 0) << "no notice ended the tribute";
    EXPECT_GT(checks, 5);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  }

  // The engine's daily log lines about the own tribute or return.
  std::vector<std::string> OwnPaymentLines() {
    std::vector<std::string> out;
    for (const std::string& line : game_->EngineLog())
      if (test::IsOwnPaymentLine(line)) out.push_back(line.substr(line.find("own ")));
    return out;
  }

  PhaseNotices notices;

 private:
  std::unique_ptr<test::LocalGame> game_;
};

// Seed 6: chair 0 takes the last place in game 1, so in game 2 it pays the
// 落贡 to the first place, which returns a card.
TEST(LocalGameTribute, TheOwnSeatPaysAndThePaymentsLeaveTheFeltWithTheLastNotice) {
  test::LocalGameOptions options;
  options.seed = 6;
  TributeGame t(options);
  test::LocalGame& game = t.game();
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[0].userId, &why)) << why;
  ASSERT_NO_FATAL_FAILURE(t.PlayFirstGameAndStartTheSecond());
  t.RunToPlayCheckingTheEnd([] {});

  // The own payment's line: the kind sent, the server's answer and the card
  // it took, the one the chat names.
  const std::vector<std::string> lines = t.OwnPaymentLines();
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("own tribute sent: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("server answer 10: "), std::string::npos) << lines[0];
  const int32_t paid = t.view().TributeRecord[45];  // the 落贡's first card
  EXPECT_NE(lines[0].find("[" + std::to_string(paid) + "] to chair"), std::string::npos)
      << lines[0];
  EXPECT_EQ(game.ErrorLines(), std::vector<std::string>{});
}

// Seed 3, chair 2 holding the strong hand in game 1: it takes the first
// place and receives a payment in game 2.  It raises a card that is not the
// automatic choice and presses 还贡: the server gets that card.
TEST(LocalGameTribute, TheOwnSeatReturnsTheRaisedCardByHand) {
  constexpr int kOwn = 2;
  test::LocalGameOptions options;
  options.seed = 3;
  options.afterDeal = [](CCardRulesTable& rules, int gameNumber) {
    if (gameNumber == 1) test::GiveHand(rules, kOwn, test::StrongHand());
  };
  TributeGame t(options);
  test::LocalGame& game = t.game();
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[kOwn].userId, &why)) << why;
  CGameView& view = t.view();
  ASSERT_NO_FATAL_FAILURE(t.PlayFirstGameAndStartTheSecond());

  int32_t raised = -1, receiver = -1;
  bool apart = true;
  t.RunToPlayCheckingTheEnd([&] {
    if (raised >= 0 || !Shown(view.ReturnButton)) return;
    // The clock at the own seat, clear of the button.
    EXPECT_EQ(t.ClockChair(), kOwn);
    const auto box = [](CEngineObject* o) {
      return RECT{int32_t(o->GetLeft()), int32_t(o->GetTop()), int32_t(o->GetRight()),
                  int32_t(o->GetBottom())};
    };
    const RECT c = box(view.Clock), b = box(view.ReturnButton);
    apart = !(c.left < b.right && b.left < c.right && c.top < b.bottom && b.top < c.bottom);
    // The highest card that may be returned: the automatic choice is the
    // lowest.
    std::vector<int32_t> hand = game.OwnHand();
    std::sort(hand.begin(), hand.end());
    for (auto it = hand.rbegin(); it != hand.rend() && raised < 0; ++it) {
      const int32_t rank = GetCardRank(*it);
      if (rank > 1 && rank < kSmallJokerRank) raised = *it;
    }
    ASSERT_GE(raised, 0);
    receiver = view.ReturnTributeRecord[15];
    ASSERT_TRUE(game.ClickCard(raised));
    ASSERT_EQ(game.RaisedCards(), std::vector<int32_t>{raised});
    ASSERT_TRUE(game.ClickButton(view.ReturnButton));
  });
  ASSERT_GE(raised, 0) << "the return button never showed";
  EXPECT_TRUE(apart) << "the clock's digits lie under the 还贡 button";
  ASSERT_TRUE(game.Settle());
  const std::vector<int> own = game.server().ChairCards(kOwn);
  const std::vector<int> theirs = game.server().ChairCards(receiver);
  EXPECT_EQ(std::count(own.begin(), own.end(), raised), 0);
  EXPECT_EQ(std::count(theirs.begin(), theirs.end(), raised), 1) << "chair " << receiver;
  const std::vector<std::string> lines = t.OwnPaymentLines();
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("own return sent by hand: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("[" + std::to_string(raised) + "] to chair " +
                          std::to_string(receiver)),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("server answer 10"), std::string::npos) << lines[0];
  EXPECT_EQ(game.ErrorLines(), std::vector<std::string>{});
}

// A buy-three table (seed 4): game 1 has a deal, game 2 none.  While the
// buy-three runs the clock stands only at a chair that buys or sells; a
// game without a deal has no buy-three round and no clock for it.
TEST(LocalGameTribute, ABuyThreeGameShowsNoClockAtAChairThatTakesNoPart) {
  test::LocalGameOptions options;
  options.seed = 4;
  options.roomFlags = 0x10;
  TributeGame t(options);
  test::LocalGame& game = t.game();
  std::string why;
  ASSERT_TRUE(game.StartClient(options.table.seats[0].userId, &why)) << why;
  CGameView& view = t.view();
  test::LocalGame::SeatPolicy policy;
  for (int g = 0; g < 2; ++g) {
    SCOPED_TRACE("game " + std::to_string(g + 1));
    t.notices.buyThreeSeen = false;
    t.notices.buyThreeChairs.clear();
    ASSERT_TRUE(game.RunUntil([&] { return view.StartButton && view.StartButton->IsVisible(); },
                              10000, "the start button"));
    ASSERT_TRUE(game.ClickButton(view.StartButton));
    std::set<int32_t> clockChairs;
    int buyThreeSteps = 0;
    ASSERT_TRUE(game.RunUntil(
        [&] {
          const int32_t phases = game.app().GetGameTableState().GetPhaseFlags();
          if (phases & (kPhaseBuyThree | kPhaseBuyThreeShown)) {
            ++buyThreeSteps;
            const int32_t chair = t.ClockChair();
            if (chair != -1) clockChairs.insert(chair);
          }
          game.ActForOwnSeat(policy);
          return (phases & kPhasePlay) != 0;
        },
        60000, "play"));
    if (g == 0) {
      EXPECT_TRUE(t.notices.buyThreeSeen);
      EXPECT_GT(buyThreeSteps, 0);
    }
    for (int32_t chair : clockChairs)
      EXPECT_EQ(t.notices.buyThreeChairs.count(chair), 1u)
          << "the clock stood at chair " << chair << ", which neither buys nor sells";
    if (!t.notices.buyThreeSeen) {
      EXPECT_EQ(buyThreeSteps, 0);
    }
    if (g == 0) {
      ASSERT_TRUE(game.RunUntil(
          [&] {
            game.ActForOwnSeat(policy);
            return view.ResultBoard && view.ResultBoard->IsVisible();
          },
          600000, "the result board"));
      ASSERT_TRUE(game.ClickButton(view.ResultOkButton()));
    }
  }
  EXPECT_EQ(game.ErrorLines(), std::vector<std::string>{});
}

}  // namespace tribute_phase
