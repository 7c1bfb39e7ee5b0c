// The card table's hands as data: the sort modes, the other chairs' order,
// the group and lead raises, the drag selection and the hand queries.
#include "table/framework/hand_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "rules/card_game_rules.h"
#include "tests/rules/card_hands.h"

namespace hand_order_test {

using cardtable::TableCard;
using test::CardCode;
using test::Hand;

constexpr int kOwn = 3;

// The view's 216 card objects; cards are dealt to chairs in object order.
struct Table {
  std::vector<TableCard> cards = std::vector<TableCard>(cardtable::kMaxCardObjects);
  int next = 0;

  // Deals the codes to the chair: row index = position, home x 100 + 20 i.
  std::vector<int> Deal(int chair, const std::vector<int>& codes) {
    std::vector<int> objects;
    for (size_t i = 0; i < codes.size(); ++i) {
      TableCard& c = cards[size_t(next)];
      c.code = codes[i];
      c.place = cardtable::kPlaceHand;
      c.owner = chair;
      c.rowIndex = int(i);
      c.homeX = 100 + 20 * int(i);
      c.homeY = 50;
      objects.push_back(next++);
    }
    return objects;
  }
  cardtable::TableCards Span() { return cardtable::TableCards(cards); }

  // The chair's in-hand codes by row index.
  std::vector<int> Row(int chair) const {
    std::vector<std::pair<int, int>> row;
    for (const TableCard& c : cards) {
      if (c.place == cardtable::kPlaceHand && c.owner == chair) row.push_back({c.rowIndex, c.code});
    }
    std::sort(row.begin(), row.end());
    std::vector<int> codes;
    for (auto [index, code] : row) codes.push_back(code);
    return codes;
  }
  std::vector<int> Raised(int chair = kOwn) const {
    std::vector<int> codes;
    for (const TableCard& c : cards) {
      if (c.place == cardtable::kPlaceHand && c.owner == chair && c.raised) codes.push_back(c.code);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
  }
  void Mark(const std::vector<int>& codes) {
    for (TableCard& c : cards) {
      if (std::find(codes.begin(), codes.end(), c.code) != codes.end()) c.marked = 1;
    }
  }
  void RaiseNow(const std::vector<int>& codes) {
    for (TableCard& c : cards) {
      if (std::find(codes.begin(), codes.end(), c.code) != codes.end()) c.raised = 1;
    }
  }
};

std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<int> RanksOf(const std::vector<int>& codes) {
  std::vector<int> ranks;
  for (int c : codes) ranks.push_back(GetCardRank(c));
  std::sort(ranks.begin(), ranks.end());
  return ranks;
}

// ---- Sort modes ----

// Letters name the cards of the sort cases.  A and B are equal in every key
// (the five of hearts of two decks), X is face down.
const std::map<char, int> kSortCards = {
    {'A', CardCode(5, 0)}, {'B', CardCode(5, 4)},  {'C', CardCode(9, 1)}, {'D', CardCode(14, 0)},
    {'E', CardCode(5, 1)}, {'F', CardCode(13, 0)}, {'X', -1},
};

std::vector<int> Codes(const std::string& letters) {
  std::vector<int> codes;
  for (char l : letters) codes.push_back(kSortCards.at(l));
  return codes;
}

TEST(SortHand, ModesFollowTheExchangeSort) {
  struct SortCase {
    int mode;
    std::string hand;    // sprite order
    std::string expect;  // row order afterwards
  };
  const std::vector<SortCase> cases = {
      {1, "ACXBED", "DCEABX"},  // face down last
      {4, "ACXBED", "XABECD"},  // face down first
      {3, "ACXBED", "DCEABX"},
      {3, "FCA", "CFA"},  // suit before order
      {1, "FCA", "FCA"},
      {6, "ACXBED", "EBADCX"},  // the three fives lead, equal keys B before A
      {5, "ACXBED", "XCDBAE"},
      {1, "ABC", "CBA"},  // equal keys swapped as the exchange sort leaves them
      {4, "BA", "BA"},    // and never swapped with each other
      {1, "", ""},
  };
  for (const SortCase& c : cases) {
    Table t;
    t.Deal(kOwn, Codes(c.hand));
    t.Deal(1, Codes("CD"));
    EXPECT_EQ(cardtable::SortHand(t.Span(), kOwn, c.mode, 0, 20), int(c.hand.size()));
    // Equal codes (A, B) are told apart by their objects.
    std::vector<int> objects;
    for (int i = 0; i < int(c.hand.size()); ++i) {
      for (int o = 0; o < int(c.hand.size()); ++o) {
        if (t.cards[size_t(o)].rowIndex == i) objects.push_back(o);
      }
    }
    std::string got;
    for (int o : objects) got += c.hand[size_t(o)];
    EXPECT_EQ(got, c.expect) << "mode " << c.mode << " hand " << c.hand;
    EXPECT_EQ(t.Row(1), Codes("CD")) << "another chair's cards stay";
  }
}

TEST(SortHand, HomesStartAtTheLeftmostCardAndOtherModesCloseGaps) {
  Table t;
  const auto objects = t.Deal(kOwn, Codes("ACXBED"));
  t.cards[size_t(objects[1])].homeX = 40;  // C is leftmost, a little higher
  t.cards[size_t(objects[1])].homeY = 7;
  const int rows[] = {5, 0, 9, 2, 7, 3};
  for (int i = 0; i < 6; ++i) t.cards[size_t(objects[size_t(i)])].rowIndex = rows[i];
  t.cards[size_t(objects[3])].place = cardtable::kPlaceTable;  // B was played
  EXPECT_EQ(cardtable::SortHand(t.Span(), kOwn, 2, 0, 22), 5);
  EXPECT_EQ(t.Row(kOwn), Codes("CDAEX"));
  for (int i = 0; i < 6; ++i) {
    const TableCard& c = t.cards[size_t(objects[size_t(i)])];
    if (c.place != cardtable::kPlaceHand) {
      EXPECT_EQ(c.rowIndex, 2);  // untouched
      continue;
    }
    EXPECT_EQ(c.homeX, 40 + 22 * c.rowIndex);
    EXPECT_EQ(c.homeY, 7);
  }
}

TEST(SortHand, OtherChairsOrderAscendingAndRelayoutRecounts) {
  Table t;
  // Another chair shows three cards among face-down ones.
  t.Deal(1, {-1, CardCode(12, 0), -1, CardCode(3, 0), CardCode(14, 0)});
  EXPECT_EQ(cardtable::SortChairCards(t.Span(), 1, 0), 5);
  EXPECT_EQ(t.Row(1), (std::vector<int>{-1, -1, CardCode(3, 0), CardCode(12, 0),
                                        CardCode(14, 0)}));
  // After a play the rest is indexed afresh and ordered; the own seat keeps
  // its indexes and gets the count.
  t.cards[1].place = cardtable::kPlaceTable;
  EXPECT_EQ(cardtable::RelayoutHand(t.Span(), 1, false, 0), 4);
  EXPECT_EQ(t.Row(1), (std::vector<int>{-1, -1, CardCode(3, 0), CardCode(14, 0)}));
  for (const TableCard& c : t.cards) {
    if (c.place == cardtable::kPlaceHand) {
      EXPECT_EQ(c.rowCount, 4);
    }
  }
  const auto own = t.Deal(kOwn, Hand({{9, 1}, {2, 1}}));
  t.cards[size_t(own[0])].rowIndex = 6;
  EXPECT_EQ(cardtable::RelayoutHand(t.Span(), kOwn, true, 0), 2);
  EXPECT_EQ(t.cards[size_t(own[0])].rowIndex, 6);
  EXPECT_EQ(t.cards[size_t(own[1])].rowCount, 2);
}

// ---- Group and lead raises ----

TEST(RaiseGroups, GroupSizesAndTheLowestGroup) {
  Table t;
  t.Deal(kOwn, Hand({{3, 2}, {7, 1}, {9, 2}, {13, 4}, {1, 1}}));
  t.Deal(kOwn, {-1});
  t.Deal(1, Hand({{3, 1}}));
  EXPECT_EQ(cardtable::RaiseCardsOfGroupSize(t.Span(), kOwn, 2), 4);
  EXPECT_EQ(RanksOf(t.Raised()), (std::vector<int>{3, 3, 9, 9}));
  cardtable::LowerRaisedCards(t.Span(), kOwn);
  EXPECT_EQ(cardtable::RaiseCardsOfGroupSize(t.Span(), kOwn, 5), 0);

  int counts[16];
  EXPECT_EQ(cardtable::GetOwnRankCounts(t.Span(), kOwn, counts, 16), 10);
  // Main rank 0 orders rank 1 lowest; main rank 1 lifts it over the sevens.
  EXPECT_EQ(cardtable::LowestRankOfGroupSize(counts, 1, 0), 1);
  EXPECT_EQ(cardtable::LowestRankOfGroupSize(counts, 1, 1), 7);
  EXPECT_EQ(cardtable::LowestRankOfGroupSize(counts, 2, 0), 3);
  EXPECT_EQ(cardtable::LowestRankOfGroupSize(counts, 3, 0), 0);
  EXPECT_EQ(cardtable::LowestRankOfGroupSize(counts, 0, 0), 0);
  EXPECT_EQ(cardtable::RaiseLowestGroupOfSize(t.Span(), kOwn, 3, 0), 0);
  EXPECT_EQ(cardtable::RaiseLowestGroupOfSize(t.Span(), kOwn, 4, 0), 4);
  EXPECT_EQ(RanksOf(t.Raised()), (std::vector<int>{13, 13, 13, 13}));
  EXPECT_TRUE(t.Raised(1).empty());
  // A short counter array is filled only as far as it goes.
  int few[3] = {9, 9, 9};
  EXPECT_EQ(cardtable::GetOwnRankCounts(t.Span(), kOwn, few, 2), 1);
  EXPECT_EQ(few[1], 1);
  EXPECT_EQ(few[2], 9);
}

TEST(RaiseGroups, AutomaticLead) {
  struct LeadCase {
    const char* name;
    std::vector<int> hand;
    int mainRank;
    std::vector<int> expectRanks;
  };
  const std::vector<LeadCase> cases = {
      {"the weakest rank", Hand({{3, 2}, {7, 1}, {13, 4}}), 0, {3, 3}},
      {"weakest held four times: the lowest single", Hand({{3, 4}, {9, 1}, {7, 1}, {12, 2}}), 0,
       {7}},
      {"no single: the lowest pair", Hand({{3, 4}, {9, 2}, {6, 2}, {12, 3}}), 0, {6, 6}},
      {"only bombs: the lowest of the smallest size", Hand({{9, 5}, {3, 4}, {2, 4}}), 0,
       {2, 2, 2, 2}},
      {"main rank 0: the two is weakest", Hand({{1, 1}, {4, 2}}), 0, {1}},
      {"main rank 1: the two is strong", Hand({{1, 1}, {4, 2}}), 1, {4, 4}},
      {"no cards", {}, 0, {}},
  };
  for (const LeadCase& c : cases) {
    Table t;
    t.Deal(kOwn, c.hand);
    EXPECT_EQ(cardtable::SelectLeadCards(t.Span(), kOwn, c.mainRank), int(c.expectRanks.size()))
        << c.name;
    EXPECT_EQ(RanksOf(t.Raised()), c.expectRanks) << c.name;
  }
}

// ---- Drag selection ----

CardCombination Read(const std::vector<int>& cards) {
  CCardGameRules rules = cardtable::MakeFrameworkRules();
  CardCombinationList list;
  ClearCombinationList(&list);
  EXPECT_TRUE(rules.AnalysePlay(0, cards.data(), int(cards.size()), &list, cardtable::kPlayMask));
  rules.SelectBestReading(&list);
  return list.entries[0];
}

TEST(DragSelection, RaisedCardsGoDownAndAMixGoesUp) {
  Table t;
  const std::vector<int> hand = Hand({{2, 1}, {5, 1}, {9, 1}, {11, 1}, {13, 1}});
  t.Deal(kOwn, hand);
  t.RaiseNow({hand[0], hand[1], hand[3]});
  t.Mark({hand[0], hand[1]});
  cardtable::DragMarks m = cardtable::FinishDragSelection(t.Span(), kOwn, nullptr);
  EXPECT_TRUE(m.lowered);
  EXPECT_EQ(t.Raised(), (std::vector<int>{hand[3]}));

  for (TableCard& c : t.cards) c.marked = 0;
  t.Mark({hand[2], hand[3]});
  m = cardtable::FinishDragSelection(t.Span(), kOwn, nullptr);
  EXPECT_FALSE(m.lowered);
  EXPECT_EQ(m.marked, 2);
  EXPECT_EQ(m.raised, 2);
  EXPECT_EQ(t.Raised(), Sorted({hand[2], hand[3]}));

  // Nothing marked: nothing changes.
  for (TableCard& c : t.cards) c.marked = 0;
  m = cardtable::FinishDragSelection(t.Span(), kOwn, nullptr);
  EXPECT_EQ(m.marked, 0);
  EXPECT_EQ(t.Raised(), Sorted({hand[2], hand[3]}));
}

TEST(DragSelection, ALargeDragSettlesOnOnePlay) {
  struct DragCase {
    const char* name;
    std::vector<int> hand;
    std::vector<int> marked;
    std::vector<int> tablePlay;  // empty: a free table
    std::vector<int> expectRanks;
  };
  const std::vector<int> runs = Hand({{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 1}, {8, 3}});
  const std::vector<int> bombAndMore = Hand({{8, 4}, {3, 1}, {13, 1}});
  const std::vector<int> bomb5 = Hand({{4, 4}});
  const std::vector<DragCase> cases = {
      // The straight (five ranks) over the run of pairs (four ranks, eight
      // cards) and the triple with a pair.
      {"free: the most ranks win", Join(runs, Hand({{12, 1}})), runs, {}, {2, 3, 4, 5, 6}},
      // The run of triples with pairs (four ranks, ten cards) over the run
      // of pairs (four ranks, eight cards).
      {"free: then the most cards", Hand({{2, 3}, {3, 3}, {4, 2}, {5, 2}, {12, 1}}),
       Hand({{2, 3}, {3, 3}, {4, 2}, {5, 2}}), {}, {2, 2, 2, 3, 3, 3, 4, 4, 5, 5}},
      {"free: four cards stay as they are", Hand({{2, 2}, {3, 2}, {12, 1}}),
       Hand({{2, 2}, {3, 2}}), {}, {2, 2, 3, 3}},
      {"a bomb on the table: a higher bomb of the drag", Join(bombAndMore, Hand({{10, 1}})),
       bombAndMore, bomb5, {8, 8, 8, 8}},
      {"three cards on the table: the drag stays", Join(Hand({{9, 3}, {3, 1}, {13, 1}, {12, 1}}),
       Hand({{10, 1}})), Hand({{9, 3}, {3, 1}, {13, 1}, {12, 1}}), Hand({{2, 3}}),
       {3, 9, 9, 9, 12, 13}},
  };
  for (const DragCase& c : cases) {
    Table t;
    t.Deal(kOwn, c.hand);
    t.Mark(c.marked);
    const CardCombination table = c.tablePlay.empty() ? CardCombination{} : Read(c.tablePlay);
    cardtable::FinishDragSelection(t.Span(), kOwn, c.tablePlay.empty() ? nullptr : &table);
    EXPECT_EQ(RanksOf(t.Raised()), c.expectRanks) << c.name;
  }
}

TEST(DragSelection, CompletionComesFirstAndKeepsTheDraggedCard) {
  Table t;
  const std::vector<int> hand = Hand({{5, 3}, {8, 2}, {11, 1}});
  t.Deal(kOwn, hand);
  t.Mark({CardCode(5, 2)});
  const CardCombination table = Read(Hand({{2, 2}}));
  cardtable::FinishDragSelection(t.Span(), kOwn, &table);
  EXPECT_EQ(t.Raised(), Sorted({CardCode(5, 1), CardCode(5, 2)}));
}

// ---- Hand queries ----

TEST(HandQueries, OwnHandRaisedCardsAndGroups) {
  Table t;
  const auto own = t.Deal(kOwn, Hand({{3, 2}, {7, 1}, {9, 1}}));
  t.Deal(kOwn, {-1});
  t.Deal(1, Hand({{12, 1}}));
  t.cards[size_t(own[1])].rowIndex = 9;
  t.RaiseNow({CardCode(7, 0), CardCode(9, 0), CardCode(12, 0)});
  int out[64];
  EXPECT_EQ(cardtable::GetOwnHand(t.cards, kOwn, out), 4);
  EXPECT_EQ(std::vector<int>(out, out + 5),
            (std::vector<int>{CardCode(3, 1), CardCode(9, 0), CardCode(7, 0), CardCode(3, 0), -1}));
  EXPECT_EQ(cardtable::GetRaisedCards(t.cards, kOwn, out), 2);
  EXPECT_EQ(std::vector<int>(out, out + 3), (std::vector<int>{CardCode(9, 0), CardCode(7, 0), -1}));
  EXPECT_EQ(cardtable::GetOwnCardsInGroupsOf(t.cards, kOwn, out, 2), 2);
  EXPECT_EQ(std::vector<int>(out, out + 2), (std::vector<int>{CardCode(3, 1), CardCode(3, 0)}));
  EXPECT_EQ(cardtable::CountRaisedCards(t.cards, kOwn), 2);
  EXPECT_EQ(cardtable::CountCards(t.cards, kOwn, cardtable::kPlaceHand), 5);
  EXPECT_EQ(cardtable::CountCards(t.cards, -1, cardtable::kPlaceHand), 6);
  EXPECT_EQ(cardtable::CountCards(t.cards, -1, cardtable::kPlaceDeck), 210);
  EXPECT_EQ(cardtable::CountDistinctRanks(out, 2), 1);

  // More than 64 own cards: the list holds 64.
  Table big;
  std::vector<int> many;
  for (int code = 0; code < 80; ++code) many.push_back(code);
  big.Deal(kOwn, many);
  EXPECT_EQ(cardtable::GetOwnHand(big.cards, kOwn, out), 64);
}

TEST(HandQueries, FindingCardObjects) {
  Table t;
  t.Deal(1, {-1, -1});
  t.Deal(kOwn, Hand({{3, 1}, {7, 1}}));
  t.cards[10].code = CardCode(7, 0);  // the same code lies in the deck
  // Codes of the other chairs are unknown: the first card of the chair.
  EXPECT_EQ(cardtable::FindHandCard(t.cards, 1, CardCode(5, 0)), 0);
  EXPECT_EQ(cardtable::FindHandCard(t.cards, kOwn, CardCode(7, 0)), 3);
  EXPECT_EQ(cardtable::FindHandCard(t.cards, 4, CardCode(7, 0)), -1);
  EXPECT_EQ(cardtable::FindCardAtRowIndex(t.cards, kOwn, 1), 3);
  EXPECT_EQ(cardtable::FindCardAtRowIndex(t.cards, kOwn, 2), -1);
  EXPECT_EQ(cardtable::FindCardByCode(t.cards, CardCode(7, 0)), 3);
  EXPECT_EQ(cardtable::FindCardByCode(t.cards, 999), -1);
  // A short or empty object list is read only as far as it goes.
  EXPECT_EQ(cardtable::FindCardByCode(cardtable::ConstTableCards(), 0), -1);

  EXPECT_FALSE(cardtable::IsLookOnCardsShown(t.cards, true, kOwn));
  t.cards[3].shown = 1;
  EXPECT_TRUE(cardtable::IsLookOnCardsShown(t.cards, true, kOwn));
  EXPECT_FALSE(cardtable::IsLookOnCardsShown(t.cards, false, kOwn));
  t.cards[0].shown = 1;  // shown but face down
  EXPECT_FALSE(cardtable::IsLookOnCardsShown(t.cards, true, 1));
}

}  // namespace hand_order_test
