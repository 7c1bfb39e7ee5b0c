// The game view's answers to its control events: the rows that hand an id
// to a step, the card handlers, the countdown and keep-alive ticks, the
// bodies of the yield, burn and return requests, the tribute and return
// steps while cards still fly, and the end of a pre-phase.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/image_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "shell/game_table_wnd.h"
#include "table/game/card_sprite.h"
#include "table/game/game_set_board.h"
#include "table/game/game_view.h"
#include "tests/support/table_fixture.h"

namespace game_view_dispatch_test {

using Calls = std::vector<std::string>;

// The game view with the later topics' operations written down instead of
// run, and a game-state area of its own.
class DispatchView : public CGameView {
 public:
  // Holds one entry per overridden step, in call order. Tests compare the whole list, so an extra,
  // missing or reordered step fails, and they clear it between stages to judge each event by
  // itself.
  Calls calls;
  bool moving = false;
  // Word 0 is the one these tests use. It starts at -1, the next-turn step puts it back to -1, and
  // the yield request copies it into its own word 4.
  int32_t area[4] = {-1, 0, 0, 0};

  void Log(std::string s) { calls.push_back(std::move(s)); }
  int32_t* GetGameStateArea() override { return area; }
  // Only logged, so an acting chair read back from the table state was set by the step under test
  // and not by this call.
  void SetTurn(int32_t chair, int32_t seconds) override {
    Log("turn " + std::to_string(chair) + " " + std::to_string(seconds));
  }
  void ClearTableCards(int32_t chair) override { Log("clear marks " + std::to_string(chair)); }
  void ShowPlayButtons() override { Log("turn prompt"); }
  void HidePlayButtons() override { Log("hide turn buttons"); }
  void ClearRaisedCards() override { Log("deselect"); }
  void UpdateThrowButton() override { Log("after selection"); }
  void OnThrowButton() override { Log("throw"); }
  void SortHand(int32_t mode) override { Log("arrange " + std::to_string(mode)); }
  void OnDragSelection() override { Log("swept"); }
  void AutoSelectOnClick(CCardHandCtrl*) override { Log("auto select"); }
  void ShowBidButtons(int32_t show) override { Log("bid buttons " + std::to_string(show)); }
  void PlaceCardCounter() override { Log("place counter"); }
  void OnSortToggle() override { Log("sort toggle"); }
  void SendBuyThree() override { Log("buy three"); }
  void SendBuyThreeDone() override { Log("buy three done"); }
  void OnThreeTickTimer() override { Log("three tick"); }
  void AutoTakeDeposit() override { Log("deposit"); }
  // The overrides that return bool report success, so callers take their success path; nothing
  // reaches the request client from here.
  bool SendDeclare(int32_t c) override {
    Log("declare " + std::to_string(c));
    return true;
  }
  bool SendRevolution(int32_t c) override {
    Log("revolution " + std::to_string(c));
    return true;
  }
  bool SendClaimLead(int32_t c) override {
    Log("claim lead " + std::to_string(c));
    return true;
  }
  void ShowDeclareBoard(int32_t show) override { Log("declare board " + std::to_string(show)); }
  void SortByType() override { Log("sort type"); }
  void SelectByClass(int32_t n) override { Log("class " + std::to_string(n)); }
  void SortByValue() override { Log("sort value"); }
  void SelectBigCards() override { Log("big cards"); }
  void HideStartCountdown() override { Log("hide countdown"); }
  // Lets a test decide whether cards count as flying, without starting a real flight. The tribute
  // and return steps ask this before they act.
  bool IsAnyCardMoving() override { return moving; }
  void SendNextTribute(const int32_t*) override { Log("next tribute"); }
  void StartReturnTribute(const int32_t*) override { Log("start return"); }
  bool SendTribute(int32_t kind) override {
    Log("tribute " + std::to_string(kind));
    return true;
  }
  void ShowReturnTributeBoard(int32_t show, int32_t kind, int32_t count) override {
    Log("return board " + std::to_string(show) + " " + std::to_string(kind) + " " +
        std::to_string(count));
  }
  void ShowReturnButton(int32_t show) override { Log("return button " + std::to_string(show)); }
  void EnableOwnCards(int32_t on) override { Log("enable cards " + std::to_string(on)); }
  void ShowPrompt(int32_t show, CImageObject* prompt, int32_t raise) override {
    // Names the prompt by comparing pointers with the view's own members, so a prompt outside
    // these four shows up as "?" in the expected list.
    const char* name = prompt == WaitDeclarePrompt     ? "declare"
                       : prompt == WaitReturnPrompt    ? "return"
                       : prompt == WaitBuyThreePrompt  ? "buy three"
                       : prompt == WaitTributePrompt   ? "tribute"
                                                       : "?";
    Log("prompt " + std::string(name) + " " + std::to_string(show) + " " +
        std::to_string(raise));
  }
};

// Each test gets a new fixture and must call Make before Send, HandCard or P, because view is null
// until then.
struct DispatchTest : ::testing::Test {
  test::TableFixture t{1280, 900};
  DispatchView* view = nullptr;
  // Not 0, so that a zero-filled record, which names chair 0, cannot pass for the own chair.
  int own = 2;

