// Buy-three, tribute and its return: card names, the choice of the next
// payment and of the return kind, the payments' lines and flights on the
// engine's own clock, and notices refused or cut to their fields.
#include <algorithm>
#include <cstring>

#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "net/game_client_session.h"
#include "rules/table_record.h"
#include "table/game/card_names.h"
#include "table/game/game_session.h"
#include "tests/table/game/message_view_fixture.h"

namespace game_view_tribute_test {

using test::Body;
using test::Calls;

// Checks how card payments between chairs are written as chat lines, flown as sprites and answered
// with requests, after a first look at the card names alone. TributeTest hands notices to the
// view, or sends malformed ones through the session's dispatcher, and then reads lines, sprite
// owners and states, stored record words and requests. A paid card changes owner as soon as its
// notice is taken, stays in the played state while it flies and joins the new hand when it lands,
// so the scene has to run between the two looks. WholeTributeTest plays from the start block to
// the declaration with clicks.
TEST(CardNames, ListsOfCardsReadAsTheChatLinesWriteThem) {
  struct Row {
    std::vector<int32_t> cards;
    const char* text;
  } rows[] = {
      {{1, 37}, "方块3,红桃K"},
      {{1, 55}, "两张方块3"},             // one card of two decks
      {{1, 14}, "方块3,梅花3"},           // same value, other suit
      {{46}, "黑桃9"},
      {{8}, "方块10"},
      {{12, 13}, "方块A,梅花2"},
      {{52, 107}, "<c=255>小王,<c=255>大王"},
      {{53, 161}, "两张<c=255>大王"},
      {{}, ""},
  };
  // Codes count 54 cards a deck: modulo 54, 0 to 51 run through four suits of 13 starting at the
  // two, and 52 and 53 are the jokers. So 55 is 54 + 1, the same 方块3 as 1, and the pair is written
  // once with 两张, while 14 is 13 + 1, the 3 of the next suit.
  for (const Row& row : rows)
    EXPECT_EQ(FormatCardsText(row.cards.data(), int32_t(row.cards.size())), row.text)
        << row.text;
  EXPECT_EQ(GetCardValueName(0), "");
  EXPECT_EQ(GetCardValueName(16), "");
}

// The view with the payment steps counted.
class TributeView : public test::MessageView {
 public:
  int shown_steps = 0;
  uint32_t OnControlEvent(EngineEvent* event) override {
    if (event && event->id == kGameEventTributeShown) ++shown_steps;
    return CGameView::OnControlEvent(event);
  }
};

struct TributeTest : test::MessageViewTest {
  TributeView* tv = nullptr;
  // Has to run first in a test: it seats the own player and points both the fixture's view and the
  // typed tv at the same object. Calls and lines from building the view are dropped.
  void MakeTribute() {
    t.app().SeatTable(own);
    tv = t.MakeView<TributeView>();
    view = tv;
    view->calls.clear();
    t.TakeJournal();
  }
  // Card `code` in the hand of `chair`, on sprite i.
  CCardHandCtrl* Hold(int i, int32_t chair, int32_t code) {
    CCardHandCtrl* card = view->Cards[i];
    card->state = kCardInHand;
    card->ownerChair = chair;
    card->seat = view->SeatOfChair(chair);
    card->code = code;
    return card;
  }
  // Several actions share request 229510, so word 2 tells them apart, and 19840342 is the tribute.
  // Five header words come first, which puts the kind, body word 2, at word 7.
  std::vector<int32_t> TributeKindsSent() {
    std::vector<int32_t> kinds;
    for (const auto& r : t.requester().Sent(229510))
      if (r.word(2) == 19840342) kinds.push_back(r.word(5 + 2));
    return kinds;
  }
  void Deliver(const TributeNotice& n) { view->OnTribute(Body(n).data(), sizeof n); }
  int CardsInState(int32_t state) {
    return int(std::count_if(std::begin(view->Cards), std::end(view->Cards),
                             [state](CCardHandCtrl* c) { return c && c->state == state; }));
  }
};

TEST_F(TributeTest, TheNextPaymentFollowsTheDueWords) {
  MakeTribute();
  // The columns are the four due words, tributeOver, the record's kind and the kind expected. In
  // these rows the last due word that is set decides, as its index plus 2: 1,0,0,1 gives 5 and
  // 1,1,0,0 gives 3. With none set, a record kind of 2 to 5 is sent again and 1 sends nothing.
  // With tributeOver set nothing goes out, although a word is due.
  struct Row {
    int32_t f2, f3, f4, f5, f6, k;
    int32_t kind;  // 0: nothing sent
  } rows[] = {
      {1, 0, 0, 1, 0, 3, 5}, {1, 0, 0, 1, 0, 2, 5}, {1, 0, 0, 0, 0, 5, 2},
      {0, 0, 0, 0, 0, 2, 2}, {1, 1, 0, 0, 0, 2, 3}, {1, 1, 1, 0, 0, 2, 4},
      {0, 1, 0, 1, 0, 3, 5}, {0, 1, 0, 1, 1, 3, 0}, {0, 0, 1, 0, 0, 4, 4},
      {0, 0, 0, 0, 0, 4, 4}, {0, 0, 0, 0, 0, 5, 5}, {0, 0, 0, 0, 0, 3, 3},
      {0, 0, 0, 0, 0, 1, 0},
  };
  for (const Row& row : rows) {
    TributeNotice r{};
    r.nextChair = own;
    r.kind = row.k;
    r.due[0] = row.f2, r.due[1] = row.f3, r.due[2] = row.f4, r.due[3] = row.f5;
    r.tributeOver = row.f6;
    t.requester().requests.clear();
    view->SendNextTribute(reinterpret_cast<const int32_t*>(&r));
    const std::vector<int32_t> want =
        row.kind ? std::vector<int32_t>{row.kind} : std::vector<int32_t>{};
    EXPECT_EQ(TributeKindsSent(), want)
        << row.f2 << row.f3 << row.f4 << row.f5 << row.f6 << " k " << row.k;
  }
  // Another chair's record sends nothing.
  TributeNotice r{};
  r.nextChair = own + 1;
  r.kind = 2;
  t.requester().requests.clear();
  view->SendNextTribute(reinterpret_cast<const int32_t*>(&r));
  EXPECT_TRUE(TributeKindsSent().empty());
}

TEST_F(TributeTest, ATributeSendFailsOnZeroAndOnAFailedSend) {
  MakeTribute();
  // Answers are used up in the order they were scripted: a reply of 0, then a send that gets no
  // answer. The third call finds none left and falls back to the requester's default, which counts
  // as success.
  test::RecordingRequester::Answer zero, failed;
  zero.result = 0;
  failed.answered = 0;
  t.requester().Script(229510, zero);
  t.requester().Script(229510, failed);
  EXPECT_FALSE(view->SendTribute(kTributeFall));
  EXPECT_FALSE(view->SendTribute(kTributeFall));
  EXPECT_TRUE(view->SendTribute(kTributeFall));
  const auto sent = t.requester().Sent(229510);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].want_reply, 1);
  // The 20 header bytes are followed by a whole 192-byte record of 48 words, whose last word, 47,
  // is -1 in this request.
  EXPECT_EQ(sent[2].bytes.size(), 20u + 192u);
  EXPECT_EQ(sent[2].word(5), own);
  EXPECT_EQ(sent[2].word(7), kTributeFall);
  EXPECT_EQ(sent[2].word(5 + 47), -1);
}

