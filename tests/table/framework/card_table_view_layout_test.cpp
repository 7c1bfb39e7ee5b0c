// The view's objects as it makes them and where its layout puts them at two
// sizes; the waiting animation; the boards as users come and go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/player_board.h"
#include "tests/support/table_fixture.h"

namespace card_table_view_layout_test {

// A view whose own character picture shows when the test says so, which
// counts its tooltips and logs the play flow's operations it is asked for.
class LayoutView : public CCardTableView {
 public:
  // Answers for position 0 only, the own board; the other positions keep the view's own answer.
  bool portrait = false;
  std::vector<std::string> tooltips;
  std::vector<std::string> calls;
  int32_t IsBoardCharacterShown(int32_t position) override {
    return position == 0 ? portrait : CCardTableView::IsBoardCharacterShown(position);
  }
  // The text is noted in call order and the call is passed on, so the tooltips are still attached
  // as usual.
  void AttachToolTip(CEngineObject* target, const char* text) override {
    tooltips.push_back(text);
    CCardTableView::AttachToolTip(target, text);
  }
  // This and the next three overrides only log the call and do not run the view's own version. A
  // test can check that an operation was asked for, but must not expect its effect.
  void ShowStartButtonAgain() override { calls.push_back("start button"); }
  void ResetTable() override { calls.push_back("reset table"); }
  void ResetDeal() override { calls.push_back("reset deal"); }
  void RestoreTableDisplay() override { calls.push_back("restore"); }
};

struct LayoutTest : ::testing::Test {
  // The window is larger than the biggest rectangle the tests use, which ends at 1510 by 1020.
  test::TableFixture t{1600, 1100};
  LayoutView* view = nullptr;

  // The table is seated before the view is made, because creation already looks at the state of
  // the game. The journal is emptied last, so that it starts without the lines of creation. Until
  // this has run, view is null.
  void Make(int own = 0, bool looker = false) {
    t.app().SeatTable(own, looker);
    view = t.MakeView<LayoutView>();
    t.TakeJournal();
  }
  void Place(RECT r) {
    view->SetViewRect(&r);
    // One frame runs after the rectangle is set, so that positions are read once the new layout
    // has been applied.
    t.scene().Frames(1);
  }
  // The small board's height, from the skin.
  int32_t Hb() { return view->LoadResource("PlayerBoardSmall", 0).height; }
  // A failed ASSERT leaves only this helper, not the test that called it, so a missing object is
  // reported and the remaining positions are still checked. The comparison is exact, without a
  // tolerance.
  static void ExpectAt(CEngineObject* o, double x, double y, const char* what) {
    ASSERT_NE(o, nullptr) << what;
    EXPECT_EQ(o->GetX(), x) << what;
    EXPECT_EQ(o->GetY(), y) << what;
  }
};

TEST_F(LayoutTest, CreationMakesEveryObjectOnce) {
  Make();
  EXPECT_EQ(view->SortMode, 1);
  EXPECT_EQ(view->PreviousSortMode, 1);
  EXPECT_EQ(view->AutoPlayDelayTicks, 2);
  for (CCardHandCtrl* card : view->Cards) ASSERT_NE(card, nullptr);
  EXPECT_EQ(view->Background->GetZ(), -999990.0);
  EXPECT_EQ(view->Clock->GetZ(), 10500.0);
  EXPECT_EQ(view->PassHint->IsVisible(), 0u);
  for (const char* name : {"DigitPen", "DigitPen2"}) {
    CEngineObject* pen = view->FindObjectByName(name);
    ASSERT_NE(pen, nullptr) << name;
    EXPECT_EQ(pen->GetZ(), 10500.0) << name;
  }
  // The log can hold this call only if creation runs after the constructor: in C++ a base
  // constructor would call its own ResetDeal and not the override. The comparison also rules out a
  // restore or a start button.
  EXPECT_EQ(view->calls, std::vector<std::string>{"reset deal"}) << "no game running";
  EXPECT_EQ(t.app().GetAppTableWnd()->GetMainGameObject(), view);
}

TEST_F(LayoutTest, OnlyTheAskCardViewButtonHasFlagZeroAndOnlyTextsGetTooltips) {
  Make();
  CButtonControl* buttons[] = {
      view->StartButton,        view->ThrowButton,         view->PassButton,
      view->HintButton,         view->SelectSinglesButton, view->SelectPairsButton,
      view->SelectTriplesButton, view->SelectBombsButton,  view->SortSizeButton,
      view->SortCountButton,    view->AutoPlayButton,      view->CheckResultButton,
      view->AskCardViewButton};
  for (CButtonControl* b : buttons) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetStoredFlag(), b == view->AskCardViewButton ? 0 : 1);
    EXPECT_EQ(b->GetZ(), 10000.0);
    EXPECT_EQ(b->GetSound(1), "SndTouchButton");
    EXPECT_EQ(b->GetSound(2), "SndHitButton");
    // Each button names the view as the target of its notices by id, not by pointer.
    EXPECT_EQ(b->GetNotify().target, view->GetId());
  }
  EXPECT_EQ(view->AskCardViewButton->GetNotify().id, kViewEventAskCardView);
  // Six of the thirteen buttons have a tooltip, and the order counts: the four select buttons
  // first, then the two sorts.
  EXPECT_EQ(view->tooltips, (std::vector<std::string>{"单张", "对子", "三张", "炸弹", "大小排序",
                                                      "张数排序"}));
}

