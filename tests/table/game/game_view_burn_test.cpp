// Burning: who is offered the 烧 buttons, when they go again, and what a
// burn (or the last refusal) does to the lines, the marks, the phase and
// the turn.
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "tests/table/game/message_view_fixture.h"

namespace game_view_burn_test {

using test::Body;
using test::Calls;

struct BurnTest : test::MessageViewTest {
  // Flags are taken in chair order from chair 0, and chairs left out stay 0. The list must not be
  // longer than mayBurn.
  void Ask(std::initializer_list<int32_t> may, int32_t play_chair) {
    BurnAskNotice n{};
    int i = 0;
    for (int32_t flag : may) n.mayBurn[i++] = flag;
    n.playChair = play_chair;
    view->OnBurnAsk(Body(n).data(), sizeof n);
  }
  void Burn(const BurnNotice& n) { view->OnBurn(Body(n).data(), sizeof n); }
  bool ButtonsShown() { return Visible(view->BurnButton) && Visible(view->NoBurnButton); }
  // Puts up both marks, while MarksShown is true if either is left. A false answer from MarksShown
  // therefore proves that both are gone.
  void ShowMarks(int32_t chair) {
    view->GameBoardOfChair(chair)->ShowPassMark(1);
    view->GameBoardOfChair(chair)->ShowGiveUpMark(1);
  }
  bool MarksShown(int32_t chair) {
    return Visible(view->GameBoardOfChair(chair)->passMark) ||
           Visible(view->GameBoardOfChair(chair)->giveUpMark);
  }
};

TEST_F(BurnTest, TheOwnPlayerIsOfferedTheButtonsWithTheBurnTime) {
  Make();
  // Byte offset 0x144 holds the time that the clock must be started with; the expected call "turn
  // 2 12" is the own chair 2 with these 12 seconds.
  SetRecordWord(0x144, 12);  // the declaration and burn time
  Ask({0, 1, 1, 0, 1, 0}, 4);
  EXPECT_TRUE(ButtonsShown());
  EXPECT_EQ(TakeCalls(), Calls{"turn 2 12"});
  EXPECT_EQ(view->MayBurn[1], 1);
  EXPECT_EQ(view->MayBurn[3], 0);
  EXPECT_LT(view->BurnButton->GetX(), view->NoBurnButton->GetX());
}

// A plain TEST, because each row builds its own table: whether the seat is an onlooker's has to be
// settled before the view is made.
TEST(BurnOffer, NoOfferForTheOwnPlayOrAnotherChairOrAnOnlooker) {
  struct Row {
    const char* name;
    bool looker;
    std::initializer_list<int32_t> may;
    int32_t play_chair;
  } rows[] = {
      {"the play at stake is the own", false, {1, 1, 1, 1, 1, 1}, 2},
      {"the own chair may not burn", false, {1, 1, 0, 1, 1, 1}, 0},
      {"an onlooker", true, {1, 1, 1, 1, 1, 1}, 0},
  };
  for (const Row& row : rows) {
    test::TableFixture fresh{1280, 900};
    fresh.app().SeatTable(2, row.looker);
    auto* v = fresh.MakeView<test::MessageView>();
    // Moves the clock to a visible place first, so the -1000 checked below can only come from
    // OnBurnAsk parking it.
    v->Clock->MoveTo(300, 300);
    v->calls.clear();
    BurnAskNotice n{};
    int i = 0;
    for (int32_t flag : row.may) n.mayBurn[i++] = flag;
    n.playChair = row.play_chair;
    v->OnBurnAsk(Body(n).data(), sizeof n);
    EXPECT_FALSE(test::MessageViewTest::Visible(v->BurnButton)) << row.name;
    EXPECT_TRUE(v->calls.empty()) << row.name;
    EXPECT_EQ(v->Clock->GetX(), -1000) << row.name << ": the clock is parked";
    EXPECT_EQ(v->MayBurn[1], 1) << row.name << ": the flags are kept all the same";
  }
}

TEST_F(BurnTest, AnUndecidedBurnHidesTheButtonsOnlyOnceTheOwnChairHasAnswered) {
  Make();
  Ask({0, 1, 1, 0, 0, 0}, 4);
  ASSERT_TRUE(ButtonsShown());
  BurnNotice n{};
  n.undecided = 1;
  n.nextChair = -1;  // not read while undecided
  // The buttons follow the own chair's entry alone. While it is 1 they stay; in the second notice
  // it is 0 and chair 1 is still waiting, and they go although the burn is undecided.
  n.stillToAnswer[own] = 1;
  Burn(n);
  EXPECT_TRUE(ButtonsShown()) << "the own chair still has to answer";
  n.stillToAnswer[own] = 0;
  n.stillToAnswer[1] = 1;
  Burn(n);
  EXPECT_FALSE(ButtonsShown());
  EXPECT_TRUE(Lines().empty());
}

TEST_F(BurnTest, ABurnWritesItsLinesAndHandsTheTurnToTheBurner) {
  Make();
  SetRecordWord(0x40, 20);  // the play time
  // The handler swaps the phase bit and keeps the lowest one: 0x800001 loses 0x800000 and gains
  // 0x100, giving the 0x101 expected below.
  State().SetPhaseFlags(0x800001);
  // area[0] holds the chair whose play lies on the table, and -1 when there is none. The lines
  // take the name of the burned player from it, so it must be set before the notice.
  view->area[0] = 4;  // the play at stake is chair 4's
  for (int32_t c = 0; c < 6; ++c) ShowMarks(c);
  Ask({0, 1, 1, 0, 0, 0}, 4);
  // Throws away the turn call made by the ask, so the list checked later holds only what the burn
  // did.
  TakeCalls();

  BurnNotice n{};
  n.chair = own;
  n.burned = 1;
  n.lifted = 1;
  n.nextChair = own;
  Burn(n);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "【解烧】<c=16711680>Player4<c=0>解烧!\r\n",
                         "【烧牌】<c=16711680>Player2<c=0>烧<c=16711680>Player4<c=0>的牌!\r\n"}));
  EXPECT_EQ(t.TakeSounds(), std::vector<std::string>{"烧牌声"});
  EXPECT_FALSE(ButtonsShown());
  EXPECT_EQ(view->BurnChair, own);
  EXPECT_EQ(State().GetPhaseFlags(), 0x101);
  EXPECT_EQ(State().GetActingChair(), own);
  EXPECT_TRUE(Visible(view->GameBoardOfChair(own)->burnMark));
  // A burn takes the pass and give-up marks off the other chairs but leaves those of chair 4,
  // whose play was burned.
  for (int32_t c = 0; c < 6; ++c) EXPECT_EQ(MarksShown(c), c == 4) << c;
  EXPECT_EQ(TakeCalls(), (Calls{"turn 2 20", "turn prompt"}));

  // Another chair burning: no 解烧 line, no prompt for the own player.
  n.chair = 5;
  n.lifted = 0;
  n.nextChair = 5;
  Burn(n);
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         "【烧牌】<c=16711680>Player5<c=0>烧<c=16711680>Player4<c=0>的牌!\r\n"});
  EXPECT_EQ(TakeCalls(), Calls{"turn 5 20"});
  EXPECT_EQ(view->BurnChair, 5);
}

