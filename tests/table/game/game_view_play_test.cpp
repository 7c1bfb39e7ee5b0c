// The game view's own cards against this game's rules, on the table
// fixture: the throw and return buttons while cards are raised, the play
// request, the hint button, the own hand's order and count marks, the turn
// buttons, the automatic turn, the other hands' counts, the automatic answer
// and a player leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "rules/card_rules_table.h"
#include "table/game/card_sprite.h"
#include "table/game/game_player_board.h"
#include "table/game/game_table_state.h"
#include "table/game/game_view.h"
#include "tests/rules/card_hands.h"
#include "tests/support/table_fixture.h"

namespace game_view_play_test {

using test::CardCode;
using test::Hand;

// These are ranks, not card codes, so they go through CardCode or Hand before they index anything.
// With the small joker just below the big one, rank >= kSmall picks out either joker.
constexpr int kSmall = 14;
constexpr int kBig = 15;

// The view with the framework's play and pass actions and the calls into
// other topics recorded instead of run.
class PlayView : public CGameView {
 public:
  void OnThrowButton() override { calls.push_back("throw"); }
  void OnPassButton() override { calls.push_back("pass"); }
  // Records the mode and raises nothing, so after a lead chosen this way the hand is still down
  // and only the recorded "order n" tells which mode was asked for.
  void SelectByOrder(int32_t n) override { calls.push_back("order " + std::to_string(n)); }
  // The question senders return true so that the calling code carries on as after a request that
  // went out.
  bool SendDeclare(int32_t c) override {
    calls.push_back("declare " + std::to_string(c));
    return true;
  }
  bool SendRevolution(int32_t c) override {
    calls.push_back("revolution " + std::to_string(c));
    return true;
  }
  bool SendClaimLead(int32_t c) override {
    calls.push_back("claim " + std::to_string(c));
    return true;
  }
  void OnBidButton(int32_t a, int32_t b) override {
    calls.push_back("bid " + std::to_string(a) + " " + std::to_string(b));
  }
  void OnAutoPlayButton() override { calls.push_back("auto-play"); }
  void ClearTableCards(int32_t chair) override { calls.push_back("marks " + std::to_string(chair)); }
  // Records the message id and the second 32-bit word of the payload, so data must be at least
  // eight bytes long. For the return of tribute that word is the first card given back; for the
  // burn it is 0.
  uint32_t SendGameMessage(uint32_t id, uint32_t, const void* data, int32_t) override {
    calls.push_back("message " + std::to_string(id) + " " +
                    std::to_string(static_cast<const int32_t*>(data)[1]));
    return 10;
  }
  // Raises the own hand, as the helpers' selection of it does.
  void SelectAllOwnCards() override {
    // Chair 0 is the own chair because SetUp seats the table there. The view's selection handling
    // is not run from here; the cards are raised directly.
    for (CCardHandCtrl* card : Cards)
      if (card && card->state == kCardInHand && card->ownerChair == 0) card->Raise();
  }
  // Lowers the own raised cards, as the helpers' deselection does.
  void ClearRaisedCards() override {
    // Does lower cards for real, unlike the recorded buttons, so a test can tell from Raised()
    // whether the view gave up a selection.
    for (CCardHandCtrl* card : Cards)
      if (card && card->state == kCardInHand && card->ownerChair == 0 && card->raised) card->Lower();
  }
  // Hands over the calls made since the last Take and leaves the list empty, so an expectation
  // covers just the step before it. An empty result proves that nothing was called.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
};

// Each test starts from the own chair 0, no card in play and a free table. A test then puts down a
// play with TablePlay, gives out cards with Deal, raises or marks some, calls one handler of the
// view, and reads the outcome from Raised(), the buttons, Take() or the requests sent.
struct PlayViewTest : ::testing::Test {
  test::TableFixture t{1280, 900};
  PlayView* view = nullptr;
  CGameTableState* state = nullptr;

  void SetUp() override {
    CCardRulesTable install;  // this game's card functions
    t.app().SeatTable(0);
    view = t.MakeView<PlayView>();
    state = &t.app().GetGameTableState();
    ClearCards();
    FreeTable();
    // Drops what building the view has journaled, so that a test starts with an empty journal.
    t.TakeJournal();
  }

  // Every card out of play, lowered.
  void ClearCards() {
    // Deal touches just the cards it gives out, so a test that deals again has to call this first;
    // otherwise the earlier hand would still count as held. The marks go too, or the next sweep
    // would pick them up.
    for (CCardHandCtrl* card : view->Cards) {
      card->state = kCardInPile;
      card->ownerChair = -1;
      card->raised = 0;
      card->marked = 0;
    }
  }

