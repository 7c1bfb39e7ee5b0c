// The view's answers to control events: the dispatch, card selection with
// the mouse, the select and sort buttons, the auto-play switch and its
// lock-out, the result board's buttons and the mouse catcher.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_holder.h"
#include "engine/core/image_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"
#include "platform/input.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/player_board.h"
#include "tests/support/table_fixture.h"

namespace card_table_view_events_test {

// Logs the operations that the dispatch and the handlers reach.
class ControlView : public CCardTableView {
 public:
  // Names are kept in call order with their arguments. The overrides do not call the base class,
  // so an event handled by the dispatch leaves just the name of the operation it reached and none
  // of its effects.
  std::vector<std::string> calls;
  void Log(std::string s) { calls.push_back(std::move(s)); }

  void ArrangeTable() override { Log("ArrangeTable"); }
  void ArrangeTable2() override { Log("ArrangeTable2"); }
  void OnStartButton() override { Log("OnStartButton"); }
  void AnswerLookOnRequest(int32_t looker, int32_t allow) override {
    Log("AnswerLookOnRequest " + std::to_string(looker) + " " + std::to_string(allow));
  }
  void RefreshAllBoards() override { Log("RefreshAllBoards"); }
  void RefreshSeatedBoards() override { Log("RefreshSeatedBoards"); }
  void RefreshSeatedBoards2() override { Log("RefreshSeatedBoards2"); }
  void OnUserEntered(const UserRecord* u) override { Log("OnUserEntered " + Who(u)); }
  void OnLookerEntered(const UserRecord* u) override { Log("OnLookerEntered " + Who(u)); }
  void OnUserLeft(const UserRecord* u) override { Log("OnUserLeft " + Who(u)); }
  void OnLookerLeft(const UserRecord* u) override { Log("OnLookerLeft " + Who(u)); }
  void OnRandomTable() override { Log("OnRandomTable"); }
  void OnMovedToTable() override { Log("OnMovedToTable"); }
  void RefreshMatchStandings() override { Log("RefreshMatchStandings"); }
  void RefreshOwnBoard() override { Log("RefreshOwnBoard"); }
  void RedrawOwnPlate() override { Log("RedrawOwnPlate"); }
  void StopTurnClock() override { Log("StopTurnClock"); }
  void ApplySoundSwitch() override { Log("ApplySoundSwitch"); }
  void RequestTableChange() override { Log("RequestTableChange"); }
  void Request201302() override { Log("Request201302"); }
  void DealStep() override { Log("DealStep"); }
  void OnClockTimeout() override { Log("OnClockTimeout"); }
  void ClearTableAfterGame() override { Log("ClearTableAfterGame"); }
  void OnThrowButton() override { Log("OnThrowButton"); }
  void OnPassButton() override { Log("OnPassButton"); }
  void OnHintButton() override { Log("OnHintButton"); }
  void OnAskCardViewButton() override { Log("OnAskCardViewButton"); }
  void OnCheckResultButton() override { Log("OnCheckResultButton"); }
  void OnCloseResultButton() override { Log("OnCloseResultButton"); }
  void OnContinueButton() override { Log("OnContinueButton"); }
  void OnSortByCountButton() override { Log("OnSortByCountButton"); }
  void OnSortBySuitButton() override { Log("OnSortBySuitButton"); }
  void OnSortBySizeButton() override { Log("OnSortBySizeButton"); }
  void OnSelectSinglesButton(uint32_t id) override { Log("Singles " + std::to_string(id)); }
  void OnSelectPairsButton(uint32_t id) override { Log("Pairs " + std::to_string(id)); }
  void OnSelectTriplesButton(uint32_t id) override { Log("Triples " + std::to_string(id)); }
  void OnSelectBombsButton(uint32_t id) override { Log("Bombs " + std::to_string(id)); }
  void OnAutoPlayButton() override { Log("OnAutoPlayButton"); }
  void OnBidButton(int32_t a, int32_t b) override {
    Log("OnBidButton " + std::to_string(a) + " " + std::to_string(b));
  }
  void On80000070(uintptr_t) override { Log("On80000070"); }
  // Leave events may come without a user record, so a null pointer is logged as "none" and not
  // read.
  static std::string Who(const UserRecord* u) { return u ? std::to_string(u->userId) : "none"; }
};

// Logs the hand operations that the selection and sort handlers call.
class HandView : public CCardTableView {
 public:
  // Unlike ControlView, this class keeps the real button and mouse handlers and replaces only the
  // hand operations beneath them. The log therefore shows which steps a handler takes and in what
  // order.
  std::vector<std::string> calls;
  void ClearRaisedCards() override { calls.push_back("clear"); }
  void UpdateThrowButton() override { calls.push_back("update"); }
  void RaiseCardsOfGroupSize(int32_t n) override { calls.push_back("count " + std::to_string(n)); }
  // Returns 0 whatever is asked, so the handlers under test run as if this call had given them 0.
  int32_t SelectOwnPlayOfTypes(uint32_t type, int32_t raise) override {
    calls.push_back("type " + std::to_string(type) + " " + std::to_string(raise));
    return 0;
  }
  void SortHand(int32_t mode) override { calls.push_back("sort " + std::to_string(mode)); }
  void OnDragSelection() override { calls.push_back("marks"); }
  void OnThrowButton() override { calls.push_back("throw"); }
};

// Base for the tests of one view class V. A test calls Make() first, since view is null until
// then, and after that sends events straight to the view's OnEvent().
template <class V>
struct ViewTest : ::testing::Test {
  test::TableFixture t;
  V* view = nullptr;