  void Make(bool looker = false) {
    // The seat is taken before the view is made, so the view is created for this chair and role.
    // Calls and journal are emptied afterwards, which keeps anything logged during creation out of
    // the tests' expectations.
    t.app().SeatTable(own, looker);
    view = t.MakeView<DispatchView>();
    view->calls.clear();
    t.TakeJournal();
  }
  uint32_t Send(uint32_t id, uintptr_t p1 = 0, uintptr_t p2 = 0) {
    // The handler is called directly and its answer returned, so the effects can be checked at
    // once. Work the handler puts off to a later time runs only when the test advances the scene.
    EngineEvent event{view->GetId(), id, p1, p2};
    return view->OnControlEvent(&event);
  }
  uintptr_t P(CCardHandCtrl* card) { return reinterpret_cast<uintptr_t>(card); }
  // Card i in a hand of `chair`, at row index `row`.
  CCardHandCtrl* HandCard(int i, int chair, int code, int row = 0) {
    // Reuses slot i of the view's own cards instead of making one, so a second call with the same
    // i overwrites the first card. The code is set separately and need not equal i.
    CCardHandCtrl* card = view->Cards[i];
    card->state = kCardInHand;
    card->ownerChair = chair;
    card->seat = view->SeatOfChair(chair);
    card->code = code;
    card->rowIndex = row;
    card->raised = 0;
    return card;
  }
  // A reference to the live state: flags set through it are what the view reads at the next event.
  CGameTableState& State() { return t.app().GetGameTableState(); }
  // The game messages sent (request 229510): id and body words.
  struct Message {
    int32_t id;
    std::vector<int32_t> words;
  };
  // Rebuilds the list from every request recorded so far and takes nothing away, so counts grow
  // through a test: after one message and then another the size is 2.
  std::vector<Message> Messages() {
    std::vector<Message> out;
    for (const test::SentRequest& r : t.requester().Sent(229510)) {
      Message m{r.word(2), {}};
      // Body words start at word 5, after 20 bytes of header, and only whole words are taken. A
      // request of 32 bytes holds words 0 to 7, so w runs 5, 6, 7 and yields three body words, as
      // in the burn answers.
      for (size_t w = 5; 4 * (w + 1) <= r.bytes.size(); ++w) m.words.push_back(r.word(w));
      out.push_back(m);
    }
    return out;
  }
};

// Rows that hand an id to its step: the step's calls, for a player.
TEST_F(DispatchTest, IdsReachTheirSteps) {
  struct Row {
    uint32_t id;
    Calls calls;
  };
  const Row rows[] = {
      {80000142, {"bid buttons 0"}},  {80000145, {"bid buttons 0"}},
      {80000152, {"place counter"}},  {80000153, {"sort toggle"}},
      {80000166, {"buy three"}},      {80000171, {"three tick"}},
      {80000172, {"declare 1"}},      {80000173, {"declare 0"}},
      {80000174, {"revolution 1"}},   {80000175, {"revolution 0"}},
      {80000176, {"claim lead 1"}},   {80000177, {"claim lead 0"}},
      {80000182, {"sort type"}},      {80000183, {"class 1"}},
      {80000184, {"class 2"}},        {80000185, {"class 3"}},
      {80000186, {"sort value"}},     {80000187, {"big cards"}},
      {80000163, {}},
  };
  Make();
  for (const Row& row : rows) {
    // Cleared for each row, so a step that ran for one id cannot satisfy the next. The last row
    // expects an empty list: its id is answered with 1 yet reaches none of the logged steps.
    view->calls.clear();
    EXPECT_EQ(Send(row.id), 1u) << row.id;
    EXPECT_EQ(view->calls, row.calls) << row.id;
  }
  // The bid rows send the bid too.
  const auto bids = t.requester().Sent(221070);
  // The two bids come in row order: 80000142 gives 0 and 1 in words 4 and 5, 80000145 gives 1 and
  // 0.
  ASSERT_EQ(bids.size(), 2u);
  EXPECT_EQ(bids[0].word(4), 0);
  EXPECT_EQ(bids[0].word(5), 1);
  EXPECT_EQ(bids[1].word(4), 1);
  EXPECT_EQ(bids[1].word(5), 0);
}

TEST_F(DispatchTest, AnOnlookersChoiceButtonsSendNothing) {
  Make(/*looker=*/true);
  // These are the six choice ids of the table above. An onlooker's press is still answered with 1,
  // so the event counts as handled although no step runs.
  for (uint32_t id = 80000172; id <= 80000177; ++id) EXPECT_EQ(Send(id), 1u);
  Send(kGameEventBurn);
  Send(kGameEventNoBurn);
  EXPECT_TRUE(view->calls.empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DispatchTest, TheRevolutionLinesGoToTheChat) {
  Make();
  Send(80000160);
  Send(80000161);
  const auto journal = t.TakeJournal();
  EXPECT_NE(std::find(journal.begin(), journal.end(), "line \r\n响应GAME_MSG_GEMING!"),
            journal.end());
  EXPECT_NE(std::find(journal.begin(), journal.end(), "line \r\n响应GAME_MSG_NOTGEMING!"),
            journal.end());
}

TEST_F(DispatchTest, LeftPressSetsTheAnchorOnlyForTheOwnLiveHand) {
  Make();
  // Slot 0, code 10 and row 7 all differ, so an anchor of 7 can only have come from the row index.
  // The -5 below marks an anchor that was left alone.
  CCardHandCtrl* mine = HandCard(0, own, 10, 7);
  CCardHandCtrl* other = HandCard(1, 3, 11, 4);
  view->DragAnchor = -5;
  Send(kCardEventLeftDown, P(other));
  Send(kCardEventLeftDown, 0);
  EXPECT_EQ(view->DragAnchor, -5);
  Send(kCardEventLeftDown, P(mine));
  EXPECT_EQ(view->DragAnchor, 7);
  EXPECT_EQ(mine->marked, 0) << "the press marks nothing";

  // Once the own finish is announced the hand takes no press.
  view->DragAnchor = -5;
  auto* record = reinterpret_cast<uint8_t*>(State().GetTableRecord());
  const int32_t announced = 1;
  // The flags are one 32-bit word per chair, so chair 2 is at 0x21B8 + 8 = 0x21C0. The offset is
  // written out by hand: if the record's layout changes, this still compiles but sets some other
  // field.
  std::memcpy(record + 0x21B8 + 4 * own, &announced, 4);
  Send(kCardEventLeftDown, P(mine));
  EXPECT_EQ(view->DragAnchor, -5);

  Send(kCardEventLeftUp, P(other));
  EXPECT_TRUE(view->calls.empty());
  // The finish is still announced here, so that flag stops the press but not the release. The
  // click's selection is completed before the sweep is handled, and the order is part of the
  // check.
  Send(kCardEventLeftUp, P(mine));
  EXPECT_EQ(view->calls, (Calls{"auto select", "swept"}));
}

TEST_F(DispatchTest, HoverWithinThreeHundredMillisecondsClearsTheOthersOnly) {
  Make();
  CCardHandCtrl* a = HandCard(0, own, 10, 0);
  CCardHandCtrl* b = HandCard(1, own, 11, 1);
  a->hover = 1;
  // With the raise time at the present moment, entering b takes the hover from a but does not give
  // it to b. At 301 ms the wait is over and b lights up.
  b->raiseTime = view->GetTime();
  Send(kCardEventEnter, P(b));
  EXPECT_EQ(a->hover, 0);
  EXPECT_EQ(b->hover, 0);
  b->raiseTime = view->GetTime() - 301;
  Send(kCardEventEnter, P(b));
  EXPECT_EQ(b->hover, 1);
  Send(kCardEventLeave, P(b));
  EXPECT_EQ(b->hover, 0);
  // A null card must pass through both hover handlers without being dereferenced.
  Send(kCardEventEnter, 0);
  Send(kCardEventLeave, 0);
}

TEST_F(DispatchTest, ArrivingCardsJoinTheirHands) {
  Make();
  CCardHandCtrl* mine = HandCard(0, own, 10);
  CCardHandCtrl* other = HandCard(1, 4, 11);
  for (CCardHandCtrl* c : {mine, other}) {
    // Both cards start outside the hand and unraised, so each value checked later was set by the
    // landing. For the same reason the other player's card is turned face up before its landing is
    // expected to turn it down.
    c->state = kCardPlayed;
    c->raised = 0;
    c->faceUp = 0;
  }
  Send(kGameEventCardArrived, P(mine));
  EXPECT_EQ(mine->state, kCardInHand);
  EXPECT_EQ(mine->raised, 1);
  EXPECT_EQ(mine->faceUp, 1);
  EXPECT_EQ(view->calls, Calls{"arrange 1"});
  other->faceUp = 1;
  // A paid card lands from the flight its last payment started; the landing
  // of a flight that a newer payment took over changes nothing.
  auto* paid = dynamic_cast<CCardSprite*>(other);
  ASSERT_NE(paid, nullptr);
  paid->paymentInFlight = true;
  paid->paymentSerial = 2;
  // The second parameter is the serial of the flight that landed. The card holds 2, so a landing
  // with 1 is ignored, and the one with 2 clears the in-flight flag and puts the card in the hand.
  Send(kGameEventPaidCardArrived, P(other), 1);
  EXPECT_EQ(other->state, kCardPlayed) << "an earlier flight's landing";
  Send(kGameEventPaidCardArrived, P(other), 2);
  EXPECT_FALSE(paid->paymentInFlight);
  EXPECT_EQ(other->state, kCardInHand);
  EXPECT_EQ(other->raised, 1);
  EXPECT_EQ(other->faceUp, 0) << "another player's card lands face down";
  EXPECT_EQ(Send(kGameEventCardArrived, 0), 1u);
  EXPECT_EQ(Send(kGameEventPaidCardArrived, 0), 1u);
}

TEST_F(DispatchTest, NextTurnEmptiesTheTableAndHandsTheTurnOn) {
  Make();
  State().SetPhaseFlags(0x101);
  view->area[0] = 3;
  view->Clock->Hide();
  // The first parameter is the chair and the second the seconds, which come out as "turn 4 20".
  // The old marks are cleared with -1 before the turn is set, and the prompt comes last.
  Send(kGameEventNextTurn, 4, 20);
  EXPECT_EQ(view->area[0], -1);
  EXPECT_TRUE(view->Clock->IsVisible());
  EXPECT_EQ(view->calls, (Calls{"clear marks -1", "turn 4 20", "turn prompt"}));
  // Once the game is over (the results clear the phase) the wait's end
  // hands nothing on and brings no clock.
  view->calls.clear();
  view->Clock->Hide();
  view->area[0] = 3;
  State().SetPhaseFlags(0);
  Send(kGameEventNextTurn, 4, 20);
  EXPECT_EQ(view->area[0], 3);
  EXPECT_FALSE(view->Clock->IsVisible());
  EXPECT_TRUE(view->calls.empty());
}

TEST_F(DispatchTest, CountdownTicksDownThenStops) {
  Make();
  view->CountdownRemaining = 2;
  view->CountdownDigits->SetValue(2);
  view->CountdownDigits->Show();
  const EngineEvent tick{view->GetId(), kGameEventCountdownTick, 0, 0};
  // A real repeating action is started so that the handler has something to stop; its handle must
  // be back at 0 at the end. The digits are shown beforehand, or the final visibility check would
  // prove nothing.
  view->CountdownTickAction = view->StartEventAction(1000, 0, &tick);
  Send(kGameEventCountdownTick);
  EXPECT_EQ(view->CountdownRemaining, 1);
  EXPECT_EQ(view->CountdownDigits->GetValue(), 1);
  Send(kGameEventCountdownTick);
  // Three ticks for a count of 2: the remainder goes 2, 1, 0 and must stay at 0 instead of
  // reaching -1.
  Send(kGameEventCountdownTick);
  EXPECT_EQ(view->CountdownRemaining, 0);
  EXPECT_EQ(view->CountdownTickAction, 0u);
  EXPECT_FALSE(view->CountdownDigits->IsVisible());
}

TEST_F(DispatchTest, CountdownExpiryClosesTheConnectionBeforeTheBox) {
  Make();
  Send(kGameEventCountdownExpired);
  const auto journal = t.TakeJournal();
  ASSERT_GE(journal.size(), 2u);
  // Make emptied the journal, so entry 0 is the first thing the expiry did. The connection has to
  // be closed before the message box is requested.
  EXPECT_EQ(journal[0], "disconnect");
  EXPECT_EQ(journal[1], std::string("quit ") + kCountdownExpiredText + "|5|48|wzf抱歉");
}

TEST_F(DispatchTest, KeepAliveAndDepositTicks) {
  Make();
  Send(kGameEventKeepAlive);
  EXPECT_EQ(t.requester().Sent(229521).size(), 1u);
  // Robot mode off: the check stops, and runs once while no game is on.
  Send(kGameEventDepositCheck);
  EXPECT_EQ(view->calls, Calls{"deposit"});
  view->calls.clear();
  // With this flag at 1 the check no longer asks for a deposit. The test sets it itself because
  // the deposit step is only logged here.
  view->DepositChecked = 1;
  Send(kGameEventDepositCheck);
  EXPECT_TRUE(view->calls.empty());
}

TEST_F(DispatchTest, YieldSendsItsRecordOnlyWhenTheButtonTakesInput) {
  Make();
  Send(kGameEventYield);
  EXPECT_TRUE(t.requester().Sent(kRequestYield).empty()) << "switched off at creation";
  view->YieldButton->Show();
  // The button is both shown and given its panel before the request is expected to go out; as
  // created it lets nothing through.
  view->YieldButton->ShowPanel(true);
  view->area[0] = 5;
  Send(kGameEventYield);
  EXPECT_EQ(view->calls, (Calls{"hide turn buttons", "deselect"}));
  const auto sent = t.requester().Sent(kRequestYield);
  ASSERT_EQ(sent.size(), 1u);
  // 56 bytes are 14 words: user, room, own chair, table, then the 5 from word 0 of the game-state
  // area. Every remaining word is compared too, and only word 10 is not zero.
  ASSERT_EQ(sent[0].bytes.size(), 56u);
  const int32_t expect[14] = {int32_t(t.app().GetUserId()), int32_t(t.app().GetRoomId()), own,
                              int32_t(t.app().GetTableNo()), 5, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  for (int w = 0; w < 14; ++w) EXPECT_EQ(sent[0].word(w), expect[w]) << "word " << w;
}

TEST_F(DispatchTest, BurnAnswersNameTheLastPlayer) {
  Make();
  // This value comes back as the third body word of both answers, after the own chair and the 1 or
  // 0 of the choice.
  view->LastPlay[3] = 5;
  EXPECT_TRUE(view->OnBurnYes());
  Send(kGameEventNoBurn);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].id, 19840347);
  EXPECT_EQ(messages[0].words, (std::vector<int32_t>{own, 1, 5}));
  EXPECT_EQ(messages[1].words, (std::vector<int32_t>{own, 0, 5}));
  // Only the request client's failure is a failure.
  t.requester().Script(229510, {0, 0, {}});
  EXPECT_FALSE(view->SendBurnChoice(1));
}

struct ReturnTest : DispatchTest {
  // Lays out four cards of which just two may go back: slots 1 and 3 are own and raised, slot 2 is
  // down, slot 4 is chair 1's. An asked count of 2 therefore matches, while 1 and 3 do not.
  void Ready(int count_asked) {
    Make();
    HandCard(3, own, 40)->raised = 1;
    HandCard(1, own, 17)->raised = 1;
    HandCard(2, own, 30);  // not raised
    HandCard(4, 1, 50)->raised = 1;  // another chair's
    // Word 14 is the number of cards asked for. Words 15 and 17 are carried into the request, the
    // 4 to body word 12 and the 7 to words 16 and 17.
    view->ReturnTributeRecord[14] = count_asked;
    view->ReturnTributeRecord[15] = 4;
    view->ReturnTributeRecord[17] = 7;
    State().SetPhaseFlags(0x400001);
  }
};

TEST_F(ReturnTest, TheRaisedOwnCardsGoInCardOrder) {
  Ready(2);
  Send(kGameEventReturnTribute);
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, 19840343);
  // The body has a fixed 23 words, and those not set below must be zero. The codes follow the
  // chair in ascending order, 17 before 40, although 40 was dealt first.
  std::vector<int32_t> body(23, 0);
  body[0] = own;
  body[1] = 17;
  body[2] = 40;
  body[11] = 2;
  body[12] = 4;
  body[16] = body[17] = 7;
  EXPECT_EQ(messages[0].words, body);
  EXPECT_EQ(t.requester().Sent(229510)[0].want_reply, 1);
  EXPECT_EQ(view->calls, Calls{"return button 0"});
}

