/*
 * Tests the table's rules object around the play itself: declaring, dealing, card ownership,
 * checking and recording plays, and the records copied out for chairs and onlookers. Most tests
 * build a CCardRulesTable, fill its deck with DealInOrder so that a card's code tells its holder,
 * then set status and turn by hand before calling the method under test. Status 0x101 is the play
 * phase, and plays are refused outside it. Time comes from a ManualClock where turn seconds
 * matter, so the expected seconds are exact. FrameworkRules runs the base class alone, to show
 * where this game's declaration rules differ from it.
 */
#include "rules/card_rules_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <vector>

#include "platform/folders.h"
#include "platform/manual_clock.h"
#include "tests/rules/alloc_counter.h"
#include "tests/support/test_folders.h"

namespace card_rules_table_test {

// A framework rules object built with this game's values.
struct FrameworkRules : CCardGameRules {
  // Gives the base class's own Declare something to run on, apart from the stricter one of
  // CCardRulesTable: here a value of 4 and a second declaration by the same chair are accepted,
  // there both are refused.
  FrameworkRules()
      : CCardGameRules(-1, -1, 1, 6, 0x100000, 0, 3, 216, 4, 49, 0, 16, 13, 0, nullptr, 30, 4, 2,
                       3, 0, 1, CardFuncRankOfCode, CardFuncSuitOfCode, CardFuncFaceOfCode,
                       CardFuncScoreOfCode, CardFuncOrderOfCode, CardFuncOrderOfRank) {}
};

// Deck in code order, dealt round the table from chair 0: chair c holds the
// codes c, c + 6, c + 12, ...
void DealInOrder(CCardRulesTable& t) {
  // ASSERT_EQ in a helper leaves only the helper, so after a failed deal the calling test still
  // goes on with a half-dealt table.
  TableStateArea* s = t.GetStateArea();
  for (int i = 0; i < 216; ++i)
    s->cards[i] = CardEntry{i, GetCardRank(i), GetCardSuit(i), GetCardFace(i), 0, -1, i, 0};
  // Dealing goes on from dealPosition, so it must be back at 0 for the first card to be code 0.
  s->dealPosition = 0;
  for (int round = 0; round < 36; ++round)
    for (int c = 0; c < 6; ++c) ASSERT_EQ(t.DealOneCard(c), round * 6 + c);
}

// A play record as the client builds it: the first reading of the cards.
PlayRecord Play(int chair, std::initializer_list<int> codes) {
  // The reading is made by a separate table, so the one under test is not touched. If the cards
  // have no reading, the combination stays zeroed apart from its cards and count. The codes must
  // not outnumber kComboCards.
  PlayRecord p;
  std::memset(&p, 0, sizeof p);
  p.chair = chair;
  int cards[kComboCards];
  std::fill(std::begin(cards), std::end(cards), -1);
  int n = 0;
  for (int c : codes) cards[n++] = c;
  CCardRulesTable reader;
  CardCombinationList list;
  ClearCombinationList(&list);
  if (reader.AnalysePlay(chair, cards, n, &list, 0x81767)) p.combo = list.entries[0];
  // The cards are written over the reading's own list, so the record names them in the order
  // given, with -1 in the unused places.
  std::copy(std::begin(cards), std::end(cards), std::begin(p.combo.cards));
  p.combo.count = n;
  return p;
}

TEST(CardGameRules, ChairTwoBefore) {
  FrameworkRules f;
  EXPECT_EQ(f.GetChairTwoBefore(2), 0);
  // Counting back from chair 0 wraps round the six chairs: 0 - 2 + 6 = 4.
  EXPECT_EQ(f.GetChairTwoBefore(0), 4);
}

// Runs the base class's round. It ends (done 1) as soon as a value of 3 or more is declared, or
// once all six chairs have spoken; the highest value becomes the bid and its chair the lead. The
// first case has chair 2 declare while the turn is at chair 0, so the base class does not insist
// on the turn.
TEST(Declarations, FrameworkRound) {
  struct Step {
    int chair, pass, value;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int bid, lead, done;
  };
  const Case cases[] = {
      {"the highest value ends the round at once", {{2, 0, 3}}, 3, 2, 1},
      {"every chair declared: the later of equal values leads",
       {{0, 0, 1}, {1, 1, 0}, {2, 0, 2}, {3, 1, 0}, {4, 0, 2}, {5, 1, 0}}, 2, 4, 1},
      {"every chair passed: the default multiplier",
       {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}}, 1, -2, 1},
      {"the framework records a chair twice and a value of 4", {{1, 0, 1}, {1, 0, 4}}, 4, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameworkRules f;
    // No chair has the number -2, so finding it again after six passes proves that nobody was
    // given the lead.
    f.leadChair = -2;
    f.StartTurn(0, 20);
    // Starts at a value no step expects, so a Declare that fails to write its result is noticed.
    int done = -1;
    for (const Step& s : c.steps) ASSERT_TRUE(f.Declare(DeclareRecord{s.chair, s.pass, s.value}, &done));
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(f.bid, c.bid);
    EXPECT_EQ(f.leadChair, c.lead);
  }

  FrameworkRules open;
  open.StartTurn(3, 20);
  int done = -1;
  ASSERT_TRUE(open.Declare(DeclareRecord{3, 0, 1}, &done));
  // 0 means the round is still open, and only then does the turn move on.
  EXPECT_EQ(done, 0);
  EXPECT_EQ(open.GetCurrentChair(), 2) << "the turn moves to the previous chair";

  // The list has 32 places; the 33rd declaration is refused.
  FrameworkRules full;
  full.options = 0;  // never ends by every chair declaring
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(full.Declare(DeclareRecord{i % 6, 1, 0}, &done));
  EXPECT_FALSE(full.Declare(DeclareRecord{0, 1, 0}, &done));
  EXPECT_EQ(full.declarationCount, 32);
  EXPECT_FALSE(full.Declare(DeclareRecord{6, 1, 0}, &done));
}

// This game's own round is stricter than the framework's: values outside 1 to 3, chairs below 0
// and a second declaration by one chair are refused. Its result has a third outcome, 2, for six
// passes.
TEST(Declarations, ThisGamesRound) {
  plat::ManualClock clock;
  CCardRulesTable t;
  t.StartTurn(0, 20);
  int done = -1;
  EXPECT_FALSE(t.Declare(DeclareRecord{0, 0, 4}, &done)) << "values run 1..3";
  EXPECT_FALSE(t.Declare(DeclareRecord{0, 0, 0}, &done));
  EXPECT_FALSE(t.Declare(DeclareRecord{-1, 1, 0}, &done));
  ASSERT_TRUE(t.Declare(DeclareRecord{0, 0, 2}, &done));
  EXPECT_EQ(done, 0);
  EXPECT_EQ(t.bid, 2) << "an open round raises the multiplier";
  EXPECT_EQ(t.GetCurrentChair(), 5);
  // 20 seconds become (20 + 1) * 1000 = 21000 milliseconds.
  EXPECT_EQ(t.turnTime, 21000) << "the turn comes with the operate time";
  EXPECT_FALSE(t.Declare(DeclareRecord{0, 1, 0}, &done)) << "one declaration a chair";

  CCardRulesTable passAll;
  passAll.bid = 2;
  for (int c = 0; c < 6; ++c) ASSERT_TRUE(passAll.Declare(DeclareRecord{c, 1, 0}, &done));
  EXPECT_EQ(done, 2);
  // The framework's round would put 1 here; this one leaves the earlier 2 in place.
  EXPECT_EQ(passAll.bid, 2) << "kept when every chair passed";

  CCardRulesTable atOnce;
  ASSERT_TRUE(atOnce.Declare(DeclareRecord{4, 0, 3}, &done));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(atOnce.leadChair, 4);
}

// Covers construction and the calls that find no deck. FindCardEntry must answer nullptr without
// making the table record, since making it would be counted as an allocation. Play builds a
// further table of its own, which is counted too.
TEST(CardRulesTable, ConstructionAndSearchStateAllocateNothing) {
  const uint64_t n = test::AllocationsDuring([] {
    CCardRulesTable t;
    EXPECT_EQ(t.GetMainRank(), 1);
    EXPECT_FALSE(t.CheckPlay(Play(0, {6})));
    EXPECT_EQ(t.FindCardEntry(5), nullptr);
    FrameworkRules f;
  });
  EXPECT_EQ(n, 0u);
}

TEST(CardRulesTable, FullPlayChecksAllocateNothing) {
  plat::ManualClock clock;
  CCardRulesTable t;
  DealInOrder(t);  // the record is made here, before counting
  t.AssignStatus(0x101);
  t.StartTurn(4, 20);
  t.RecordPlay(Play(4, {10, 52}));
  t.StartTurn(3, 20);
  // The plays are built before counting starts, so only the two CheckPlay calls are measured.
  // Codes 51 and 105 both leave remainder 3 when divided by 6, so chair 3 holds them.
  const PlayRecord aces = Play(3, {51, 105});
  const PlayRecord low = Play(3, {3});
  // Both start at the wrong answer, so the test also fails if the counted block never runs. The
  // results are checked outside it, to keep the test library's own work out of the count.
  bool accepted = false, refused = true;
  const uint64_t n = test::AllocationsDuring([&] {
    accepted = t.CheckPlay(aces);
    refused = t.CheckPlay(low);
  });
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(accepted);
  EXPECT_FALSE(refused);
}

TEST(CardRulesTable, RecordAccessorsAndResets) {
  CCardRulesTable t;
  EXPECT_EQ(t.GetChairRecord(6), nullptr);
  EXPECT_EQ(t.GetChairRecord(-1), nullptr);
  // The pointer is used again after both resets, so they must clear the record in place and not
  // replace it.
  TableRecord* r = t.GetTableRecord();
  EXPECT_EQ(t.GetStateArea(), &r->state);
  EXPECT_EQ(t.GetChairRecord(5), &r->chairs[5]);
  EXPECT_EQ(r->chairs[3].turnSeconds, 20);
  EXPECT_EQ(r->chairs[3].operateTime, 20);
  EXPECT_EQ(r->state.lastPlayChair, -1);

  t.SetMainRank(5);
  r->chairs[1].turnSeconds = 30;
  t.scoreHistory[0][0] = 7;
  t.scoreTotals[0] = 7;
  t.ResetGame();
  EXPECT_EQ(t.GetMainRank(), 1);
  EXPECT_EQ(r->chairs[1].turnSeconds, 30) << "a new game keeps the turn seconds";
  EXPECT_EQ(t.scoreHistory[0][0], 7) << "and the score history";
  EXPECT_EQ(t.scoreTotals[0], 7);
  // The full reset goes further than the game reset: it also brings back the turn seconds and
  // clears the score history and totals.
  t.Reset(1);
  EXPECT_EQ(r->chairs[1].turnSeconds, 20);
  EXPECT_EQ(t.scoreHistory[0][0], 0);
  EXPECT_EQ(t.scoreTotals[0], 0);
}

TEST(CardRulesTable, CardEntries) {
  CCardRulesTable t;
  DealInOrder(t);
  EXPECT_EQ(t.GetStateArea()->dealPosition, 216);
  EXPECT_EQ(t.DealOneCard(0), -1) << "the deck is dealt";
  EXPECT_TRUE(t.CheckDeck());
  for (int c = 0; c < 6; ++c) EXPECT_EQ(t.GetChairCardCount(c), 36);

  int cards[64];
  ASSERT_EQ(t.GetChairCards(2, cards), 36);
  EXPECT_EQ(cards[0], 2);
  // The last of 36 rounds gives chair 2 the code 35 * 6 + 2 = 212.
  EXPECT_EQ(cards[35], 212);

  // The -1 in the middle is an empty place: it is skipped and does not end the list.
  const int held[] = {2, 8, -1, 14};
  EXPECT_TRUE(t.ChairHoldsCards(2, held, 4));
  const int twice[] = {2, 2};
  EXPECT_FALSE(t.ChairHoldsCards(2, twice, 2)) << "one card named twice";
  const int other[] = {2, 3};
  EXPECT_FALSE(t.ChairHoldsCards(2, other, 2));
  const int outside[] = {216};
  EXPECT_FALSE(t.ChairHoldsCards(2, outside, 1));
  EXPECT_TRUE(t.ChairHoldsCards(2, held, 0));
  EXPECT_FALSE(t.ChairHoldsCards(6, held, 1));

  // The two failures differ: 0 for a card the giving chair does not hold, -1 for a code outside
  // the deck. Neither moves anything.
  EXPECT_EQ(t.MoveCard(3, 2, 4), 0) << "chair 2 does not hold code 3";
  EXPECT_EQ(t.MoveCard(300, 2, 4), -1);
  EXPECT_EQ(t.GetChairCardCount(2), 36);
  const int rank = GetCardRank(2);
  // Read before the move, because the rank counts must follow the card: one less for the giver and
  // one more for the receiver.
  const int from = t.chairHistograms[2][rank], to = t.chairHistograms[4][rank];
  EXPECT_EQ(t.MoveCard(2, 2, 4), 1);
  EXPECT_EQ(t.GetChairCardCount(2), 35);
  EXPECT_EQ(t.GetChairCardCount(4), 37);
  EXPECT_EQ(t.chairHistograms[2][rank], from - 1);
  EXPECT_EQ(t.chairHistograms[4][rank], to + 1);
  EXPECT_EQ(t.FindCardEntry(2)->chair, 4);

  // More than 49 held cards: the list stops at 49.
  for (int code = 0; code < 216; code += 6) t.MoveCard(code + 1, 1, 4);
  int many[64];
  EXPECT_EQ(t.GetChairCards(4, many), 49);

  EXPECT_EQ(t.SetCardState(5, 5, CardEntry::kOnTable), 1);
  EXPECT_EQ(t.SetCardState(11, 5, CardEntry::kOnTable), 1);
  // Touches chair 4's cards only, so the card of chair 5 stays on the table until
  // MarkTableCardsPlayed clears the table for everyone.
  t.MarkChairCardsPlayed(4);
  EXPECT_EQ(t.FindCardEntry(5)->where, CardEntry::kOnTable);
  t.MarkTableCardsPlayed();
  for (const CardEntry& e : t.GetStateArea()->cards) EXPECT_NE(e.where, CardEntry::kOnTable);

  // Chair 0 holds twos (wild), and plain cards up to the ace (code 12 and
  // others of rank 13): the highest plain card is an ace.
  EXPECT_EQ(GetCardRank(t.GetHighestPlainCard(0)), 13);
  t.GetStateArea()->cards[0].code = 1;  // two entries now hold code 1
  EXPECT_FALSE(t.CheckDeck());
}

TEST(CardRulesTable, DealRoundFromTheFirstChair) {
  CCardRulesTable t;
  TableStateArea* s = t.GetStateArea();
  // The deck lies in reverse code order, so this shows that dealing goes by position and not by
  // code.
  for (int i = 0; i < 216; ++i)
    s->cards[i] = CardEntry{215 - i, GetCardRank(215 - i), GetCardSuit(215 - i), 0, 0, -1, i, 0};
  t.firstChair = 4;
  t.DealRound();
  EXPECT_EQ(s->dealPosition, 216);
  EXPECT_TRUE(t.CheckDeck());
  for (int c = 0; c < 6; ++c) EXPECT_EQ(t.GetChairCardCount(c), 36);
  EXPECT_EQ(s->cards[0].chair, 4) << "the first card goes to the first chair";
  EXPECT_EQ(s->cards[2].chair, 0);
  EXPECT_EQ(t.setAsideCards[0], -1) << "nothing is set aside from 216 cards";

  // With three cards more than the chairs take, those three are set aside.
  CCardRulesTable small;
  TableStateArea* s2 = small.GetStateArea();
  for (int i = 0; i < 216; ++i) s2->cards[i] = CardEntry{i, GetCardRank(i), 0, 0, 0, -1, i, 0};
  s2->dealPosition = 0;
  small.chairCount = 5;  // 5 x 36 = 180 dealt of the first 183
  small.totalCards = 183;
  small.DealRound();
  EXPECT_EQ(s2->dealPosition, 180);
  // One array holds codes and the other positions. The numbers run alike here only because entry i
  // holds code i.
  EXPECT_EQ(small.setAsideCards[0], 180);
  EXPECT_EQ(small.setAsidePositions[2], 182);
}

TEST(CardRulesTable, PlayAndPassChecks) {
  plat::ManualClock clock;
  CCardRulesTable t;
  DealInOrder(t);
  EXPECT_FALSE(t.CheckPlay(Play(0, {6}))) << "outside the play phase";
  t.AssignStatus(0x101);
  t.StartTurn(0, 20);
  EXPECT_TRUE(t.CheckPlay(Play(0, {6})));
  EXPECT_FALSE(t.CheckPlay(Play(1, {7}))) << "not this chair's turn";
  EXPECT_FALSE(t.CheckPlay(Play(0, {7}))) << "not its card";
  // The count says two while only one card is listed, and the check must not accept the count
  // unseen.
  PlayRecord miscounted = Play(0, {6});
  miscounted.combo.count = 2;
  EXPECT_FALSE(t.CheckPlay(miscounted));
  // Passing is allowed even though no play lies on the table yet. The refused record after it
  // differs only in its third field.
  EXPECT_TRUE(t.CanPass(PassRecord{0, 0, 0, 0, 0, 0, 0, {}, 0, 0, 0, 0, {}}));
  EXPECT_FALSE(t.CanPass(PassRecord{0, 0, 1, 0, 0, 0, 0, {}, 0, 0, 0, 0, {}}));

  // The 3.5 seconds spent on the turn are recorded as 3 whole seconds.
  clock.advance(3500);
  const PlayRecord eight = Play(0, {6});
  t.RecordPlay(eight);
  const TableStateArea* s = t.GetStateArea();
  EXPECT_EQ(s->lastPlayChair, 0);
  EXPECT_EQ(s->lastPlay[3], 1);
  EXPECT_EQ(t.FindCardEntry(6)->where, CardEntry::kOnTable);
  EXPECT_EQ(t.FindCardEntry(6)->playCount, 1);
  EXPECT_EQ(t.GetChairCardCount(0), 35);
  EXPECT_EQ(t.GetChairRecord(0)->plays, 1);
  EXPECT_EQ(t.GetChairRecord(0)->usedSeconds, 3);
  EXPECT_EQ(t.statusBits, 0x101);

  // The turn is set by hand; codes 11 and 5 both belong to chair 5, so only their ranks decide
  // between them.
  t.StartTurn(5, 20);
  EXPECT_TRUE(t.CheckPlay(Play(5, {11}))) << "a king beats the eight";
  EXPECT_FALSE(t.CheckPlay(Play(5, {5}))) << "a seven does not";
}

// The table's check lays a play on the last one with CanBeat; the client's
// check compares readings, which refuses plain cards over a play that used a
// joker as a wild card.  Both stay as they are: this shows where they part.
TEST(CardRulesTable, TableCheckAndClientCheckDifferOnJokers) {
  plat::ManualClock clock;
  CCardRulesTable t;
  DealInOrder(t);
  t.AssignStatus(0x101);
  t.StartTurn(4, 20);
  const PlayRecord queens = Play(4, {10, 52});  // a queen and a small joker
  ASSERT_TRUE(t.CheckPlay(queens));
  t.RecordPlay(queens);
  t.StartTurn(3, 20);
  const PlayRecord aces = Play(3, {51, 105});
  EXPECT_TRUE(t.CheckPlay(aces));

  CardCombinationList readings;
  ClearCombinationList(&readings);
  // The same two plays now go through the client's comparison, which gives the opposite answer to
  // CheckPlay above.
  ASSERT_TRUE(t.AnalysePlay(3, aces.combo.cards, 2, &readings, 0x81767));
  EXPECT_FALSE(t.CompareReadings(queens.combo, &readings));
}

TEST(CardRulesTable, FinishDeclarationGivesTheSetAsideCards) {
  plat::ManualClock clock;
  CCardRulesTable t;
  DealInOrder(t);
  // Take three cards out of chair 3's hand as if they had been set aside.
  const int positions[3] = {3, 9, 15};
  // In a deck dealt in order, position and code are the same number. The rank counts of chair 3
  // are lowered together with the entries, so that the two keep agreeing. Only the positions are
  // filled in, and FinishDeclaration finds the cards through them.
  for (int i = 0; i < 3; ++i) {
    CardEntry& e = t.GetStateArea()->cards[positions[i]];
    e.where = CardEntry::kInDeck;
    e.chair = -1;
    --t.chairHistograms[3][e.rank];
    t.setAsidePositions[i] = positions[i];
  }
  t.leadChair = 1;
  t.GetChairRecord(1)->turnSeconds = 25;
  t.AssignStatus(0x11);
  // Moves the table from status 0x11 to the play phase 0x101, gives the turn to the lead chair and
  // adds the three cards to its hand: 36 + 3 = 39. The turn lasts (25 + 1) * 1000 milliseconds.
  ASSERT_TRUE(t.FinishDeclaration());
  EXPECT_EQ(t.statusBits, 0x101);
  EXPECT_EQ(t.GetCurrentChair(), 1);
  EXPECT_EQ(t.turnTime, 26000);
  EXPECT_EQ(t.GetChairCardCount(1), 39);
  EXPECT_EQ(t.FindCardEntry(9)->chair, 1);
}

TEST(CardRulesTable, CopyForOneChairHidesTheOthers) {
  plat::ManualClock clock;
  CCardRulesTable t;
  DealInOrder(t);
  t.setAsideCards[0] = 7;
  t.setAsideCards[1] = 8;
  t.setAsideCards[2] = 9;
  t.privateValue[2] = 77;
  t.privateValue[3] = 88;
  // 9832 bytes are the full record; one byte less must be refused, not filled in part.
  std::vector<uint8_t> buf(9832);
  EXPECT_EQ(t.FillTableRecord(buf.data(), 9831, 2, 0), 0) << "short buffer";
  EXPECT_EQ(t.FillTableRecord(buf.data(), 9832, 6, 0), 0) << "no such chair";
  ASSERT_EQ(t.FillTableRecord(buf.data(), 9832, 2, 0), 6);
  TableRecord copy;
  // Copied out of the byte buffer instead of read through a cast pointer, which keeps clear of
  // alignment and aliasing trouble.
  std::memcpy(&copy, buf.data(), sizeof copy);
  for (const CardEntry& e : copy.state.cards) {
    ASSERT_EQ(e.where, CardEntry::kInHand);
    // In the copy this field does not carry the entry's own play count but the number of cards its
    // holder has.
    EXPECT_EQ(e.playCount, 36);
    if (e.chair == 2) {
      EXPECT_GE(e.code, 0);
    } else {
      EXPECT_EQ(e.code, -1);
      EXPECT_EQ(e.rank, 0) << "nothing names a hidden card";
    }
  }
  EXPECT_EQ(copy.chairs[2].privateValue, 77);
  EXPECT_EQ(copy.chairs[3].privateValue, 0);
  EXPECT_EQ(copy.chairs[4].cardCount, 36);
  // The set aside cards are shown here because status bit 16 is not set.
  EXPECT_EQ(copy.start.setAsideCards[1], 8);
  EXPECT_EQ(copy.start.value90, 90);
  EXPECT_EQ(copy.start.kickOffTimeEnter, 15);
  EXPECT_EQ(copy.start.kickOffTimeStart, 10);

  // Every card hidden for an onlooker's copy; the undealt deck and the set
  // aside cards hidden while status bit 16 is set.
  t.GetStateArea()->cards[0].where = CardEntry::kInDeck;
  t.AssignStatus(16);
  ASSERT_EQ(t.FillTableRecord(buf.data(), 9832, 2, 1), 6);
  std::memcpy(&copy, buf.data(), sizeof copy);
  for (const CardEntry& e : copy.state.cards) EXPECT_EQ(e.code, -1);
  EXPECT_EQ(copy.chairs[2].privateValue, 0);
  // Hidden set aside cards read 0 in the copy, whereas hidden deck cards read -1.
  EXPECT_EQ(copy.start.setAsideCards[0], 0);

  TableStartBlock block;
  ASSERT_EQ(t.FillStartBlock(&block, sizeof block, 2, 0), 1);
  // The start block holds one hand only, that of the chair asked for, closed with -1 after its 36
  // cards.
  EXPECT_EQ(block.cards[0], 2);
  EXPECT_EQ(block.cards[35], 212);
  EXPECT_EQ(block.cards[36], -1);
  EXPECT_EQ(block.chairCardCounts[5], 36);
  EXPECT_EQ(t.FillStartBlock(&block, sizeof block - 1, 2, 0), 0);
}

// Word 85 of a full record is the running turn's seconds; of a start block it
// is the redeal code, never the clock.  Between games no turn runs, also for
// a chair still within its least bouts, and a new game's turn counts from
// its own start.
TEST(CardRulesTable, OnlyTheRecordCarriesARunningTurnsSeconds) {
  plat::ManualClock clock(1000);
  CCardRulesTable t;
  DealInOrder(t);
  t.operateTime = 20;
  t.AssignStatus(0x101);
  t.StartTurn(2, 20);
  clock.advance(12500);
  // Fills a new copy at each call, so it shows the seconds as the clock stands at that moment.
  const auto record_word = [&t] {
    std::vector<uint8_t> buf(sizeof(TableRecord));
    EXPECT_EQ(t.FillTableRecord(buf.data(), int(buf.size()), 2, 0), 6);
    TableRecord copy;
    std::memcpy(&copy, buf.data(), sizeof copy);
    return copy.start.turnUsedSeconds;
  };
  TableStartBlock block;
  ASSERT_EQ(t.FillStartBlock(&block, sizeof block, 2, 0), 1);
  EXPECT_EQ(block.turnUsedSeconds, 0) << "1 would announce a redeal";
  EXPECT_EQ(record_word(), 12);
  clock.advance(30000);
  // By now 42.5 seconds have passed, but the value stops at 20 - 5 = 15.
  EXPECT_EQ(record_word(), 15) << "held to the turn's time less 5";

  // With one bout of three played, IsPlaying stays true although status 0 ends the game. The
  // seconds must therefore depend on the status and not on IsPlaying.
  t.leastBout = 3;
  t.boutCount = 1;
  t.AssignStatus(0);
  ASSERT_TRUE(t.IsPlaying());
  EXPECT_EQ(record_word(), 0) << "the game is over";

  t.boutCount = 2;
  t.AssignStatus(0x101);
  // Starts the new turn at the present clock, so the time of the earlier turn does not count and 3
  // seconds remain.
  t.GiveTurnToLeadChair();
  clock.advance(3000);
  EXPECT_EQ(record_word(), 3);
}

// A chair out from the bottom is out of play but keeps its hand: the copies
// count the cards it holds.
TEST(CardRulesTable, CopyCountsTheHandOfAChairOutOfPlay) {
  CCardRulesTable t;
  DealInOrder(t);
  t.finishRecord[1] = FinishRecord{1, 1, 0, 6};
  // The chair's count for play is 0 while its 36 entries still name it, and the copy must take its
  // number from the entries.
  ASSERT_EQ(t.GetChairCardCount(1), 0);
  std::vector<uint8_t> buf(sizeof(TableRecord));
  ASSERT_EQ(t.FillTableRecord(buf.data(), int(buf.size()), 0, 0), 6);
  TableRecord copy;
  std::memcpy(&copy, buf.data(), sizeof copy);
  EXPECT_EQ(copy.chairs[1].cardCount, 36);
  EXPECT_EQ(copy.state.cards[1].chair, 1);
  EXPECT_EQ(copy.state.cards[1].playCount, 36);
}

// The start block's word 69 is the multiplier of the declaration round,
// which this game's resets leave at 0; the copy's chair-flag words are the
// table's flags.
TEST(CardRulesTable, RecordCarriesTheBidAndTheChairFlags) {
  plat::ManualClock clock;
  CCardRulesTable t;
  EXPECT_EQ(t.bid, 0);
  t.StartTurn(0, 20);
  int done = -1;
  ASSERT_TRUE(t.Declare(DeclareRecord{0, 0, 1}, &done));
  EXPECT_EQ(t.bid, 1) << "a first declaration of 1 raises the multiplier";
  // Chair 5 follows chair 0, as the turn runs downwards, and its 2 replaces the bid of 1.
  ASSERT_TRUE(t.Declare(DeclareRecord{5, 0, 2}, &done));
  t.chairFlags[3] = CGameTableBase::kChairAuto8;
  t.chairFlags[5] = CGameTableBase::kChairAuto32 | CGameTableBase::kChairReady;

  TableStartBlock block;
  ASSERT_EQ(t.FillStartBlock(&block, sizeof block, 0, 1), 1);
  EXPECT_EQ(block.bid, 2);
  std::vector<uint8_t> buf(sizeof(TableRecord));
  ASSERT_EQ(t.FillTableRecord(buf.data(), int(buf.size()), 0, 0), 6);
  TableRecord copy;
  std::memcpy(&copy, buf.data(), sizeof copy);
  EXPECT_EQ(copy.start.bid, 2);
  // The record has eight flag words for six chairs, and the last two stay 0. Chair 5's two flags
  // combine to 0x20 + 2 = 0x22.
  const int32_t flags[8] = {0, 0, 0, 8, 0, 0x22, 0, 0};
  EXPECT_EQ(std::memcmp(copy.state.chairFlags, flags, sizeof flags), 0);

  t.ResetGame();
  EXPECT_EQ(t.bid, 0);
  // Set again so that the full reset has something to clear.
  t.bid = 3;
  t.Reset(1);
  EXPECT_EQ(t.bid, 0);
}

TEST(CardRulesTable, ServerIniDefaultsAndOverrides) {
  test::TestFolders folders;
  CCardRulesTable t;
  t.tableNumber = 12;
  // No ini file has been written yet, so these are the built-in defaults.
  EXPECT_EQ(t.GetKickOffTimeEnter(), 15);
  EXPECT_EQ(t.GetKickOffTimeStart(), 10);
  EXPECT_EQ(t.GetOperateTimeSetting(), 20);
  EXPECT_EQ(t.GetMakeBombSetting(), 0);
  EXPECT_EQ(t.GetBaseScoreSetting(), 0);
  EXPECT_EQ(t.GetLeastBoutSetting(), 1);

  // The table number is the key within each section: table 12 must get 30 and not the 99 of table
  // 11. The section for the start time is left out, so that setting keeps its default of 10.
  test::write_text(folders.program() + "vrsksvr.INI",
                   "[KickOffTimeEnter]\r\n12=30\r\n11=99\r\n[operatetime]\r\n12=25\r\n"
                   "[basescore]\r\n12=500\r\n[leastbout]\r\n12=3\r\n");
  // The same object now gives the new value, so the file is read at each call and not remembered
  // from the first.
  EXPECT_EQ(t.GetKickOffTimeEnter(), 30);
  EXPECT_EQ(t.GetKickOffTimeStart(), 10);
  EXPECT_EQ(t.GetOperateTimeSetting(), 25);
  EXPECT_EQ(t.GetLeastBoutSetting(), 3);

  int32_t result[450] = {};
  t.baseScore = 40;
  // Two sources fill two words: the table's own baseScore of 40 goes to word 23, and the 500 from
  // the ini file to word 411.
  t.ApplyBaseScore(result);
  EXPECT_EQ(result[23], 40);
  EXPECT_EQ(result[411], 500);

  TableStateRecord state;
  EXPECT_EQ(t.FillTableState(&state, sizeof state - 4), 0);
  t.scoreHistory[1][2] = -6;
  t.scoreTotals[5] = 9;
  ASSERT_EQ(t.FillTableState(&state, sizeof state), 1);
  EXPECT_EQ(state.base.tableNumber, 12);
  EXPECT_EQ(state.base.chairCount, 6);
  EXPECT_EQ(state.scoreHistory[1][2], -6);
  EXPECT_EQ(state.scoreTotals[5], 9);
  EXPECT_EQ(state.kickOffTimeEnter, 30);
  EXPECT_EQ(state.kickOffTimeStart, 10);
}

}  // namespace card_rules_table_test
