// The hand operations on real card controls: read, order, raise, written
// back and laid out.
#include "table/framework/table_cards.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/rules/card_hands.h"
#include "tests/table/framework/table_scene.h"

namespace table_cards_test {

constexpr int kOwn = 0;

TEST(TableCards, AnOrderAndADragReachTheControls) {
  test::TableScene s;
  s.AddCards();
  s.h.app().player_count = 3;
  const std::vector<int> codes = test::Hand({{9, 1}, {2, 1}, {13, 1}, {5, 2}});
  std::vector<CCardHandCtrl*> controls;
  for (size_t i = 0; i < codes.size(); ++i) {
    CCardHandCtrl* c = s.Card();
    c->ChooseCardSize();
    c->state = kCardInHand;
    c->seat = 0;
    c->ownerChair = kOwn;
    c->code = codes[i];
    c->faceUp = 1;
    c->raised = 0;
    c->rowIndex = int(i);
    c->rowCount = int(codes.size());
    c->Draw();
    controls.push_back(c);
  }
  controls.push_back(nullptr);  // a missing control reads as a deck card

  std::vector<cardtable::TableCard> cards(controls.size());
  cardtable::ReadTableCards(controls, cards);
  EXPECT_EQ(cards.back().place, cardtable::kPlaceDeck);
  const int spacing = controls[0]->GetOwnSpacing();
  cardtable::SortHand(cards, kOwn, cardtable::kSortOrderUp, 0, spacing);
  EXPECT_EQ(cardtable::WriteTableCards(cards, controls, cardtable::RaiseStamp::kNone), 5);
  // Ascending: 2, 5, 5, 9, ace; each a spacing right of the one before.
  const int expected[] = {1, 3, 4, 0, 2};  // control by new row index
  for (int i = 0; i < 5; ++i) {
    CCardHandCtrl* c = controls[size_t(expected[i])];
    EXPECT_EQ(c->rowIndex, i);
    EXPECT_EQ(c->GetX(), controls[size_t(expected[0])]->GetX() + i * spacing);
  }
  // Nothing more to write.
  EXPECT_EQ(cardtable::WriteTableCards(cards, controls, cardtable::RaiseStamp::kNone), 0);

  // A drag over the two fives raises them, stamped and higher.
  s.h.RunFor(300);
  const double lowY = controls[3]->GetY();
  controls[3]->marked = 1;
  controls[4]->marked = 1;
  cardtable::ReadTableCards(controls, cards);
  cardtable::FinishDragSelection(cards, kOwn, nullptr);
  EXPECT_EQ(cardtable::WriteTableCards(cards, controls, cardtable::RaiseStamp::kEngineTime), 2);
  EXPECT_EQ(controls[3]->raised, 1);
  EXPECT_EQ(controls[3]->marked, 0);
  EXPECT_EQ(controls[4]->raiseTime, controls[4]->GetTime());
  EXPECT_GE(controls[4]->raiseTime, 300u);
  EXPECT_DOUBLE_EQ(controls[3]->GetY(), lowY - 10);
  EXPECT_EQ(controls[0]->raised, 0);
}

}  // namespace table_cards_test