TEST_F(ReturnTest, AWrongCountOrPhaseSendsNothing) {
  for (int asked : {1, 3}) {
    // Ready makes another view in the same fixture each time, and `view` then points to the
    // newest. The requests recorded earlier stay, so the empty check covers every attempt so far.
    Ready(asked);
    Send(kGameEventReturnTribute);
    EXPECT_TRUE(Messages().empty()) << asked;
  }
  Ready(2);
  // Drops 0x400000, the return phase's bit, and keeps 0x1. The count is right this time, so the
  // phase alone must stop the request.
  State().SetPhaseFlags(0x1);
  Send(kGameEventReturnTribute);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ReturnTest, ARefusedOrFailedReturnKeepsTheButton) {
  Ready(2);
  // The first field 1 lets the request through with a refusing answer; the 0 further down makes
  // the sending itself fail.
  t.requester().Script(229510, {1, 0, {}});
  Send(kGameEventReturnTribute);
  t.requester().Script(229510, {0, 0, {}});
  Send(kGameEventReturnTribute);
  // Both requests went out, yet "return button 0" was never logged: the button goes away only
  // after an accepted return, so the player can try again.
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_TRUE(view->calls.empty());
}

TEST_F(ReturnTest, ARightPressReturnsWhileTheReturnButtonIsActive) {
  Ready(2);
  // Without an active return button, a right press on the same raised card takes the ordinary
  // throw path and no return is sent.
  view->ReturnButton->Hide();
  Send(kCardEventRightDown, P(view->Cards[1]));
  EXPECT_EQ(view->calls, Calls{"throw"});
  EXPECT_TRUE(Messages().empty());
  view->calls.clear();
  view->ReturnButton->Show();
  view->ReturnButton->ShowPanel(true);
  Send(kCardEventRightDown, P(view->Cards[1]));
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(view->calls, Calls{"return button 0"});
}

