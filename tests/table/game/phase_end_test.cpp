// The end of every phase, whoever ends it (the player, the time-out that the
// server answers for the player, the server for a chair it plays, a restore,
// the game's end): the prompts, boards, buttons and the clock of the phase
// that ended are gone, and a phase notice that comes early, twice or late
// does not bring them back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "table/game/game_messages.h"
#include "table/game/game_view.h"
#include "table/game/result_board.h"
#include "tests/support/table_fixture.h"
#include "tests/table/game/message_view_fixture.h"

namespace phase_end_test {

using test::Body;

constexpr int kOwn = 2;
constexpr int kLeader = 4;

struct PhaseEndTest : ::testing::Test {
  test::TableFixture t{1280, 900};
  CGameView* view = nullptr;

  void SetUp() override {
    t.app().SeatTable(kOwn);
    view = t.MakeView<CGameView>();
    TableRecord& r = *State().GetTableRecord();
    r.start.operateTime = 20;
    r.state.chairValue = kLeader;
    // The own hand: five cards.
    for (int i = 0; i < 5; ++i) {
      CCardHandCtrl* card = view->Cards[i];
      card->state = kCardInHand;
      card->ownerChair = kOwn;
      card->seat = 0;
      card->code = 2 + i;
    }
    t.TakeJournal();
  }
  CGameTableState& State() { return t.app().GetGameTableState(); }
  // Shown on the table (a clock parked off it is not).
  static bool Shown(CEngineObject* o) { return o && o->IsVisible() && o->GetX() > -1000; }

  // ---- the phases, opened as their own starts open them ----
  // The return of tribute falls to the own player (one card).
  void OpenReturn() {
    State().SetPhaseFlags(kPhaseGameOn | kPhaseReturnTribute);
    TributeNotice r{};
    r.giver = kLeader;
    r.nextChair = kOwn;
    r.kind = kTributeFall;
    r.returnDue[3] = 1;
    r.returnCount = 1;
    r.returnTo = kLeader;
    State().SetActingChair(kOwn);
    view->StartReturnTribute(reinterpret_cast<const int32_t*>(&r));
  }
  // The buy-three display has ended: the 宣点 question opens.
  void OpenDeclare() {
    view->OwnDeclared = 0;
    State().SetPhaseFlags(kPhaseGameOn | kPhaseBuyThreeShown);
    view->EndPrePhase(kPhaseBuyThreeShown, kLeader);
  }
  void OpenPlay() {
    State().SetPhaseFlags(kPhaseGameOn | kPhasePlay);
    view->StartClock();
    view->SetTurn(kOwn, 20);
  }

  // ---- the notices ----
  void Declare(int32_t chair, int32_t over, int32_t next_step = 0) {
    DeclareNotice n{};
    n.chair = chair;
    n.phaseOver = over;
    n.nextStep = next_step;
    n.nextChair = kLeader;
    view->OnDeclare(Body(n).data(), sizeof n);
  }
  void ReturnMade(int32_t chair) {
    ReturnTributeNotice n{};
    n.chair = chair;
    n.cards[0] = view->Cards[0]->code;
    n.count = 1;
    n.receiver = kLeader;
    n.kind = kReturnFall;
    view->OnReturnTribute(Body(n).data(), sizeof n);
  }
  void GameOver() {
    std::vector<int32_t> over(kOverWords, 0);
    for (int c = 0; c < 6; ++c) over[size_t(kOverFinishPlace + c)] = c + 1;
    for (int i = 0; i < 6 * 49; ++i) over[size_t(kOverRemainingCards + i)] = -1;
    over[kOverStandoffChair] = -1;
    State().LoadResultsBlock(reinterpret_cast<const uint8_t*>(over.data()));
    view->ShowFinishOrder();
  }
  void Restore(int32_t phase, int32_t acting) {
    State().SetPhaseFlags(phase);
    State().SetActingChair(acting);
    view->RestoreTableDisplay();
  }

