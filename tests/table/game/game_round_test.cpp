// A round at the table driven by the server's notifications on the manual
// clock: the header or redeal lines, dealing, the phase after dealing, plays
// with their lines and finish places, passes, and the next turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/object_module.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "shell/hall_records.h"
#include "table/game/card_counter_board.h"
#include "table/game/card_sprite.h"
#include "table/game/game_session.h"
#include "table/game/game_view.h"
#include "table/game/play_notice.h"
#include "tests/support/table_fixture.h"
#include "tests/table/game/card_look.h"

namespace game_round_test {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// The view with the other topics' operations it calls recorded, its sounds
// by name and the events that reach it.
class RoundView : public CGameView {
 public:
  Lines calls;
  Lines sounds;
  std::vector<EngineEvent> events;

  uint32_t PlaySound(const char* name, int32_t plays, const EngineEvent* end) override {
    sounds.push_back(name);
    return CGameView::PlaySound(name, plays, end);
  }
  uint32_t OnControlEvent(EngineEvent* event) override {
    if (event->id == kGameEventBuyThree || event->id == kGameEventNextTurn)
      events.push_back(*event);
    return CGameView::OnControlEvent(event);
  }
  void SendBuyThree() override { calls.push_back("SendBuyThree"); }
  bool SendTribute(int32_t kind) override {
    calls.push_back("SendTribute " + std::to_string(kind));
    return true;
  }
  void ShowDeclareBoard(int32_t show) override {
    calls.push_back("ShowDeclareBoard " + std::to_string(show));
  }
  void ShowPlayButtons() override { calls.push_back("UpdateTurnPrompt"); }
  // A view may order the own hand otherwise, or not at all.
  bool sortOwnHand = true;
  void SortHand(int32_t mode) override {
    if (sortOwnHand) CGameView::SortHand(mode);
  }
  // The counter board as the rooms that offer it have it.
  CCardCounterBoard* NewCardCounterBoard() override {
    auto* board = new CCardCounterBoard;
    AddObject(board);
    return board;
  }
  // Sounds of the deal only.
  Lines DealSounds() const {
    Lines out;
    for (const std::string& s : sounds)
      if (s == "Snd_DealCard" || s == "Snd_DealOver") out.push_back(s);
    return out;
  }
};

struct StartBlock {
  TableStartBlock b{};
  StartBlock() {
    b.boutCount = 1;
    b.tableLevel = 50;
    b.currentChair = 1;
    b.operateTime = 20;
    b.cardsPerChair = 3;
    std::fill(std::begin(b.cards), std::end(b.cards), -1);
    b.cards[0] = 10;
    b.cards[1] = 20;
    b.cards[2] = 30;
    b.firstChair = 2;
    b.value15[0] = 12;
    b.value15[2] = 14;  // buy-three and tribute
    b.zero86 = -1;
  }
  Bytes bytes() const {
    Bytes out(sizeof b);
    std::memcpy(out.data(), &b, sizeof b);
    return out;
  }
};

struct RoundTest : ::testing::Test {
  std::unique_ptr<test::TableFixture> fixture;
  RoundView* view = nullptr;
  static constexpr int kOwn = 1;