// The steps after a payment's cards have landed act only for what is still
// owed: the notice moved the prompt and the clock when it came
// (ShowPaymentDue), so a step sets no turn of its own.
TEST_F(DispatchTest, TributeStepWaitsWhileACardFlies) {
  Make();
  State().SetPhaseFlags(0x200001);
  view->TributeRecord[2] = 3;  // kind
  view->TributeRecord[1] = 5;  // chair
  view->PaymentDueKind = kPaymentTribute;
  view->PaymentDueChair = 5;
  view->moving = true;
  // An answer of 0 means the step was put off because a card is still moving; a step that has been
  // dealt with answers 1.
  EXPECT_EQ(Send(kGameEventTributeShown), 0u);
  EXPECT_TRUE(view->calls.empty());
  view->moving = false;
  // The postponed step comes back by itself: nothing has happened at 950 ms, and by 950 + 100 =
  // 1050 ms it has run. No second Send is made here.
  t.scene().RunFor(950);
  EXPECT_TRUE(view->calls.empty());
  t.scene().RunFor(100);
  EXPECT_EQ(view->calls, (Calls{"next tribute"}));
  // The chair comes from word 1 of the tribute record. The calls above contain no turn entry, so
  // the step sets the acting chair directly.
  EXPECT_EQ(State().GetActingChair(), 5);
  // A payment the server made meanwhile (the next one is owed) is not asked.
  view->calls.clear();
  view->PaymentDueChair = 1;
  Send(kGameEventTributeShown);
  EXPECT_TRUE(view->calls.empty());
  // The same step once the game has ended hands nothing on.
  view->PaymentDueChair = 5;
  State().SetPhaseFlags(0);
  EXPECT_EQ(Send(kGameEventTributeShown), 1u);
  EXPECT_TRUE(view->calls.empty());
}

