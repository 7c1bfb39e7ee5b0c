// The game view's card-list judgements: wild, plain and listed counts with
// their list ends, the same-rank swap, the select buttons' values, the lead
// choice, the burner's follow-up, a click's completion and the chat words cut
// for the bubble.
#include "table/game/card_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rules/card_rules_table.h"
#include "table/game/game_app.h"

namespace card_lists_test {

using namespace card_lists;

// Value 1 (the two) .. 13 (the ace) of a suit and deck; 14 and 15 the jokers.
int32_t Card(int32_t value, int32_t suit = 0, int32_t deck = 0) {
  // Jokers belong to no suit, so the suit argument is ignored here: Card(14, 3, 1) is 54 + 52 =
  // 106.
  if (value == 14) return deck * 54 + 52;
  if (value == 15) return deck * 54 + 53;
  // For example Card(7, 2, 1), the eight of suit 2 in the second deck, is 54 + 26 + 6 = 86.
  return deck * 54 + suit * 13 + value - 1;
}

// A list of cards by value, -1 after them, padded to 64 places.
std::vector<int32_t> Hand(std::initializer_list<int32_t> values) {
  // Suit and deck follow from the place in the list, so cards of one value differ for the first 16
  // places; jokers ignore the suit. Hand({7, 7, 1, 14}) gives the codes 6, 19, 26, 52.
  std::vector<int32_t> cards;
  for (int32_t v : values) {
    const int32_t i = int32_t(cards.size());
    cards.push_back(v < 0 ? -1 : Card(v, i % 4, i / 4 % 4));
  }
  // The padding gives each hand here an end mark and a full 64 places to read, even when the list
  // is empty.
  cards.resize(64, -1);
  return cards;
}

// How many cards of each value are held, indexed by the value itself; values not named stay 0.
// Slot 0 belongs to no card value.
std::vector<int32_t> Counts(std::initializer_list<std::pair<int32_t, int32_t>> held) {
  std::vector<int32_t> counts(kValueSlots, 0);
  for (auto [value, count] : held) counts[value] = count;
  return counts;
}

// A set of card values as a mask with bit v for value v, the form the select buttons' functions
// return. Bits({1, 14, 15}) is 0xC002; an empty list is 0.
uint32_t Bits(std::initializer_list<int32_t> values) {
  uint32_t bits = 0;
  for (int32_t v : values) bits |= 1u << v;
  return bits;
}

// The reference is bound before each test body runs, so tests that never name rules still work
// with the installed orders.
class CardListsTest : public ::testing::Test {
 protected:
  // The game's rules object installs the game's card orders.
  CCardRulesTable& rules = GetGameRules();
};

TEST_F(CardListsTest, ListCountsStopWhereTheirListEnds) {
  // Twos and jokers are wild; the list ends at its first -1 or after n.
  std::vector<int32_t> cards = {Card(1), Card(14), Card(7), -1, Card(15), Card(1)};
  // The two and the small joker stand before the -1; the big joker and the second two behind it
  // are not counted, although n covers them.
  EXPECT_EQ(CountWildCards(rules, cards.data(), 6), 2);
  EXPECT_EQ(CountWildCards(rules, cards.data(), 1), 1);
  // A null list counts as an empty one, whatever n says.
  EXPECT_EQ(CountWildCards(rules, nullptr, 6), 0);

  // Value 2 is the three. It stands at place 1, so n = 2 reaches it and n = 1 stops just short.
  std::vector<int32_t> threes = {Card(5), Card(2), -1};
  EXPECT_TRUE(HasValue2(threes.data(), 2));
  EXPECT_FALSE(HasValue2(threes.data(), 1));
  std::vector<int32_t> after_end = {Card(5), -1, Card(2)};
  EXPECT_FALSE(HasValue2(after_end.data(), 3));

  // Each of the three wild values must be found on its own, and only when n reaches its place.
  for (int32_t v : {1, 14, 15}) {
    std::vector<int32_t> one = {Card(9), Card(v), -1};
    EXPECT_TRUE(HasTwoOrJoker(one.data(), 2)) << v;
    EXPECT_FALSE(HasTwoOrJoker(one.data(), 1)) << v;
  }
  // Values 2 and 13 are the nearest neighbours of the wild values 1 and 14, so a range that is one
  // too wide would fail here.
  std::vector<int32_t> none = {Card(2), Card(13), -1};
  EXPECT_FALSE(HasTwoOrJoker(none.data(), 3));
}

TEST_F(CardListsTest, PlayCountsLookAtAll49PlacesAcrossGaps) {
  // A play whose answered cards were struck out keeps gaps; the two counts
  // see past them and stop at place 49.
  std::vector<int32_t> play(64, -1);
  play[0] = Card(7);
  play[3] = Card(1);        // a two is plain
  play[10] = Card(14);      // a joker is listed but not plain
  play[48] = Card(13);
  play[49] = Card(8);       // beyond the 49 places
  // Places 0, 3 and 48 are plain; the joker at place 10 brings the listed count to 4. Place 48 is
  // the last one read, so the card at 49 changes neither count.
  EXPECT_EQ(CountPlainCards(play.data()), 3);
  EXPECT_EQ(CountListedCards(play.data()), 4);
  std::vector<int32_t> empty(64, -1);
  EXPECT_EQ(CountPlainCards(empty.data()), 0);
  EXPECT_EQ(CountListedCards(empty.data()), 0);
}

TEST_F(CardListsTest, ReplaceSameRankKeepsAChosenCard) {
  struct Case {
    const char* name;
    std::vector<int32_t> list;
    int32_t card;
    int32_t result;
    std::vector<int32_t> after;
  };
  // Three sevens-by-value that differ in suit alone (codes 6, 19 and 32), so a match has to go by
  // rank and not by code.
  const int32_t seven_a = Card(7, 0), seven_b = Card(7, 1), seven_c = Card(7, 2);
  // The search for the card itself has to come before any swap. In the first case seven_a stands
  // ahead of seven_b, and swapping the first of the rank would list seven_b twice. The result is 1
  // when the card is in the list afterwards and 0 when the list was left without it.
  const Case cases[] = {
      {"already listed", {seven_a, seven_b, -1}, seven_b, 1, {seven_a, seven_b, -1}},
      {"first of its rank gives way", {Card(5), seven_a, seven_b, -1}, seven_c, 1,
       {Card(5), seven_c, seven_b, -1}},
      {"no card of its rank", {Card(5), Card(6), -1}, seven_a, 0, {Card(5), Card(6), -1}},
      {"a match after the end is not seen", {Card(5), -1, seven_a}, seven_b, 0,
       {Card(5), -1, seven_a}},
  };
  for (const Case& c : cases) {
    // The function writes into the list it is given, so each case works on a copy and the whole
    // list is compared afterwards.
    std::vector<int32_t> list = c.list;
    EXPECT_EQ(ReplaceSameRank(list.data(), int32_t(list.size()), c.card), c.result) << c.name;
    EXPECT_EQ(list, c.after) << c.name;
  }
}

TEST_F(CardListsTest, ValueCountsOfTheOwnHand) {
  EXPECT_EQ(CountValuesAbove0(Counts({}).data()), 0);
  // Values are counted, not cards: six cards of three values give 3.
  EXPECT_EQ(CountValuesAbove0(Counts({{2, 3}, {7, 1}, {15, 2}}).data()), 3);
  EXPECT_TRUE(HasSecondValue(Counts({{2, 1}}).data()));
  // Only slot 2, the threes, matters here; the values on either side of it do not.
  EXPECT_FALSE(HasSecondValue(Counts({{1, 4}, {3, 1}}).data()));
}

TEST_F(CardListsTest, BigCardsButtonValues) {
  struct Case {
    const char* name;
    std::vector<int32_t> counts;
    uint32_t values;
  };
  // The number needed depends on the value. Twos and jokers count from one card, kings and aces
  // from two, tens only from five, while four sixes or eight nines add nothing. Four tens
  // therefore give 0 and the fifth sets bit 9.
  const Case cases[] = {
      {"twos and jokers always", Counts({{1, 1}, {14, 1}, {15, 2}, {5, 4}}), Bits({1, 14, 15})},
      {"a single ten is not big, five tens are", Counts({{9, 4}}), 0},
      {"five tens", Counts({{9, 5}}), Bits({9})},
      {"three kings, two queens, one jack", Counts({{12, 2}, {11, 3}, {10, 1}}),
       Bits({12, 11})},
      {"a lone king is not big", Counts({{12, 1}}), 0},
      {"one ace is not, two are", Counts({{13, 1}}), 0},
      {"two aces", Counts({{13, 2}, {8, 8}}), Bits({13})},
      {"nothing held", Counts({}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BigCardValues(c.counts.data()), c.values) << c.name;
}

TEST_F(CardListsTest, ClassButtonValuesAreThoseHeldExactlyNTimes) {
  const std::vector<int32_t> counts = Counts({{3, 1}, {4, 2}, {9, 2}, {12, 3}, {14, 1}});
  // The match is exact, not "at least": value 12, held three times, is absent from the masks for 1
  // and 2.
  EXPECT_EQ(ClassValues(counts.data(), 1), Bits({3, 14}));
  EXPECT_EQ(ClassValues(counts.data(), 2), Bits({4, 9}));
  EXPECT_EQ(ClassValues(counts.data(), 3), Bits({12}));
  // Asking for 0 gives no values, although most slots hold 0.
  EXPECT_EQ(ClassValues(counts.data(), 0), 0u);
}

TEST_F(CardListsTest, LeadChoiceTakesTheLastCardOfHighEnoughOrder) {
  // Order 2 admits every card; order 3 skips the threes (order 2).  Twos
  // (40) and jokers (41, 42) are of the highest orders.
  const std::vector<int32_t> ends_in_three = Hand({15, 9, 5, 2, -1});
  // The list is read for its last fitting card. Order 2 accepts the three at the end; order 3
  // passes over it and lands on value 5 before it.
  EXPECT_EQ(OrderChoiceValue(ends_in_three.data(), 2), 2);
  EXPECT_EQ(OrderChoiceValue(ends_in_three.data(), 3), 5);
  const std::vector<int32_t> threes_only = Hand({2, 2});
  // 0 means that no card qualifies; it cannot be mistaken for a card, since values begin at 1.
  EXPECT_EQ(OrderChoiceValue(threes_only.data(), 3), 0);
  const std::vector<int32_t> two_last = Hand({13, 1});
  // The two wins because it stands last and its order 40 is high enough, even with an ace ahead of
  // it.
  EXPECT_EQ(OrderChoiceValue(two_last.data(), 3), 1);
  EXPECT_EQ(OrderChoiceValue(Hand({}).data(), 2), 0);
}

TEST_F(CardListsTest, AfterBurnChoiceByPlainValuesAndRoomFlag) {
  struct Case {
    const char* name;
    std::vector<int32_t> hand;
    bool flag16;
    BurnPick pick;
  };
  // Twos and jokers are left out when the hand's values are counted, so {7, 7, 1, 14} has the
  // single plain value 7. With two plain values or none, nothing is picked whatever the flag. With
  // one, the flag turns the whole hand into all but the threes, unless threes are all there is.
  const Case cases[] = {
      {"one value, flag clear", Hand({7, 7, 1, 14}), false, BurnPick::kWholeHand},
      {"one value, flag set", Hand({7, 7, 1, 14}), true, BurnPick::kAllButThrees},
      {"threes with a two, flag set", Hand({2, 2, 1}), true, BurnPick::kAllButThrees},
      {"threes alone, flag set", Hand({2, 2}), true, BurnPick::kThrees},
      {"threes alone, flag clear", Hand({2, 2}), false, BurnPick::kWholeHand},
      {"two values, flag clear", Hand({7, 8}), false, BurnPick::kNothing},
      {"two values, flag set", Hand({2, 8}), true, BurnPick::kNothing},
      {"only twos and jokers", Hand({1, 15}), false, BurnPick::kNothing},
      {"empty hand", Hand({}), true, BurnPick::kNothing},
  };
  for (const Case& c : cases) EXPECT_EQ(AfterBurnChoice(c.hand.data(), c.flag16), c.pick) << c.name;
}

TEST_F(CardListsTest, ClickCompletionFillsTheWindowAroundTheClick) {
  struct Case {
    const char* name;
    std::vector<int32_t> positions;
    int32_t clicked;
    int32_t count;
    std::vector<int32_t> more;
  };
  // The window starts as the first count positions and moves up only when the click lies beyond
  // it, then ending at the click. For {10, 11, 12, 13} and a triple, a click on 13 gives the
  // window 11 to 13. The clicked position is left out of the result, and too few positions give an
  // empty one.
  const Case cases[] = {
      {"pair: the neighbour from the lowest", {4, 5, 6}, 4, 2, {5}},
      {"pair: click inside the window", {4, 5, 6}, 5, 2, {4}},
      {"pair: click beyond it takes the one before", {4, 5, 6}, 6, 2, {5}},
      {"triple from the lowest", {10, 11, 12, 13}, 10, 3, {11, 12}},
      {"triple, click at the top", {10, 11, 12, 13}, 13, 3, {11, 12}},
      {"too few of the value", {8}, 8, 3, {}},
      {"a single takes nothing more", {4, 5}, 4, 1, {}},
      {"value does not beat the play", {}, 4, 2, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClickCompletion(c.positions, c.clicked, c.count), c.more) << c.name;
}

TEST_F(CardListsTest, LookAtRecordIsHeldToWhatCame) {
  // Builds the record from 32-bit words and can drop trim bytes from its end, to make lengths that
  // are no multiple of four.
  auto record = [](std::vector<int32_t> words, int32_t trim = 0) {
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    bytes.resize(bytes.size() - size_t(trim));
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    int32_t count;
  };
  // The head is three words, with the chair in the second and the count in the third. The count is
  // held to the whole codes that follow: 24 bytes less 2 leave 10 after the head, so two codes. A
  // negative count becomes 0, and chairs outside 0 to 5 are refused.
  const Case cases[] = {
      {"three cards", record({0, 2, 3, 8, 21, 40}), true, 3},
      {"a count beyond the codes", record({0, 2, 1000, 8, 21}), true, 2},
      {"a half code at the end", record({0, 2, 3, 8, 21, 40}, 2), true, 2},
      {"a negative count", record({0, 2, -4, 8}), true, 0},
      {"chair 6", record({0, 6, 1, 8}), false, 0},
      {"chair -1", record({0, -1, 1, 8}), false, 0},
      {"shorter than the head", record({0, 2, 1}, 1), false, 0},
  };
  for (const Case& c : cases) {
    LookAtCards out;
    EXPECT_EQ(ReadLookAtCards(c.bytes.data(), uint32_t(c.bytes.size()), out), c.ok) << c.name;
    EXPECT_EQ(out.count, c.count) << c.name;
  }
  // Three limits at once: 500 cards are claimed, 100 codes follow the head, and the result has
  // room for 64.
  std::vector<int32_t> big = {0, 5, 500};
  big.resize(3 + 100, 7);
  const std::vector<uint8_t> bytes = record(big);
  LookAtCards out;
  ASSERT_TRUE(ReadLookAtCards(bytes.data(), uint32_t(bytes.size()), out));
  EXPECT_EQ(out.count, 64);
  EXPECT_EQ(out.chair, 5);
  EXPECT_EQ(out.cards[63], 7);
}

TEST_F(CardListsTest, ChatBubbleTextCutsSafely) {
  struct Case {
    const char* name;
    std::string line;
    std::string words;
  };
  // The words run from behind the first '>' to two bytes before the end, the room of the line end.
  // Those two bytes go whatever they are, so "<c=0>x" gives nothing. The NUL case passes its
  // length of 12, as the literal would otherwise stop at the NUL itself.
  const Case cases[] = {
      {"markup, words, line end", "<c=0>你好\r\n", "你好"},
      {"only the first '>' counts", "<a><b>x>y\r\n", "<b>x>y"},
      {"no '>'", "你好\r\n", ""},
      {"nothing after '>'", "<c=0>", ""},
      {"one byte after '>'", "<c=0>x", ""},
      {"two bytes after '>'", "<c=0>\r\n", ""},
      {"a two-byte character before the line end", "<c=0>a好\r\n", "a好"},
      // Without a line end the cut falls inside a character, which goes
      // whole rather than in half.
      {"the cut would split the last character", "<c=0>a好", "a"},
      {"the cut would split the only character", "<c=0>好b", ""},
      {"a NUL ends the text", std::string("<c=0>ab\0cd\r\n", 12), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(card_lists::ChatBubbleText(c.line), c.words) << c.name;
  // The bubble gets at most 127 bytes, never half a character.
  std::string long_line = "<c=0>a";
  for (int i = 0; i < 100; ++i) long_line += "好";
  long_line += "\r\n";
  const std::string words = card_lists::ChatBubbleText(long_line);
  // After the one-byte "a", 126 bytes are left, which whole characters fill exactly, so the limit
  // is reached in full.
  EXPECT_EQ(words.size(), 127u);
  EXPECT_EQ(words.substr(0, 1), "a");
}

}  // namespace card_lists_test
