// The game view's game messages and the 宣点, 革命 and 要头 questions: which
// handler each id reaches, the answers' bytes, a whole round of questions
// that ends in play, and notices refused before they change anything.
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "table/framework/card_hand_ctrl.h"
#include "tests/table/game/message_view_fixture.h"

namespace game_view_declare_test {

using test::Body;
using test::Calls;

// Writes down which handler a game message reached, with its body.
class RouteView : public test::MessageView {
 public:
  // Writes the handler's name, the body length and the first byte, for example "declare 12 7". A
  // null body or one shorter than four bytes gives "-" in place of the byte, so nothing is read
  // from a body that is not there.
  void Note(const char* what, const uint8_t* body, uint32_t length) {
    Log(std::string(what) + " " + std::to_string(length) + " " +
        (length >= 4 && body ? std::to_string(body[0]) : "-"));
  }
  // These overrides replace the real handlers, so a delivered message leaves a line in the calls
  // and changes nothing else. No id in the test's rows should reach the buy-three or burn
  // handlers, but they are covered too, so that a wrong route to them would show up.
  void OnTableGameMessage(uint32_t, const uint8_t* b, uint32_t n) override { Note("table", b, n); }
  void OnTableGameMessage2(uint32_t, const uint8_t* b, uint32_t n) override { Note("table2", b, n); }
  void OnTribute(const uint8_t* b, uint32_t n) override { Note("tribute", b, n); }
  void OnReturnTribute(const uint8_t* b, uint32_t n) override { Note("return", b, n); }
  void OnDeclare(const uint8_t* b, uint32_t n) override { Note("declare", b, n); }
  void OnRevolution(const uint8_t* b, uint32_t n) override { Note("revolution", b, n); }
  void OnClaimLead(const uint8_t* b, uint32_t n) override { Note("claim lead", b, n); }
  void OnBuyThree(const uint8_t* b, uint32_t n) override { Note("buy three", b, n); }
  void OnBurn(const uint8_t* b, uint32_t n) override { Note("burn", b, n); }
  void OnBurnAsk(const uint8_t* b, uint32_t n) override { Note("burn ask", b, n); }
};

struct DeclareTest : test::MessageViewTest {
  void Deliver(uint32_t id, const std::vector<uint8_t>& body) {
    const std::vector<uint8_t> message = test::GameMessage(id, body);
    view->OnGameMessage(message.data(), uint32_t(message.size()));
  }
};

TEST(GameMessageRoutes, EachIdReachesItsHandlerWithTheBody) {
  test::TableFixture t{1280, 900};
  t.app().SeatTable(1);
  auto* view = t.MakeView<RouteView>();
  struct Row {
    uint32_t id;
    const char* call;  // "" for nothing
  } rows[] = {
      {19840323, ""},          {19840324, "table"},      {19840332, "table"},
      {19840333, ""},          {19840334, ""},           {19840335, "table2"},
      {19840337, "table2"},    {19840338, ""},           {19840339, ""},
      {19840340, ""},          {19840341, ""},           {19840342, "tribute"},
      {19840343, "return"},    {19840344, "declare"},    {19840345, "revolution"},
      {19840346, "claim lead"}, {19840347, ""},          {19840348, ""},
      {19840349, ""},
  };
  // Three 32-bit words make a body of 12 bytes whose first byte is 7, which is where the "12 7" in
  // the expected line comes from. It shows that the handler gets the body alone, without the
  // message header.
  const std::vector<uint8_t> body = Body({7, 0, 0});
  for (const Row& row : rows) {
    // Cleared for each row, so a call left over from one id cannot satisfy or spoil the check of
    // the next.
    view->calls.clear();
    const auto message = test::GameMessage(row.id, body);
    view->OnGameMessage(message.data(), uint32_t(message.size()));
    const Calls want = *row.call ? Calls{std::string(row.call) + " 12 7"} : Calls{};
    EXPECT_EQ(view->calls, want) << row.id;
  }
  // A header that claims more body than the message holds reaches nothing.
  auto message = test::GameMessage(19840344, body);
  // Byte 16 is the low byte of the header's fifth word, the body length. Raising it from 12 to 13
  // claims one byte more than the message carries.
  message[16] = 13;
  view->calls.clear();
  view->OnGameMessage(message.data(), uint32_t(message.size()));
  // The header is five words, 20 bytes, so 19 bytes cannot even hold the length field in full. The
  // message must be refused before that field is read.
  view->OnGameMessage(message.data(), 19);
  EXPECT_TRUE(view->calls.empty());
}

TEST_F(DeclareTest, AnswersGoOutAsGameMessagesByteForByte) {
  Make();
  EXPECT_TRUE(view->SendDeclare(1));
  EXPECT_TRUE(view->SendRevolution(0));
  EXPECT_TRUE(view->SendClaimLead(1));
  const int32_t room = int32_t(t.app().GetRoomId()), user = int32_t(t.app().GetUserId());
  const auto sent = t.requester().Sent(229510);
  ASSERT_EQ(sent.size(), 3u);
  // Each message is a header of five words (room, user, message id, zero and body length) followed
  // by the body. The length of 8 covers the two words after it, the own chair and the answer.
  const std::vector<std::vector<uint8_t>> want = {
      Body({room, user, 19840344, 0, 8, own, 1}),
      Body({room, user, 19840345, 0, 8, own, 0}),
      Body({room, user, 19840346, 0, 8, own, 1}),
  };
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(sent[i].bytes, want[i]) << i;
    EXPECT_EQ(sent[i].want_reply, 0) << i;
  }