TEST_F(DispatchTest, TributeStepEndsTheTributeIntoTheReturn) {
  Make();
  State().SetPhaseFlags(0x200001);
  view->TributeRecord[2] = 2;
  view->TributeRecord[1] = 1;
  view->TributeRecord[8] = 1;  // the tribute is over
  view->PaymentDueKind = kPaymentReturn;
  view->PaymentDueChair = 1;
  EXPECT_EQ(Send(kGameEventTributeShown), 1u);
  // The tribute bit 0x200000 gives way to the return bit 0x400000, and the low bit stays: 0x200001
  // becomes 0x400001.
  EXPECT_EQ(State().GetPhaseFlags(), 0x400001);
  EXPECT_EQ(view->calls, (Calls{"start return"}));
  // The return already made when the step comes: the phase turns, nothing
  // is asked.
  view->calls.clear();
  // The step just tested moved the phase on, so the tribute phase is restored before each further
  // case.
  State().SetPhaseFlags(0x200001);
  view->PaymentDueKind = kPaymentNone;
  view->PaymentDueChair = -1;
  Send(kGameEventTributeShown);
  EXPECT_EQ(State().GetPhaseFlags(), 0x400001);
  EXPECT_TRUE(view->calls.empty());
  // A record of a lower kind does nothing.
  State().SetPhaseFlags(0x200001);
  view->TributeRecord[2] = 1;
  Send(kGameEventTributeShown);
  EXPECT_TRUE(view->calls.empty());
  EXPECT_EQ(State().GetPhaseFlags(), 0x200001);
  // A tribute over with nothing to return (word 15) opens the 宣点 question.
  view->TributeRecord[2] = 2;
  view->TributeRecord[15] = 1;
  Send(kGameEventTributeShown);
  // The declaration bit 0x100000 replaces the tribute bit. The acting chair is 1, from the record,
  // while the logged turn goes to chair 2, the own one, for 15 seconds.
  EXPECT_EQ(State().GetPhaseFlags(), 0x100001);
  EXPECT_EQ(State().GetActingChair(), 1);
  EXPECT_EQ(view->calls,
            (Calls{"turn 2 15", "deselect", "prompt declare 1 1", "declare board 1"}));
}