  test::TableFixture& t() { return *fixture; }
  // A fresh table (a case of a table gets its own).
  void Make(bool looker = false, uint32_t room_flags = 0, uint32_t extra_flags = 0) {
    view = nullptr;
    fixture.reset();
    fixture = std::make_unique<test::TableFixture>();
    t().app().SeatTable(kOwn, looker);
    t().app().GetRoomInfo().roomFlags = int32_t(room_flags);
    t().app().GetRoomInfo().extraFlags = int32_t(extra_flags);
    view = t().MakeView<RoundView>();
    t().TakeJournal();
  }
  CGameTableState& state() { return t().app().GetGameTableState(); }
  TableRecord& record() { return *state().GetTableRecord(); }
  void Notify(uint32_t id, const Bytes& body) {
    t().app().GetNotifyHandler()->Dispatch(id, body.data(), uint32_t(body.size()));
  }
  void Start(const StartBlock& block) { Notify(kNotifyRoundStart, block.bytes()); }
  // Lines written to the chat area since the last call.
  Lines TakeLines() {
    Lines out;
    for (const std::string& line : t().TakeJournal())
      if (line.rfind("line ", 0) == 0) out.push_back(line.substr(5));
    return out;
  }
  CCardSprite* Card(int i) { return view->Sprite(i); }
  // Chair `chair` holds these codes face up in its hand.
  void GiveCards(int chair, std::vector<int32_t> codes, int first_sprite) {
    for (size_t i = 0; i < codes.size(); ++i) {
      CCardSprite* card = Card(first_sprite + int(i));
      card->ownerChair = chair;
      card->state = kCardInHand;
      card->code = codes[i];
      card->rowIndex = int32_t(i);
    }
  }
};

Bytes Play(int chair, int next, std::vector<int32_t> cards,
           std::initializer_list<std::pair<int, int32_t>> words = {}) {
  PlayNotice p = MakePlayNotice(nullptr, 0);
  p.words[3] = chair;
  p.words[5] = next;
  p.words[7] = 20;
  p.words[12] = int32_t(cards.size());
  p.words[15] = int32_t(cards.size());
  std::copy(cards.begin(), cards.end(), p.Cards());
  for (const auto& [w, v] : words) p.words[w] = v;
  Bytes out(sizeof p);
  std::memcpy(out.data(), &p, sizeof p);
  return out;
}

Bytes Pass(int chair, int next, std::initializer_list<std::pair<int, int32_t>> words = {}) {
  PassNotice p{};
  p.words[2] = chair;
  p.words[4] = next;
  p.words[8] = 20;
  for (const auto& [w, v] : words) p.words[w] = v;
  Bytes out(sizeof p);
  std::memcpy(out.data(), &p, sizeof p);
  return out;
}

// ---- dealing ---------------------------------------------------------------------------------

TEST_F(RoundTest, DealingServesFromWord79WithOnlyTheOwnCardsFaceUp) {
  struct Case {
    int32_t word79;
    int32_t first;
  };
  for (const Case c : {Case{2, 2}, Case{8, 2}, Case{-7, 5}}) {
    SCOPED_TRACE(c.word79);
    Make();
    StartBlock block;
    block.b.firstChair = c.word79;
    Start(block);
    t().scene().RunFor(350);
    std::vector<int32_t> own_codes;
    for (int round = 0; round < 3; ++round) {
      for (int k = 0; k < 6; ++k) {
        CCardSprite* card = Card(6 * round + k);
        const int chair = (c.first + k) % 6;
        EXPECT_EQ(card->ownerChair, chair);
        EXPECT_EQ(card->state, kCardInHand);
        EXPECT_EQ(card->seat, view->SeatOfChair(chair));
        EXPECT_EQ(card->faceUp, chair == kOwn ? 1 : 0);
        EXPECT_EQ(card->rowCount, 3) << "each hand counts its cards as they come";
        if (chair == kOwn) {
          own_codes.push_back(card->code);
        } else {
          EXPECT_EQ(card->code, -1);
        }
      }
    }
    EXPECT_EQ(own_codes, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_NE(Card(18)->state, kCardInHand);
    EXPECT_EQ(view->DealSounds(), (Lines{"Snd_DealCard", "Snd_DealCard", "Snd_DealOver"}))
        << "the deal sound on rounds 0 and 2 only";
    t().scene().RunFor(500);
    EXPECT_EQ(view->DealSounds().size(), 3u) << "the deal is over";
  }
}

TEST_F(RoundTest, ALookerSeesEveryCardFaceDown) {
  Make(/*looker=*/true);
  Start(StartBlock());
  t().scene().RunFor(350);
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(Card(i)->faceUp, 0) << i;
    EXPECT_EQ(Card(i)->code, -1) << i;
  }
}

// What a card shows (test::LookOf), and where the scene draws its card,
// body, mark and count label: their places in the draw list, which a change
// not reported to the scene would leave behind.
std::vector<double> LookOf(CCardSprite* card) {
  std::vector<double> out = test::LookOf(card);
  auto* objects = dynamic_cast<CObjectModule*>(card->GetCore()->GetModule(ORVALIS_MODULE_OBJECT));
  for (CEngineObject* o : {static_cast<CEngineObject*>(card),
                           static_cast<CEngineObject*>(card->GetBodyImage()),
                           static_cast<CEngineObject*>(card->GetMarkImage()),
                           static_cast<CEngineObject*>(card->GetCountCanvas())})
    if (o) out.push_back(double(objects->GetDrawIndex(o->GetId())));
  return out;
}

// The full redraw (the own hand sorted and drawn, then every card) leaves
// every card as it found it.
void ExpectAFullRedrawChangesNoCard(CGameView* view) {
  std::vector<std::vector<double>> before;
  for (int i = 0; i < kViewCardCount; ++i) before.push_back(LookOf(view->Sprite(i)));
  view->ArrangeOwnHand(view->SortMode);
  for (int i = 0; i < kViewCardCount; ++i) view->Sprite(i)->Draw();
  for (int i = 0; i < kViewCardCount; ++i)
    EXPECT_EQ(before[size_t(i)], LookOf(view->Sprite(i))) << i;
}

TEST_F(RoundTest, AfterEachDealStepEveryCardLooksAsAFullRedrawMakesIt) {
  struct Case {
    bool looker;
    bool sorted;  // false: the view leaves the own hand unsorted
  };
  for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "looker " << c.looker << ", sorted " << c.sorted);
    Make(c.looker);
    view->sortOwnHand = c.sorted;
    StartBlock block;
    block.b.cardsPerChair = 8;
    block.b.statusBits = 0x1;  // a game on: own cards show their count labels
    const int32_t codes[] = {10, 11, 64, 20, 65, 30, 12, 66};
    std::copy(std::begin(codes), std::end(codes), block.b.cards);
    Start(block);
    for (int step = 0; step < 8; ++step) {
      SCOPED_TRACE(step);
      // Between steps other paths may leave a card changed: cards not yet
      // dealt shown, half clear or turned, and dealt ones turned, half
      // clear, hidden, or with the body off the card or on another frame
      // (a dealt card that only moves along its row is checked for all of
      // these before it is moved rather than drawn).  The cards not yet
      // dealt are drawn again by the sort of the own hand, so only where
      // the view sorts.
      if (c.sorted) {
        Card(200)->Show();
        Card(201)->SetAlpha(0.3);
        Card(202)->GetBodyImage()->RotateTo(30);
      }
      if (step > 0) {
        Card(1)->GetBodyImage()->RotateTo(45);
        Card(2)->SetAlpha(0.4);
        Card(3)->Hide();
        Card(4)->GetBodyImage()->MoveBy(5, 0);
        Card(5)->GetBodyImage()->SetFrame(7);
      }
      // From the third step on the own cards carry the mark, which moves
      // with them.
      if (step == 2)
        for (int i = 0; i < kViewCardCount; ++i)
          if (Card(i)->ownerChair == kOwn) Card(i)->markFlag = 1;
      for (int slice = 0; slice < 50 && view->DealRound == step; ++slice) t().scene().RunFor(10);
      ASSERT_EQ(view->DealRound, step + 1);
      ExpectAFullRedrawChangesNoCard(view);
    }
    EXPECT_EQ(view->DealRound, 8);
  }
}