  // A failed send is no success; an onlooker sends nothing at all.
  test::RecordingRequester::Answer failed;
  failed.answered = 0;
  // The scripted answer must be in place before the send. The three sends at the top ran without a
  // script and counted as successes, so only this answer turns the result into false.
  t.requester().Script(229510, failed);
  EXPECT_FALSE(view->SendDeclare(0));
}

TEST_F(DeclareTest, AnOnlookerSendsNothingAndSeesNoBoard) {
  Make(/*looker=*/true);
  EXPECT_FALSE(view->SendDeclare(1));
  EXPECT_FALSE(view->SendRevolution(1));
  EXPECT_FALSE(view->SendClaimLead(1));
  EXPECT_TRUE(t.requester().Sent(229510).empty());
  view->ShowDeclareBoard(1);
  view->ShowRevolutionBoard(1);
  // The 要头 board opens only for the acting chair, so the own chair is made the acting one first.
  // What then keeps the board closed is being an onlooker and not the turn.
  State().SetActingChair(own);
  view->ShowClaimLeadBoard(1);
  EXPECT_FALSE(Visible(view->DeclareBoard));
  EXPECT_FALSE(Visible(view->RevolutionBoard));
  EXPECT_FALSE(Visible(view->ClaimLeadBoard));
}

TEST_F(DeclareTest, TheDeclareBoardStandsOverTheHandWithItsButtons) {
  Make();
  view->ShowDeclareBoard(1);
  ASSERT_TRUE(Visible(view->DeclareBoard));
  EXPECT_TRUE(Visible(view->DeclareYes));
  EXPECT_TRUE(Visible(view->DeclareNo));
  CEngineObject* board = view->DeclareBoard;
  EXPECT_EQ(view->DeclareYes->GetX(), board->GetLeft() + 82);
  EXPECT_EQ(view->DeclareNo->GetX(), board->GetRight() - 82);
  EXPECT_EQ(view->DeclareYes->GetY(), board->GetTop() + 95);

  // Zero closes the board together with its buttons, which are separate objects and would
  // otherwise stay on the table without it.
  view->ShowDeclareBoard(0);
  EXPECT_FALSE(Visible(view->DeclareBoard));
  EXPECT_FALSE(Visible(view->DeclareYes));
  EXPECT_EQ(view->Clock->GetX(), -1000) << "the clock is parked with the board";

  // The 要头 board shows only for the acting chair.
  State().SetActingChair(own + 1);
  view->ShowClaimLeadBoard(1);
  EXPECT_FALSE(Visible(view->ClaimLeadBoard));
  // The same call that was ignored a moment ago now opens the board, so the acting chair has to be
  // set before the board is asked for.
  State().SetActingChair(own);
  view->ShowClaimLeadBoard(1);
  EXPECT_TRUE(Visible(view->ClaimLeadBoard));
}

