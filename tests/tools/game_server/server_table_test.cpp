// The table's flow driven directly, a robot step at a time: the tribute and
// its return made by clients, and a burn offer taken up.
#include <gtest/gtest.h>

#include <cstring>

#include "rules/card_codes.h"
#include "tools/game_server/server_table.h"

namespace gs = game_server;

namespace server_table_test {

struct Recorder : gs::ITableSink {
  void Broadcast(uint32_t id, const gs::Bytes& body, int) override { notices.push_back({id, body}); }
  void RoundStarted() override { notices.push_back({gs::kNoticeRoundStart, {}}); }
  std::vector<gs::Notice> notices;
};

gs::Bytes Body(std::vector<int32_t> words, size_t bytes) {
  gs::Bytes b(bytes, 0);
  for (size_t i = 0; i < words.size(); ++i) gs::SetBodyWord(b, i, words[i]);
  return b;
}

class ServerTableTest : public ::testing::Test {
 protected:
  void Make(uint32_t seed, uint32_t flags) {
    gs::TableOptions options;
    options.seed = seed;
    options.roomFlags = flags;
    options.robotDelayMs = 1;
    table = std::make_unique<gs::CServerTable>(gs::DefaultTableDescription(), options, &sink);
    table->SetClient(0, true);
  }
  void Ready() {
    std::string why;
    ASSERT_EQ(table->OnReady(0, why), gs::kDone) << why;
  }
  // One robot action; false when no robot acts.
  bool Step() { return table->Tick(now += 1) >= 0; }
  void PlayOut() {
    for (int i = 0; i < 20000 && table->Running(); ++i)
      if (!Step()) {
        // Chair 0 is a client: the server acts for it as on its clock stop.
        std::string why;
        gs::Bytes reply;
        table->OnGameMessage(0, gs::kMsgAutoPlayOn, Body({0}, 4).data(), 4, &reply, why);
      }
    ASSERT_FALSE(table->Running());
  }