// Rounds beyond the last card deal nothing, but each step places every hand
// again: the cards stay as a full redraw makes them, however they were left
// between the steps (moved whole, half clear, or put on another layer
// without a word to the scene).
TEST_F(RoundTest, StepsAfterTheLastCardLeaveEveryCardAsAFullRedrawMakesIt) {
  Make();
  StartBlock block;
  block.b.cardsPerChair = 39;
  block.b.statusBits = 0x1;
  for (int i = 0; i < 36; ++i) block.b.cards[i] = (i * 7) % 108;
  Start(block);
  for (int slice = 0; slice < 400 && view->DealRound < 36; ++slice) t().scene().RunFor(10);
  ASSERT_EQ(view->DealRound, 36);
  for (int step = 36; step < 39; ++step) {
    SCOPED_TRACE(step);
    Card(6)->MoveBy(5, 0);
    Card(7)->SetAlpha(0.4);
    Card(8)->GetBodyImage()->SetLayer(step % 2 == 0 ? 5 : 0);
    Card(9)->MoveBy(0, -3);
    Card(9)->Invalidate();
    for (int slice = 0; slice < 50 && view->DealRound == step; ++slice) t().scene().RunFor(10);
    ASSERT_EQ(view->DealRound, step + 1);
    ExpectAFullRedrawChangesNoCard(view);
  }
}

