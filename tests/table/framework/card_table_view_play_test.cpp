// The framework view's table buttons and turn clock: the requests they send
// byte for byte, the hint's walk, the clock's time-out and auto-play moves,
// and the own turn's automatic pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "shell/game_table_wnd.h"
#include "tests/table/framework/framework_view.h"

namespace card_table_view_play_test {

using test::WordBytes;
using test::Card;
using test::ReadPlay;

// Drives a table view through its button handlers, clock ticks and delayed moves, and checks what
// it would have sent. Make builds the view first, since the other helpers reach through it. Deal,
// OwnTurn and SetTablePlay then write the hand, the turn and the play to beat straight into the
// view and the game state. A test calls a handler directly and reads the recorded requests back by
// id. Those records add up over a test until Again clears them, so a second count of one means
// that nothing further went out.
struct PlayTest : test::FrameworkViewTest {
  std::vector<test::SentRequest> Sent(uint32_t id) { return t.requester().Sent(id); }
  bool ThrowEnabled() { return view->ThrowButton->IsInputEnabled(); }
};

// ---- requests ------------------------------------------------------------------------------

TEST_F(PlayTest, ThePassCarriesTheChairBeforeTheTableAndTheTablePlaysChair) {
  Make();
  Deal({Card(3), Card(9)});
  OwnTurn();
  SetTablePlay(4, ReadPlay({Card(5)}));
  Raise({Card(3)});
  view->OnPassButton();
  const auto sent = Sent(223000);
  ASSERT_EQ(sent.size(), 1u);
  // The words are the own user 1003, room 31, own chair 2, table 7 and then chair 4, whose play
  // lies on the table. The start request below has table 7 before chair 2.
  EXPECT_EQ(sent[0].bytes, WordBytes({1003, 31, 2, 7, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(sent[0].want_reply, 1);
  // The pass also puts the raised card back down, so no selection is left over for a later throw.
  EXPECT_TRUE(Raised().empty());
  EXPECT_FALSE(view->PassButton->IsVisible());
  // A hidden or disabled pass button, or an onlooker, sends nothing.
  view->OnPassButton();
  // The call just above met the button hidden by the first pass. Here it is visible but disabled,
  // so each of the two conditions is tried by itself.
  view->PassButton->Show();
  view->PassButton->ShowPanel(false);
  view->OnPassButton();
  EXPECT_EQ(Sent(223000).size(), 1u);
}

TEST_F(PlayTest, StartSends201160OrQueuesAgainInARequeueRoom) {
  Make();
  view->OnStartButton();
  auto sent = Sent(201160);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, WordBytes({1003, 31, 7, 2, 0, 0, 0, 0}));
  EXPECT_EQ(sent[0].want_reply, 0);
  EXPECT_FALSE(view->StartButton->IsVisible());

  // A re-queue room asks 201165 and shows the start button again when the
  // server says no.
  t.app().SetRoomOptions(0x40 | 0x80);
  // The answer is scripted before the press because the button's return is checked straight after
  // the call, with no scene time run in between.
  t.requester().Script(201165, {1, 210541, {}});
  view->OnStartButton();
  sent = Sent(201165);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, WordBytes({1003, 31, 7, 2, 0, 0, 0, 0}));
  EXPECT_TRUE(view->StartButton->IsVisible());
  // The one 201160 is still that of the first press, so the re-queue press sent 201165 in its
  // place and not as well.
  EXPECT_EQ(Sent(201160).size(), 1u);
}

TEST_F(PlayTest, AFailedStartShowsABoxAndClosesTheWindow) {
  Make();
  t.requester().Script(201160, {0, 0, {}});
  view->OnStartButton();
  plat::Msg m;
  // The flag gathers over the whole queue, so a close message counts wherever it stands among the
  // others.
  bool closed = false;
  while (plat::peek_message(m)) closed |= m.id == plat::msg::close;
  EXPECT_TRUE(closed);
}

TEST_F(PlayTest, ALookerAsksToSeeTheCardsAndTheButtonComesBack) {
  Make(true);
  State().SetPhaseFlags(1);
  view->AskCardViewButton->Show();
  view->AskCardViewButton->ShowPanel(true);
  view->OnAskCardViewButton();
  const auto sent = Sent(229550);
  ASSERT_EQ(sent.size(), 1u);
  // 2001 is the looker's own user id, while chair 2 is the seat being watched.
  EXPECT_EQ(sent[0].bytes, WordBytes({2001, 31, 7, 2, 0, 0, 0, 0}));
  EXPECT_FALSE(view->AskCardViewButton->IsInputEnabled());
  // The journal gives the request's id and size: eight words of four bytes make 32. The chat line
  // follows the request.
  EXPECT_EQ(t.TakeJournal(), (std::vector<std::string>{"request 229550 32",
                                                       "line  <c=2906200>请求Player2给我看牌\r\n"}));
  view->OnAskCardViewButton();
  EXPECT_EQ(Sent(229550).size(), 1u) << "disabled";
  // The button is still off after 14 seconds and back by 15.5, which brackets the wait without
  // fixing it to a single tick.
  t.scene().RunFor(14000);
  EXPECT_FALSE(view->AskCardViewButton->IsInputEnabled());
  t.scene().RunFor(1500);
  EXPECT_TRUE(view->AskCardViewButton->IsInputEnabled());
}

TEST_F(PlayTest, AnAnswerToALookerGoesOutAndIsShownHere) {
  Make();
  t.app().SeatUser(0, 2002, "Lou", true);
  view->AnswerLookOnRequest(2002, 1);
  const auto sent = Sent(229560);
  ASSERT_EQ(sent.size(), 1u);
  // After the room, table and chair come the asking looker, 2002, and the answer, 1 for yes.
  EXPECT_EQ(sent[0].bytes, WordBytes({1003, 31, 7, 2, 2002, 1, 0, 0, 0, 0}));
  EXPECT_EQ(t.TakeJournal().back(), "line  <c=2906200>Player2允许Lou看牌 \r\n");
}

// ---- the hint ------------------------------------------------------------------------------

TEST_F(PlayTest, TheHintWalksUpTakesWholeGroupsFirstAndStartsOver) {
  Make();
  // Two sevens (a whole group), three nines (a pair breaks them), a king;
  // a pair of sixes on the table.
  Deal({Card(6), Card(6, 1), Card(8), Card(8, 1), Card(8, 2), Card(12)});
  OwnTurn();
  SetTablePlay(4, ReadPlay({Card(5), Card(5, 1)}));
  const std::vector<int> sevens{Card(6), Card(6, 1)};
  std::vector<std::vector<int>> raised;
  // Five presses go past one full round of three, so the fourth must repeat the first.
  for (int press = 0; press < 5; ++press) {
    view->OnHintButton();
    raised.push_back(Raised());
    EXPECT_EQ(raised.back().size(), 2u);
  }
  // Sevens as a whole group, sevens again from the smallest, the nines,
  // then the walk starts over.
  EXPECT_EQ(raised[0], sevens);
  EXPECT_EQ(raised[1], sevens);
  // Any two of the three nines will do. Their codes 7, 20 and 33 all leave 7 when divided by 13,
  // which drops the suit.
  for (int code : raised[2]) EXPECT_EQ(code % 13, Card(8) % 13) << "a pair of nines";
  EXPECT_EQ(raised[3], sevens);
  EXPECT_TRUE(ThrowEnabled());
  EXPECT_EQ(t.TakeSounds().size(), 5u);
  EXPECT_TRUE(Sent(223000).empty());
}

TEST_F(PlayTest, TheHintPassesWhenNothingBeatsAndDoesNothingOnAFreeTable) {
  Make();
  Deal({Card(3), Card(4)});
  OwnTurn();
  view->OnHintButton();
  EXPECT_TRUE(Sent(223000).empty());
  EXPECT_TRUE(Raised().empty());
  // A king lies above the four and five in hand, so the hint finds nothing to raise and sends the
  // pass itself.
  SetTablePlay(4, ReadPlay({Card(12)}));
  view->OnHintButton();
  EXPECT_EQ(Sent(223000).size(), 1u);
}

TEST_F(PlayTest, AThrowWithNothingRaisedSendsNothing) {
  Make();
  Deal({Card(3), Card(4)});
  OwnTurn();
  view->OnThrowButton();
  EXPECT_TRUE(Sent(221080).empty());
  EXPECT_TRUE(view->PassButton->IsVisible());
  Raise({Card(4)});
  view->OnThrowButton();
  EXPECT_EQ(Sent(221080).size(), 1u);
  EXPECT_FALSE(view->ThrowButton->IsVisible());
}

// ---- the clock -----------------------------------------------------------------------------

TEST_F(PlayTest, AnExpiredClockMovesOnceAndTellsTheServerEveryTenTicks) {
  Make();
  Deal({Card(3), Card(9)});
  OwnTurn();
  SetTablePlay(4, ReadPlay({Card(5)}));
  // Ticks 1 and 2 use up the clock's value, so tick 3 is the first expired one. That is why 2 is
  // taken off below, and why 27 ticks give 25 expired ones.
  view->Clock->SetValue(2);
  std::vector<int> told;
  for (int tick = 1; tick <= 27; ++tick) {
    // Noting the count before each tick ties every new message to the tick that sent it.
    const size_t before = GameMessages().size();
    view->OnClockTimeout();
    for (size_t i = before; i < GameMessages().size(); ++i)
      if (GameMessages()[i] == 19840327) told.push_back(tick - 2);
  }
  // Expired ticks 3, 13 and 23 of 25.
  EXPECT_EQ(told, (std::vector<int>{3, 13, 23}));
  EXPECT_EQ(Sent(221080).size(), 1u) << "the nine beats the six once";
  const std::vector<uint32_t> messages = GameMessages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), kGameMessageAutoPlayOn), 1);
}