  Recorder sink;
  std::unique_ptr<gs::CServerTable> table;
  uint32_t now = 0;
};

TEST_F(ServerTableTest, ClientsPayAndReturnTheTribute) {
  Make(21, 0x20);
  Ready();
  PlayOut();
  const gs::GameSummary first = table->Results().at(0);
  int giver = -1, receiver = -1;
  for (int c = 0; c < 6; ++c) {
    if (first.places[c] == 6) giver = c;
    if (first.places[c] == 1) receiver = c;
  }
  ASSERT_GE(giver, 0);
  ASSERT_GE(receiver, 0);
  table->SetClient(giver, true);
  table->SetClient(receiver, true);
  std::string why;
  gs::Bytes reply;
  table->OnGameMessage(0, gs::kMsgAutoPlayOff, Body({0}, 4).data(), 4, &reply, why);
  for (int c : {0, giver, receiver}) {
    if (table->Running()) break;  // the giver or the receiver is chair 0
    ASSERT_EQ(table->OnReady(c, why), gs::kDone) << why;
  }
  ASSERT_TRUE(table->Running());
  EXPECT_EQ(table->Words().phaseFlags, gs::kPhaseRunning | gs::kPhaseTribute);
  EXPECT_EQ(table->Words().actingChair, giver);
  EXPECT_FALSE(Step());  // the robots wait for the giver

  // The receiver cannot pay; the giver pays whatever kind it names.
  const gs::Bytes request = Body({receiver, 0, 2}, 192);
  EXPECT_EQ(table->OnGameMessage(receiver, gs::kMsgTribute, request.data(), 192, &reply, why),
            gs::kRefused);
  const gs::Bytes pay = Body({giver, 0, 2}, 192);
  ASSERT_EQ(table->OnGameMessage(giver, gs::kMsgTribute, pay.data(), 192, &reply, why), gs::kDone)
      << why;
  ASSERT_EQ(reply.size(), 20u + 192u);
  EXPECT_EQ(gs::BodyWord(reply, 2), int32_t(gs::kMsgTribute));
  const int32_t paid = gs::BodyWord(reply, 5 + 45);
  CCardRulesTable& rules = table->Rules();
  int held[1] = {paid};
  EXPECT_TRUE(rules.ChairHoldsCards(receiver, held, 1));
  EXPECT_EQ(rules.GetChairCardCount(receiver), 37);
  EXPECT_EQ(table->Words().phaseFlags, gs::kPhaseRunning | gs::kPhaseReturn);
  const gs::Bytes record = table->RecordFor(receiver, false);
  EXPECT_EQ(gs::BodyWord(record, 0x24E0 / 4), 1);
  EXPECT_EQ(gs::BodyWord(record, 0x221C / 4), gs::kReturnFall);

  // The return: one card, not a two or a joker, to the giver.
  int hand[64];
  std::fill(hand, hand + 64, -1);
  const int n = rules.GetChairCards(receiver, hand);
  int wild = -1, plain = -1;
  for (int i = 0; i < n; ++i) (rules.IsWildCard(hand[i]) ? wild : plain) = hand[i];
  const auto give = [&](int card, int to) {
    const gs::Bytes b = Body({receiver, card, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, to}, 92);
    return table->OnGameMessage(receiver, gs::kMsgReturnTribute, b.data(), 92, &reply, why);
  };
  if (wild >= 0) {
    EXPECT_EQ(give(wild, giver), gs::kRefused);
  }
  EXPECT_EQ(give(plain, receiver), gs::kRefused);
  ASSERT_EQ(give(plain, giver), gs::kDone) << why;
  EXPECT_EQ(gs::BodyWord(reply, 5 + 1), plain);
  EXPECT_EQ(gs::BodyWord(reply, 5 + 22), 1);  // no return remains
  EXPECT_EQ(rules.GetChairCardCount(receiver), 36);
  EXPECT_EQ(rules.GetChairCardCount(giver), 36);
  EXPECT_EQ(table->Words().phaseFlags, gs::kPhaseRunning | gs::kPhaseDeclare);
}

// The buy-three's first buyer is its acting chair (the chair whose clock
// runs): its connected client asks for the deals by itself once its cards
// are dealt, in auto-play too; the server waits for that ask for the phase's
// time and only then asks for it.  The chair takes part in the deals.
TEST_F(ServerTableTest, TheFirstBuyerAsksForTheBuyThreeDeals) {
  for (bool clientAsks : {true, false}) {
    SCOPED_TRACE(clientAsks ? "the client asks" : "the client stays silent");
    sink.notices.clear();
    Make(4, 0x10);
    std::string why;
    gs::Bytes reply;
    for (int c = 1; c < 6; ++c) table->SetClient(c, true);
    for (int c = 0; c < 6; ++c)
      table->OnGameMessage(c, gs::kMsgAutoPlayOn, Body({c}, 4).data(), 4, &reply, why);
    for (int c = 0; c < 6; ++c) ASSERT_EQ(table->OnReady(c, why), gs::kDone) << why;
    ASSERT_TRUE(table->Running());
    const int buyer = table->Words().actingChair;
    ASSERT_EQ(table->Words().phaseFlags, gs::kPhaseRunning | gs::kPhaseBuyThree);
    EXPECT_FALSE(Step()) << "the server waits for the buyer's client";
    const int other = (buyer + 1) % 6;
    EXPECT_EQ(table->OnGameMessage(other, gs::kMsgBuyThree, Body({other}, 4).data(), 4, &reply,
                                   why),
              gs::kRefused)
        << "only the acting chair asks";
    if (clientAsks) {
      const gs::Bytes ask = Body({buyer}, 4);
      EXPECT_EQ(table->OnGameMessage(buyer, gs::kMsgBuyThree, ask.data(), 4, &reply, why),
                gs::kDone)
          << why;
    } else {
      table->Tick(now += uint32_t(table->Words().tributeSeconds) * 1000u);
    }
    EXPECT_EQ(table->Words().phaseFlags, gs::kPhaseRunning | gs::kPhaseBuyThreeShown);
    // The notice's first deal is the acting chair's.
    const gs::Notice* deals = nullptr;
    for (const gs::Notice& n : sink.notices)
      if (n.id == gs::kMsgBuyThree) deals = &n;
    ASSERT_NE(deals, nullptr);
    EXPECT_EQ(gs::BodyWord(deals->body, 0), 1);
    EXPECT_EQ(gs::BodyWord(deals->body, 1), buyer);
  }
}

// Hands where every chair holds two threes or more: nobody buys or asks, so
// the round is skipped and no chair is named for it.
TEST_F(ServerTableTest, ADealWithoutABuyHasNoBuyThreeRound) {
  gs::TableOptions options;
  options.seed = 4;
  options.roomFlags = 0x10;
  options.afterDeal = [](CCardRulesTable& rules, int) {
    // The sixteen threes: two each to chairs 0 to 3, four each to 4 and 5,
    // each swapped against a card of the taker's that is no three.
    const int wanted[6] = {2, 2, 2, 2, 4, 4};
    int next = 0;
    for (int c = 0; c < 6; ++c) {
      for (int k = 0; k < wanted[c]; ++k, ++next) {
        const int code = (next / 4) * 54 + (next % 4) * 13 + 1;
        const int holder = rules.FindCardEntry(code)->chair;
        if (holder == c) continue;
        int hand[64];
        const int n = rules.GetChairCards(c, hand);
        int spare = -1;
        for (int i = 0; i < n && spare < 0; ++i)
          if (GetCardRank(hand[i]) != 2) spare = hand[i];
        ASSERT_GE(spare, 0);
        ASSERT_EQ(rules.MoveCard(code, holder, c), 1);
        ASSERT_EQ(rules.MoveCard(spare, c, holder), 1);
      }
    }
  };
  table = std::make_unique<gs::CServerTable>(gs::DefaultTableDescription(), options, &sink);
  table->SetClient(0, true);
  Ready();
  ASSERT_TRUE(table->Running());
  EXPECT_EQ(table->Words().phaseFlags, gs::kPhaseRunning | gs::kPhaseDeclare);
  for (const gs::Notice& n : sink.notices) EXPECT_NE(n.id, gs::kMsgBuyThree);
}

TEST_F(ServerTableTest, ABurnMakesTheBurnerPlayNext) {
  // Six clients; the hands are set so that a lone small joker can be
  // answered: the chair two turns on holds a big joker and one rank.
  Make(2, 0);
  std::string why;
  gs::Bytes reply;
  for (int c = 0; c < 6; ++c) table->SetClient(c, true);
  for (int c = 0; c < 6; ++c) ASSERT_EQ(table->OnReady(c, why), gs::kDone) << why;
  for (int c = 0; c < 6; ++c) {
    const gs::Bytes no = Body({c, 0}, 8);
    ASSERT_EQ(table->OnGameMessage(c, gs::kMsgDeclare, no.data(), 8, &reply, why), gs::kDone);
  }
  CCardRulesTable& rules = table->Rules();
  const int a = rules.GetCurrentChair();
  ASSERT_EQ(table->Words().phaseFlags, gs::kPhaseRunning | gs::kPhasePlay);
  int tested[4];
  rules.GetAnswerChairs(a, tested);
  const int b = tested[0];
  const auto holder = [&](int code) { return rules.FindCardEntry(code)->chair; };
  const auto give = [&](int code, int to) {
    if (holder(code) != to) {
      ASSERT_EQ(rules.MoveCard(code, holder(code), to), 1);
    }
  };
  give(52, a);   // a small joker
  give(53, b);   // a big joker
  int hand[64];
  std::fill(hand, hand + 64, -1);
  const int n = rules.GetChairCards(b, hand);
  int keep = -1;
  for (int i = 0; i < n && keep < 0; ++i)
    if (!rules.IsWildCard(hand[i])) keep = GetCardRank(hand[i]);
  for (int i = 0; i < n; ++i)
    if (hand[i] != 53 && GetCardRank(hand[i]) != keep) give(hand[i], a);

  // Out of turn, the lone small joker is refused; in turn it opens the offer.
  const auto playOne = [&](int chair, int card) {
    const gs::Bytes p = Body({0, 0, 0, chair, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, card}, 68);
    return table->OnPlay(chair, p.data(), p.size(), why);
  };
  EXPECT_EQ(playOne(b, 53), gs::kRefused);
  sink.notices.clear();
  ASSERT_EQ(playOne(a, 52), gs::kDone) << why;
  ASSERT_EQ(sink.notices.size(), 2u);
  EXPECT_EQ(gs::BodyWord(sink.notices[0].body, 10), 100);
  ASSERT_EQ(sink.notices[1].id, gs::kMsgBurnAsk);
  EXPECT_EQ(gs::BodyWord(sink.notices[1].body, b), 1);
  EXPECT_EQ(gs::BodyWord(sink.notices[1].body, 6), a);
  EXPECT_EQ(table->Words().phaseFlags, gs::kPhaseRunning | gs::kPhaseBurn);
  EXPECT_EQ(gs::BodyWord(table->RecordFor(b, false), 0x250C / 4 + b), 1);

  // The player of the play at stake is never asked; the marked chair burns.
  const gs::Bytes mine = Body({a, 1, a}, 12);
  EXPECT_EQ(table->OnGameMessage(a, gs::kMsgBurn, mine.data(), 12, &reply, why), gs::kRefused);
  const gs::Bytes burn = Body({b, 1, a}, 12);
  ASSERT_EQ(table->OnGameMessage(b, gs::kMsgBurn, burn.data(), 12, &reply, why), gs::kDone) << why;
  const gs::Notice& notice = sink.notices.back();
  ASSERT_EQ(notice.id, gs::kMsgBurn);
  EXPECT_EQ(gs::BodyWord(notice.body, 1), 1);
  EXPECT_EQ(gs::BodyWord(notice.body, 7), b);
  EXPECT_EQ(rules.GetCurrentChair(), b);
  EXPECT_EQ(table->Words().phaseFlags, 0x101);
  EXPECT_EQ(table->OnGameMessage(b, gs::kMsgBurn, burn.data(), 12, &reply, why), gs::kRefused);
  // The burner answers the joker with its big joker.
  EXPECT_EQ(playOne(b, 53), gs::kDone) << why;
}

TEST_F(ServerTableTest, AFullRecordCountsTheOpenQuestionsSeconds) {
  Make(3, 0);
  Ready();
  while (Step()) {
  }
  // The robots have answered the 宣点 question; chair 0 has not.
  ASSERT_EQ(table->Words().phaseFlags, gs::kPhaseRunning | gs::kPhaseDeclare);
  constexpr size_t kElapsed = 85;
  const int32_t limit = table->Words().declareSeconds;
  table->Tick(now += 7000);
  EXPECT_EQ(gs::BodyWord(table->RecordFor(0, false), kElapsed), 7);
  EXPECT_EQ(gs::BodyWord(table->RecordFor(3, true), kElapsed), 7);
  table->Tick(now += 60000);
  EXPECT_EQ(gs::BodyWord(table->RecordFor(0, false), kElapsed), limit);
  // A start block carries no seconds.
  EXPECT_EQ(gs::BodyWord(table->StartBlockFor(0, false), kElapsed), 0);
}

}  // namespace server_table_test