// A deal step closes up each chair's hand as the cards stand at that
// chair's turn: cards of the step already in a hand (left there by another
// path) count where they are until they are dealt, and cards of one row
// keep their order of objects.
TEST_F(RoundTest, ADealStepClosesUpEachHandAsItsCardsStandAtItsTurn) {
  Make();
  view->sortOwnHand = false;  // the own hand keeps the order its close-up gives
  StartBlock block;
  block.b.cardsPerChair = 4;
  Start(block);
  for (int slice = 0; slice < 50 && view->DealRound < 1; ++slice) t().scene().RunFor(10);
  ASSERT_EQ(view->DealRound, 1);
  // Cards 6..11 are this step's; the first served chair is 2.
  const std::vector<std::tuple<int, int, int>> left = {
      {8, 2, 0},     // in the hand of the chair served first, as its first card
      {10, 0, 5},    // in a hand that closes up before the card is dealt to chair 0
      {11, 3, 0},    // in the hand of the chair it is dealt to, later
      {100, 4, 0},   // a row shared with the chair's dealt card: by object
      {101, 4, -1},  // before every other card of its hand
  };
  for (const auto& [i, chair, row] : left) {
    Card(i)->ownerChair = chair;
    Card(i)->state = kCardInHand;
    Card(i)->rowIndex = row;
  }
  // The model: the six cards in turn, each chair's hand gathered as it
  // stands then, in the order of rows and then of objects.
  struct Fields {
    int owner, state, row, count;
  };
  std::vector<Fields> expected;
  for (int i = 0; i < kViewCardCount; ++i)
    expected.push_back({Card(i)->ownerChair, Card(i)->state, Card(i)->rowIndex, Card(i)->rowCount});
  for (int k = 0; k < 6; ++k) {
    const int chair = (2 + k) % 6;
    expected[size_t(6 + k)] = {chair, kCardInHand, 1, expected[size_t(6 + k)].count};
    std::vector<int> hand;
    for (int i = 0; i < kViewCardCount; ++i)
      if (expected[size_t(i)].state == kCardInHand && expected[size_t(i)].owner == chair)
        hand.push_back(i);
    std::stable_sort(hand.begin(), hand.end(),
                     [&](int a, int b) { return expected[size_t(a)].row < expected[size_t(b)].row; });
    for (size_t n = 0; n < hand.size(); ++n) {
      expected[size_t(hand[n])].row = int(n);
      expected[size_t(hand[n])].count = int(hand.size());
    }
  }
  view->DealStep();
  for (int i = 0; i < kViewCardCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Card(i)->ownerChair, expected[size_t(i)].owner);
    EXPECT_EQ(Card(i)->rowIndex, expected[size_t(i)].row);
    EXPECT_EQ(Card(i)->rowCount, expected[size_t(i)].count);
  }
  ExpectAFullRedrawChangesNoCard(view);
}

TEST_F(RoundTest, DealingRoundsAreClampedToAHand) {
  struct Case {
    int32_t rounds;
    int32_t dealt;  // rounds run
  };
  Make();
  for (const Case c : {Case{0, 0}, Case{-1, 0}, Case{60, 49}}) {
    SCOPED_TRACE(c.rounds);
    view->sounds.clear();
    StartBlock block;
    block.b.cardsPerChair = c.rounds;
    Start(block);
    if (c.dealt == 0) {
      EXPECT_EQ(view->DealSounds(), Lines{"Snd_DealOver"}) << "straight to the deal's end";
    }
    t().scene().RunFor(100 * 60 + 50);
    EXPECT_EQ(view->DealRound, c.dealt);
    const Lines sounds = view->DealSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Snd_DealOver"), 1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Snd_DealCard"), (c.dealt + 1) / 2);
  }
  // 49 rounds of six fill the 216 sprites; the own cards come only from the
  // block's 49 hand words.
  EXPECT_EQ(view->CountCards(-1, kCardInHand), 216);
  EXPECT_EQ(view->CountCards(kOwn, kCardInHand), 36);
}