TEST_F(PlayTest, AutoPlayLetsThePartnerPlayUnlessTheWholeHandGoes) {
  struct Case {
    const char* what;
    int32_t table_chair;
    // The list's backing array lives as long as the cases array, because the braces initialise
    // this member directly. Building a Case by copying a list from elsewhere would not extend that
    // life.
    std::initializer_list<int> hand;
    size_t passes, throws;
  };
  // The own chair is 2; its partner, two before it in turn order, is 0.
  const Case cases[] = {
      {"the partner's play is let through", 0, {Card(9), Card(10)}, 1, 0},
      {"an opponent's play is beaten", 3, {Card(9), Card(10)}, 0, 1},
      {"the last card goes even on the partner", 0, {Card(9)}, 0, 1},
      {"nothing beats: a pass", 3, {Card(3)}, 1, 0},
  };
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the sent requests and the hand, so the counts below belong to this case alone. It
    // must come before Deal, which goes on from the card index reset here.
    Again();
    Deal(c.hand);
    OwnTurn();
    SetTablePlay(c.table_chair, ReadPlay({Card(5)}));
    view->AutoPlayOn = 1;
    view->AutoPlayMove();
    EXPECT_EQ(Sent(223000).size(), c.passes);
    EXPECT_EQ(Sent(221080).size(), c.throws);
  }
}