TEST_F(TributeTest, TheReturnTakesTheKindOfHighestPriority) {
  MakeTribute();
  State().SetActingChair(own);
  TributeNotice r{};
  r.nextChair = own;
  r.returnDue[0] = 1;  // 点贡
  r.returnDue[1] = 1;  // 憋贡
  r.returnCount = 2;
  r.returnTo = 4;
  // With both 点贡 and 憋贡 due, the 憋贡 return is chosen. Count 2 and receiver 4 are written twice
  // into the record, to words 11 and 12 and to words 14 and 15, and word 17 holds the chosen kind.
  view->StartReturnTribute(reinterpret_cast<const int32_t*>(&r));
  EXPECT_EQ(view->ReturnTributeRecord[17], kReturnHeld);
  EXPECT_EQ(view->ReturnTributeRecord[11], 2);
  EXPECT_EQ(view->ReturnTributeRecord[14], 2);
  EXPECT_EQ(view->ReturnTributeRecord[12], 4);
  EXPECT_EQ(view->ReturnTributeRecord[15], 4);
  EXPECT_TRUE(Visible(view->ReturnTributeBoard));
  EXPECT_TRUE(Visible(view->ReturnButton));
  EXPECT_FALSE(view->ReturnButton->IsInputEnabled()) << "until the selection matches";

  // Nothing due: the line, no board.
  view->ShowReturnTributeBoard(0, -1, -1);
  r.returnDue[0] = r.returnDue[1] = 0;
  view->StartReturnTribute(reinterpret_cast<const int32_t*>(&r));
  EXPECT_EQ(Lines(), std::vector<std::string>{"还贡--!\r\n"});
  EXPECT_FALSE(Visible(view->ReturnTributeBoard));

  // Eleven cards cannot be returned: no button.
  view->ShowReturnButton(0);
  r.returnDue[3] = 1;
  // The record keeps the cards in words 1 to 10 ahead of the count in word 11, so ten is the most
  // it can hold; eleven is answered with a log line.
  r.returnCount = 11;
  log.clear();
  view->StartReturnTribute(reinterpret_cast<const int32_t*>(&r));
  EXPECT_FALSE(Visible(view->ReturnButton));
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(TributeTest, AHeldTributeLandsAndTheStepRunsOnce) {
  MakeTribute();
  State().SetPhaseFlags(0x1 | kPhaseTribute);
  CCardHandCtrl* card = Hold(0, 1, 30);
  Hold(1, 1, 31);
  TributeNotice n{};
  n.giver = 1;
  n.nextChair = 4;
  n.kind = kTributeHeld;
  n.heldCount = 1;
  n.heldReceiver = 4;
  n.heldCard = 30;
  n.noFurtherStep = 1;  // the step ends there
  Deliver(n);
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         "【憋贡】<c=16711680>Player1<c=0>进给<c=16711680>Player4<c=0>:<c=255>"
                         "红桃6\r\n"});
  // The card counts as played while it flies; 2000 ms is more than the flight needs, and the
  // landing puts it into chair 4's hand and brings the step event once.
  EXPECT_EQ(card->state, kCardPlayed);
  t.scene().RunFor(2000);
  EXPECT_EQ(CardsInState(kCardPlayed), 0);
  EXPECT_EQ(card->ownerChair, 4);
  EXPECT_EQ(card->state, kCardInHand);
  EXPECT_EQ(tv->shown_steps, 1);
}