TEST_F(RoundTest, TheDealEndsInTheBuyThreeTributeOrDeclarationPhase) {
  struct Case {
    const char* name;
    uint32_t room;
    int32_t game;
    int32_t acting;
    Lines calls;
    int32_t clock_chair;  // -1: no turn given
    int32_t clock;
    int32_t phase = 0x1 | kPhaseTribute;  // the start block's
  };
  const Case cases[] = {
      // The clock is the buy-three's, at the chair that asks.
      {"buy-three room, own chair acts", 0x10, 2, kOwn, {"SendBuyThree"}, kOwn, 14,
       0x1 | kPhaseBuyThree},
      {"buy-three room, another acts", 0x10, 2, 3, {}, 3, 14, 0x1 | kPhaseBuyThree},
      // The server bought for the chair while the cards were dealt.
      {"buy-three room, the buy-three shown", 0x10, 2, kOwn, {}, -1, 0,
       0x1 | kPhaseBuyThreeShown},
      {"buy-three room, the buy-three over: the 宣点 question", 0x10, 2, kOwn,
       {"ShowDeclareBoard 1"}, kOwn, 15, 0x1 | kPhaseDeclare},
      {"tribute room, second game", 0x20, 2, kOwn, {"SendTribute 2"}, kOwn, 20},
      {"tribute room, another pays", 0x20, 2, 4, {}, 4, 20},
      {"tribute room, no tribute due: the 宣点 question", 0x20, 2, kOwn, {"ShowDeclareBoard 1"},
       kOwn, 15, 0x1 | kPhaseDeclare},
      {"tribute room, the tribute over, the return open", 0x20, 2, kOwn, {}, -1, 0,
       0x1 | kPhaseReturnTribute},
      {"tribute room, first game", 0x20, 1, 4, {"ShowDeclareBoard 1"}, kOwn, 15,
       0x1 | kPhaseDeclare},
      {"plain room", 0, 3, 4, {"ShowDeclareBoard 1"}, kOwn, 15, 0x1 | kPhaseDeclare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(false, c.room);
    StartBlock block;
    block.b.boutCount = c.game;
    block.b.currentChair = c.acting;
    block.b.statusBits = c.phase;
    Start(block);
    state().SetActingChair(c.acting);
    t().scene().RunFor(350);
    EXPECT_TRUE(view->events.empty());
    t().scene().RunFor(1050);
    EXPECT_EQ(view->calls, c.calls);
    if (c.calls == Lines{"SendBuyThree"}) {
      ASSERT_EQ(view->events.size(), 1u);
      EXPECT_EQ(view->events[0].id, kGameEventBuyThree);
    }
    if (c.clock_chair >= 0) {
      EXPECT_EQ(state().GetActingChair(), c.clock_chair);
      // The turn clock runs: one of its seconds has passed.
      EXPECT_EQ(view->Clock->GetValue(), c.clock - 1);
    }
  }
}

// The server answers for robots and for a chair it plays for at once, while
// the deal is still being shown: the deal's end asks no question that is
// already answered or over, and leaves the turn where play put it.
TEST_F(RoundTest, TheDealsEndAsksNoDeclarationAlreadyAnswered) {
  const auto declare = [this](int32_t chair, int32_t over) {
    const DeclareNotice n{chair, 0, over, 0, -1};
    Bytes body(sizeof n);
    std::memcpy(body.data(), &n, sizeof n);
    Notify(kNotifyDeclare, body);
  };
  struct Case {
    const char* name;
    bool play_opens;
  };
  for (const Case c : {Case{"the own chair answered", false}, Case{"play opened", true}}) {
    SCOPED_TRACE(c.name);
    Make();
    StartBlock block;
    block.b.statusBits = 0x1 | kPhaseDeclare;
    Start(block);
    record().state.chairValue = 4;  // the leader
    t().scene().RunFor(150);
    declare(kOwn, 0);
    if (c.play_opens) declare(3, 1);
    t().scene().RunFor(1500);
    for (const std::string& call : view->calls) EXPECT_NE(call, "ShowDeclareBoard 1");
    EXPECT_EQ(view->WaitDeclarePrompt->IsVisible() != 0, !c.play_opens);
    if (c.play_opens) {
      EXPECT_EQ(state().GetActingChair(), 4);
    }
  }
}

// The own chair's answer is its game's: the next game's deal ends with the
// question open again.
TEST_F(RoundTest, TheLastGamesAnswerLeavesTheNextGamesDeclarationOpen) {
  Make();
  StartBlock block;
  block.b.statusBits = 0x1 | kPhaseDeclare;
  Start(block);
  t().scene().RunFor(150);
  const DeclareNotice answer{kOwn, 0, 0, 0, -1};
  Bytes body(sizeof answer);
  std::memcpy(body.data(), &answer, sizeof answer);
  Notify(kNotifyDeclare, body);
  t().scene().RunFor(1500);
  EXPECT_EQ(std::count(view->calls.begin(), view->calls.end(), "ShowDeclareBoard 1"), 0);

  view->calls.clear();
  block.b.boutCount = 2;
  Start(block);
  t().scene().RunFor(1650);
  EXPECT_EQ(std::count(view->calls.begin(), view->calls.end(), "ShowDeclareBoard 1"), 1);
  EXPECT_TRUE(view->WaitDeclarePrompt->IsVisible());
}

// The own chair's tribute taken by the server while the deal shows (it
// plays for the chair): the deal's end does not ask for it again.
TEST_F(RoundTest, TheDealsEndAsksNoTributeAlreadyPaid) {
  Make(false, 0x20);
  StartBlock block;
  block.b.boutCount = 2;
  block.b.currentChair = kOwn;
  block.b.statusBits = 0x1 | kPhaseTribute;
  Start(block);
  t().scene().RunFor(150);
  TributeNotice paid{};
  paid.giver = kOwn;
  paid.nextChair = 4;
  paid.kind = kTributeFall;
  paid.due[3] = 1;
  paid.tributeOver = 1;
  paid.fallCount = 1;
  paid.fallReceiver = 4;
  paid.fallCards[0] = 20;
  Bytes body(sizeof paid);
  std::memcpy(body.data(), &paid, sizeof paid);
  view->OnTribute(body.data(), uint32_t(body.size()));
  t().scene().RunFor(1500);
  for (const std::string& call : view->calls) EXPECT_NE(call, "SendTribute 2");
}

// The last game left 4 seconds on the clock and in a chair's entry; a game
// whose deal ends without a turn handed on (buy-three) starts the clock from
// its own time, and a player coming back is shown what is left of his turn.
TEST_F(RoundTest, NoClockOfTheLastGameCarriesIntoTheNext) {
  Make(false, 0x10);
  view->Clock->SetValue(4);
  record().chairs[3].turnSeconds = 4;
  StartBlock block;
  block.b.boutCount = 2;
  block.b.currentChair = 3;
  block.b.statusBits = 0x1 | kPhaseBuyThree;
  Start(block);
  t().scene().RunFor(1400);  // dealt at 300 ms, one tick since
  // The buy-three's own time (14 s), one second gone.
  EXPECT_EQ(view->Clock->GetValue(), 13);
  view->GameBoardOfChair(3)->SetOffline(1);
  Bytes back(kGameHeaderBytes + 4, 0);
  GameHeader head;
  head.message_id = 19840324;  // a player back online
  head.body_length = 4;
  head.Write(back.data());
  back[kGameHeaderBytes] = 3;
  Notify(kNotifyGameMessage, back);
  EXPECT_EQ(view->Clock->GetValue(), 13);
  t().scene().RunFor(1000);
  EXPECT_EQ(record().chairs[3].turnSeconds, 12) << "the entry keeps what is left";
}

TEST_F(RoundTest, TheCounterGetsTheHandsAfterTheDeal) {
  Make(false, 0, 0x40000);
  ASSERT_NE(view->CardCounterBoard, nullptr);
  Start(StartBlock());
  t().scene().RunFor(350);
  EXPECT_EQ(view->CardCounterBoard->GetUnseenCount(), 216 - 3);
  const int32_t* row = view->CardCounterBoard->GetPlayerRow(view->SeatOfChair(3));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::count(row, row + kCounterRowCards, kUnknownCard), 3)
      << "another chair's unseen cards";
}