TEST_F(LayoutTest, TheLayoutAtTwoSizes) {
  Make();
  struct Case {
    RECT r;
    int32_t big_height;
  };
  // Neither rectangle starts at 0, so a position that forgets to add the left or top edge fails.
  // The sizes are 800 x 600 and 1500 x 1000, and the card's big height grows with them from 96 to
  // 132.
  const Case cases[] = {{{4, 25, 804, 625}, 96}, {{10, 20, 1510, 1020}, 132}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.big_height);
    Place(c.r);
    const int32_t X = c.r.left, Y = c.r.top, W = c.r.right - X, H = c.r.bottom - Y;
    EXPECT_EQ(view->GetIntSetting(50013), 0x408000);
    EXPECT_EQ(view->GetIntSetting(50014), 0xF67130);
    EXPECT_EQ(view->GetIntSetting(50015), 0x404040);
    EXPECT_EQ(view->GetIntSetting(50016), Hb());
    EXPECT_EQ(view->GetIntSetting(50018), 71);
    EXPECT_EQ(view->GetIntSetting(50019), c.big_height) << "the card's own big height";
    EXPECT_EQ(view->GetIntSetting(50020), 50);
    EXPECT_EQ(view->GetIntSetting(50021), 68);
    // The button row: above the own hand and the board.
    const int32_t yb =
        int32_t(Y + H - c.big_height - 30 - Hb() - view->PassButton->GetHeight() / 2);
    // In the first rectangle the row stands at x 324, 404 and 484. Its y is 25 + 600 - 96 - 30 =
    // 499, less the small board's height and half the height of the pass button.
    ExpectAt(view->PassButton, X + W / 2 - 80, yb, "pass");
    ExpectAt(view->ThrowButton, X + W / 2, yb, "throw");
    ExpectAt(view->HintButton, X + W / 2 + 80, yb, "hint");
    ExpectAt(view->PassHint, X + W / 2, yb + 28, "pass hint");
    // The corner: select and sort buttons from the right edge.
    ExpectAt(view->SelectBombsButton, X + W - 17, Y + H - 17, "bombs");
    // The six corner buttons stand 30 apart. In the first rectangle they run from 787 for the
    // bombs down to 637 for the size sort, all at y 608.
    ExpectAt(view->SelectTriplesButton, X + W - 47, Y + H - 17, "triples");
    ExpectAt(view->SelectPairsButton, X + W - 77, Y + H - 17, "pairs");
    ExpectAt(view->SelectSinglesButton, X + W - 107, Y + H - 17, "singles");
    ExpectAt(view->SortCountButton, X + W - 137, Y + H - 17, "count sort");
    ExpectAt(view->SortSizeButton, X + W - 167, Y + H - 17, "size sort");
    ExpectAt(view->AutoPlayButton, X + 37, Y + H - 18, "auto-play");
    ExpectAt(view->CheckResultButton, X + 107, Y + H - 18, "check result");
    // Only two pixels from the auto-play button each way, so the two share one spot and would
    // cover each other if both were shown.
    ExpectAt(view->AskCardViewButton, X + 35, Y + H - 20, "ask card view");
    ExpectAt(view->StartButton, X + W / 2, Y + 3 * H / 4, "start");
    ExpectAt(view->Background, X + W / 2, Y + H / 2, "background");
  }
}

TEST_F(LayoutTest, TheClockStandsBesideTheBoardOfTheChairToAct) {
  Make(1);
  // With the own chair at 1, chair 4 sits on board 4 - 1 = 3. The acting chair is set before the
  // layout runs, because the layout places the clock by it.
  t.app().GetGameTableState().SetActingChair(4);
  Place({0, 0, 900, 700});
  POINT at{};
  view->Boards[3]->GetClockAnchor(&at, 0);
  ExpectAt(view->Clock, at.x, at.y, "clock");
}

TEST_F(LayoutTest, TheStartButtonMakesRoomForTheOwnPortrait) {
  Make();
  view->portrait = true;
  Place({10, 20, 810, 620});
  // Without the portrait the button would stand at 410, 470: the middle and three quarters down.
  // With it, it moves 125 to the right and is measured from the bottom edge, 135 above the small
  // board.
  ExpectAt(view->StartButton, 10 + 125 + 400, 20 + 600 - Hb() - 135, "start");
}