TEST_F(PlayTest, AutoPlayMovesEverySecondTickOnTheOwnTurnOnly) {
  Make();
  Deal({Card(9)});
  OwnTurn();
  SetTablePlay(3, ReadPlay({Card(5)}));
  view->AutoPlayOn = 1;
  view->Clock->SetValue(20);
  view->OnClockTimeout();
  EXPECT_TRUE(Sent(221080).empty());
  view->OnClockTimeout();
  EXPECT_EQ(Sent(221080).size(), 1u);
  State().SetActingChair(3);
  view->OnClockTimeout();
  view->OnClockTimeout();
  // All four ticks count, 20 down to 16, so the clock keeps running on another chair's turn while
  // auto-play holds still.
  EXPECT_EQ(view->Clock->GetValue(), 16);
  EXPECT_EQ(Sent(221080).size(), 1u);
}

// ---- the own turn ----------------------------------------------------------------------------

TEST_F(PlayTest, AShortHopelessHandPassesAfterASecond) {
  struct Case {
    const char* what;
    std::initializer_list<int> hand;
    std::initializer_list<int> table;
    bool passes;
    bool prompt;
  };
  const Case cases[] = {
      {"three cards against four", {Card(3), Card(4), Card(6)},
       {Card(10), Card(10, 1), Card(10, 2), Card(10, 3)}, true, false},
      {"two cards against the big joker", {Card(3), Card(4)}, {test::kBigJoker}, true, false},
      {"two cards against the small joker", {Card(3), Card(4)}, {test::kSmallJoker}, false, true},
      {"four cards against four", {Card(3), Card(4), Card(6), Card(7)},
       {Card(10), Card(10, 1), Card(10, 2), Card(10, 3)}, false, true},
      {"a card that beats", {Card(12)}, {Card(3)}, false, false},
  };
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The prompt is hidden and its pending actions are cancelled, so what the previous case left
    // behind can't be taken for this one's result.
    Again();
    Deal(c.hand);
    OwnTurn();
    SetTablePlay(4, ReadPlay(c.table));
    view->ShowPlayButtons();
    EXPECT_EQ(view->PassHint->IsVisible() != 0, c.prompt);
    EXPECT_TRUE(view->PassButton->IsVisible());
    t.scene().RunFor(900);
    EXPECT_TRUE(Sent(223000).empty());
    t.scene().RunFor(300);
    // By now 1200 ms have run, so the automatic pass falls between 900 and 1200 ms after the
    // buttons are shown.
    EXPECT_EQ(Sent(223000).size(), c.passes ? 1u : 0u);
  }
}