TEST_F(RoundTest, SortButtonsShowForAPlayerAndOnlyTheViewButtonForALooker) {
  Make();
  view->ShowSortButtons(1);
  for (CEngineObject* b : std::vector<CEngineObject*>{view->BigCardsButton, view->ValueSortButton,
                                                      view->TypeSortButton, view->AutoPlayButton})
    EXPECT_TRUE(b->IsVisible());
  EXPECT_FALSE(view->SortToggleButton->IsVisible());
  EXPECT_FALSE(view->SmallHintButton->IsVisible());
  view->ShowSortButtons(0);
  EXPECT_FALSE(view->BigCardsButton->IsVisible());
  EXPECT_FALSE(view->ClassButtons[0]->IsVisible());

  Make(/*looker=*/true);
  view->ShowSortButtons(1);
  EXPECT_TRUE(view->AskCardViewButton->IsVisible());
  EXPECT_FALSE(view->BigCardsButton->IsVisible());
  view->ShowSortButtons(0);
  EXPECT_FALSE(view->AskCardViewButton->IsVisible());
}

// ---- the header and redeal lines ------------------------------------------------------------

TEST_F(RoundTest, TheRoundOpensWithItsHeaderOrItsRedealLines) {
  struct Case {
    const char* name;
    int32_t code;
    int32_t chair;
    bool silver;
    Lines lines;
  };
  const Case cases[] = {
      {"score room", 0, -1, false, {"\r\n<size=12>【第1局】基础分：<c=255>50<>分\r\n"}},
      {"silver room", 0, -1, true, {"\r\n<size=12>【第1局】基础银：<c=255>0<>两\r\n"}},
      {"nobody bid, no chair", 1, -1, false, {" <z=tv系统通知> 本轮无人叫分，重新发牌！\r\n"}},
      {"nobody bid",
       1,
       3,
       false,
       {" <z=tv系统通知><c=255> Player3<>不叫\r\n",
        " <z=tv系统通知> 本轮无人叫分，重新发牌！\r\n"}},
      {"revolutions",
       100,
       2,
       false,
       {" <z=tv系统通知><c=255> Player2<>革命！\r\n",
        " <z=tv系统通知> 本轮革命人数超过两人，重新发牌！\r\n"}},
      {"revolutions, chair 6",
       100,
       6,
       false,
       {" <z=tv系统通知> 本轮革命人数超过两人，重新发牌！\r\n"}},
  };
  Make();
  for (const Case& c : cases) {
    t().app().GetRoomInfo().roomFlags = c.silver ? int32_t(kRoomFlagSilver) : 0;
    StartBlock block;
    block.b.turnUsedSeconds = c.code;
    block.b.zero86 = c.chair;
    Start(block);
    EXPECT_EQ(TakeLines(), c.lines) << c.name;
    EXPECT_NE(view->DealAction, 0u) << c.name << ": the deal still starts";
  }
}