  // The chair's cards in hand, in row order; each code's own card object.
  void Deal(int chair, const std::vector<int>& codes) {
    // A code is also the index of its card object, so dealing a code twice moves the one card
    // instead of making a second. The row index and row count come from this call alone: two deals
    // to one chair without ClearCards between them would give overlapping rows.
    for (size_t i = 0; i < codes.size(); ++i) {
      CCardHandCtrl* card = view->Cards[codes[i]];
      card->code = codes[i];
      card->state = kCardInHand;
      card->ownerChair = chair;
      card->rowIndex = int(i);
      card->rowCount = int(codes.size());
      // Chairs number the places at the table, seats the places on the screen as the own player
      // sees them; the view translates one to the other.
      card->seat = view->SeatOfChair(chair);
      card->faceUp = 1;
      card->raised = 0;
      card->marked = 0;
      // Drawn last, when the face, row and seat are already set.
      card->Draw();
    }
  }
  // Sets the flag and nothing else. The buttons and the raised count stay as they were until the
  // test calls AfterSelectionChange, and a Deal afterwards would clear the flag again.
  void Raise(const std::vector<int>& codes) {
    for (int code : codes) view->Cards[code]->raised = 1;
  }
  // The codes come in the order of the view's card array, not in row order, which is why the tests
  // sort both sides before comparing.
  std::vector<int> Raised() {
    std::vector<int> codes;
    for (CCardHandCtrl* card : view->Cards)
      if (card->state == kCardInHand && card->ownerChair == 0 && card->raised) codes.push_back(card->code);
    return codes;
  }
  // Word 0 of the state area is the chair whose play lies on the table, and -1 there means a free
  // table. The words of the old play behind it may stay.
  void FreeTable() { view->GetGameStateArea()[0] = -1; }
  // A play of `chair` on the table, read as the rules read it.
  CardCombination TablePlay(int chair, const std::vector<int>& codes) {
    // A rules object of its own reads the codes, and the first reading in the list becomes the
    // table's play. The tests use sets with one plain meaning, such as a pair or a triple.
    CCardRulesTable rules;
    CardCombinationList list;
    ClearCombinationList(&list);
    // EXPECT and not ASSERT, since gtest's fatal checks need a function that returns void.
    EXPECT_TRUE(rules.AnalysePlay(chair, codes.data(), int(codes.size()), &list, 0));
    int32_t* area = view->GetGameStateArea();
    // The layout the view reads: the chair in word 0, the combination copied in from word 1 on.
    // TheAcceptedAnswerStaysRaised reads it back from the same place.
    area[0] = chair;
    std::memcpy(area + 1, &list.entries[0], sizeof list.entries[0]);
    return list.entries[0];
  }
  bool ThrowEnabled() { return view->ThrowButton->IsInputEnabled(); }
};

// Copies `from` .. `from + n - 1` of a rank: the table's cards, apart from
// the hands' first copies.
std::vector<int> Copies(int rank, int from, int n) {
  // Copies(7, 4, 2) gives CardCode(7, 4) and CardCode(7, 5). Hand starts at copy 0, so with up to
  // four cards of a rank in hand the two cannot share a code.
  std::vector<int> v;
  for (int k = from; k < from + n; ++k) v.push_back(CardCode(rank, k));
  return v;
}

// Keeps the order of the parts and does not remove duplicates; the order matters where the result
// is dealt, because Deal turns it into row positions.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// Takes its argument by value, so the caller's vector, often still needed in row order, is left as
// it is.
std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// ---- the throw and return buttons ----------------------------------------------------

TEST_F(PlayViewTest, TheThrowButtonTakesOnlyAPlayThisGameAllows) {
  struct Case {
    const char* name;
    int tableCount;  // sevens on the table; 0: a free table
    std::vector<int> hand;
    std::vector<int> raised;
    int32_t roomFlags;
    bool enabled;
  };
  const std::vector<int> nines = Hand({{9, 2}});
  const std::vector<int> threes = Hand({{2, 2}});
  // Bit 0x10 of the room flags is the rule for threes, which are rank 2 here. The same two threes
  // are refused under it while a rank 12 is still held, allowed without it, and allowed under it
  // once they are the whole hand. The table cases turn on the count: two nines beat two sevens but
  // do not answer three.
  const Case cases[] = {
      {"a higher pair", 2, Hand({{9, 2}, {12, 1}}), nines, 0, true},
      {"a pair against a triple", 3, Hand({{9, 2}, {12, 1}}), nines, 0, false},
      {"a free table", 0, Hand({{9, 2}, {12, 1}}), nines, 0, true},
      {"two ranks", 0, Hand({{9, 1}, {12, 1}}), Hand({{9, 1}, {12, 1}}), 0, false},
      {"threes beside other values", 0, Hand({{2, 2}, {12, 1}}), threes, 0x10, false},
      {"threes without the rule", 0, Hand({{2, 2}, {12, 1}}), threes, 0, true},
      {"a hand of threes alone", 0, threes, threes, 0x10, true},
  };
  // The order matters: the old cards go first, then the flags and the table are set, then Deal,
  // then Raise, since Deal lowers the cards it gives out. The flags are written in each round so
  // that 0x10 does not carry over into the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCards();
    t.app().SetRoomFlags(uint32_t(c.roomFlags));
    if (c.tableCount == 0) {
      FreeTable();
    } else {
      TablePlay(3, Copies(7, 4, c.tableCount));
    }
    Deal(0, c.hand);
    Raise(c.raised);
    view->AfterSelectionChange();
    EXPECT_EQ(ThrowEnabled(), c.enabled);
    // The count is brought up to date even when the selection is refused.
    EXPECT_EQ(view->RaisedCount, int(c.raised.size()));
  }
  // Nothing raised: both buttons off and the last select button forgotten.
  ClearCards();
  // A nonzero value is planted so that the reset to 0 can be seen.
  view->LastSelectButton = 80000183;
  view->AfterSelectionChange();
  EXPECT_FALSE(ThrowEnabled());
  EXPECT_EQ(view->LastSelectButton, 0u);
}