TEST_F(DispatchTest, ReturnStepAsksTheOwnChairOrWaits) {
  Make();
  State().SetPhaseFlags(0x400001);
  // Word 17 is the kind of return and must not be 0 for anything to be asked. It appears as the 6
  // in "return board 1 6 2", and the 2 there is the count from word 14.
  view->ReturnTributeRecord[17] = 6;
  view->ReturnTributeRecord[13] = own;
  view->ReturnTributeRecord[14] = 2;
  view->PaymentDueKind = kPaymentReturn;
  view->PaymentDueChair = own;
  view->moving = true;
  EXPECT_EQ(Send(kGameEventReturnShown), 0u);
  view->moving = false;
  // The postponed return step has run within 550 ms, sooner than the tribute step does. The
  // waiting prompt is taken down first and the return button comes up last.
  t.scene().RunFor(550);
  EXPECT_EQ(view->calls, (Calls{"prompt return 0 0", "return board 1 6 2", "deselect",
                                "enable cards 1", "return button 1"}));
  // Another chair's return: its prompt and clock came with the notice.
  view->calls.clear();
  view->ReturnTributeRecord[13] = 0;
  view->PaymentDueChair = 0;
  Send(kGameEventReturnShown);
  EXPECT_TRUE(view->calls.empty());
  // The own return made by the server before the step: nothing is asked.
  view->ReturnTributeRecord[13] = own;
  view->PaymentDueKind = kPaymentNone;
  view->PaymentDueChair = -1;
  Send(kGameEventReturnShown);
  EXPECT_TRUE(view->calls.empty());
}