// ---- plays ----------------------------------------------------------------------------------

TEST_F(RoundTest, APlayLiesBeforeThePlayerLargestFirst) {
  Make();
  GiveCards(3, {5, 60, 7}, 0);
  Notify(kNotifyPlay, Play(3, 4, {5, 60}));
  CCardSprite* high = Card(1);
  CCardSprite* low = Card(0);
  EXPECT_EQ(high->state, kCardPlayed);
  EXPECT_EQ(high->rowIndex, 0);
  EXPECT_EQ(high->count, 2) << "the count on the first card";
  EXPECT_EQ(low->rowIndex, 1);
  EXPECT_EQ(low->count, 0);
  EXPECT_EQ(Card(2)->state, kCardInHand);
  EXPECT_EQ(record().state.lastPlayChair, 3);
  EXPECT_EQ(record().state.lastPlay[3], 2) << "the play's card count";
  EXPECT_EQ(record().state.lastPlay[4], 60);
  EXPECT_EQ(view->LastPlay[3], 3);
  EXPECT_EQ(state().GetActingChair(), 4);
  EXPECT_EQ(view->calls, Lines{"UpdateTurnPrompt"});
}

// A revolutionary's cards are not shown (state 3) from its 革命 on, yet its
// plays lie on the table before it like any other: the played cards, and
// only those, leave the hidden hand.
TEST_F(RoundTest, ARevolutionarysPlayLiesOnTheTable) {
  Make();
  GiveCards(3, {5, 60, 7}, 0);
  view->RevoltFlags[3] = 1;
  for (int i = 0; i < 3; ++i) Card(i)->state = kCardNotShown;
  Notify(kNotifyPlay, Play(3, 4, {5, 60}));
  EXPECT_EQ(Card(0)->state, kCardPlayed);
  EXPECT_EQ(Card(1)->state, kCardPlayed);
  EXPECT_EQ(Card(1)->rowIndex, 0) << "largest first";
  EXPECT_EQ(Card(2)->state, kCardNotShown) << "the rest stays hidden";
  // Another chair's hidden cards are not taken for a play.
  GiveCards(5, {9}, 10);
  Card(10)->state = kCardNotShown;
  Notify(kNotifyPlay, Play(5, 0, {9}));
  EXPECT_EQ(Card(10)->state, kCardNotShown);
}

TEST_F(RoundTest, FinishCodesNameTheChairAndThePlace) {
  struct Case {
    int32_t code;
    int32_t finisher;
    int32_t place;
    const char* line;
  };
  const Case cases[] = {
      {3, 3, 3, "【走科】玩家<c=16711680>Player3<c=0>走三科!\r\n"},
      {205, 1, 5, "【憋三】<c=16711680>Player1<c=0>被憋三,获得二落!\r\n"},
      {7, 3, 7, "【走科】玩家<c=16711680>Player3<c=0>走!\r\n"},
      {2004, 1, 4, "【烧牌失败】<c=16711680>Player1<c=0>烧牌失败,获得四科!\r\n"},
  };
  Make();
  for (const Case& c : cases) {
    view->BurnChair = c.finisher;
    Notify(kNotifyPlay, Play(3, 4, {}, {{6, c.code}}));
    EXPECT_EQ(TakeLines(), Lines{c.line}) << c.code;
    EXPECT_EQ(view->FinishRank[c.finisher], c.place) << c.code;
    EXPECT_EQ(view->BurnChair, -1) << c.code;
  }
}

TEST_F(RoundTest, ABurnIsAnsweredOnceAndTheScrambleAnnouncedOnce) {
  Make();
  view->BurnChair = 2;
  record().state.lastPlayChair = 2;
  Notify(kNotifyPlay, Play(3, 4, {}, {{11, 100}}));
  EXPECT_EQ(TakeLines(),
            (Lines{"【解烧】<c=16711680>Player2<c=0>解烧\r\n", "【四户乱缠】开始四户乱缠!\r\n"}));
  EXPECT_EQ(view->BurnChair, -1);
  record().state.lastPlayChair = 2;
  Notify(kNotifyPlay, Play(3, 4, {}, {{11, 100}}));
  EXPECT_EQ(TakeLines(), Lines{});

  // The burner's own play, a play on another's, or no next turn answer nothing.
  view->BurnChair = 2;
  for (const Bytes& play : {Play(2, 4, {}), Play(3, -1, {})}) {
    record().state.lastPlayChair = 2;
    Notify(kNotifyPlay, play);
    EXPECT_EQ(TakeLines(), Lines{});
  }
  EXPECT_EQ(view->BurnChair, 2);
}