// Five noes and a yes to 宣点, the 革命 question round the table, a 革命 that
// takes effect, and the opposite chair claiming the lead: play opens.
TEST_F(DeclareTest, AWholeRoundOfQuestionsEndsInPlay) {
  // The own chair has to be chosen before Make, which seats the player. Chair 3 is taken because
  // its opposite is chair 0, so the 要头 question later goes to another player.
  own = 3;
  Make();
  State().SetPhaseFlags(0x1 | kPhaseDeclare);
  SetRecordWord(0x40, 25);  // the play time
  // The third field stays 0 in these five notices: the question is still open. Each body is five
  // words, which gives the length of 20.
  for (int32_t chair : {0, 1, 2, 4, 5}) view->OnDeclare(Body(DeclareNotice{chair, 0, 0, 0, -1}).data(), 20);
  EXPECT_TRUE(Lines().empty()) << "a no writes nothing";
  EXPECT_TRUE(t.TakeSounds().empty());

  // The own yes ends the phase; the 革命 question goes to chair 0.
  view->DeclareBoard->Show();
  // Empties the call list, so that the list compared below starts with the own yes.
  TakeCalls();
  // Read in order, the fields say that the own chair answered yes, that the question is over, that
  // a 革命 question follows, and that chair 0 is asked first.
  view->OnDeclare(Body(DeclareNotice{own, 1, 1, 1, 0}).data(), 20);
  EXPECT_EQ(Lines(), std::vector<std::string>{"【宣点】<c=16711680>Player3<c=0>宣点!\r\n"});
  EXPECT_EQ(t.TakeSounds(), (std::vector<std::string>{"宣点", "宣点"}));
  EXPECT_TRUE(Visible(view->GameBoardOfChair(own)->xuanMark));
  EXPECT_FALSE(Visible(view->DeclareBoard));
  // The prompt is raised for the yes and then taken down as the phase ends, before the next turn
  // starts. A question's turn runs with 10, unlike the play turn at the end, which takes its 25
  // from the record.
  EXPECT_EQ(TakeCalls(), (Calls{"prompt declare 1 1", "prompt declare 0 0", "turn 0 10"}));
  // The bit 0x1 survives each change of phase while the question's own bit is swapped for the next
  // one. Writing the new phase bit alone would lose it.
  EXPECT_EQ(State().GetPhaseFlags(), 0x1 | kPhaseRevolution);
  EXPECT_EQ(State().GetActingChair(), 0);
  EXPECT_FALSE(Visible(view->RevolutionBoard)) << "not the own chair's question";

  // Chair 0 says no and the question moves to the own chair.
  view->OnRevolution(Body(RevolutionNotice{0, 0, own, 1, 0, 0, -1}).data(), 28);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(State().GetActingChair(), own);
  EXPECT_TRUE(Visible(view->RevolutionBoard));
  EXPECT_EQ(TakeCalls(), Calls{"turn 3 10"});

  // The own 革命 takes effect: chair 0, opposite, is asked 要头.
  CCardHandCtrl* card = view->Cards[5];
  card->ownerChair = own;
  card->state = kCardInHand;
  // The sixth field says that the 革命 takes effect. The notice names no next chair, so the one
  // asked is worked out from the sender: (3 + 3) % 6 = 0.
  view->OnRevolution(Body(RevolutionNotice{own, 1, -1, 0, 0, 1, -1}).data(), 28);
  EXPECT_EQ(Lines(), std::vector<std::string>{"【革命】<c=16711680>Player3<c=0>革命!\r\n"});
  EXPECT_EQ(t.TakeSounds(), std::vector<std::string>{"革命"});
  EXPECT_FALSE(Visible(view->RevolutionBoard));
  EXPECT_EQ(view->RevoltFlags[own], 1);
  EXPECT_EQ(card->state, kCardInHand) << "the player still holds and plays them";
  EXPECT_TRUE(Visible(view->GameBoardOfChair(own)->finishBadge));
  EXPECT_EQ(State().GetPhaseFlags(), 0x1 | kPhaseClaimLead);
  EXPECT_EQ(State().GetActingChair(), 0);
  EXPECT_EQ(view->OpenPoint[0], 1);
  EXPECT_TRUE(Visible(view->GameBoardOfChair(0)->kaiMark));
  EXPECT_EQ(TakeCalls(), (Calls{"hand 3", "turn 0 10"}));

  // Chair 0 claims the lead; play opens for the notice's leader.
  view->OnClaimLead(Body(ClaimLeadNotice{0, 1, 1, 0, -1, 0}).data(), 24);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"【要头】<c=16711680>Player0<c=0>要头!\r\n",
                                               "【上班】玩家<c=16711680>Player0<c=0>出牌!\r\n"}));
  EXPECT_EQ(t.TakeSounds(), std::vector<std::string>{"要头"});
  EXPECT_EQ(State().GetPhaseFlags(), 0x1 | kPhasePlay);
  EXPECT_EQ(State().GetActingChair(), 0);
  EXPECT_EQ(view->PlayOpened, 1);
  EXPECT_EQ(view->PlayOpened2, 1);
  // The play turn takes the 25 written to the record at the start. No turn prompt follows, because
  // the leader is chair 0 and not the own chair.
  EXPECT_EQ(TakeCalls(), (Calls{"sort buttons 1", "turn 0 25", "refresh chairs"}));
}