// After a return of tribute without a buy-three the declaration still opens.
TEST_F(DispatchTest, TheEndOfAReturnOpensTheDeclaration) {
  Make();
  State().SetPhaseFlags(0x400001);
  // A kind of 0 says that no return is left, so the step closes the phase. Word 13 then names the
  // acting chair, here 4.
  view->ReturnTributeRecord[17] = 0;
  view->ReturnTributeRecord[13] = 4;
  Send(kGameEventReturnShown);
  EXPECT_EQ(State().GetPhaseFlags(), 0x100001);
  EXPECT_EQ(State().GetActingChair(), 4);
  EXPECT_EQ(view->calls,
            (Calls{"turn 2 15", "deselect", "prompt declare 1 1", "declare board 1"}));
  // The end of the buy-three display ends its own phase.
  view->calls.clear();
  State().SetPhaseFlags(0x20001);
  Send(kGameEventBuyThreeShown, 6);
  // The step number is the event's first parameter plus one, 6 + 1 = 7; the tribute choice below
  // counts the same way.
  EXPECT_EQ(view->StepNumber, 7);
  EXPECT_EQ(State().GetPhaseFlags(), 0x100001);
  EXPECT_EQ(State().GetActingChair(), 0) << "the pre-phase record names chair 0";
  EXPECT_EQ(view->calls.front(), "buy three done");
  // Without its phase bit nothing happens.
  view->calls.clear();
  // The previous event left the phase at 0x100001, without the bit 0x20000. The display is still
  // finished, but neither phase nor prompt is touched.
  Send(kGameEventBuyThreeShown, 0);
  EXPECT_EQ(view->calls, Calls{"buy three done"});
}

TEST_F(DispatchTest, TheTributeChoiceFollowsThePrePhaseRecord) {
  Make();
  Send(kGameEventTributeChoice, 3);
  EXPECT_EQ(view->StepNumber, 4);
  EXPECT_TRUE(view->calls.empty()) << "a zero record names chair 0, not the own";
  // Word 2 names the chair that has to choose. Once it is the own chair and words 8 and 9 are 1,
  // the step sends a tribute of kind 4.
  view->PrePhaseRecord[2] = own;
  view->PrePhaseRecord[8] = 1;
  view->PrePhaseRecord[9] = 1;
  Send(kGameEventTributeChoice, 0);
  EXPECT_EQ(view->calls, Calls{"tribute 4"});
}

TEST_F(DispatchTest, APressDuringAutoPlaySwitchesItOffOnlyOnTheTableItself) {
  Make();
  RECT area;
  GetGameViewRect(&area);
  MouseState mouse;
  // Ten pixels inside the view's rectangle, so the position is never what holds the press back.
  // The mouse state goes by address, and the local lives long enough because Send returns only
  // after the handler has finished.
  mouse.x = area.left + 10;
  mouse.y = area.top + 10;
  Send(kViewEventAutoPlayClick, 0, reinterpret_cast<uintptr_t>(&mouse));
  EXPECT_TRUE(Messages().empty()) << "auto-play is off";
  view->AutoPlayOn = 1;
  // An id other than 0 in hover means that the pointer is over an object, and that object is left
  // to answer the press.
  mouse.hover = view->StartButton->GetId();
  Send(kViewEventAutoPlayClick, 0, reinterpret_cast<uintptr_t>(&mouse));
  EXPECT_TRUE(Messages().empty()) << "over an object";
  mouse.hover = 0;
  Send(kViewEventAutoPlayClick, 0, reinterpret_cast<uintptr_t>(&mouse));
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, 19840330);
}