TEST_F(RoundTest, ARoundEndingPlayHandsTheTurnOnAfterASecond) {
  Make();
  Notify(kNotifyPlay, Play(3, 4, {}, {{8, 100}}));
  t().scene().RunFor(990);
  EXPECT_TRUE(view->events.empty());
  t().scene().RunFor(30);
  ASSERT_EQ(view->events.size(), 1u);
  EXPECT_EQ(view->events[0].id, kGameEventNextTurn);
  EXPECT_EQ(int32_t(view->events[0].p1), 4);
  EXPECT_EQ(int32_t(view->events[0].p2), 19);
}

TEST_F(RoundTest, ABurnablePlayOpensTheBurnQuestion) {
  Make();
  Notify(kNotifyPlay, Play(3, 5, {}, {{10, 100}}));
  EXPECT_EQ(state().GetPhaseFlags(), 0x800001);
  EXPECT_EQ(state().GetActingChair(), 5);
  EXPECT_EQ(view->Clock->GetValue(), 0) << "the burn time of an empty record";
}

TEST_F(RoundTest, ABombRaisesTheChairsBadge) {
  Make();
  Notify(kNotifyPlay, Play(3, 4, {}, {{12, 0x1000}}));
  Notify(kNotifyPlay, Play(3, 4, {}, {{12, 0x800000}}));
  Notify(kNotifyPlay, Play(3, 4, {}, {{12, 4}}));
  EXPECT_EQ(record().chairs[3].bombs, 2);
  EXPECT_EQ(record().state.bombCount, 2);
  auto* board = view->GameBoardOfChair(3);
  ASSERT_NE(board->bombBadge, nullptr);
  EXPECT_TRUE(board->bombBadge->IsVisible());
}

TEST_F(RoundTest, OpenPointNeedsTheBuyThreeRoom) {
  Make();
  Notify(kNotifyPlay, Play(3, 4, {}, {{9, 100}}));
  EXPECT_EQ(TakeLines(), Lines{});
  t().app().GetRoomInfo().roomFlags = 0x10;
  Notify(kNotifyPlay, Play(3, 4, {}, {{9, 100}}));
  EXPECT_EQ(TakeLines(), Lines{"【开点】玩家<c=16711680>Player3<c=0>开点!\r\n"});
  EXPECT_EQ(view->OpenPoint[3], 1);
  EXPECT_TRUE(view->GameBoardOfChair(3)->kaiMark->IsVisible());
}

// ---- passes ---------------------------------------------------------------------------------

TEST_F(RoundTest, PassesMarkTheBoardWithOrWithoutTheirSound) {
  Make();
  Notify(kNotifyPass, Pass(3, 4));
  Notify(kNotifyPass, Pass(4, 5, {{10, 1}}));
  EXPECT_EQ(view->sounds, (Lines{"Snd_Pass", "giveup"}));
  EXPECT_TRUE(view->GameBoardOfChair(3)->passMark->IsVisible());
  EXPECT_TRUE(view->GameBoardOfChair(4)->giveUpMark->IsVisible());

  view->sounds.clear();
  t().app().settings.RejectPassSound = 1;
  Notify(kNotifyPass, Pass(5, 0));
  EXPECT_TRUE(view->sounds.empty());
  EXPECT_TRUE(view->GameBoardOfChair(5)->passMark->IsVisible()) << "silent, still marked";
  EXPECT_EQ(state().GetActingChair(), 0);
}

TEST_F(RoundTest, ARoundEndingPassFreesTheLeadAndItsEvents) {
  Make();
  record().state.lastPlayChair = 3;
  view->BurnChair = 3;
  Notify(kNotifyPass, Pass(2, kOwn, {{5, 1}, {11, 1}, {12, 100}, {13, 100}}));
  EXPECT_EQ(record().state.lastPlayChair, -1);
  EXPECT_EQ(TakeLines(), (Lines{"【开点】玩家<c=16711680>Player1<c=0>开点!\r\n",
                                "【解烧】<c=16711680>Player2<c=0>解烧!\r\n"}));
  EXPECT_EQ(view->OpenPoint[kOwn], 1);
  EXPECT_EQ(view->BurnChair, -1);
  EXPECT_EQ(view->MustLead, 1);
  EXPECT_EQ(state().GetActingChair(), kOwn);

  Notify(kNotifyPass, Pass(2, 3, {{11, 1}}));
  EXPECT_EQ(view->MustLead, 0) << "another chair must lead";
}

}  // namespace game_round_test