TEST_F(TributeTest, PaymentsWriteOneLinePerBurnCardAndNoneForNoCard) {
  MakeTribute();
  Hold(0, 3, 60);
  Hold(1, 3, 70);
  TributeNotice n{};
  n.giver = 3;
  n.nextChair = 0;
  n.kind = kTributeBurn;
  n.burnCount = 2;
  // Each burn card names its own receiver, so one notice can pay two chairs. 60 is 54 + 6, 方块8,
  // and 70 is 54 + 16, 梅花5.
  n.burnCards[0] = 60, n.burnReceivers[0] = 0;
  n.burnCards[1] = 70, n.burnReceivers[1] = 5;
  n.noFurtherStep = 1;
  Deliver(n);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "【烧贡】<c=16711680>Player3<c=0>进给<c=16711680>Player0<c=0>:<c=255>方块8\r\n",
                         "【烧贡】<c=16711680>Player3<c=0>进给<c=16711680>Player5<c=0>:<c=255>梅花5\r\n"}));
  t.scene().RunFor(1500);
  EXPECT_EQ(view->Cards[0]->ownerChair, 0);
  EXPECT_EQ(view->Cards[1]->ownerChair, 5);
  EXPECT_EQ(tv->shown_steps, 1);

  // A 点贡 of no card: no line, the step after 100 ms.
  n.kind = kTributePoint;
  n.pointCount = 0;
  n.pointReceiver = 1;
  Deliver(n);
  EXPECT_TRUE(Lines().empty());
  t.scene().RunFor(150);
  EXPECT_EQ(tv->shown_steps, 2);
}

TEST_F(TributeTest, OddKindsAreStoredAndBadNoticesDropped) {
  MakeTribute();
  // Payments have kinds 2 to 5. These values lie outside and are still stored, since the notice is
  // otherwise well formed, but they pay nothing and start no step.
  for (int32_t kind : {0, 1, 6, 10}) {
    TributeNotice n{};
    n.giver = 2;
    n.kind = kind;
    n.pointCount = 6;  // not read for such a kind
    Deliver(n);
    EXPECT_EQ(view->TributeRecord[2], kind);
  }
  EXPECT_TRUE(Lines().empty());
  t.scene().RunFor(300);
  EXPECT_EQ(tv->shown_steps, 0) << "no payment, no step";

  for (int i = 0; i < 6; ++i) Hold(i, 2, 100 + i);
  TributeNotice point{};
  point.giver = 2;
  point.nextChair = 1;
  point.kind = kTributePoint;
  // Six is the largest 点贡 accepted; seven is among the malformed rows further down.
  point.pointCount = 6;
  point.pointReceiver = 1;
  for (int i = 0; i < 6; ++i) point.pointCards[i] = 100 + i;
  Deliver(point);
  EXPECT_EQ(CardsInState(kCardPlayed), 6);

  // Out-of-range chairs and codes leave the stored record as it was.
  const struct {
    const char* name;
    int32_t giver, receiver, card;
  } bad[] = {{"giver -1", -1, 1, 100}, {"giver 6", 6, 1, 100}, {"receiver 100", 2, 100, 100},
             {"card 216", 2, 1, 216}, {"card -5", 2, 1, -5}};
  // Chairs run from 0 to 5 and card codes from 0 to 215. Each row breaks one field, and the kind
  // stored by the 点贡 above shows that the record was left alone: a notice that was taken would
  // have put kTributeFall there.
  for (const auto& row : bad) {
    TributeNotice n{};
    n.giver = row.giver;
    n.nextChair = 1;
    n.kind = kTributeFall;
    n.fallCount = 1;
    n.fallReceiver = row.receiver;
    n.fallCards[0] = row.card;
    log.clear();
    Deliver(n);
    EXPECT_EQ(log.size(), 1u) << row.name;
    EXPECT_EQ(view->TributeRecord[2], kTributePoint) << row.name;
  }
  // The lengths tried are 0, 37, 74, 111, 148 and 185, all short of the 192 bytes of a record. The
  // buffer itself is full size, so the stated length is what has to get them refused.
  for (uint32_t length = 0; length < 192; length += 37) {
    const auto body = Body(TributeNotice{});
    view->OnTribute(body.data(), length);
  }
  EXPECT_EQ(view->TributeRecord[2], kTributePoint);
}