  // ---- what shows ----
  std::vector<std::string> ShownControls() {
    const std::pair<const char*, CEngineObject*> controls[] = {
        {"return button", view->ReturnButton},
        {"return board", view->ReturnTributeBoard},
        {"wait return", view->WaitReturnPrompt},
        {"wait tribute", view->WaitTributePrompt},
        {"wait buy-three", view->WaitBuyThreePrompt},
        {"declare board", view->DeclareBoard},
        {"declare yes", view->DeclareYes},
        {"wait declare", view->WaitDeclarePrompt},
        {"revolution board", view->RevolutionBoard},
        {"claim-lead board", view->ClaimLeadBoard},
        {"burn button", view->BurnButton},
        {"clock", view->Clock},
    };
    std::vector<std::string> shown;
    for (const auto& [name, object] : controls)
      if (Shown(object)) shown.push_back(name);
    return shown;
  }
};

using Names = std::vector<std::string>;

// Each phase's controls while it runs, then what still shows once it has
// ended by each road.
TEST_F(PhaseEndTest, EveryPhaseEndLeavesNoneOfItsControls) {
  struct Case {
    const char* name;
    std::function<void(PhaseEndTest&)> open;
    Names while_open;
    std::function<void(PhaseEndTest&)> end;
    Names after;
  };
  const Case cases[] = {
      {"return, made by the player",
       [](PhaseEndTest& f) { f.OpenReturn(); },
       {"return button", "return board"},
       [](PhaseEndTest& f) {
         f.view->Cards[0]->raised = 1;
         f.view->SendReturnTribute();
         f.ReturnMade(kOwn);
       },
       {}},
      {"return, made by the server at the time-out",
       [](PhaseEndTest& f) { f.OpenReturn(); },
       {"return button", "return board"},
       [](PhaseEndTest& f) { f.ReturnMade(kOwn); },
       {}},
      {"return, passed by the server's questions and play",
       [](PhaseEndTest& f) { f.OpenReturn(); },
       {"return button", "return board"},
       [](PhaseEndTest& f) { f.Declare(kLeader, 1, 0); },
       {}},
      {"return, at the game's end",
       [](PhaseEndTest& f) { f.OpenReturn(); },
       {"return button", "return board"},
       [](PhaseEndTest& f) { f.GameOver(); },
       {}},
      {"return, by a restore in play",
       [](PhaseEndTest& f) { f.OpenReturn(); },
       {"return button", "return board"},
       [](PhaseEndTest& f) { f.Restore(kPhaseGameOn | kPhasePlay, kLeader); },
       {}},
      {"宣点, answered by the player",
       [](PhaseEndTest& f) { f.OpenDeclare(); },
       {"declare board", "declare yes", "wait declare"},
       [](PhaseEndTest& f) {
         f.view->SendDeclare(0);
         f.Declare(kOwn, 0);
       },
       // The question goes on for the others.
       {"wait declare"}},
      {"宣点, answered at the time-out",
       [](PhaseEndTest& f) { f.OpenDeclare(); },
       {"declare board", "declare yes", "wait declare"},
       [](PhaseEndTest& f) {
         // The clock runs out: the view answers no, the server's notice
         // of the answer follows.
         const size_t sent = f.t.requester().Sent(229510).size();
         f.view->Clock->SetValue(1);
         f.view->StartClock();
         f.t.scene().RunFor(2500);
         f.view->StopClock();
         EXPECT_EQ(f.t.requester().Sent(229510).size(), sent + 1) << "one answer sent";
         f.Declare(kOwn, 0);
       },
       {"wait declare"}},
      {"宣点, over and play open",
       [](PhaseEndTest& f) { f.OpenDeclare(); },
       {"declare board", "declare yes", "wait declare"},
       [](PhaseEndTest& f) { f.Declare(kOwn, 1, 0); },
       {}},
      {"宣点, at the game's end",
       [](PhaseEndTest& f) { f.OpenDeclare(); },
       {"declare board", "declare yes", "wait declare"},
       [](PhaseEndTest& f) { f.GameOver(); },
       {}},
      {"宣点, by a restore in the 革命 question",
       [](PhaseEndTest& f) { f.OpenDeclare(); },
       {"declare board", "declare yes", "wait declare"},
       [](PhaseEndTest& f) { f.Restore(kPhaseGameOn | kPhaseRevolution, kLeader); },
       {}},
      {"a turn of play, at the game's end",
       [](PhaseEndTest& f) { f.OpenPlay(); },
       {"clock"},
       [](PhaseEndTest& f) { f.GameOver(); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case from a table that shows nothing.
    view->HidePhaseControls(0);
    view->StopClock();
    c.open(*this);
    EXPECT_EQ(ShownControls(), c.while_open);
    c.end(*this);
    t.scene().RunFor(200);
    EXPECT_EQ(ShownControls(), c.after);
  }
}

// The wait before the next lead after a round of plays outlives the last
// play of a game: the result board comes, and no clock after it.
TEST_F(PhaseEndTest, NoClockComesBackAfterTheLastPlayOfAGame) {
  OpenPlay();
  view->HideClock();
  const EngineEvent next{view->GetId(), kGameEventNextTurn, uintptr_t(kLeader), 19};
  view->NextTurnAction = view->StartWaitFrames(1000, &next);
  GameOver();
  t.scene().RunFor(2000);
  EXPECT_FALSE(Shown(view->Clock));
  // The same event delivered after the game (a wait that could not be
  // cancelled) hands no turn on either.
  EngineEvent late = next;
  view->OnControlEvent(&late);
  EXPECT_FALSE(Shown(view->Clock));
  EXPECT_EQ(ShownControls(), Names{});
}

// The seconds a turn is given count from the moment it comes: the clock's
// first tick is a whole second after the hand-over, whenever the last turn's
// ticks fell.
TEST_F(PhaseEndTest, ATurnsSecondsCountFromItsHandOver) {
  OpenPlay();
  t.scene().RunFor(900);
  view->SetTurn(kLeader, 20);
  t.scene().RunFor(900);
  EXPECT_EQ(view->Clock->GetValue(), 20);
  t.scene().RunFor(200);
  EXPECT_EQ(view->Clock->GetValue(), 19);
}

// A player who comes back while no turn runs (the result board is up)
// brings no clock with him.
TEST_F(PhaseEndTest, APlayerBackBetweenGamesShowsNoClock) {
  OpenPlay();
  GameOver();
  EXPECT_FALSE(Shown(view->Clock));
  if (CPlayerBoard* board = view->GameBoardOfChair(kLeader)) board->SetOffline(1);
  view->OnPlayerBack(kLeader);
  EXPECT_FALSE(Shown(view->Clock));
}

// Notices that come before this client's own display of a payment has
// ended: the phase they end is not opened again afterwards.
TEST_F(PhaseEndTest, AQuestionAnsweredOrOverBeforeTheDisplayEndsIsNotAskedAgain) {
  // The server answered the 宣点 for the own chair (it plays the chair)
  // while the buy-three display still ran: the board does not come, the
  // waiting prompt does.
  State().SetPhaseFlags(kPhaseGameOn | kPhaseBuyThreeShown);
  Declare(kOwn, 0);
  view->EndPrePhase(kPhaseBuyThreeShown, kLeader);
  EXPECT_EQ(ShownControls(), Names{"wait declare"});
  EXPECT_TRUE(State().GetPhaseFlags() & kPhaseDeclare);

  // The whole question over and play open before the display ended: the
  // turn stays the leader's, nothing of the question shows.
  view->HidePhaseControls(0);
  State().SetPhaseFlags(kPhaseGameOn | kPhaseBuyThreeShown);
  Declare(kLeader, 1, 0);
  EXPECT_EQ(State().GetActingChair(), kLeader);
  view->EndPrePhase(kPhaseBuyThreeShown, kOwn);
  EXPECT_EQ(State().GetActingChair(), kLeader);
  EXPECT_EQ(State().GetPhaseFlags() & (kPrePlayPhases | kPhasePlay), kPhasePlay);
  EXPECT_EQ(ShownControls(), Names{});

  // The same end twice, and a return display that ends in play: nothing.
  view->EndPrePhase(kPhaseBuyThreeShown, kOwn);
  const EngineEvent shown{view->GetId(), kGameEventReturnShown, 0, 0};
  EngineEvent copy = shown;
  view->OnControlEvent(&copy);
  EXPECT_EQ(State().GetActingChair(), kLeader);
  EXPECT_EQ(ShownControls(), Names{});
}

// The return notice of the own chair twice, or of a chair whose return was
// never asked of this client, hides what is there and shows nothing.
TEST_F(PhaseEndTest, AReturnNoticeTwiceOrUnaskedShowsNothing) {
  ReturnMade(kOwn);
  ReturnMade(kOwn);
  t.scene().RunFor(500);
  EXPECT_EQ(ShownControls(), Names{});
}

}  // namespace phase_end_test