TEST_F(PlayTest, AFreeTableHidesPassAndHintAndNeverPasses) {
  Make();
  Deal({Card(3)});
  OwnTurn();
  view->ShowPlayButtons();
  EXPECT_TRUE(view->ThrowButton->IsVisible());
  // OwnTurn showed all three buttons, so it is ShowPlayButtons that took this one and the hint
  // away.
  EXPECT_FALSE(view->PassButton->IsVisible());
  EXPECT_FALSE(view->HintButton->IsVisible());
  t.scene().RunFor(2000);
  EXPECT_TRUE(Sent(223000).empty());
  // Not the own turn: nothing shows.
  State().SetActingChair(3);
  // Hidden by hand first, since the call above left it showing and the check could not tell a new
  // show from the old one.
  view->ThrowButton->Hide();
  view->ShowPlayButtons();
  EXPECT_FALSE(view->ThrowButton->IsVisible());
}

// The end of a game: the detail board, which may show a player who has just
// left, goes with the table; while a game runs nothing is cleared.
TEST_F(PlayTest, TheEndOfAGameResetsTheWindowsDetailBoard) {
  Make();
  CGameTableWnd* wnd = t.window();
  wnd->ShowPlayerDetail(reinterpret_cast<const uint8_t*>(t.app().GetSeatUser(4)));
  wnd->ShowSmallPlayerBoard(1005, 300, 300);
  ASSERT_NE(wnd->detailBoard, nullptr);
  ASSERT_TRUE(wnd->detailBoard->IsVisible());
  ASSERT_EQ(wnd->shownUserId, 1005);

  // Phase flag 1 stands for a running game, during which the clean-up must leave the board and its
  // player alone.
  State().SetPhaseFlags(1);
  view->ClearTableAfterGame();
  EXPECT_TRUE(wnd->detailBoard->IsVisible()) << "a game in progress";
  State().SetPhaseFlags(0);
  view->ClearTableAfterGame();
  EXPECT_FALSE(wnd->detailBoard->IsVisible());
  EXPECT_EQ(wnd->shownUserId, -1);
}

}  // namespace card_table_view_play_test