TEST_F(TributeTest, AReturnWritesItsLineAndMovesTheCards) {
  MakeTribute();
  Hold(0, own, 20);
  Hold(1, own, 21);
  ReturnTributeNotice n{};
  n.chair = own;
  n.cards[0] = 20;
  n.cards[1] = 21;
  n.count = 2;
  n.receiver = 5;
  n.kind = kReturnBurn;
  n.returnsOver = 1;
  view->OnReturnTribute(Body(n).data(), sizeof n);
  // 20 is 13 + 7, 梅花9, and 21 is the next card of that suit; the 烧贡 before the cards comes from
  // the return's kind.
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         "【还贡】<c=16711680>Player2<c=0>还给<c=16711680>Player5<c=0>烧贡:"
                         "<c=255>梅花9,梅花10\r\n"});
  EXPECT_EQ(view->ReturnTributeRecord[22], 1);
  t.scene().RunFor(1500);
  EXPECT_EQ(view->Cards[0]->ownerChair, 5);
  EXPECT_EQ(view->Cards[1]->ownerChair, 5);

  n.receiver = -1;
  log.clear();
  view->OnReturnTribute(Body(n).data(), sizeof n);
  EXPECT_EQ(log.size(), 1u);
}

// A card paid to the own seat and paid on by it before it landed (the
// server answered the tribute with its return at once) flies on from where
// it stands to the chair it was paid to: it never joins the own hand, and
// the first flight's landing changes nothing.
TEST_F(TributeTest, AnOwnCardPaidOnBeforeItLandedFliesOnToItsNewReceiver) {
  MakeTribute();
  State().SetPhaseFlags(0x1 | kPhaseTribute);
  // paymentInFlight is read through CCardSprite, not through the base pointer that the view's
  // array holds, hence the cast and the check that it worked.
  auto* card = dynamic_cast<CCardSprite*>(Hold(0, 4, 30));
  ASSERT_NE(card, nullptr);
  Hold(1, 4, 31);
  TributeNotice n{};
  n.giver = 4;
  n.nextChair = own;
  n.kind = kTributePoint;
  n.pointCount = 1;
  n.pointReceiver = own;
  n.pointCards[0] = 30;
  n.noFurtherStep = 1;
  Deliver(n);
  // The owner changes on the notice, ahead of the landing. A search for cards in hand would
  // therefore miss this one when the return pays it on.
  ASSERT_TRUE(card->paymentInFlight);
  ASSERT_EQ(card->state, kCardPlayed);
  ASSERT_EQ(card->ownerChair, own);
  t.scene().RunFor(5);  // on its way, not landed

  ReturnTributeNotice r{};
  r.chair = own;
  r.cards[0] = 30;
  r.count = 1;
  r.receiver = 5;
  r.kind = kReturnPoint;
  r.returnsOver = 1;
  view->OnReturnTribute(Body(r).data(), sizeof r);
  EXPECT_EQ(card->ownerChair, 5) << "the own seat's card in flight is the one paid on";
  EXPECT_EQ(card->state, kCardPlayed);
  // Long enough for both flights to end, so a late landing of the first one would show up as a
  // wrong owner, seat or state.
  t.scene().RunFor(2000);
  EXPECT_EQ(card->ownerChair, 5);
  EXPECT_EQ(card->seat, view->SeatOfChair(5));
  EXPECT_EQ(card->state, kCardInHand);
  EXPECT_FALSE(card->paymentInFlight);
  EXPECT_EQ(CardsInState(kCardPlayed), 0);
  for (CCardHandCtrl* c : view->Cards)
    EXPECT_FALSE(c->ownerChair == own && c->code == 30) << "card 30 in the own hand";
}

// A deal that starts while a paid card flies ends its flight: the card is
// dealt as any other, no longer marked as flying, and the old flight's
// landing puts it into no hand.
TEST_F(TributeTest, ANewDealEndsAPaymentInFlight) {
  MakeTribute();
  State().SetPhaseFlags(0x1 | kPhaseTribute);
  auto* card = dynamic_cast<CCardSprite*>(Hold(0, own, 30));
  ASSERT_NE(card, nullptr);
  TributeNotice n{};
  n.giver = own;
  n.nextChair = 4;
  n.kind = kTributePoint;
  n.pointCount = 1;
  n.pointReceiver = 4;
  n.pointCards[0] = 30;
  n.noFurtherStep = 1;
  Deliver(n);
  t.scene().RunFor(5);
  ASSERT_TRUE(card->paymentInFlight);

  // The reset has to end the flight itself: clearing the mark while the landing stayed pending
  // would put the card back into a hand after the reset.
  view->ResetRound();
  for (CCardHandCtrl* c : view->Cards) {
    auto* sprite = dynamic_cast<CCardSprite*>(c);
    ASSERT_NE(sprite, nullptr);
    EXPECT_FALSE(sprite->paymentInFlight) << "card " << sprite->code << " still marked";
  }
  EXPECT_EQ(card->state, kCardNotShown);
  t.scene().RunFor(2000);
  EXPECT_EQ(card->state, kCardNotShown) << "the old flight's landing";
  EXPECT_EQ(card->ownerChair, -1);
  EXPECT_EQ(CardsInState(kCardInHand), 0);
}

// ---- malformed game messages -------------------------------------------------------------