  void Make(int own = 0, bool looker = false) {
    // The seat and the looker flag are set before the view is made, so the view finds its own
    // chair from the start.
    t.app().SeatTable(own, looker);
    t.app().settings.SoundEffect = 1;  // the framework's switch: sounds play
    view = t.template MakeView<V>();
    // Throws away what making the view logged, so a later TakeJournal() returns only what the test
    // itself caused.
    t.TakeJournal();
  }
  uint32_t Send(uint32_t id, uintptr_t p1 = 0, uintptr_t p2 = 0) {
    // The event is built on the stack and handled before this returns. The result is the handler's
    // own return value, which the tests compare with 0 or 1.
    EngineEvent e{view->GetId(), id, p1, p2};
    return view->OnEvent(&e);
  }
  uint32_t SendCard(uint32_t id, CCardHandCtrl* card, const MouseState& mouse) {
    // The card travels as a pointer in the first parameter and the mouse record in the second. The
    // record only has to live until the call returns.
    return Send(id, reinterpret_cast<uintptr_t>(card), reinterpret_cast<uintptr_t>(&mouse));
  }
  // The own hand: n cards in hand on the own chair, laid out in a row.
  void DealOwnHand(int n) {
    // The owner is the chair at the table, while seat 0 below is the place on the screen. With
    // Make(2) the cards get owner chair 2 and still lie in the own hand.
    const int32_t own = int32_t(t.app().GetMyChair());
    for (int i = 0; i < n; ++i) {
      CCardHandCtrl* card = view->Cards[i];
      card->state = 1;
      card->ownerChair = own;
      card->seat = 0;
      // Code, row index and position in Cards are the same number here, so the tests can use one
      // index for all three.
      card->code = i;
      card->rowIndex = i;
      card->rowCount = n;
      card->raised = 0;
      card->Show();
      // The mouse tests aim at the drawn edges of the cards, so each card must be drawn after its
      // row fields are set.
      card->Draw();
    }
  }
  std::vector<int32_t> Marked(int n) {
    std::vector<int32_t> rows;
    // Rows come out in the order of Cards, which DealOwnHand() makes ascending, so the result can
    // be compared with a plain sorted list.
    for (int i = 0; i < n; ++i)
      if (view->Cards[i]->marked) rows.push_back(view->Cards[i]->rowIndex);
    return rows;
  }
};

using DispatchTest = ViewTest<ControlView>;

TEST_F(DispatchTest, EveryIdReachesItsOperation) {
  Make();
  UserRecord user{};
  user.userId = 77;
  // The record's address is passed as a number, so the record has to outlive the loop that sends
  // the events.
  const uintptr_t u = reinterpret_cast<uintptr_t>(&user);
  struct Case {
    uint32_t id;
    uintptr_t p1, p2;
    std::vector<std::string> calls;
  };
  // Several ids share an operation: 80000127 and 80000128 both ask for the card view, and 80000125
  // and 80000148 both pass. The four bid ids differ only in the pair of numbers handed on. An
  // empty list means that no logged operation may be reached, as for 80000083, 80000141 and the
  // unknown id 80000999.
  const Case cases[] = {
      {80000002, 0, 0, {"ArrangeTable"}},
      {80000003, 0, 0, {"ArrangeTable2"}},
      {80000004, 0, 0, {"OnStartButton"}},
      {80000007, 5, 1, {"AnswerLookOnRequest 5 1"}},
      {80000011, 0, 0, {"RefreshAllBoards"}},
      {80000012, 0, 0, {"RefreshSeatedBoards"}},
      {80000013, 0, 0, {"RefreshSeatedBoards2"}},
      {80000014, u, 0, {"OnUserEntered 77"}},
      {80000015, u, 0, {"OnLookerEntered 77"}},
      {80000016, 0, 0, {"OnUserLeft none"}},
      {80000017, u, 0, {"OnLookerLeft 77"}},
      {80000018, 0, 0, {"OnRandomTable"}},
      {80000020, 0, 0, {"OnMovedToTable"}},
      {80000022, 0, 0, {"RefreshMatchStandings"}},
      {80000030, 0, 0, {"RefreshOwnBoard"}},
      {80000052, 0, 0, {"RedrawOwnPlate"}},
      {80000053, 0, 0, {"StopTurnClock"}},
      {80000083, 0, 0, {}},
      {80000084, 0, 0, {"ApplySoundSwitch"}},
      {80000100, 0, 0, {"RequestTableChange"}},
      {80000101, 0, 0, {"Request201302"}},
      {80000105, 0, 0, {"DealStep"}},
      {80000106, 0, 0, {"OnClockTimeout"}},
      {80000108, 0, 0, {"ClearTableAfterGame"}},
      {80000124, 0, 0, {"OnThrowButton"}},
      {80000125, 0, 0, {"OnPassButton"}},
      {80000126, 0, 0, {"OnHintButton"}},
      {80000127, 0, 0, {"OnAskCardViewButton"}},
      {80000128, 0, 0, {"OnAskCardViewButton"}},
      {80000129, 0, 0, {"OnCheckResultButton"}},
      {80000130, 0, 0, {"OnCloseResultButton"}},
      {80000131, 0, 0, {"OnContinueButton"}},
      {80000132, 0, 0, {"Singles 80000132"}},
      {80000133, 0, 0, {"Pairs 80000133"}},
      {80000134, 0, 0, {"Triples 80000134"}},
      {80000135, 0, 0, {"OnSortBySizeButton"}},
      {80000136, 0, 0, {"Bombs 80000136"}},
      {80000137, 0, 0, {"OnSortByCountButton"}},
      {80000138, 0, 0, {"OnSortBySuitButton"}},
      {80000139, 0, 0, {"OnAutoPlayButton"}},
      {80000141, 0, 0, {}},
      {80000142, 0, 0, {"OnBidButton 0 1"}},
      {80000143, 0, 0, {"OnBidButton 0 2"}},
      {80000144, 0, 0, {"OnBidButton 0 3"}},
      {80000145, 0, 0, {"OnBidButton 1 0"}},
      {80000148, 0, 0, {"OnPassButton"}},
      {80000070, 0, 0, {"On80000070"}},
      {80000999, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    view->calls.clear();
    // The result is 1 for the whole table, the unknown id included, so it does not tell whether an
    // operation ran. Only the log does.
    EXPECT_EQ(Send(c.id, c.p1, c.p2), 1u);
    EXPECT_EQ(view->calls, c.calls);
  }
}

TEST_F(DispatchTest, TheCloseButtonPostsTheMainWindowsClose) {
  Make();
  Send(kViewEventClose);
  plat::Msg m;
  bool closed = false;
  // The close arrives as a posted message, so the queue is read to its end and other messages on
  // the way are passed over. Both the window and the message id have to match.
  while (plat::peek_message(m))
    closed |= m.hwnd == t.scene().window() && m.id == plat::msg::close;
  EXPECT_TRUE(closed);
}

// ---- cards ------------------------------------------------------------------------------------

using CardTest = ViewTest<HandView>;

TEST_F(CardTest, APressMarksOnlyTheOwnPlayersCardInHand) {
  Make(2);
  DealOwnHand(5);
  MouseState mouse{};
  // The own chair is 2 and this is row 3, so an anchor of 3 below cannot be confused with the
  // chair number.
  CCardHandCtrl* own = view->Cards[3];
  EXPECT_EQ(SendCard(kCardEventLeftDown, own, mouse), 1u);
  EXPECT_EQ(view->DragAnchor, 3);
  EXPECT_EQ(own->marked, 1);

  // Each of the two cards breaks just one condition: the first is in a hand but belongs to chair
  // 4, the second belongs to the own chair but is already played.
  CCardHandCtrl* other = view->Cards[10];
  other->state = 1;
  other->ownerChair = 4;
  CCardHandCtrl* played = view->Cards[11];
  played->state = 2;
  played->ownerChair = 2;
  for (CCardHandCtrl* card : {other, played}) {
    EXPECT_EQ(SendCard(kCardEventLeftDown, card, mouse), 0u);
    EXPECT_EQ(SendCard(kCardEventLeftUp, card, mouse), 0u);
    EXPECT_EQ(card->marked, 0);
  }
  // A null card is turned down with 0, like a card that may not be selected.
  EXPECT_EQ(SendCard(kCardEventLeftDown, nullptr, mouse), 0u);
  // Anything not one of the view's cards is never followed.
  int32_t junk[64] = {};
  EXPECT_EQ(Send(kCardEventLeftDown, reinterpret_cast<uintptr_t>(junk)), 0u);
  // The refused presses must leave the anchor of the accepted one alone, otherwise the next sweep
  // would start at the wrong card.
  EXPECT_EQ(view->DragAnchor, 3);
  EXPECT_TRUE(view->calls.empty());
  // The release on an own card is what hands the marks to OnDragSelection(). The press alone
  // logged nothing.
  EXPECT_EQ(SendCard(kCardEventLeftUp, own, mouse), 1u);
  EXPECT_EQ(view->calls, std::vector<std::string>{"marks"});
}

TEST_F(CardTest, AnOnlookersPressReturnsZero) {
  // The looker sits behind chair 2 and the cards belong to that chair, so state and owner would
  // allow the press. Only the looker flag makes it return 0.
  Make(2, true);
  DealOwnHand(5);
  MouseState mouse{};
  EXPECT_EQ(SendCard(kCardEventLeftDown, view->Cards[1], mouse), 0u);
  EXPECT_EQ(view->Cards[1]->marked, 0);
}

TEST_F(CardTest, SweepsMarkFromTheAnchorToTheCardUnderThePointer) {
  Make(0);
  DealOwnHand(8);
  auto over = [&](int i) {  // a point over card i's uncovered strip
    MouseState m{};
    // Cards overlap, and the next one covers all but a narrow strip at the left edge. Two pixels
    // in from that edge is on card i and not yet on its neighbour.
    m.x = int32_t(view->Cards[i]->GetLeft()) + 2;
    m.y = int32_t(view->Cards[i]->GetY());
    return m;
  };
  MouseState m = over(2);
  // -1 stands for no press so far. The first drag event then only sets the anchor and marks
  // nothing.
  view->DragAnchor = -1;
  EXPECT_EQ(SendCard(kCardEventDrag, view->Cards[2], m), 1u);
  EXPECT_EQ(view->DragAnchor, 2) << "a sweep without a press starts at its card";
  EXPECT_TRUE(Marked(8).empty());
  m = over(5);
  // The event still names card 2, where the drag began, while the pointer is over card 5. The end
  // of the sweep therefore has to come from the mouse position and not from the card in the event.
  SendCard(kCardEventDrag, view->Cards[2], m);
  EXPECT_EQ(Marked(8), (std::vector<int32_t>{2, 3, 4, 5}));
  m = over(0);
  SendCard(kCardEventDrag, view->Cards[2], m);
  // The marks are worked out afresh for each drag event: rows 3 to 5 lose theirs when the pointer
  // goes back past the anchor to row 0.
  EXPECT_EQ(Marked(8), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(CardTest, ASweepPastEitherEndOfTheHandRunsToThatEnd) {
  Make(0);
  DealOwnHand(8);
  MouseState m{};
  m.y = int32_t(view->Cards[0]->GetY());
  // No card lies under this point, so the sweep has to be cut to the last row, 7.
  m.x = int32_t(view->Cards[7]->GetRight()) + 30;  // right of the last card
  view->DragAnchor = 3;
  SendCard(kCardEventDrag, view->Cards[3], m);
  EXPECT_EQ(Marked(8), (std::vector<int32_t>{3, 4, 5, 6, 7}));
  m.x = int32_t(view->Cards[0]->GetLeft()) - 30;  // left of the first
  SendCard(kCardEventDrag, view->Cards[3], m);
  // The anchor stays at 3, so the same drag now covers rows 0 to 3 and the marks on 4 to 7 are
  // gone.
  EXPECT_EQ(Marked(8), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(CardTest, HoverComesOnlyWhenTheCardWasNotJustLifted) {
  Make(0);
  DealOwnHand(4);
  MouseState m{};
  // The stamp is written directly, as if the card had been raised at this moment.
  view->Cards[1]->raiseTime = view->GetTime();
  t.scene().RunFor(200);
  EXPECT_EQ(SendCard(kCardEventEnter, view->Cards[1], m), 1u);
  EXPECT_EQ(view->Cards[1]->hover, 0) << "lifted 200 ms ago";
  SendCard(kCardEventLeave, view->Cards[1], m);
  // Now 200 + 150 = 350 ms have passed since the stamp and hovering is allowed again, so the limit
  // lies between 200 and 350 ms. The leave event before it ends the first visit, and the card is
  // entered anew.
  t.scene().RunFor(150);
  SendCard(kCardEventEnter, view->Cards[1], m);
  EXPECT_EQ(view->Cards[1]->hover, 1);
  // Card 1 gets no leave event here, so entering card 2 has to clear the old hover by itself.
  SendCard(kCardEventEnter, view->Cards[2], m);
  EXPECT_EQ(view->Cards[1]->hover, 0) << "one hovered card at a time";
  EXPECT_EQ(view->Cards[2]->hover, 1);
  EXPECT_EQ(SendCard(kCardEventEnter, view->Cards[2], m), 0u) << "already hovered";
  SendCard(kCardEventLeave, view->Cards[2], m);
  EXPECT_EQ(view->Cards[2]->hover, 0);
}

TEST_F(CardTest, RightPressesPlayOnACardAndClearOnTheEmptyTable) {
  Make(0);
  DealOwnHand(3);
  MouseState on_object{};
  on_object.hover = 12345;  // an object that may be gone by now: only compared
  MouseState empty{};
  // On a card the right press plays at once, even though the mouse record names no hovered object.
  SendCard(kCardEventRightDown, view->Cards[0], empty);
  // Neither this press over an object nor the next one, which has no mouse record, may do
  // anything. The single comparison at the end proves it, since only "throw" and the final pair
  // may be in the log.
  Send(kViewEventTableRightDown, 0, reinterpret_cast<uintptr_t>(&on_object));
  Send(kViewEventTableRightDown, 0, 0);
  Send(kViewEventTableRightDown, 0, reinterpret_cast<uintptr_t>(&empty));
  EXPECT_EQ(view->calls, (std::vector<std::string>{"throw", "clear", "update"}));
}

// ---- select and sort buttons --------------------------------------------------------------------

TEST_F(CardTest, ASelectButtonPressedTwiceLowersTheCardsAndForgetsItself) {
  Make(0);
  // Cards raised earlier are lowered before the new group is raised, so the choices of two buttons
  // do not add up.
  Send(kViewEventSelectPairs);
  EXPECT_EQ(view->calls, (std::vector<std::string>{"clear", "count 2"}));
  EXPECT_EQ(view->LastSelectButton, kViewEventSelectPairs);
  view->calls.clear();
  // The stored id is what makes this press a second one. It goes back to 0, so a third press would
  // count as a first press again.
  Send(kViewEventSelectPairs);
  EXPECT_EQ(view->calls, (std::vector<std::string>{"clear", "update"}));
  EXPECT_EQ(view->LastSelectButton, 0u);
  view->calls.clear();
  Send(kViewEventSelectTriples);
  // The bomb button asks for type 524288 first and then raises groups of 4 up to 8 cards. It
  // follows another select button, so it clears and selects and does not take the lowering path.
  Send(kViewEventSelectBombs);
  EXPECT_EQ(view->calls,
            (std::vector<std::string>{"clear", "count 3", "clear", "type 524288 1", "count 4",
                                      "count 5", "count 6", "count 7", "count 8"}));
  // One sound for each of the four presses, the lowering one included.
  EXPECT_EQ(t.TakeSounds(),
            (std::vector<std::string>{"Snd_HitCard", "Snd_HitCard", "Snd_HitCard",
                                      "Snd_HitCard"}));
}

TEST_F(CardTest, EverySortTransition) {
  Make(0);
  struct Case {
    int32_t mode, previous;
    uint32_t button;
    int32_t new_mode, new_previous;
  };
  // Size switches between 1 and 4. From 3 it takes the opposite of the previous mode, from 5 and 6
  // it goes to 1, and it leaves the previous mode alone. Count goes to 5 and remembers the mode it
  // came from, then switches between 5 and 6 without touching it. Suit goes to 3 and remembers the
  // old mode; pressed in mode 3 it returns to the remembered one, so 3 with previous 4 gives 4.
  const Case cases[] = {
      {1, 1, kViewEventSortSize, 4, 1},  {4, 1, kViewEventSortSize, 1, 1},
      {3, 4, kViewEventSortSize, 1, 4},  {3, 1, kViewEventSortSize, 4, 1},
      {5, 1, kViewEventSortSize, 1, 1},  {6, 4, kViewEventSortSize, 1, 4},
      {1, 1, kViewEventSortCount, 5, 1}, {4, 1, kViewEventSortCount, 5, 4},
      {5, 4, kViewEventSortCount, 6, 4}, {6, 4, kViewEventSortCount, 5, 4},
      {3, 4, kViewEventSortCount, 5, 3}, {1, 4, kViewEventSortSuit, 3, 1},
      {3, 4, kViewEventSortSuit, 4, 4},  {5, 1, kViewEventSortSuit, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.previous) + " " +
                 std::to_string(c.button));
    view->SortMode = c.mode;
    view->PreviousSortMode = c.previous;
    // A select button is put in place before each press, so the 0 expected afterwards shows that
    // sorting forgets it.
    view->LastSelectButton = kViewEventSelectSingles;
    view->calls.clear();
    Send(c.button);
    EXPECT_EQ(view->SortMode, c.new_mode);
    EXPECT_EQ(view->PreviousSortMode, c.new_previous);
    EXPECT_EQ(view->LastSelectButton, 0u);
    // The hand is sorted once, and with the new mode, so the mode has to be changed before
    // SortHand() is called.
    EXPECT_EQ(view->calls, std::vector<std::string>{"sort " + std::to_string(c.new_mode)});
  }
  EXPECT_EQ(t.TakeSounds().size(), std::size(cases));
}

TEST_F(CardTest, TheSizeButtonShowsTheDirectionItWillSortIn) {
  Make(0);
  ImageFrameRecord shown;
  // The starting mode is fixed because the picture depends on it. After the press that leaves mode
  // 1 the button shows btn_SortSmall, and after the press that returns to it btn_SortBig, so the
  // picture tells what the next press will do.
  view->SortMode = 1;
  Send(kViewEventSortSize);
  view->SortSizeButton->GetImageObject()->GetImage()->GetFrameRecord(&shown);
  EXPECT_EQ(shown.image, view->LoadResource("btn_SortSmall", 0).image);
  Send(kViewEventSortSize);
  view->SortSizeButton->GetImageObject()->GetImage()->GetFrameRecord(&shown);
  EXPECT_EQ(shown.image, view->LoadResource("btn_SortBig", 0).image);
}

// ---- auto-play ----------------------------------------------------------------------------------

using AutoPlayTest = ViewTest<CCardTableView>;

TEST_F(AutoPlayTest, SwitchingOnAgainWaitsFiveSecondsAfterASwitchOff) {
  Make(3);
  // The engine clock starts just before the 32-bit wrap: the waits cross it.
  view->OnAutoPlayStopped(3);
  t.TakeJournal();
  struct Step {
    uint32_t after_ms;
    const char* line;  // null: the request goes out
  };
  // The times add up from the switch-off: after 200 ms 4800 ms are left and the line says 5
  // seconds, after 4200 ms 800 ms are left and it says 1. The rest is rounded up to whole seconds.
  // At exactly 5000 ms the wait is over and the request goes out.
  const Step steps[] = {
      {200, " <z=tv系统通知> #b您还需要5秒才能再次开启托管功能!\r\n"},
      {4000, " <z=tv系统通知> #b您还需要1秒才能再次开启托管功能!\r\n"},
      {800, nullptr},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.after_ms);
    t.scene().RunFor(s.after_ms);
    view->OnAutoPlayButton();
    std::vector<std::string> j = t.TakeJournal();
    // A single entry means that a refused press sends no request and an accepted one prints no
    // line. The check also guards the reads of j[0] below.
    ASSERT_EQ(j.size(), 1u);
    if (s.line) {
      EXPECT_EQ(j[0], std::string("line ") + s.line);
    } else {
      EXPECT_EQ(j[0], "request 229510 24");
      const test::SentRequest r = t.requester().Sent(229510).back();
      EXPECT_EQ(r.word(2), int32_t(kGameMessageAutoPlayOn));
      EXPECT_EQ(r.word(5), 3) << "the own chair";
      EXPECT_EQ(r.want_reply, 0);
    }
  }
}

TEST_F(AutoPlayTest, WhileOnTheButtonAndAClickOnTheEmptyTableSwitchOff) {
  Make(1);
  // Puts the view into the switched-on state directly, without a request that would change the
  // counts below.
  view->UpdateAutoPlayButtons(1);
  view->OnAutoPlayButton();
  EXPECT_EQ(t.requester().Sent(229510).back().word(2), int32_t(kGameMessageAutoPlayOff));
  // The press only asks. The flag stays at 1 until an answer arrives, and so the clicks below
  // still find auto-play on.
  EXPECT_EQ(view->AutoPlayOn, 1) << "the server's answer switches";
  RECT r;
  GetGameViewRect(&r);
  MouseState m{};
  m.x = r.left + 10;
  m.y = r.top + 10;
  struct Case {
    const char* name;
    int32_t x;
    uint32_t hover;
    size_t sent;
  };
  // A click counts only if no object is under the pointer and the point lies inside the game view.
  // The first two cases each break one of these conditions, and the last meets both.
  const Case cases[] = {{"over an object", r.left + 10, 99, 0},
                        {"outside the game view", r.right + 5, 0, 0},
                        {"on the empty table", r.left + 10, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The requester keeps what was sent before, the button's request among it, so each case
    // compares the growth and not the total.
    const size_t before = t.requester().Sent(229510).size();
    m.x = c.x;
    m.hover = c.hover;
    Send(kViewEventAutoPlayClick, 0, reinterpret_cast<uintptr_t>(&m));
    EXPECT_EQ(t.requester().Sent(229510).size() - before, c.sent);
  }
}

TEST_F(AutoPlayTest, BothRightPressListenersOfTheMouseCatcherReachTheView) {
  Make(0);
  view->UpdateAutoPlayButtons(1);
  RECT r;
  GetGameViewRect(&r);
  const int x = (r.left + r.right) / 2, y = r.top + 40;  // empty table
  // The press is put in at the window and not sent to the view, so it has to pass the real input
  // path and the mouse catcher before a listener hears it.
  plat::inject_mouse(t.scene().window(), plat::MouseAction::press, plat::Point{x, y},
                     plat::MouseButton::right);
  t.scene().Frames(2);
  // Exactly one request is expected, so a single press must not switch off twice.
  EXPECT_EQ(t.requester().Sent(229510).size(), 1u) << "80000109 switched auto-play off";
}

TEST_F(AutoPlayTest, ABidGoesOutAsRequest221070) {
  Make(0);
  // In the dispatch table this id leads to OnBidButton(0, 2). Here the real handler runs, and one
  // press has to give one request.
  Send(80000143);
  const std::vector<test::SentRequest> sent = t.requester().Sent(221070);
  ASSERT_EQ(sent.size(), 1u);
}

// ---- the result board's buttons -----------------------------------------------------------------

class ResultView : public CCardTableView {
 public:
  // Only the final steps are replaced by log entries. The conditions that decide whether they run
  // are the real ones of CCardTableView.
  std::vector<std::string> calls;
  void ShowStartButtonAgain() override { calls.push_back("start button"); }
  void ResetTable() override { calls.push_back("reset"); }
  void OnStartButton() override { calls.push_back("start"); }
};

TEST(ResultTest, CloseAndContinueOnlyBetweenGamesAndOnlyForAPlayer) {
  struct Case {
    const char* name;
    bool looker, running, match;
    uint32_t button;
    std::vector<std::string> calls;
  };
  // Close brings back the start button unless a match is on, a game is running or the user is a
  // looker. Continue is refused during a game and for a looker. When it is allowed, the table is
  // reset before the start is sent.
  const Case cases[] = {
      {"close", false, false, false, kViewEventCloseResult, {"start button"}},
      {"close in a match", false, false, true, kViewEventCloseResult, {}},
      {"close while playing", false, true, false, kViewEventCloseResult, {}},
      {"close as looker", true, false, false, kViewEventCloseResult, {}},
      {"continue", false, false, false, kViewEventContinue, {"reset", "start"}},
      {"continue while playing", false, true, false, kViewEventContinue, {}},
      {"continue as looker", true, false, false, kViewEventContinue, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case keeps the looker, match and phase settings of one row out of the
    // next.
    test::TableFixture fresh;
    fresh.app().SeatTable(0, c.looker);
    fresh.app().SetMatchMode(c.match);
    ResultView* v = fresh.MakeView<ResultView>();
    fresh.app().GetGameTableState().SetPhaseFlags(c.running ? 1 : 0);
    // Forgets calls made while the view was being set up, so that only the button's effects are
    // compared.
    v->calls.clear();
    EngineEvent e{v->GetId(), c.button, 0, 0};
    v->OnEvent(&e);
    EXPECT_EQ(v->calls, c.calls);
  }
}

// ---- the result board, the portrait and game messages with replies ----------------------------

using ViewEventsTest = ViewTest<CCardTableView>;

TEST_F(ViewEventsTest, ThePortraitFollowsTheResultBoardAndIsMadeOnce) {
  Make(0);
  // The portrait is placed by the result board, so without a board the event must neither create
  // nor show it.
  Send(kViewEventShowPortrait, 0);  // no result board yet: nothing
  EXPECT_EQ(view->PortraitCanvas, nullptr);
  CCanvasObject* board = view->CreateCanvas(300, 200, 0x808080);
  board->MoveTo(400, 300);
  // A depth set by hand, so that the check below can show the portrait taking the board's depth.
  board->SetZ(60000.0);
  view->ResultBoard = board;
  Send(kViewEventShowPortrait, 0);
  CCanvasObject* portrait = view->PortraitCanvas;
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(portrait->GetWidth(), 135.0);
  EXPECT_EQ(portrait->GetHeight(), 270.0);
  // The board is 300 wide and centred on 400, so its left edge is at 250. The portrait is centred
  // half its width further left, 135 / 2 = 67 in whole pixels, which gives 183.
  EXPECT_EQ(portrait->GetX(), 250.0 - 67);
  EXPECT_EQ(portrait->GetY(), 300.0);
  EXPECT_EQ(portrait->GetZ(), 60000.0);
  // The portrait is tied to the board as a child, and this is what lets the drag below move both.
  EXPECT_EQ(board->GetChildLink(portrait->GetId()), 0x13C0EBu);
  EXPECT_NE(portrait->IsVisible(), 0u);
  Send(kViewEventHidePortrait);
  EXPECT_EQ(portrait->IsVisible(), 0u);
  Send(kViewEventShowPortrait, 2);
  // Hiding keeps the canvas, and the next show uses it again, even with another value in the first
  // parameter.
  EXPECT_EQ(view->PortraitCanvas, portrait);
  // The board is dragged: the drag record's movement moves it, the portrait with it.
  MouseState drag{};
  // dx and dy are a movement and not a position: the board goes from (400, 300) to (412, 295) and
  // the portrait from 183 to 195.
  drag.dx = 12;
  drag.dy = -5;
  Send(kViewEventMoveResult, 0, reinterpret_cast<uintptr_t>(&drag));
  EXPECT_EQ(board->GetX(), 412.0);
  EXPECT_EQ(board->GetY(), 295.0);
  EXPECT_EQ(portrait->GetX(), 250.0 - 67 + 12);
  Send(kViewEventMoveResult, 0, 0);  // no record: nothing
  EXPECT_EQ(board->GetX(), 412.0);
}

TEST_F(ViewEventsTest, AGameMessagesReplyIsHandledAsAnIncomingGameMessage) {
  Make(2);
  // The reply is scripted before the message is sent, because SendGameMessage() returns the
  // outcome at once. The 10 in it is the value the call is expected to return.
  t.requester().Script(kRequestGameMessage,
                       {1, 10, test::GameMessage(kGameMessageAutoPlayOn, test::Words({2}))});
  // The chair in the message is the own one, so the reply changes this view's own auto-play flag.
  int32_t chair = 2;
  EXPECT_EQ(view->SendGameMessage(kGameMessageAutoPlayOn, 4, &chair, 1), 10u);
  EXPECT_EQ(view->AutoPlayOn, 1) << "the reply went through the session to the view";
  // A scripted 0 stands for a request that failed. The caller then gets the failure code and not
  // the reply's number.
  t.requester().Script(kRequestGameMessage, {0, 0, {}});
  EXPECT_EQ(view->SendGameMessage(kGameMessageAutoPlayOn, 4, &chair, 1), kResultRequestFailed);
}

TEST_F(ViewEventsTest, ContinuingShowsTheReadyChairsAndStartsAgain) {
  Make(0);
  t.app().GetGameTableState().SetChairReady(4);
  // A board has to be on show, so that its being hidden can be seen as an effect of the button.
  view->ResultBoard = view->CreateCanvas(100, 100, 0);
  view->ResultBoard->Show();
  Send(kViewEventContinue);
  EXPECT_EQ(view->ResultBoard->IsVisible(), 0u);
  // The picture may not exist for a board that never showed one, so the pointer is checked before
  // it is used.
  ASSERT_NE(view->Boards[4]->GetPictureObject(), nullptr);
  EXPECT_NE(view->Boards[4]->GetPictureObject()->IsVisible(), 0u);
  CImageObject* other = view->Boards[3]->GetPictureObject();
  // Chair 3 is not ready. It may have no picture at all or a hidden one, and both count as not
  // shown.
  EXPECT_TRUE(!other || !other->IsVisible());
}

TEST_F(ViewEventsTest, ClearingTheReadyMarksShowsTheWaitingAnimation) {
  Make(0);
  t.app().GetGameTableState().SetChairReady(1);
  // The mark is really shown first, otherwise the invisible picture checked below would say
  // nothing about the clearing.
  view->Boards[1]->ShowReady();
  view->On211300();
  EXPECT_EQ(view->Boards[1]->GetPictureObject()->IsVisible(), 0u);
  ASSERT_NE(view->WaitSolo, nullptr);
  EXPECT_NE(view->WaitSolo->IsVisible(), 0u);
}

TEST_F(ViewEventsTest, MovingToAnotherTableFillsOnlyTheTakenChairs) {
  Make(0);
  // Fills the boards first, so the -1 expected for chair 3 has to come from the move and not from
  // a board that was never filled.
  view->RefreshAllBoards();
  // A record of zeros is how an empty chair looks to the view.
  std::memset(t.app().GetSeatUser(3), 0, sizeof(UserRecord));
  Send(kViewEventMovedToTable);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(view->Boards[c]->GetChair(), c == 3 ? -1 : c) << c;
  // The move plays its sound once, not once per board filled.
  EXPECT_EQ(t.TakeSounds(), std::vector<std::string>{"snd_ArrageTable"});
}

TEST_F(ViewEventsTest, TheSoundSwitchReadsBackwards) {
  Make(0);
  t.TakeSounds();
  // The setting is changed first and the event then applies it. With 0 the sound stays silent and
  // with 1 it plays, so of the two identical calls only the second leaves an entry.
  t.app().settings.SoundEffect = 0;
  Send(kViewEventSoundSwitch);
  view->PlaySound("snd_sort", 1, nullptr);
  t.app().settings.SoundEffect = 1;
  Send(kViewEventSoundSwitch);
  view->PlaySound("snd_sort", 1, nullptr);
  EXPECT_EQ(t.TakeSounds(), std::vector<std::string>{"snd_sort"});
}

}  // namespace card_table_view_events_test