// However the own answer went astray, the end of the question takes its
// board away.
TEST_F(DeclareTest, TheEndOfTheQuestionTakesTheBoardAway) {
  Make();
  State().SetPhaseFlags(0x1 | kPhaseDeclare);
  view->ShowDeclareBoard(1);
  // The notice comes from chair 0 while the own board is still open, so closing the board must
  // depend on the question being over and not on whose answer ended it. The last field then makes
  // chair 4 the acting one.
  view->OnDeclare(Body(DeclareNotice{0, 1, 1, 1, 4}).data(), 20);
  EXPECT_FALSE(Visible(view->DeclareBoard));
  EXPECT_FALSE(Visible(view->DeclareYes));
  EXPECT_EQ(State().GetActingChair(), 4);
}

TEST(GameMessageRoutes, TheOppositeChairIsAskedToClaimTheLead) {
  // The opposite chair is three places on, wrapping at six: 1 gives 4, 4 gives 7 % 6 = 1, and 5
  // gives 8 % 6 = 2. The last two pairs would fail without the wrap.
  const int32_t pairs[][2] = {{0, 3}, {1, 4}, {4, 1}, {5, 2}};
  for (const auto& [chair, opposite] : pairs) {
    test::TableFixture fresh{1280, 900};
    // The player sits in the opposite chair, because the 要头 board appears only when the acting
    // chair is the own one. That needs a new table and view for each pair.
    fresh.app().SeatTable(opposite);
    auto* v = fresh.MakeView<test::MessageView>();
    CCardHandCtrl* theirs = v->Cards[0];
    CCardHandCtrl* mine = v->Cards[1];
    // One card belongs to the revolutionary and one to the own chair, both in hand. Only the first
    // may change state, which shows that cards are picked by their owner.
    theirs->ownerChair = chair;
    mine->ownerChair = opposite;
    theirs->state = mine->state = kCardInHand;
    v->OnRevolution(Body(RevolutionNotice{chair, 1, -1, 0, 0, 1, -1}).data(), 28);
    EXPECT_EQ(theirs->state, kCardNotShown) << "a revolutionary's cards go from the table";
    EXPECT_EQ(mine->state, kCardInHand) << chair;
    EXPECT_EQ(fresh.app().GetGameTableState().GetActingChair(), opposite) << chair;
    EXPECT_EQ(v->OpenPoint[opposite], 1) << chair;
    EXPECT_TRUE(test::MessageViewTest::Visible(v->ClaimLeadBoard)) << chair;
  }
}

TEST_F(DeclareTest, RevolutionAndClaimLeadNoesMoveTheQuestionOn) {
  Make();
  State().SetPhaseFlags(0x1 | kPhaseRevolution);
  SetRecordWord(0x40, 20);
  // The last 革命 no opens play for the notice's leader.
  view->OnRevolution(Body(RevolutionNotice{4, 0, -1, 0, 1, 0, own}).data(), 28);
  EXPECT_EQ(Lines(), std::vector<std::string>{"【上班】玩家<c=16711680>Player2<c=0>出牌!\r\n"});
  EXPECT_EQ(State().GetPhaseFlags(), 0x1 | kPhasePlay);
  // The own chair leads, so a turn prompt comes last. The rounds led by another chair end with the
  // refresh.
  EXPECT_EQ(TakeCalls(), (Calls{"sort buttons 1", "turn 2 20", "refresh chairs", "turn prompt"}));

  // A 要头 no writes its line and sends the 革命 question to the next chair.
  State().SetPhaseFlags(0x1 | kPhaseClaimLead);
  // With the third field at 0, play does not open and the fifth field names the chair that gets
  // the 革命 question. The leader in the last field is unused and may be -1.
  view->OnClaimLead(Body(ClaimLeadNotice{5, 0, 0, 0, own, -1}).data(), 24);
  EXPECT_EQ(Lines(), std::vector<std::string>{"【要头】<c=16711680>Player5<c=0>不要头!\r\n"});
  EXPECT_TRUE(t.TakeSounds().empty());
  EXPECT_EQ(State().GetPhaseFlags(), 0x1 | kPhaseRevolution);
  EXPECT_EQ(State().GetActingChair(), own);
  EXPECT_TRUE(Visible(view->RevolutionBoard));
}