// Each malformed message of this game, whether it comes inside the game
// message notification or under its own id, is dropped with one log line
// before anything changes: no card changes code, owner or state, and the
// stored tribute and return records stay as they were.
TEST_F(TributeTest, MalformedGameMessagesChangeNoHand) {
  MakeTribute();
  // Every chair holds cards, the own chair the first ones.
  for (int i = 0; i < 60; ++i) Hold(i, i % 6, 100 + i);
  struct Card {
    int32_t code, owner, state;
    bool operator==(const Card&) const = default;
  };
  const auto cards = [&] {
    std::vector<Card> out;
    for (CCardHandCtrl* c : view->Cards) out.push_back({c->code, c->ownerChair, c->state});
    return out;
  };
  const auto before = cards();
  // Each row built from one of these is a copy with something spoiled, so the rest of the message
  // cannot be the reason it is refused.
  TributeNotice fall{};
  fall.giver = 3, fall.nextChair = own, fall.kind = kTributeFall;
  fall.fallCount = 1, fall.fallReceiver = own, fall.fallCards[0] = 103;
  ReturnTributeNotice ret{};
  ret.chair = 3, ret.count = 1, ret.receiver = own, ret.cards[0] = 103, ret.kind = kReturnFall;
  ret.nextChair = own, ret.returnsOver = 1;
  BuyThreeNotice buy{};
  buy.deals[0] = {1, own, 3, 103, 100 + own, 0};

  std::vector<uint8_t> random(192);
  uint32_t seed = 94;
  // A fixed seed gives the same noise on each run, and the shift takes bits 16 to 23, as the low
  // bits of such a generator repeat quickly.
  for (uint8_t& b : random) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);

  struct Row {
    const char* name;
    uint32_t id;
    std::vector<uint8_t> body;
    bool own_id;  // under its own notification id rather than inside 229500
  };
  std::vector<Row> rows;
  const auto tribute = [&](const char* name, auto change) {
    TributeNotice n = fall;
    change(n);
    rows.push_back({name, kGameMessageTribute, Body(n), false});
  };
  const auto back = [&](const char* name, auto change) {
    ReturnTributeNotice n = ret;
    change(n);
    rows.push_back({name, kGameMessageReturnTribute, Body(n), false});
  };
  const auto deal = [&](const char* name, auto change) {
    BuyThreeNotice n = buy;
    change(n);
    rows.push_back({name, kGameMessageBuyThree, Body(n), true});
  };
  // A 落贡 count of 4, a 点贡 count of 7, a 憋贡 count of 2 and a return count of 11 are refused, as are
  // a negative count and huge ones. A loop that ran to such a count would read past the cards the
  // notice has room for.
  tribute("fall count 1000", [](TributeNotice& n) { n.fallCount = 1000; });
  tribute("fall count 4", [](TributeNotice& n) { n.fallCount = 4; });
  tribute("fall count -1", [](TributeNotice& n) { n.fallCount = -1; });
  tribute("point count 7", [](TributeNotice& n) { n.kind = kTributePoint, n.pointCount = 7; });
  tribute("burn count 1000", [](TributeNotice& n) { n.kind = kTributeBurn, n.burnCount = 1000; });
  tribute("held count 2", [](TributeNotice& n) { n.kind = kTributeHeld, n.heldCount = 2; });
  tribute("held card none", [&](TributeNotice& n) {
    n.kind = kTributeHeld, n.heldCount = 1, n.heldReceiver = own, n.heldCard = -1;
  });
  tribute("return count 11", [](TributeNotice& n) { n.returnCount = 11; });
  tribute("fall card none", [](TributeNotice& n) { n.fallCards[0] = -1; });
  tribute("fall card 216", [](TributeNotice& n) { n.fallCards[0] = 216; });
  tribute("burn card 300", [](TributeNotice& n) {
    n.kind = kTributeBurn, n.burnCount = 1, n.burnCards[0] = 300, n.burnReceivers[0] = 0;
  });
  tribute("giver 6", [](TributeNotice& n) { n.giver = 6; });
  tribute("receiver -1", [](TributeNotice& n) { n.fallReceiver = -1; });
  // Compare the odd kinds stored above: kind 1 with a point count of 6 is kept, but with 1000 it
  // is refused, so the count is checked even where the cards are not read.
  tribute("odd kind, count 1000", [](TributeNotice& n) { n.kind = 1, n.pointCount = 1000; });
  back("count 1000", [](ReturnTributeNotice& n) { n.count = 1000; });
  back("count 11", [](ReturnTributeNotice& n) { n.count = 11; });
  back("card -1", [](ReturnTributeNotice& n) { n.cards[0] = -1; });
  back("card 216", [](ReturnTributeNotice& n) { n.cards[0] = 216; });
  back("chair 7", [](ReturnTributeNotice& n) { n.chair = 7; });
  // The next chair is checked even though returnsOver is 1 here and no return follows.
  back("next chair -1", [](ReturnTributeNotice& n) { n.nextChair = -1; });
  back("next count 11", [](ReturnTributeNotice& n) { n.nextCount = 11; });
  back("next receiver 9", [](ReturnTributeNotice& n) {
    // Here the returns go on, with returnsOver at 0 and a next return of one card, so that its
    // receiver matters; 9 is no chair.
    n.returnsOver = 0, n.nextKind = kReturnPoint, n.nextCount = 1, n.nextReceiver = 9;
  });
  deal("buyer 6", [](BuyThreeNotice& n) { n.deals[0].buyer = 6; });
  deal("bought card 216", [](BuyThreeNotice& n) { n.deals[0].boughtCard = 216; });
  deal("given card none", [](BuyThreeNotice& n) { n.deals[0].givenCard = -1; });
  rows.push_back({"tribute of random bytes", kGameMessageTribute, random, false});
  rows.push_back({"return of random bytes", kGameMessageReturnTribute,
                  {random.begin(), random.begin() + 92}, false});
  rows.push_back({"buy-three of random bytes", kGameMessageBuyThree,
                  {random.begin(), random.begin() + 144}, true});
  rows.push_back({"short tribute", kGameMessageTribute, {random.begin(), random.begin() + 100},
                  false});

  const std::vector<int32_t> tribute_before(std::begin(view->TributeRecord),
                                            std::end(view->TributeRecord));
  const std::vector<int32_t> return_before(std::begin(view->ReturnTributeRecord),
                                           std::end(view->ReturnTributeRecord));
  for (const Row& row : rows) {
    log.clear();
    const auto message = row.own_id ? row.body
                                    : test::GameMessage(row.id, row.body, t.app().GetRoomId(),
                                                        t.app().GetUserId());
    // Both ways in pass through the session's dispatcher: a wrapped message carries the room and
    // user ids, while buy-three arrives bare under its own id.
    t.app().GetNotifyHandler()->Dispatch(row.own_id ? row.id : kNotifyGameMessage,
                                         message.data(), uint32_t(message.size()));
    // 200 ms gives a timer wrongly started by a dropped message time to fire, as the step after an
    // empty payment comes at 100 ms.
    t.scene().RunFor(200);
    EXPECT_EQ(log.size(), 1u) << row.name;
    EXPECT_TRUE(cards() == before) << row.name;
    EXPECT_TRUE(Lines().empty()) << row.name;
    EXPECT_EQ(std::vector<int32_t>(std::begin(view->TributeRecord), std::end(view->TributeRecord)),
              tribute_before)
        << row.name;
    EXPECT_EQ(std::vector<int32_t>(std::begin(view->ReturnTributeRecord),
                                   std::end(view->ReturnTributeRecord)),
              return_before)
        << row.name;
  }

  // The well-formed messages the rows spoil are taken.
  log.clear();
  // Without this the wrapped rows could pass merely because the wrapping was refused; the
  // unspoiled tribute goes the same way, logs nothing and writes its line.
  const auto good = test::GameMessage(kGameMessageTribute, Body(fall), t.app().GetRoomId(),
                                      t.app().GetUserId());
  t.app().GetNotifyHandler()->Dispatch(kNotifyGameMessage, good.data(), uint32_t(good.size()));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Lines().size(), 1u);
}

