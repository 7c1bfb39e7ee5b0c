// The framework view's hand operations on its own card controls: the throw
// button follows the raised cards, the throw sends the play record byte for
// byte (or nothing for cards that are no play), the drag settles on a play,
// the sort moves the cards and the prompt shows once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "net/game_request_client.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/play_search.h"
#include "tests/support/table_fixture.h"
#include "tests/table/framework/framework_view.h"

namespace card_table_view_hand_test {

using test::Card;
using test::ReadPlay;

// Adds one question to the shared framework fixture: whether the throw button takes input. The
// tests judge the button by that and not by whether it can be seen.
struct HandTest : test::FrameworkViewTest {
  bool ThrowEnabled() { return view->ThrowButton->IsInputEnabled(); }
};

std::vector<uint8_t> Words(const std::vector<int32_t>& words) { return test::WordBytes(words); }

TEST_F(HandTest, TheThrowButtonTakesOnlyAPlayThatMayGoOnTheTable) {
  Make();
  Deal({Card(3), Card(3, 1), Card(6), Card(6, 1), Card(9)});
  SetTablePlay(4, ReadPlay({Card(5), Card(5, 1)}));
  struct Case {
    const char* what;
    std::initializer_list<int> raised;
    bool enabled;
  };
  const Case cases[] = {
      {"nothing raised", {}, false},
      {"a pair of fours does not beat fives", {Card(3), Card(3, 1)}, false},
      {"a pair of sevens does", {Card(6), Card(6, 1)}, true},
      {"a four and a ten are no play", {Card(3), Card(9)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a lowered hand, an enabled button and a remembered select button, so
    // the three refusals must come from UpdateThrowButton and not from the case before.
    view->ClearRaisedCards();
    view->ThrowButton->ShowPanel(true);
    view->LastSelectButton = kViewEventSelectPairs;
    Raise(c.raised);
    view->UpdateThrowButton();
    EXPECT_EQ(ThrowEnabled(), c.enabled);
    // The update recounts the raised cards itself: Raise is followed by nothing else that the test
    // calls.
    EXPECT_EQ(view->RaisedCount, int32_t(c.raised.size()));
    // The remembered select button is dropped only when no card is raised. Raised cards that make
    // no play, like the four and the ten, still keep it.
    EXPECT_EQ(view->LastSelectButton, c.raised.size() ? kViewEventSelectPairs : 0u);
  }
  // On a free table any play leads.
  view->area[0] = -1;
  // The last case left the button disabled and nothing here enables it again, so this part also
  // proves that the update can switch it on. The same pair that lost to the table play is now
  // good.
  view->ClearRaisedCards();
  Raise({Card(3), Card(3, 1)});
  view->UpdateThrowButton();
  EXPECT_TRUE(ThrowEnabled());
}

// No card is dealt or raised, so a recount would turn the made-up 5 into 0. That it stays 5 shows
// that the update leaves before it counts when the user only watches.
TEST_F(HandTest, AnOnlookerNeverTouchesTheThrowButton) {
  Make(true);
  view->ThrowButton->ShowPanel(true);
  view->RaisedCount = 5;
  view->UpdateThrowButton();
  EXPECT_TRUE(ThrowEnabled());
  EXPECT_EQ(view->RaisedCount, 5);
}

TEST_F(HandTest, ThePlayRecordGoesOutWhetherItBeatsOrNot) {
  Make();
  Deal({Card(3), Card(3, 1), Card(9)});
  const CardCombination table = ReadPlay({Card(5), Card(5, 1)});
  SetTablePlay(4, table);
  const int32_t cards[] = {Card(3), Card(3, 1)};
  // The pair is lower than the one on the table and is sent all the same. Whether it beats is left
  // to the server, whose answer is handed back as the result.
  EXPECT_EQ(view->CheckSelectedPlay(cards, 2), 10u);  // the server's answer

  const std::vector<test::SentRequest> sent = t.requester().Sent(221080);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].want_reply, 1);
  // The framework's own reading of the pair, for its mask and value.
  const CardCombination pair = ReadPlay({Card(3), Card(3, 1)});
  ASSERT_EQ(pair.type, CT_PAIR);
  // Sixteen words of header and one word for each card: 18 words, 72 bytes. Type, mask, value and
  // count stand in words 12 to 15 and the cards follow from word 16, as in the play notice that
  // comes back.
  std::vector<uint8_t> expected =
      Words({1003, 31, 7, 2, 0, 1, 0, 0, 0, 0, 0, 0, int32_t(pair.type), int32_t(pair.mask),
             pair.value, 2, pair.cards[0], pair.cards[1]});
  EXPECT_EQ(sent[0].bytes, expected) << "64 + 4 x 2 bytes; word 5 the chair after the own";
  // The record above is compared in the order ReadPlay gives the cards. Sorting a copy checks that
  // they are the two chosen cards without relying on that order.
  std::vector<int> codes{pair.cards[0], pair.cards[1]};
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int>{Card(3), Card(3, 1)}));
}