TEST_F(BurnTest, TheLastRefusalHandsTheTurnOnAndMayClearTheTable) {
  Make();
  SetRecordWord(0x40, 18);
  State().SetPhaseFlags(0x800001);
  view->area[0] = 4;
  ShowMarks(5);
  ShowMarks(1);
  // The burned and undecided fields stay 0, which makes this the final refusal: no line is written
  // and the turn goes to nextChair.
  BurnNotice n{};
  n.chair = 1;
  n.clearTable = 1;
  n.nextChair = 5;
  Burn(n);
  EXPECT_EQ(view->area[0], -1);
  EXPECT_EQ(State().GetPhaseFlags(), 0x101);
  EXPECT_EQ(State().GetActingChair(), 5);
  // A refusal clears the marks of the chair that gets the turn and no others; chair 1 keeps its
  // own.
  EXPECT_FALSE(MarksShown(5));
  EXPECT_TRUE(MarksShown(1));
  // The prompt is called here even though the turn goes to chair 5, unlike after a burn, where
  // chair 5 gets the turn without it.
  EXPECT_EQ(TakeCalls(), (Calls{"turn 5 18", "turn prompt"}));
  EXPECT_TRUE(Lines().empty());

  view->area[0] = 3;
  n.clearTable = 0;
  Burn(n);
  EXPECT_EQ(view->area[0], 3) << "only flag 1 clears the table's play";
}

TEST_F(BurnTest, BadNoticesAreDroppedBeforeAnythingChanges) {
  Make();
  State().SetPhaseFlags(0x800001);
  State().SetActingChair(3);
  const auto ask_for = [this](int32_t play_chair) {
    BurnAskNotice a{};
    a.mayBurn[own] = 1;
    a.playChair = play_chair;
    return Body(a);
  };
  const auto burn = [](int32_t burned, int32_t chair, int32_t next) {
    BurnNotice b{};
    b.burned = burned;
    b.chair = chair;
    b.nextChair = next;
    return Body(b);
  };
  struct Row {
    const char* name;
    // Both handlers share one signature, so a member pointer lets a single table drive the ask and
    // the burn notices.
    void (CGameView::*handler)(const uint8_t*, uint32_t);
    std::vector<uint8_t> body;
  } rows[] = {
      {"ask for the play of chair -1", &CGameView::OnBurnAsk, ask_for(-1)},
      {"ask for the play of chair 6", &CGameView::OnBurnAsk, ask_for(6)},
      {"burner 100", &CGameView::OnBurn, burn(1, 100, 0)},
      {"burn, next chair -1", &CGameView::OnBurn, burn(1, 0, -1)},
      {"refusal, next chair 6", &CGameView::OnBurn, burn(0, 0, 6)},
  };
  for (const Row& row : rows) {
    log.clear();
    (view->*row.handler)(row.body.data(), uint32_t(row.body.size()));
    EXPECT_EQ(log.size(), 1u) << row.name;
    // Sends every shorter length too, from 0 to one byte less than the full body. Each must log
    // exactly once, so with the full body's entry the total is 1 + size.
    for (uint32_t n = 0; n < row.body.size(); ++n) (view->*row.handler)(row.body.data(), n);
    EXPECT_EQ(log.size(), 1u + row.body.size()) << row.name;
  }
  // The bad notices must leave no trace: no line, no call, the phase and acting chair as set
  // above, and the burn fields still at their starting values of -1 and 0.
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(State().GetPhaseFlags(), 0x800001);
  EXPECT_EQ(State().GetActingChair(), 3);
  EXPECT_EQ(view->BurnChair, -1);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(view->MayBurn[c], 0);
}

}  // namespace game_view_burn_test