// ---- buy-three --------------------------------------------------------------------------

TEST_F(TributeTest, BuyThreeDealsFlyAndThePlayersDisplayEnds) {
  MakeTribute();
  Hold(0, 1, 10);   // what the buyer gives
  Hold(1, 4, 2);    // what the seller sells
  Hold(2, 5, 40);   // what is asked for
  BuyThreeNotice n{};
  n.deals[0] = {1, 1, 4, 2, 10, 0};   // chair 1 buys from chair 4
  n.deals[2] = {1, 0, 5, 40, -1, 1};  // chair 0 asks chair 5
  n.deals[4] = {1, 3, 2, -1, -1, 0};  // shown as nothing
  // A deal lists a mark that it counts, the buyer, the seller, the card bought, the card given
  // and, last, a 1 for asking without giving a card. Deals 1 and 3 stay zero and are passed over;
  // deal 4 is marked but names no card, so it writes no line.
  view->OnBuyThree(Body(n).data(), sizeof n);
  EXPECT_EQ(State().GetPhaseFlags(), 0x20001);
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{
                "【买三】<c=16711680>Player1<c=0>用<c=255>方块Q<c=0>向<c=16711680>Player4<c=0>"
                "买<c=255>方块4!\r\n",
                "【买三】<c=16711680>Player0<c=0>向<c=16711680>Player5<c=0>要<c=255>黑桃3!\r\n"}));
  EXPECT_EQ(CardsInState(kCardPlayed), 3);
  EXPECT_EQ(view->Cards[0]->ownerChair, 4);
  EXPECT_EQ(view->Cards[1]->ownerChair, 1);
  EXPECT_EQ(view->Cards[2]->ownerChair, 0);
  t.scene().RunFor(4000);
  EXPECT_EQ(CardsInState(kCardPlayed), 0);
  const auto done = t.requester().Sent(229510);
  ASSERT_EQ(done.size(), 1u) << "the display's end is told once";
  // The request id is the one a tribute uses; 19840341 in word 2 tells the two apart.
  EXPECT_EQ(done[0].word(2), 19840341);
  EXPECT_EQ(done[0].word(5), own);
}

TEST_F(TributeTest, AnEmptyBuyThreeStillEndsForAPlayer) {
  MakeTribute();
  view->OnBuyThree(Body(BuyThreeNotice{}).data(), sizeof(BuyThreeNotice));
  EXPECT_TRUE(Lines().empty());
  // No card flies, yet a seated player still has to report the end of the display, here within
  // 1200 ms.
  t.scene().RunFor(1200);
  EXPECT_EQ(t.requester().Sent(229510).size(), 1u);

  BuyThreeNotice bad{};
  bad.deals[1] = {1, 6, 0, 3, 4, 0};
  log.clear();
  view->OnBuyThree(Body(bad).data(), sizeof bad);
  EXPECT_EQ(log.size(), 1u);
}

// ---- a whole tribute and return ---------------------------------------------------------