// Real presses through the input module: the settings board's buttons and
// 取消托管 answer themselves; the empty table ends automatic play once.
TEST_F(DispatchTest, RealPressesOnBoardsAndButtonsLeaveAutoPlayToThemselves) {
  Make();
  view->UpdateAutoPlayButtons(1);
  view->ShowSortButtons(1);
  view->ToggleSettingsBoard();
  t.scene().Frames(2);
  // The ASSERT checks return from this lambda only, so the test goes on after a failed press. Two
  // frames run after the click so that its events are handled before the caller looks at the
  // results.
  auto press = [&](CEngineObject* object) {
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->IsVisible());
    const int x = int(object->GetX()), y = int(object->GetY());
    t.scene().MouseMove(x, y);
    t.scene().Click(x, y);
    t.scene().Frames(2);
  };
  press(view->SettingsBoard->CancelButton);
  EXPECT_TRUE(Messages().empty()) << "the settings board's 取消";
  EXPECT_FALSE(view->SettingsBoard->IsVisible());
  press(view->AutoPlayButton);
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u) << "取消托管 sends one message, not two";
  EXPECT_EQ(messages[0].id, 19840330);

  RECT r;
  GetGameViewRect(&r);
  const int x = (r.left + r.right) / 2, y = r.top + 40;  // the empty table
  t.scene().MouseMove(x, y);
  t.scene().Click(x, y);
  t.scene().Frames(2);
  // Messages add up: one from the button and one from this press. A press answered twice would
  // make it 3.
  EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(DispatchTest, ARightPressOnTheEmptyTableDeselects) {
  Make();
  MouseState mouse;
  // Any id other than 0 would do here. With 0, the cards are lowered first and the buttons are
  // brought up to date after that.
  mouse.hover = 7;
  Send(kViewEventTableRightDown, 0, reinterpret_cast<uintptr_t>(&mouse));
  EXPECT_TRUE(view->calls.empty());
  mouse.hover = 0;
  Send(kViewEventTableRightDown, 0, reinterpret_cast<uintptr_t>(&mouse));
  EXPECT_EQ(view->calls, (Calls{"deselect", "after selection"}));
}

TEST_F(DispatchTest, StartButtonMarksTheOwnChairReady) {
  Make();
  // With this set, the start also sends message 19840329, the one the auto-play button sends while
  // auto-play is off.
  view->AutoPlayEngaged = 1;
  Send(kGameEventStart);
  EXPECT_EQ(view->calls.front(), "hide countdown");
  EXPECT_TRUE(State().IsChairReady(own));
  EXPECT_EQ(Messages().size(), 1u) << "robot mode switches auto-play on";
  EXPECT_EQ(Messages()[0].id, 19840329);
}

TEST_F(DispatchTest, TheSettingsButtonTogglesTheBoard) {
  Make();
  Send(kViewEventSettings);
  EXPECT_TRUE(view->SettingsBoard->IsVisible());
  EXPECT_EQ(view->SettingsBoard->GetZ(), 80000.0);
  Send(kViewEventSettings);
  EXPECT_FALSE(view->SettingsBoard->IsVisible());
}

TEST_F(DispatchTest, OtherIdsGoToTheFramework) {
  Make();
  view->AutoPlayOn = 0;
  EXPECT_EQ(Send(kViewEventAutoPlay), 1u);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].id, 19840329);
}

// Every id of the range with empty parameters, for a player and for an
// onlooker, once with the view's objects and once without them: nothing
// breaks.
TEST(DispatchSweep, EveryIdSurvivesEmptyParametersAndAbsentObjects) {
  for (bool looker : {false, true}) {
    // Built inside the loop, so the onlooker's pass begins with a fixture and a view of its own.
    test::TableFixture t{1024, 768};
    t.app().SeatTable(1, looker);
    DispatchView* view = t.MakeView<DispatchView>();
    // The pass without objects runs second on the same view, so it also meets whatever state the
    // first pass left. The pointers are only set to null; nothing is deleted here.
    for (bool absent : {false, true}) {
      if (absent) {
        view->SettingsBoard = nullptr;
        view->Clock = nullptr;
        view->CountdownDigits = nullptr;
        view->ReturnButton = nullptr;
        view->YieldButton = nullptr;
        view->AutoPlayButton = nullptr;
        view->WaitDeclarePrompt = nullptr;
      }
      // Both ends are included, 105 ids. There are no expectations in the loop: the test passes
      // when every call returns.
      for (uint32_t id = 80000083; id <= 80000187; ++id) {
        if (id == kViewEventClose) continue;  // closes the window, and the view with it
        EngineEvent event{view->GetId(), id, 0, 0};
        view->OnControlEvent(&event);
      }
      // Longer than the 1050 ms within which a postponed tribute step repeats, so delayed work
      // also runs with the pointers as this pass has them.
      t.scene().RunFor(1100);
    }
  }
}

}  // namespace game_view_dispatch_test