TEST_F(LayoutTest, TheWaitingAnimationsThreePlaces) {
  Make();
  struct Case {
    const char* name;
    bool portrait;
    RECT r;
    double y;
  };
  // Shown once before the cases are built, since the expected places need the height of the
  // animation.
  view->ShowWaitSolo();
  ASSERT_NE(view->WaitSolo, nullptr);
  // The portrait needs 270 above the small board, and half the animation.
  const int32_t hb = Hb(), half = int32_t(view->WaitSolo->GetHeight()) / 2;
  // Without the portrait it stands three quarters down, 450 of 600. With the portrait it takes the
  // middle, unless that comes too low for the portrait's room; then it moves up to just above that
  // room.
  const Case cases[] = {
      {"no portrait", false, {0, 10, 800, 610}, 10 + 450},
      {"portrait, tall view", true, {0, 10, 800, 1010}, 10 + 500},
      {"portrait, low view", true, {0, 10, 800, 610}, double((10 + 600 - hb - 270) - half)},
  };
  // These two check the test's own assumptions, which hang on the skin's picture sizes. The
  // board's height and half the animation must add up to at least 30 and less than 230, or the
  // cases no longer match their names.
  ASSERT_LT(1000 / 2, (1000 - hb - 270) - half) << "the tall view leaves room";
  ASSERT_GE(600 / 2, (600 - hb - 270) - half) << "the low view does not";
  EXPECT_EQ(view->WaitSolo->GetZ(), 52000.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->portrait = c.portrait;
    Place(c.r);
    ExpectAt(view->WaitSolo, 400, c.y, "wait solo");
    EXPECT_NE(view->WaitSolo->IsVisible(), 0u);
  }
  view->HideWaitSolo();
  EXPECT_EQ(view->WaitSolo->IsVisible(), 0u);
  t.app().SetGamePlaying();
  view->ShowWaitSolo();
  EXPECT_EQ(view->WaitSolo->IsVisible(), 0u) << "not while a game runs";
}

TEST_F(LayoutTest, UsersComingAndGoingFillAndEmptyTheirBoards) {
  Make(2);
  UserRecord* u = t.app().GetSeatUser(5);
  // The user record travels in the event's first parameter as a number made from its pointer.
  EngineEvent enter{view->GetId(), kViewEventUserEntered, reinterpret_cast<uintptr_t>(u), 0};
  view->OnEvent(&enter);
  EXPECT_EQ(view->Boards[3]->GetChair(), 5);
  UserRecord stranger{};
  stranger.chair = 9;  // no board has it
  EngineEvent leave{view->GetId(), kViewEventUserLeft, reinterpret_cast<uintptr_t>(&stranger), 0};
  view->OnEvent(&leave);
  // A leave notice without a user record must be ignored and not read through.
  EngineEvent none{view->GetId(), kViewEventUserLeft, 0, 0};
  view->OnEvent(&none);
  EXPECT_EQ(view->Boards[3]->GetChair(), 5) << "other boards untouched";
  leave.p1 = reinterpret_cast<uintptr_t>(u);
  view->OnEvent(&leave);
  EXPECT_EQ(view->Boards[3]->GetChair(), -1);
}

TEST_F(LayoutTest, RefreshingAllBoardsShowsReadyMarksAndTheStartButton) {
  Make(0);
  t.app().GetGameTableState().SetChairReady(3);
  view->calls.clear();
  view->RefreshAllBoards();
  for (int c = 0; c < 6; ++c) EXPECT_EQ(view->Boards[c]->GetChair(), c);
  ASSERT_NE(view->Boards[3]->GetPictureObject(), nullptr);
  EXPECT_EQ(view->calls, std::vector<std::string>{"start button"});
  // With this option set, the same refresh shows the waiting animation and does not ask for the
  // start button.
  t.app().SetRoomOptions(0x2);  // the platform seats players itself
  view->calls.clear();
  view->RefreshAllBoards();
  EXPECT_TRUE(view->calls.empty());
  ASSERT_NE(view->WaitSolo, nullptr);
  EXPECT_NE(view->WaitSolo->IsVisible(), 0u);
}

TEST_F(LayoutTest, ArrangingTheTableClearsItAndSeatsTheSeatedAgain) {
  Make(0);
  t.app().SetSeatedCount(4);
  t.app().GetGameTableState().SetPhaseFlags(0x101);
  view->calls.clear();
  EngineEvent e{view->GetId(), kViewEventArrangeTable, 0, 0};
  view->OnEvent(&e);
  EXPECT_EQ(t.app().GetGameTableState().GetPhaseFlags(), 0) << "the record copy cleared";
  EXPECT_EQ(view->calls, std::vector<std::string>{"reset table"});
  // The own chair is 0, so board and chair numbers agree. Four users are seated, so boards 0 to 3
  // carry their chairs and the last two read -1 for empty.
  for (int c = 0; c < 6; ++c) EXPECT_EQ(view->Boards[c]->GetChair(), c < 4 ? c : -1) << c;
}

TEST_F(LayoutTest, InitialisationPutsTheOwnUserOnTheOwnBoard) {
  Make(3);
  // The board is emptied first, so that the chair found afterwards must have been put there by
  // OnInitDone.
  view->Boards[0]->Detach();
  view->OnInitDone();
  EXPECT_EQ(view->Boards[0]->GetChair(), 3);
  EXPECT_EQ(view->Replay, nullptr) << "no replay object outside replay mode";
}

}  // namespace card_table_view_layout_test