// A second game of a tribute room, from the start block through the session:
// chair 4 pays the own chair a 落贡 card, the own player picks the card to
// give back by clicking the hand and the return button, and the round opens
// the 宣点 question.
struct WholeTributeTest : ::testing::Test {
  test::TableFixture t{1280, 900};
  CGameView* view = nullptr;
  static constexpr int32_t kOwn = 2, kGiver = 4;
  // The own hand: a two, a small joker, four plain cards.
  static constexpr int32_t kTwo = 0, kJoker = 52, kSeven = 5, kSeven2 = 18, kSix = 30,
                           kSeven3 = 44;
  static constexpr int32_t kPaid = 11;  // 方块K

  void SetUp() override {
    t.app().SeatTable(kOwn);
    t.app().GetRoomInfo().roomFlags = 0x20;
    view = t.MakeView<CGameView>();
    t.TakeJournal();
  }
  void Notify(uint32_t id, const std::vector<uint8_t>& body) {
    t.app().GetNotifyHandler()->Dispatch(id, body.data(), uint32_t(body.size()));
  }
  std::vector<uint8_t> GameMessage(uint32_t id, const std::vector<uint8_t>& body) {
    return test::GameMessage(id, body, t.app().GetRoomId(), t.app().GetUserId());
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const std::string& entry : t.TakeJournal())
      if (entry.rfind("line ", 0) == 0) lines.push_back(entry.substr(5));
    return lines;
  }
  // A card counts once it has landed: one still flying is in the played state and gives null.
  CCardHandCtrl* OwnCard(int32_t code) {
    for (CCardHandCtrl* card : view->Cards)
      if (card && card->ownerChair == kOwn && card->state == kCardInHand && card->code == code)
        return card;
    return nullptr;
  }
  // A click on the strip of the card that no neighbour covers.
  void ClickCard(int32_t code) {
    CCardHandCtrl* card = OwnCard(code);
    // A failed ASSERT leaves this helper, not the test that called it; here it keeps a null card
    // from being used below.
    ASSERT_NE(card, nullptr) << code;
    const int x = int(card->GetLeft()) + 4, y = int(card->GetTop()) + 20;
    t.scene().MouseMove(x, y);
    t.scene().Click(x, y);
  }
  void ClickReturnButton() {
    CEngineObject* button = view->ReturnButton;
    t.scene().MouseMove(int(button->GetX()), int(button->GetY()));
    t.scene().Click(int(button->GetX()), int(button->GetY()));
  }
  // The own hand laid out as one row: each card its own place, in order.
  bool OwnHandLaidOut(int32_t count) {
    std::vector<CCardHandCtrl*> hand;
    for (CCardHandCtrl* card : view->Cards)
      if (card && card->ownerChair == kOwn && card->state == kCardInHand) hand.push_back(card);
    if (int32_t(hand.size()) != count) return false;
    // In rowIndex order the cards must be numbered 0 to count - 1 without gap or repeat, agree on
    // the row's length and stand strictly further right one after another; two cards left on the
    // same spot fail.
    std::sort(hand.begin(), hand.end(),
              [](CCardHandCtrl* a, CCardHandCtrl* b) { return a->rowIndex < b->rowIndex; });
    for (int32_t i = 0; i < count; ++i) {
      if (hand[size_t(i)]->rowIndex != i || hand[size_t(i)]->rowCount != count) return false;
      if (i > 0 && hand[size_t(i)]->GetLeft() <= hand[size_t(i - 1)]->GetLeft()) return false;
    }
    return true;
  }
  std::vector<int32_t> RaisedCodes() {
    std::vector<int32_t> codes;
    for (CCardHandCtrl* card : view->Cards)
      if (card && card->ownerChair == kOwn && card->state == kCardInHand && card->raised)
        codes.push_back(card->code);
    std::sort(codes.begin(), codes.end());
    return codes;
  }
};