TEST_F(HandTest, CardsThatAreNoPlaySendNothing) {
  Make();
  Deal({Card(3), Card(9)});
  const int32_t cards[] = {Card(3), Card(9)};
  EXPECT_EQ(view->CheckSelectedPlay(cards, 2), 10100u);
  // The array still holds two cards here; the count of 0 alone must be enough to refuse.
  EXPECT_EQ(view->CheckSelectedPlay(cards, 0), 10100u);
  EXPECT_TRUE(t.requester().Sent(221080).empty());
}

TEST_F(HandTest, AFailedSendAnswers10100) {
  Make();
  Deal({Card(3), Card(3, 1)});
  // The scripted reply makes the send fail. The caller then gets the same 10100 as for cards that
  // are no play, so the number alone does not tell the two apart.
  t.requester().Script(221080, {0, 0, {}});
  const int32_t cards[] = {Card(3), Card(3, 1)};
  EXPECT_EQ(view->CheckSelectedPlay(cards, 2), 10100u);
}

TEST_F(HandTest, ADragRaisesSettlesOnAPlayAndASecondDragLowers) {
  Make();
  Deal({Card(3), Card(4), Card(5), Card(6), Card(7), Card(10), Card(12)});
  t.scene().RunFor(500);
  // No frame runs between this reading and the drag, so the raise time can be compared exactly.
  const uint32_t now = view->GetTime();
  for (int code : {Card(3), Card(4), Card(5), Card(6), Card(7), Card(10)}) CardOf(code)->marked = 1;
  view->OnDragSelection();
  // Six cards of six ranks hold a five-card straight: the jack goes down.
  EXPECT_EQ(Raised(), (std::vector<int>{Card(3), Card(4), Card(5), Card(6), Card(7)}));
  EXPECT_EQ(CardOf(Card(3))->raiseTime, now);
  // The marks must be gone after each drag. Were the jack's mark left over, the next drag would
  // cover a lowered card too and count as a mix, raising cards instead of lowering them.
  for (CCardHandCtrl* card : view->Cards) EXPECT_EQ(card->marked, 0);
  EXPECT_TRUE(ThrowEnabled());
  EXPECT_EQ(view->RaisedCount, 5);
  EXPECT_EQ(t.TakeSounds(), std::vector<std::string>{"Snd_HitCard"});

  // Over raised cards only: they go down.
  for (int code : {Card(4), Card(5)}) CardOf(code)->marked = 1;
  view->OnDragSelection();
  EXPECT_EQ(Raised(), (std::vector<int>{Card(3), Card(6), Card(7)}));
  EXPECT_FALSE(ThrowEnabled());
  // Over a mix: all of them go up.
  for (int code : {Card(5), Card(6)}) CardOf(code)->marked = 1;
  // The first of the two was down and the second up, so both end up raised. The four raised cards
  // hold no five-card straight, yet none of them is lowered again.
  view->OnDragSelection();
  EXPECT_EQ(Raised(), (std::vector<int>{Card(3), Card(5), Card(6), Card(7)}));
}

TEST_F(HandTest, ASortMovesTheCardsToTheirNewPlaces) {
  Make();
  Deal({Card(9), Card(3), Card(12), Card(6)});
  view->SortHand(kSortSizeUp);
  const int order[] = {Card(3), Card(6), Card(9), Card(12)};
  // Lower than any place in the view, so the first card passes the comparison and each later one
  // must stand to the right of the card before it.
  double last_x = -1e9;
  for (int i = 0; i < 4; ++i) {
    CCardHandCtrl* card = CardOf(order[i]);
    EXPECT_EQ(card->rowIndex, i);
    EXPECT_GT(card->GetX(), last_x);
    last_x = card->GetX();
  }
  view->SortHand(kSortSizeDown);
  EXPECT_EQ(CardOf(Card(12))->rowIndex, 0);
  EXPECT_EQ(CardOf(Card(3))->rowIndex, 3);
}

TEST_F(HandTest, TheThrowPromptShowsOnceAndHides) {
  Make();
  ASSERT_NE(view->PassHint, nullptr);
  view->PlayThrowPrompt();
  EXPECT_TRUE(view->PassHint->IsVisible());
  t.scene().RunFor(500);
  EXPECT_TRUE(view->PassHint->IsVisible());
  // The two runs add up to 3000 ms: the prompt must still show after 500 and be gone by 3000. The
  // exact moment between them is left open.
  t.scene().RunFor(2500);
  EXPECT_FALSE(view->PassHint->IsVisible());
}

TEST_F(HandTest, HidingThePlayButtonsHidesAllThree) {
  Make();
  // All three are shown first, since a button that was hidden already would pass without
  // HidePlayButtons doing anything.
  for (CButtonControl* b : {view->PassButton, view->ThrowButton, view->HintButton}) b->Show();
  view->HidePlayButtons();
  for (CButtonControl* b : {view->PassButton, view->ThrowButton, view->HintButton})
    EXPECT_FALSE(b->IsVisible());
}

}  // namespace card_table_view_hand_test