TEST_F(PlayViewTest, TheReturnButtonWantsTheExactCountOfPlainCards) {
  // With the return button up, the raised cards are judged as a return and the throw button stays
  // grey, even for the single nine of "one card short" on a free table.
  view->ReturnButton->Show();
  // Word 14 holds how many cards the own chair has to give back: with 2 here, two plain cards
  // enable the button and one does not.
  view->ReturnTributeRecord[14] = 2;
  struct Case {
    const char* name;
    std::vector<int> raised;
    int32_t roomFlags;
    bool enabled;
  };
  const Case cases[] = {
      {"two plain cards", Hand({{9, 1}, {10, 1}}), 0, true},
      {"one card short", Hand({{9, 1}}), 0, false},
      {"a two", Hand({{9, 1}, {1, 1}}), 0, false},
      {"a big joker", Hand({{9, 1}, {kBig, 1}}), 0, false},
      {"a three under the rule", Hand({{9, 1}, {2, 1}}), 0x10, false},
      {"a three without it", Hand({{9, 1}, {2, 1}}), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCards();
    t.app().SetRoomFlags(uint32_t(c.roomFlags));
    // Two cards of rank 12 stay down in each case, so the raised cards are never the whole hand.
    Deal(0, Join({c.raised, Hand({{12, 2}})}));
    Raise(c.raised);
    view->AfterSelectionChange();
    EXPECT_EQ(view->ReturnButton->IsInputEnabled(), c.enabled);
    EXPECT_FALSE(ThrowEnabled());
  }
}

TEST_F(PlayViewTest, APlayIsReadAgainstTheTableAndSent) {
  // Three sixes from chair 5 are to be beaten by two nines and a two. The two is wild and stands
  // in as a third nine, which makes the reading a triple of nines.
  TablePlay(5, Copies(6, 4, 3));
  const std::vector<int> cards = Join({Hand({{9, 2}}), Hand({{1, 1}})});
  Deal(0, Join({cards, Hand({{12, 1}})}));
  EXPECT_EQ(view->CheckSelectedPlay(cards.data(), 3), 10u);
  const auto sent = t.requester().Sent(221080);
  // Stops here on a wrong number of requests, because the lines below index sent[0].
  ASSERT_EQ(sent.size(), 1u);
  // The head and the reading's three codes.
  ASSERT_EQ(sent[0].bytes.size(), 64u + 4 * 3);
  // Sixteen words make up the 64 bytes of the head, and the three codes follow in words 16 to 18,
  // 76 bytes in total. Word 4 is the chair whose play is being answered, and the 9 in word 14 is
  // the rank the wild card was read as.
  const int32_t head[] = {int32_t(t.app().GetUserId()), int32_t(t.app().GetRoomId()),
                          int32_t(t.app().GetTableNo()), 0, 5, 0, 0, 0, 0, 0, 0, 0,
                          3, 3, 9, 3};
  for (size_t w = 0; w < std::size(head); ++w) EXPECT_EQ(sent[0].word(w), head[w]) << w;
  // Sorted, since the reading may list the cards in another order than they were selected.
  EXPECT_EQ(Sorted({sent[0].word(16), sent[0].word(17), sent[0].word(18)}), Sorted(cards));

  const std::vector<int> mixed = Hand({{9, 1}, {12, 1}});
  // Two ranks have no reading, so the check returns another code than 10 and sends nothing; the
  // count of requests stays at the one from before.
  EXPECT_EQ(view->CheckSelectedPlay(mixed.data(), 2), 10100u);
  EXPECT_EQ(t.requester().Sent(221080).size(), 1u);
}

// ---- the hint button -----------------------------------------------------------------

TEST_F(PlayViewTest, HintPressesRaiseRisingAnswersAndPassWhenNothingHelps) {
  TablePlay(5, Copies(5, 4, 2));
  Deal(0, Hand({{6, 2}, {9, 2}, {10, 3}, {12, 1}}));
  // Against a pair of fives the answers rise through the pairs the hand can make: sixes, nines,
  // then two of the three tens. The single card of rank 12 cannot form a pair, so the fourth press
  // starts again at the sixes.
  const std::vector<std::vector<int>> expected = {{6, 6}, {9, 9}, {10, 10}, {6, 6}};
  for (const auto& ranks : expected) {
    view->OnHintButton();
    std::vector<int> raised;
    // Compared by rank, which leaves open which two of the three tens are raised.
    for (int code : Raised()) raised.push_back(GetCardRank(code));
    EXPECT_EQ(Sorted(raised), ranks);
    EXPECT_TRUE(ThrowEnabled());
    EXPECT_EQ(t.TakeSounds(), std::vector<std::string>{"Snd_HitCard"});
  }
  // While some answer exists, the hint neither passes nor asks for a lead by order.
  EXPECT_EQ(view->Take(), std::vector<std::string>{});

  // Two big jokers on the table: the press passes at once.
  TablePlay(5, Join({Copies(7, 4, 2), Copies(kBig, 2, 2)}));
  // The sixes raised by the fourth press are still up at this point, so the empty Raised() below
  // also shows that the press lowers them.
  view->OnHintButton();
  EXPECT_EQ(view->Take(), std::vector<std::string>{"pass"});
  EXPECT_TRUE(Raised().empty());

  // A free table: the lead by order, mode 3 for a three under the rule.
  FreeTable();
  view->OnHintButton();
  t.app().SetRoomFlags(0x10);
  ClearCards();
  Deal(0, Hand({{2, 1}, {9, 2}}));
  view->OnHintButton();
  // One Take covers both presses: the first with the flag off, the second with it on and a three
  // in hand.
  EXPECT_EQ(view->Take(), (std::vector<std::string>{"order 2", "order 3"}));
}

// ---- a selection that is no play ----------------------------------------------------------

// What the player gets for it: the card's sound as for any selection, the
// play button greyed; a right press (the play) then sends nothing.
TEST_F(PlayViewTest, ASelectionThatIsNoPlaySoundsAndLeavesThePlayButtonGrey) {
  TablePlay(5, Copies(7, 4, 2));
  const std::vector<int> nine = Hand({{9, 1}}), queen = Hand({{12, 1}});
  Deal(0, Join({nine, queen, Hand({{13, 2}})}));
  // Empties the sound list so that the one sound expected below is the sweep's.
  t.TakeSounds();
  // The marked flag is what a sweep leaves on the cards it passed over; OnOwnCardsSwept turns
  // marks into raised or lowered cards. Marking two different ranks gives a selection that no
  // completion can save, and both cards still come up.
  view->Cards[nine[0]]->marked = 1;
  view->Cards[queen[0]]->marked = 1;
  view->OnOwnCardsSwept();
  EXPECT_EQ(Sorted(Raised()), Sorted(Join({nine, queen})));
  EXPECT_FALSE(ThrowEnabled());
  EXPECT_EQ(t.TakeSounds(), std::vector<std::string>{"Snd_HitCard"});
  view->ThrowButton->Show();
  view->OnThrowButton();
  EXPECT_TRUE(t.requester().Sent(221080).empty());
}

// ---- a sweep over the own cards --------------------------------------------------------

TEST_F(PlayViewTest, ASweepRaisesOrLowersAndCompletesTheOneAnswer) {
  // A pair is wanted, and the hand holds a pair of nines, a pair of rank 13, a single and a wild
  // two. Sweeping one nine brings up the second nine as well, while the wild card stays down.
  TablePlay(5, Copies(7, 4, 2));
  Deal(0, Join({Hand({{9, 2}, {12, 1}, {13, 2}}), {CardCode(1, 0)}}));
  view->Cards[CardCode(9, 0)]->marked = 1;
  view->OnOwnCardsSwept();
  // The nines are the one answer that keeps the swept nine.
  EXPECT_EQ(Sorted(Raised()), Sorted(Hand({{9, 2}})));
  EXPECT_TRUE(ThrowEnabled());
  EXPECT_EQ(t.TakeSounds(), std::vector<std::string>{"Snd_HitCard"});

  // Swept again, raised cards alone: they go down.
  for (int code : Hand({{9, 2}})) view->Cards[code]->marked = 1;
  view->OnOwnCardsSwept();
  EXPECT_TRUE(Raised().empty());
  EXPECT_FALSE(ThrowEnabled());

  // A wild card swept is not completed.
  view->Cards[CardCode(1, 0)]->marked = 1;
  view->OnOwnCardsSwept();
  EXPECT_EQ(Raised(), std::vector<int>{CardCode(1, 0)});
}

// ---- the own hand's order ------------------------------------------------------------

TEST_F(PlayViewTest, EachSortModeOrdersTheHandAndMarksItsCounts) {
  const int three = CardCode(2, 0), ace = CardCode(13, 3), two = CardCode(1, 1);
  const int big = CardCode(kBig, 0), small = CardCode(kSmall, 0);
  const int eightD = CardCode(8, 0), eightH = CardCode(8, 2), eightS = CardCode(8, 3);
  const int king = CardCode(12, 1);
  // Three cards of one rank in different suits, both jokers and five single cards' worth of other
  // ranks would be hard to tell apart by suit alone, so the hand is dealt in no sorted order and a
  // mode that does nothing is seen at once.
  const std::vector<int> hand = {three, ace, two, big, eightD, eightH, eightS, king, small};
  struct Case {
    int mode;
    std::vector<int> order;
  };
  // Mode 1 falls from the big joker through two, ace and king to three, and mode 4 is its exact
  // reverse. Mode 3 puts the jokers first and then goes by suit, CardCode's second argument, from
  // 3 down to 0, falling within a suit. Mode 6 puts the larger group first, so the three eights
  // lead and the singles follow as in mode 1; mode 5 is mode 6 reversed.
  const Case cases[] = {
      {1, {big, small, two, ace, king, eightS, eightH, eightD, three}},
      {4, {three, eightD, eightH, eightS, king, ace, two, small, big}},
      {3, {big, small, ace, eightS, eightH, two, king, eightD, three}},
      {6, {eightS, eightH, eightD, big, small, two, ace, king, three}},
      {5, {three, king, ace, two, small, big, eightD, eightH, eightS}},
      {2, hand},  // another mode keeps the order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ClearCards();
    Deal(0, hand);
    view->ArrangeOwnHand(c.mode);
    // The order is rebuilt from the cards: each code is written to the slot its rowIndex names.
    // The two range checks are fatal because a bad index would write outside the vector.
    std::vector<int> order(hand.size());
    for (int code : hand) {
      CCardHandCtrl* card = view->Cards[code];
      ASSERT_GE(card->rowIndex, 0);
      ASSERT_LT(card->rowIndex, int(hand.size()));
      order[size_t(card->rowIndex)] = code;
    }
    // Laid out left to right in the new order.
    for (size_t k = 1; k < order.size(); ++k)
      EXPECT_LT(view->Cards[order[k - 1]]->x, view->Cards[order[k]]->x) << k;
    EXPECT_EQ(order, c.order);
    // Three eights: the count on the leftmost one only; jokers never.
    const int leftmostEight = *std::find_if(order.begin(), order.end(),
                                            [](int code) { return GetCardRank(code) == 8; });
    for (int code : hand) {
      // 3 for the leftmost eight, 0 for the other two eights and the jokers, 1 for the single
      // cards.
      const int expected = code == leftmostEight ? 3
                           : GetCardRank(code) == 8 || GetCardRank(code) >= kSmall ? 0
                                                                                    : 1;
      EXPECT_EQ(static_cast<CCardSprite*>(view->Cards[code])->count, expected) << code;
    }
  }
}

// ---- the turn buttons ------------------------------------------------------------------

TEST_F(PlayViewTest, TheTurnButtonsStandInThreeRows) {
  RECT r;
  view->GetViewRect(&r);
  // The centre comes from an integer division, so an odd width rounds down to a whole pixel.
  const double c = r.left + (r.right - r.left) / 2;
  // The row's height is worked up from the bottom edge: two settings, 30 pixels and half a
  // button's height, rounded to a whole pixel.
  const double y = double(std::lround(double(r.bottom) - view->GetIntSetting(50019) -
                                      view->GetIntSetting(50016) - 30.0 -
                                      view->PassButton->GetHeight() / 2.0));
  struct Case {
    const char* name;
    bool pass;
    int32_t mustLead;
    double pass_x, yield_x, hint_x, throw_x;
  };
  // The outer buttons lie equally far from the centre. In the rows of three and four the throw
  // button stands 110 to the right of the hint and the others are 80 apart: -135, -55, 25, 135.
  // With two buttons it is 56 to either side.
  const Case cases[] = {
      {"a free table: hint and throw as a pair", false, 0, 0, 0, c - 56, c + 56},
      {"a play to answer", true, 0, c - 95, 0, c - 15, c + 95},
      {"must lead: the yield button too", true, 1, c - 135, c - 55, c + 25, c + 135},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Parked at -1 first, so a button the layout leaves alone can be told from one it placed; the
    // yield button is checked that way when there is no must-lead.
    for (CButtonControl* b : {view->PassButton, view->YieldButton, view->HintButton, view->ThrowButton})
      b->MoveTo(-1, -1);
    // The layout picks its row from the pass button's visibility and MustLead, so both are set
    // before the call.
    k.pass ? view->PassButton->Show() : view->PassButton->Hide();
    view->MustLead = k.mustLead;
    view->LayoutTurnButtons();
    EXPECT_EQ(view->HintButton->GetX(), k.hint_x);
    EXPECT_EQ(view->ThrowButton->GetX(), k.throw_x);
    EXPECT_EQ(view->HintButton->GetY(), y);
    if (k.pass) {
      EXPECT_EQ(view->PassButton->GetX(), k.pass_x);
    }
    EXPECT_EQ(view->YieldButton->GetX(), k.mustLead ? k.yield_x : -1);
  }
  EXPECT_EQ(view->NoOpenPointNotice->GetX(), c);
  EXPECT_EQ(view->NoOpenPointNotice->GetY(), y - 10 - view->NoOpenPointNotice->GetHeight());
}

TEST_F(PlayViewTest, ATurnShowsItsButtonsAndAHopelessShortHandPassesAfterASecond) {
  state->SetActingChair(0);
  TablePlay(5, Copies(7, 4, 3));
  // Two cards can never answer a triple, which is what sets off the automatic pass.
  Deal(0, Hand({{9, 2}}));
  // Leftovers of an earlier hint are planted; a new turn has to clear them, as the checks for 0
  // below show.
  view->HintMode = 2;
  view->HintRecord.type = 3;
  view->UpdateTurnPrompt();
  EXPECT_TRUE(view->ThrowButton->IsVisible());
  EXPECT_FALSE(ThrowEnabled());
  EXPECT_TRUE(view->PassButton->IsVisible());
  EXPECT_TRUE(view->PassButton->IsInputEnabled());
  EXPECT_FALSE(view->YieldButton->IsVisible());
  EXPECT_EQ(view->HintMode, 0);
  EXPECT_EQ(view->HintRecord.type, 0u);
  // 990 ms and then 30 more put the pass between 0.99 and 1.02 seconds after the prompt.
  t.scene().RunFor(990);
  EXPECT_EQ(view->Take(), std::vector<std::string>{});
  t.scene().RunFor(30);
  EXPECT_EQ(view->Take(), std::vector<std::string>{"pass"});

  // A hand as long as the play waits for the player.
  ClearCards();
  // Three cards of rank 5 cannot beat three sevens either, but the length alone decides: with as
  // many cards as the play the view does not pass by itself, not even after 1.5 seconds.
  Deal(0, Hand({{5, 3}}));
  view->UpdateTurnPrompt();
  t.scene().RunFor(1500);
  EXPECT_EQ(view->Take(), std::vector<std::string>{});

  // A free table: no pass or yield button; the play marks are cleared.
  FreeTable();
  // MustLead alone does not bring up the yield button; there also has to be a play on the table to
  // answer.
  view->MustLead = 1;
  view->UpdateTurnPrompt();
  EXPECT_FALSE(view->PassButton->IsVisible());
  EXPECT_FALSE(view->YieldButton->IsVisible());
  EXPECT_EQ(view->Take(), std::vector<std::string>{"marks -1"});

  // Not the own turn: nothing.
  state->SetActingChair(2);
  // The buttons are still up from the turn before, so they are hidden first to show that the
  // prompt does not bring them back.
  view->HidePlayButtons();
  view->UpdateTurnPrompt();
  EXPECT_FALSE(view->ThrowButton->IsVisible());
}

TEST_F(PlayViewTest, UnderTheThreeRuleTheLastThreesGoOutAtOnce) {
  t.app().SetRoomFlags(0x10);
  state->SetActingChair(0);
  Deal(0, Hand({{2, 3}}));
  // The table is free and the whole hand is threes. No scene time is run, so the raise and the
  // throw happen inside this call.
  view->UpdateTurnPrompt();
  EXPECT_EQ(view->Take(), (std::vector<std::string>{"marks -1", "throw"}));
  EXPECT_EQ(Raised().size(), 3u);
}

// ---- the automatic turn ------------------------------------------------------------------

TEST_F(PlayViewTest, TheTimeOutAnswersEachPhase) {
  state->SetActingChair(0);
  Deal(0, Join({Hand({{3, 2}, {5, 1}, {9, 2}}), Hand({{1, 1}})}));
  struct Case {
    const char* name;
    int32_t phase;
    CEngineObject* shown;
    std::vector<std::string> calls;
  };
  // With the throw button hidden the time-out has no turn to play, and only the phase's own
  // question is left to answer.
  view->ThrowButton->Hide();
  const Case cases[] = {
      {"bidding", 0x10, view->BidButtons[0], {"bid 1 0"}},
      {"the declaration", 0x100000, view->DeclareBoard, {"declare 0"}},
      {"the revolution", 0x40000, view->RevolutionBoard, {"revolution 0"}},
      {"the claim of the lead", 0x80000, view->ClaimLeadBoard, {"claim 1"}},
      {"the burn", 0x800000, nullptr, {"message 19840347 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state->SetPhaseFlags(c.phase);
    if (c.shown) c.shown->Show();
    // The phase flag and the visible control together stand for an open question. The control is
    // hidden again after the check so that it cannot answer in the next phase.
    view->PlayOnTimeout();
    EXPECT_EQ(view->Take(), c.calls);
    if (c.shown) c.shown->Hide();
  }
  // The declaration question runs on every chair's turn.
  state->SetActingChair(3);
  state->SetPhaseFlags(0x100000);
  view->DeclareBoard->Show();
  view->PlayOnTimeout();
  EXPECT_EQ(view->Take(), std::vector<std::string>{"declare 0"});
  view->DeclareBoard->Hide();
  // The play phase with chair 3 acting: a time-out does nothing on another player's turn.
  state->SetPhaseFlags(0x100);
  view->PlayOnTimeout();
  EXPECT_EQ(view->Take(), std::vector<std::string>{});
}

TEST_F(PlayViewTest, TheTimeOutReturnsTheLowestCardsItMay) {
  state->SetActingChair(0);
  state->SetPhaseFlags(0x400000);
  view->ThrowButton->Hide();
  // A visible return button and a hidden throw button make this a return, and word 14 asks for two
  // cards. Of the hand, ranks 5, 7 and 12 may go, so the lowest two are picked and the 12 stays.
  view->ReturnButton->Show();
  view->ReturnTributeRecord[14] = 2;
  // Fives are too low, twos and jokers may not go: the six and the eight.
  const std::vector<int> hand = Join({Hand({{4, 2}, {1, 1}, {kBig, 1}, {5, 1}, {7, 1}, {12, 1}})});
  Deal(0, hand);
  view->PlayOnTimeout();
  EXPECT_EQ(Sorted(Raised()), Sorted({CardCode(5, 0), CardCode(7, 0)}));
  // The return message names the six first.
  EXPECT_EQ(view->Take(), std::vector<std::string>{"message 19840343 " +
                                                   std::to_string(CardCode(5, 0))});
}

TEST_F(PlayViewTest, TheTimeOutLeadsOrAnswersAndSwitchesAutoPlayOn) {
  state->SetActingChair(0);
  state->SetPhaseFlags(0x100);
  view->ThrowButton->Show();
  Deal(0, Hand({{8, 2}, {10, 2}}));
  view->PlayOnTimeout();
  // On a free table the time-out asks for a lead, throws it and, because auto-play is still off,
  // switches it on.
  EXPECT_EQ(view->Take(), (std::vector<std::string>{"order 2", "throw", "auto-play"}));

  TablePlay(5, Copies(7, 4, 2));
  // With auto-play already on there is no second switch. The pair of eights goes out and not the
  // tens, the lower of the two answers to sevens.
  view->AutoPlayOn = 1;
  view->PlayOnTimeout();
  EXPECT_EQ(view->Take(), std::vector<std::string>{"throw"});
  EXPECT_EQ(Sorted(Raised()), Sorted(Hand({{8, 2}})));

  // A pair of rank 13 beats both pairs in hand, so the turn is passed, and the eights raised by
  // the step before go down again.
  TablePlay(5, Copies(13, 4, 2));
  view->PlayOnTimeout();
  EXPECT_EQ(view->Take(), std::vector<std::string>{"pass"});
  EXPECT_TRUE(Raised().empty());

  // Robot mode with auto-play on: the idle-turn request alone.
  view->AutoPlayEngaged = 1;
  // The probe reads the view's flag at the time it is asked, not a copy taken now.
  t.requester().SetAutoPlayProbe([this] { return view->AutoPlayEngaged != 0; });
  view->PlayOnTimeout();
  EXPECT_EQ(view->Take(), std::vector<std::string>{});
  EXPECT_EQ(t.requester().Sent(229528).size(), 1u);
}

// ---- the automatic answer and a leaving player ---------------------------------------

TEST_F(PlayViewTest, TheAcceptedAnswerStaysRaised) {
  TablePlay(5, Join({Copies(7, 4, 2), {CardCode(kSmall, 3)}}));
  const std::vector<int> hand = Join({Hand({{8, 3}, {11, 2}}), {CardCode(kBig, 0)}});
  Deal(0, hand);
  // Both lists have 64 slots, with -1 in the unused ones; the second, empty here, stands for no
  // cards chosen yet.
  std::vector<int32_t> list(64, -1);
  std::copy(hand.begin(), hand.end(), list.begin());
  const std::vector<int32_t> chosen(64, -1);
  CardCombination play;
  std::memcpy(&play, view->GetGameStateArea() + 1, sizeof play);
  EXPECT_EQ(view->ChooseAutoPlay(list.data(), chosen.data(), &play, 1, 0, 0), 1);
  // The table shows two sevens with a small joker, so the answer needs a pair and a higher joker:
  // two of the three eights and the big joker. The third eight and the pair of rank 11 stay down.
  EXPECT_EQ(Sorted(Raised()), Sorted({CardCode(8, 0), CardCode(8, 1), CardCode(kBig, 0)}));
  EXPECT_TRUE(ThrowEnabled());

  // Without a big joker nothing answers the small one: nothing stays raised.
  ClearCards();
  Deal(0, Hand({{8, 3}}));
  // The whole list is reset before the three eights go in; otherwise slots 3 to 5 would still name
  // the pair and the big joker from the first hand.
  std::fill(list.begin(), list.end(), -1);
  std::copy_n(Hand({{8, 3}}).begin(), 3, list.begin());
  EXPECT_EQ(view->ChooseAutoPlay(list.data(), chosen.data(), &play, 1, 0, 0), 0);
  EXPECT_TRUE(Raised().empty());
}

TEST_F(PlayViewTest, ALeavingPlayersCardsVanish) {
  Deal(3, Hand({{9, 3}}));
  Deal(4, {CardCode(10, 0)});
  // One of the three cards already lies on the table, so the check covers played cards as well as
  // those in hand.
  view->Cards[CardCode(9, 2)]->state = kCardPlayed;
  const uint8_t ready[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0};
  state->MarkChairReady(ready, sizeof ready);
  // Without this check the last expectation would also pass if the mark had never been set.
  ASSERT_TRUE(state->IsChairReady(3));
  UserRecord* user = t.app().GetSeatUser(3);
  ASSERT_NE(user, nullptr);
  view->OnUserLeft(user);
  for (int code : Hand({{9, 3}})) EXPECT_EQ(view->Cards[code]->state, kCardGone) << code;
  EXPECT_EQ(view->Cards[CardCode(10, 0)]->state, kCardInHand);
  EXPECT_FALSE(state->IsChairReady(3));
}

// ---- the other hands' counts ---------------------------------------------------------

TEST_F(PlayViewTest, RestCountsStandBesideOtherHandsOnly) {
  view->PlayOpened = 1;
  t.app().settings.ShowRestCard = 1;
  Deal(1, Hand({{9, 4}}));
  auto* board = dynamic_cast<CGamePlayerBoard*>(view->Boards[1]);
  ASSERT_NE(board, nullptr);
  CNumberControl* digits = board->GetRestCards();
  ASSERT_NE(digits, nullptr);
  view->ShowRestCardCount(1, 4);
  EXPECT_TRUE(digits->IsVisible());
  // The number lines up with the first card of that hand's row.
  EXPECT_EQ(digits->GetX(), view->Cards[CardCode(9, 0)]->x);

  // The own seat: nothing.
  auto* own = dynamic_cast<CGamePlayerBoard*>(view->Boards[0]);
  // Hidden beforehand, so it could only be visible through the call under test.
  own->GetRestCards()->Hide();
  view->ShowRestCardCount(0, 4);
  EXPECT_FALSE(own->GetRestCards()->IsVisible());

  // The setting off, or a revolted chair: hidden.
  t.app().settings.ShowRestCard = 0;
  view->ShowRestCardCount(1, 4);
  EXPECT_FALSE(digits->IsVisible());
  // Turned on again and seen visible, so that the revolt flag alone accounts for the number
  // disappearing below.
  t.app().settings.ShowRestCard = 1;
  view->ShowRestCardCount(1, 4);
  ASSERT_TRUE(digits->IsVisible());
  view->RevoltFlags[1] = 1;
  view->ShowRestCardCount(1, 4);
  EXPECT_FALSE(digits->IsVisible());
}

// ---- entering a table ------------------------------------------------------------------

TEST_F(PlayViewTest, EnteringATableShowsTheStartButtonOrTheWaitWithOneKeepAlive) {
  RECT r;
  view->GetViewRect(&r);
  const int W = r.right - r.left, H = r.bottom - r.top;
  view->StartButton->Hide();
  view->RefreshAllBoards();
  EXPECT_TRUE(view->StartButton->IsVisible());
  // The position is checked only without a portrait at the own seat; with one, the button just has
  // to be visible.
  if (!view->IsSeatPortraitShown(0)) {
    EXPECT_EQ(view->StartButton->GetX(), W / 2);
    EXPECT_EQ(view->StartButton->GetY(), 3 * H / 4);
  }

  // Rooms with option 2: the waiting animation and one keep-alive timer.
  view->StartButton->Hide();
  t.app().SetRoomOptions(2);
  view->RefreshAllBoards();
  // -1 means that no timer runs. The second refresh has to keep the same action, or every refresh
  // would add another keep-alive.
  const int64_t keep_alive = view->KeepAliveAction;
  EXPECT_NE(keep_alive, -1);
  view->RefreshAllBoards();
  EXPECT_EQ(view->KeepAliveAction, keep_alive);
  ASSERT_NE(view->WaitSolo, nullptr);
  EXPECT_TRUE(view->WaitSolo->IsVisible());
  EXPECT_EQ(view->WaitSolo->GetX(), r.left + W / 2);
  EXPECT_EQ(view->WaitSolo->GetY(), r.top + H / 2);
  EXPECT_FALSE(view->StartButton->IsVisible());
}

}  // namespace game_view_play_test