TEST_F(DeclareTest, PlayAfterDeclaringTakesTheRecordsLeader) {
  Make();
  State().SetPhaseFlags(0x1 | kPhaseDeclare);
  // The record names chair 4 and the notice below carries 5 in its last field, so the two sources
  // cannot be confused. The acting chair must come out as 4.
  SetRecordWord(0x2524, 4);
  SetRecordWord(0x40, 30);
  // The question is over and no 革命 follows, so the last field does not matter. Play opens at once
  // with the leader and the play time taken from the record.
  view->OnDeclare(Body(DeclareNotice{1, 0, 1, 0, 5}).data(), 20);
  EXPECT_EQ(State().GetActingChair(), 4);
  EXPECT_EQ(State().GetPhaseFlags(), 0x1 | kPhasePlay);
  EXPECT_EQ(Lines(), std::vector<std::string>{"【上班】玩家<c=16711680>Player4<c=0>出牌!\r\n"});
  EXPECT_EQ(TakeCalls(),
            (Calls{"prompt declare 0 0", "sort buttons 1", "turn 4 30", "refresh chairs"}));
}

TEST_F(DeclareTest, BadNoticesAreDroppedBeforeAnythingChanges) {
  Make();
  State().SetPhaseFlags(0x1 | kPhaseDeclare);
  State().SetActingChair(1);
  // The record gets a valid leader, so a notice refused below is refused for its own bad field and
  // not because of the record.
  SetRecordWord(0x2524, 1);
  // Each row spoils a single chair field and keeps the others in range, so the name tells which
  // check failed. The pointer to member lets one loop drive all three handlers.
  struct Row {
    const char* name;
    void (CGameView::*handler)(const uint8_t*, uint32_t);
    std::vector<uint8_t> body;
  } rows[] = {
      {"declaring chair -1", &CGameView::OnDeclare, Body(DeclareNotice{-1, 1, 0, 0, 0})},
      {"declaring chair 6", &CGameView::OnDeclare, Body(DeclareNotice{6, 1, 0, 0, 0})},
      {"revolution asked of 100", &CGameView::OnDeclare, Body(DeclareNotice{0, 1, 1, 1, 100})},
      {"revolution chair 100", &CGameView::OnRevolution,
       Body(RevolutionNotice{100, 1, 0, 0, 0, 1, 0})},
      {"revolution next chair 6", &CGameView::OnRevolution,
       Body(RevolutionNotice{0, 0, 6, 1, 0, 0, 0})},
      {"revolution leader -1", &CGameView::OnRevolution,
       Body(RevolutionNotice{0, 0, 0, 0, 1, 0, -1})},
      {"claim-lead chair 6", &CGameView::OnClaimLead, Body(ClaimLeadNotice{6, 1, 1, 0, 0, 0})},
      {"claim-lead next chair -1", &CGameView::OnClaimLead,
       Body(ClaimLeadNotice{0, 0, 0, 0, -1, 0})},
      {"claim-lead leader 100", &CGameView::OnClaimLead,
       Body(ClaimLeadNotice{0, 1, 1, 0, 0, 100})},
  };
  for (const Row& row : rows) {
    log.clear();
    (view->*row.handler)(row.body.data(), uint32_t(row.body.size()));
    // A refusal writes exactly one log line. None would mean that the notice was accepted or
    // dropped in silence.
    EXPECT_EQ(log.size(), 1u) << row.name;
    // Every size below the record's, too.
    for (uint32_t n = 0; n < row.body.size(); ++n) (view->*row.handler)(row.body.data(), n);
    // Each shorter length must add one line of its own, so a declare body of 20 bytes ends at 21
    // lines and a revolution body of 28 at 29. The pointer stays the same, so the handler can tell
    // only by the length it is given.
    EXPECT_EQ(log.size(), 1u + row.body.size()) << row.name;
  }
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(t.TakeSounds().empty());
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(State().GetPhaseFlags(), 0x1 | kPhaseDeclare);
  EXPECT_EQ(State().GetActingChair(), 1);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(view->RevoltFlags[c] + view->OpenPoint[c], 0);

  // A record whose leader is out of range keeps play from opening.
  SetRecordWord(0x2524, 6);
  view->OnDeclare(Body(DeclareNotice{0, 0, 1, 0, 0}).data(), 20);
  EXPECT_EQ(State().GetPhaseFlags(), 0x1 | kPhaseDeclare);
}

}  // namespace game_view_declare_test