TEST_F(WholeTributeTest, APaidCardComesBackThroughTheReturnButtonAndTheDeclarationOpens) {
  CGameTableState& state = t.app().GetGameTableState();
  TableStartBlock block{};
  block.boutCount = 2;
  block.tableLevel = 50;
  block.currentChair = kGiver;
  block.statusBits = 0x1 | kPhaseTribute;  // as the server starts a tribute round
  block.operateTime = 20;
  block.cardsPerChair = 6;
  // Slots past the own six cards hold -1, no card; a zero left there would be a valid code, the
  // 方块2.
  std::fill(std::begin(block.cards), std::end(block.cards), -1);
  const int32_t hand[] = {kTwo, kJoker, kSeven, kSeven2, kSix, kSeven3};
  std::copy(std::begin(hand), std::end(hand), block.cards);
  block.firstChair = 1;
  block.zero86 = -1;
  std::vector<uint8_t> start(sizeof block);
  std::memcpy(start.data(), &block, sizeof block);
  Notify(kNotifyRoundStart, start);
  t.scene().RunFor(3000);
  ASSERT_TRUE(state.GetPhaseFlags() & kPhaseTribute);
  EXPECT_TRUE(t.requester().Sent(229510).empty()) << "another chair pays";
  Lines();

  // The server's 落贡 notice: chair 4's card flies to the own chair.
  TributeNotice paid{};
  paid.giver = kGiver;
  paid.nextChair = kOwn;
  paid.kind = kTributeFall;
  // tributeOver ends the paying, and the return words say what comes next: one card of the 落贡
  // kind, back to chair 4. noFurtherStep is not set, unlike in the tests above, so the view goes
  // on to the return once the card has landed.
  paid.tributeOver = 1;
  paid.returnDue[3] = 1;
  paid.returnCount = 1;
  paid.returnTo = kGiver;
  paid.heldReceiver = paid.pointReceiver = paid.heldCard = -1;
  paid.fallCount = 1;
  paid.fallReceiver = kOwn;
  paid.fallCards[0] = kPaid;
  Notify(kNotifyGameMessage, GameMessage(kGameMessageTribute, Body(paid)));
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         "【落贡】<c=16711680>Player4<c=0>进给<c=16711680>Player2<c=0>:<c=255>"
                         "方块K\r\n"});
  t.scene().RunFor(2000);
  ASSERT_NE(OwnCard(kPaid), nullptr) << "the paid card is in the own hand";
  EXPECT_TRUE(OwnHandLaidOut(7));
  // One phase bit replaces the other: the mask covers both, so a tribute bit left standing would
  // fail here too.
  EXPECT_EQ(state.GetPhaseFlags() & (kPhaseTribute | kPhaseReturnTribute), kPhaseReturnTribute);
  EXPECT_TRUE(view->ReturnTributeBoard->IsVisible());
  ASSERT_TRUE(view->ReturnButton->IsVisible());
  EXPECT_TRUE(RaisedCodes().empty());
  EXPECT_FALSE(view->ReturnButton->IsInputEnabled());

  // The button takes input only for one plain card.
  struct Pick {
    const char* what;
    std::vector<int32_t> cards;
    bool enabled;
  } picks[] = {
      {"two plain cards", {kSeven, kSix}, false},
      {"a two", {kTwo}, false},
      {"a joker", {kJoker}, false},
      {"one plain card", {kSeven2}, true},
  };
  // The order of the picks counts: the last one leaves 梅花7 raised and the button taking input, and
  // the return below sends that card.
  for (const Pick& pick : picks) {
    SCOPED_TRACE(pick.what);
    // A second click on a raised card lowers it. RaisedCodes is evaluated once, before its loop
    // starts, so lowering cards does not disturb the walk.
    for (int32_t code : RaisedCodes()) ClickCard(code);  // lower what is up
    for (int32_t code : pick.cards) ClickCard(code);
    std::vector<int32_t> want = pick.cards;
    std::sort(want.begin(), want.end());
    ASSERT_EQ(RaisedCodes(), want);
    EXPECT_EQ(view->ReturnButton->IsInputEnabled(), pick.enabled);
    if (!pick.enabled) {
      ClickReturnButton();
      EXPECT_TRUE(t.requester().Sent(229510).empty());
    }
  }

  // The return goes out; the server's answer is the return notice.
  ReturnTributeNotice back{};
  back.chair = kOwn;
  back.cards[0] = kSeven2;
  back.count = 1;
  back.receiver = kGiver;
  back.nextChair = 1;
  back.kind = kReturnFall;
  back.returnsOver = 1;
  // The server's answer comes as the reply to the request itself, so it has to be scripted before
  // the click; the notice is then handled without a Notify of its own.
  test::RecordingRequester::Answer answer;
  answer.result = 1;
  answer.reply = GameMessage(kGameMessageReturnTribute, Body(back));
  t.requester().Script(229510, answer);
  ClickReturnButton();
  const auto sent = t.requester().Sent(229510);
  ASSERT_EQ(sent.size(), 1u);
  // Body words: the chair, ten card slots with the unused ones 0, the count in word 11, the
  // receiver in word 12, and the kind in words 16 and 17.
  const int32_t want[] = {kOwn, kSeven2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, kGiver, 0, 0, 0,
                          kReturnFall, kReturnFall};
  for (size_t w = 0; w < std::size(want); ++w) EXPECT_EQ(sent[0].word(5 + w), want[w]) << w;
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         "【还贡】<c=16711680>Player2<c=0>还给<c=16711680>Player4<c=0>落贡:"
                         "<c=255>梅花7\r\n"});
  EXPECT_FALSE(view->ReturnTributeBoard->IsVisible());
  EXPECT_FALSE(view->ReturnButton->IsVisible());

  t.scene().RunFor(2000);
  // Seven cards less the returned one leave six, laid out again without a gap, and the phase has
  // moved on from the return to the declaration.
  EXPECT_EQ(OwnCard(kSeven2), nullptr);
  EXPECT_TRUE(OwnHandLaidOut(6));
  EXPECT_EQ(state.GetPhaseFlags() & (kPhaseReturnTribute | kPhaseDeclare), kPhaseDeclare);
  EXPECT_TRUE(view->DeclareBoard->IsVisible());
  EXPECT_TRUE(view->WaitDeclarePrompt->IsVisible());
  EXPECT_FALSE(view->ReturnTributeBoard->IsVisible());
  int held = 0;
  for (CCardHandCtrl* card : view->Cards)
    if (card && card->ownerChair == kOwn && card->state == kCardInHand) ++held;
  EXPECT_EQ(held, 6);
}

}  // namespace game_view_tribute_test
