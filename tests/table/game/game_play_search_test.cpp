// This game's searches over the own cards: the beating play and the hint by
// mode, the selection checks, the play record, the hint press and the
// automatic answer to a table play, each on small hands built by rank.
#include "table/game/game_play_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "rules/card_rules_table.h"
#include "tests/rules/card_hands.h"

namespace game_play_search_test {

using test::CardCode;
using test::GamePlay;
using test::Hand;

// The jokers' ranks in Hand and CardCode, above the ace at 13. In these hands rank 1 is the two,
// which can fill in for other ranks, and rank 2 is the three.
constexpr int kSmall = 14;
constexpr int kBig = 15;

// Keeps the order of the parts and any repeated code, so a table play can be put together from
// plain cards and jokers.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// Drops which copy of a card was chosen and in what order, so answers compare by rank alone. With
// n = 0 the result is empty, which the hint tests read as a pass.
std::vector<int> Ranks(const int* codes, int n) {
  std::vector<int> ranks;
  for (int i = 0; i < n; ++i) ranks.push_back(GetCardRank(codes[i]));
  std::sort(ranks.begin(), ranks.end());
  return ranks;
}

std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A table play as the rules read it (type = count, value = the rank's order).
CardCombination Play(const std::vector<int>& cards) {
  // The list is cleared before the analysis, and its first reading is the one returned. The check
  // is an EXPECT because an ASSERT cannot stand in a function that returns a value, so a hand that
  // is no play is reported and the test goes on.
  CCardRulesTable rules;
  CardCombinationList list;
  ClearCombinationList(&list);
  EXPECT_TRUE(rules.AnalysePlay(0, cards.data(), int(cards.size()), &list, 0));
  return list.entries[0];
}

// ---- Beating plays ----

TEST(GameBeatingPlay, NoAnswerToAPlayHoldingAJoker) {
  // Four aces and two big jokers would be a strong answer, yet a joker of either kind in the table
  // play makes the search return 0.
  const std::vector<int> hand = Hand({{13, 4}, {kBig, 2}});
  for (const auto& table : {Join({Hand({{7, 2}}), {CardCode(kSmall, 0)}}),
                            Join({Hand({{7, 2}}), {CardCode(kBig, 0)}})}) {
    CardCombination found;
    int out[64];
    EXPECT_EQ(game_play::FindBeatingPlay(hand.data(), int(hand.size()), out, 49, Play(table),
                                         &found, game_play::kPlayReadMask, 1),
              0);
  }
  // Without the joker the aces answer.
  CardCombination found;
  int out[64];
  const CardCombination sevens = Play(Hand({{7, 2}}));
  ASSERT_EQ(game_play::FindBeatingPlay(hand.data(), int(hand.size()), out, 49, sevens, &found,
                                       game_play::kPlayReadMask, 1),
            1);
  EXPECT_EQ(Ranks(out, 2), (std::vector<int>{13, 13}));
}

// A limit on the output shortens the copied codes but not the found record: three nines are found,
// count stays 3, and two codes are written.
TEST(GameBeatingPlay, CopiesNoMoreThanTheListHolds) {
  const std::vector<int> hand = Hand({{9, 4}});
  int out[8];
  // The filler -7 is no card code, so a write past the limit shows at out[2].
  std::fill(out, out + 8, -7);
  CardCombination found;
  ASSERT_EQ(game_play::FindBeatingPlay(hand.data(), 4, out, 2, Play(Hand({{5, 3}})), &found,
                                       game_play::kPlayReadMask, 1),
            1);
  EXPECT_EQ(found.count, 3);
  EXPECT_EQ(GetCardRank(out[1]), 9);
  EXPECT_EQ(out[2], -7);
  // The found record may be the caller's own reference: it walks upward.
  CardCombination walk = Play(Hand({{5, 1}}));
  const std::vector<int> singles = Hand({{6, 1}, {8, 1}, {12, 1}});
  std::vector<int> values;
  // The same record is both reference and result, so each find becomes the next thing to beat: 5
  // leads to 6, then 8, then 12, and the next call returns 0 and ends the loop. A null output with
  // limit 0 is accepted.
  while (game_play::FindBeatingPlay(singles.data(), 3, nullptr, 0, walk, &walk,
                                    game_play::kPlayReadMask, 1)) {
    values.push_back(walk.value);
  }
  EXPECT_EQ(values, (std::vector<int>{6, 8, 12}));
}

// Against a record whose count no rank play can match, the type finders run
// in the mask's order, each only for a reference of its own type (or none).
TEST(GameBeatingPlay, TypeFindersFollowTheMaskAndTheReference) {
  // One single, one pair, one triple and one four, so the finders for singles, pairs and bombs
  // have something to find, and a 0 comes from the mask or the reference.
  const std::vector<int> hand = Hand({{4, 1}, {6, 2}, {8, 3}, {10, 4}});
  struct Case {
    const char* name;
    uint32_t referenceType;
    uint32_t mask;
    uint32_t foundType;  // 0: nothing
  };
  const Case cases[] = {
      {"free table, every type: a single first", 0, 0xFFFFFF, CT_SINGLE},
      {"free table, pairs only", 0, CT_PAIR, CT_PAIR},
      {"a pair reference refuses the single finder", CT_PAIR, CT_SINGLE, 0},
      {"a pair reference may be bombed", CT_PAIR, CT_BOMB, CT_BOMB},
      {"the read mask runs no finder", 0, game_play::kPlayReadMask, 0},
  };
  for (const Case& c : cases) {
    // The type is the case's own, and the cards are cleared so that no card of the reference can
    // steer the search.
    CardCombination reference = test::Beat(c.referenceType, 0, 0);
    ClearComboCards(&reference);
    CardCombination found;
    int out[64];
    const int ok = game_play::FindBeatingPlay(hand.data(), int(hand.size()), out, 49, reference,
                                              &found, c.mask, 1);
    // The comparison is between an int and a bool, so a find has to return exactly 1.
    EXPECT_EQ(ok, c.foundType != 0) << c.name;
    if (ok) {
      EXPECT_EQ(found.type, c.foundType) << c.name;
    }
  }
}

TEST(GameBeatingPlay, BadListsReadNothingOutside) {
  // A hand list of 64 places with a hole; a count beyond them reads 64.
  std::vector<int> hand = Hand({{9, 3}});
  // The hole at the second place must be skipped, not taken for the end of the list or for a card.
  hand.insert(hand.begin() + 1, -1);
  hand.resize(64, -1);
  CardCombination table = Play(Hand({{5, 2}}));
  // A count past the record's places gives no answer, although the three nines would beat the pair
  // itself.
  table.count = 1000;  // beyond the record's places
  CardCombination found;
  int out[64];
  EXPECT_EQ(game_play::FindBeatingPlay(hand.data(), 4000, out, 49, table, &found,
                                       game_play::kPlayReadMask, 1),
            0);
  // A null hand gives 0 even with a positive count and every bit of the mask set.
  EXPECT_EQ(game_play::FindBeatingPlay(nullptr, 5, out, 49, table, &found, 0xFFFFFFFF, 0), 0);
  // Codes 0 to 215, each once. The lambda is called on the spot so that the vector can be const.
  const std::vector<int> deck = [] {
    std::vector<int> d(216);
    for (int i = 0; i < 216; ++i) d[i] = i;
    return d;
  }();
  // A whole deck is more than a hand: the list stops at 64 places.
  EXPECT_EQ(game_play::FindBeatingPlay(deck.data(), 216, out, 64, Play(Hand({{5, 1}})), &found,
                                       game_play::kPlayReadMask, 1),
            1);
}

// The pair needs two cards, and the mode picks ranks by how many the hand has of them. Mode 0
// takes a rank held exactly twice, the fives; mode 1 one held less often, the seven filled up with
// the two; mode 2 one held more often, two of the three sixes.
TEST(GameHintPlay, TheModeChoosesHowOftenTheRankIsHeld) {
  // Fives twice, sixes three times, a seven and a two, against a pair of fours.
  const std::vector<int> hand = Hand({{5, 2}, {6, 3}, {7, 1}, {1, 1}});
  const CardCombination fours = Play(Hand({{4, 2}}));
  const std::vector<int> expected[] = {{5, 5}, {1, 7}, {6, 6}};
  for (int mode = 0; mode < 3; ++mode) {
    CardCombination found;
    int out[64];
    ASSERT_EQ(game_play::FindHintPlay(hand.data(), int(hand.size()), out, 49, fours, &found,
                                      game_play::kPlayReadMask, 1, mode),
              1)
        << mode;
    EXPECT_EQ(Ranks(out, 2), expected[mode]) << mode;
  }
}

// ---- A selection ----

TEST(GameSelection, ThrowNeedsAPlayThatBeatsAndTheThreeRule) {
  // The play on the table in the cases that are not free; a free table is passed as a null
  // pointer.
  const CardCombination fives = Play(Hand({{5, 2}}));
  struct Case {
    const char* name;
    std::vector<int> raised;
    bool free;
    bool threeRule;
    // How many different values the hand holds. The hand itself is not handed over, so the three
    // rule rests on this number: threes are refused at 2 and allowed at 1.
    int handValues;
    bool may;
  };
  const Case cases[] = {
      {"a higher pair", Hand({{9, 2}}), false, false, 4, true},
      {"a lower pair", Hand({{4, 2}}), false, false, 4, false},
      {"two ranks are no play", Hand({{9, 1}, {10, 1}}), true, false, 4, false},
      {"a free table takes any play", Hand({{4, 2}}), true, false, 4, true},
      {"threes while other values remain", Hand({{2, 2}}), true, true, 2, false},
      {"threes without the rule", Hand({{2, 2}}), true, false, 2, true},
      {"a hand of threes alone", Hand({{2, 2}}), true, true, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game_play::MayThrowSelection(c.raised.data(), int(c.raised.size()), 0,
                                           c.free ? nullptr : &fives, c.threeRule, c.handValues),
              c.may)
        << c.name;
  }
}

// The number raised must equal the required one, neither fewer nor more, and zero cards are
// refused even when zero are required. Twos and jokers are refused with or without the three rule;
// threes only under it.
TEST(GameSelection, ReturnsRefuseTwosJokersAndRuledThrees) {
  struct Case {
    const char* name;
    std::vector<int> raised;
    int required;
    bool threeRule;
    bool may;
  };
  const Case cases[] = {
      {"exact count of plain cards", Hand({{9, 1}, {11, 1}}), 2, true, true},
      {"one short", Hand({{9, 1}}), 2, false, false},
      {"one over", Hand({{9, 3}}), 2, false, false},
      {"a two", Hand({{9, 1}, {1, 1}}), 2, false, false},
      {"a small joker", Hand({{9, 1}, {kSmall, 1}}), 2, false, false},
      {"a big joker", Hand({{kBig, 1}}), 1, false, false},
      {"a three under the rule", Hand({{2, 1}}), 1, true, false},
      {"a three without it", Hand({{2, 1}}), 1, false, true},
      {"nothing raised", {}, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game_play::MayReturnSelection(c.raised.data(), int(c.raised.size()), c.required,
                                            c.threeRule),
              c.may)
        << c.name;
  }
}

TEST(GamePlayRecord, WordsAndTheReadingByteForByte) {
  // Two nines and a two, which the reading below must turn into three nines.
  const std::vector<int> cards = Join({Hand({{9, 2}}), {CardCode(1, 0)}});
  const CardCombination table = Play(Hand({{6, 3}}));
  // The fourth word is the sender's chair; it decides the fifth word of the record.
  const game_play::PlaySender sender{1001, 77, 12, 0};
  std::array<int32_t, 80> record;
  // Filled with a value the record does not use, so that the header's zeros are seen to be written
  // and a refused play is seen to leave the record alone.
  record.fill(-5);
  ASSERT_TRUE(game_play::BuildPlayRecord(cards.data(), 3, sender, &table, record));
  // The sender's four words, then the chair before the sender's, counted round the six: chair 0
  // gives 5. Seven zeros complete the twelve words ahead of the reading.
  const int32_t head[12] = {1001, 77, 12, 0, 5, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(record.data(), head, sizeof head), 0);
  CardCombination reading;
  // The reading lies in the record as raw words from the thirteenth on, so it is copied out whole
  // instead of being read word by word.
  std::memcpy(&reading, record.data() + 12, sizeof reading);
  EXPECT_EQ(reading.type, 3u);
  EXPECT_EQ(reading.count, 3);
  EXPECT_EQ(reading.value, 9);
  // The reading keeps the real codes, the two included, and their order is left open. The first
  // unused place holds -1.
  EXPECT_EQ(Sorted({reading.cards[0], reading.cards[1], reading.cards[2]}), Sorted(cards));
  EXPECT_EQ(reading.cards[3], -1);

  // The chair before chair 3 is 2; a mixed selection is no play.
  record.fill(-5);
  const std::vector<int> mixed = Hand({{9, 1}, {10, 1}});
  // Two ranks without a wild card make no play, and the refusal must come before anything is
  // written.
  EXPECT_FALSE(game_play::BuildPlayRecord(mixed.data(), 2, {1, 2, 3, 3}, nullptr, record));
  EXPECT_EQ(record[0], -5);
  // A null table stands for a free one; the play is accepted without anything to beat.
  ASSERT_TRUE(game_play::BuildPlayRecord(cards.data(), 3, {1, 2, 3, 3}, nullptr, record));
  EXPECT_EQ(record[4], 2);
}

// A chosen card takes the place of a card of its rank that was not chosen itself, and the length
// of the play stays the same. In the third case nineC takes the place of nineA, so nineD has to
// pass over nineC and take that of nineB.
TEST(GameSelection, ChosenCardsTakeThePlacesOfTheirRank) {
  const int nineA = CardCode(9, 0), nineB = CardCode(9, 1), nineC = CardCode(9, 2);
  const int nineD = CardCode(9, 3), two = CardCode(1, 0);
  struct Case {
    const char* name;
    std::vector<int> play;
    std::vector<int> chosen;
    bool kept;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"already in the play", {nineA, nineB}, {nineB}, true, {nineA, nineB}},
      {"takes the first of its rank", {two, nineA, nineB}, {nineC}, true, {two, nineC, nineB}},
      {"two chosen never push each other out", {nineA, nineB, two}, {nineC, nineD}, true,
       {nineC, nineD, two}},
      {"no card of its rank", {two, two}, {nineA}, false, {}},
  };
  for (const Case& c : cases) {
    // Works on a copy, because KeepChosenCards changes the list in place.
    std::vector<int> play = c.play;
    EXPECT_EQ(game_play::KeepChosenCards(play.data(), int(play.size()), c.chosen.data(),
                                         int(c.chosen.size())),
              c.kept)
        << c.name;
    // After a refusal the list's contents are not checked, so callers should not read them as a
    // kept play.
    if (c.kept) {
      EXPECT_EQ(play, c.after) << c.name;
    }
  }
}

// ---- The hint press ----

struct HintFixture {
  // What one press leaves for the next: the records and the mode start at zero and are changed
  // through the pointers of Walk. Presses on the same fixture continue one walk; a new fixture
  // starts afresh.
  CardCombination record{};
  CardCombination backup{};
  int32_t mode = 0;
  int out[64];

  // The pointers lead into this fixture, so the walk must not outlive it.
  game_play::HintWalk Walk() { return {&record, &backup, &mode}; }
  int Press(const std::vector<int>& hand, const CardCombination& table) {
    return game_play::PressHint(hand.data(), int(hand.size()), table, Walk(), out);
  }
  // Reads the output of the latest Press, with n as that press returned it; the next press may
  // overwrite it.
  std::vector<int> Answer(int n) const { return Ranks(out, n); }
};

TEST(GameHintPress, JokersOfThePlayNeedBigJokers) {
  // Aces and four big jokers, so that a pass in the cases using this hand comes from the play on
  // the table and not from a lack of cards.
  const std::vector<int> rich = Hand({{13, 4}, {kBig, 4}, {kSmall, 2}});
  struct Case {
    const char* name;
    std::vector<int> table;
    std::vector<int> hand;
    std::vector<int> answer;  // empty: pass
  };
  const std::vector<int> sevens = Hand({{7, 2}});
  const Case cases[] = {
      {"two big jokers", Join({sevens, Hand({{kBig, 2}})}), rich, {}},
      {"five jokers", Join({Hand({{kSmall, 4}}), Hand({{kBig, 1}})}), rich, {}},
      {"a small joker without a big one", Join({sevens, Hand({{kSmall, 1}})}),
       Hand({{9, 2}, {kSmall, 2}}), {}},
      {"a small joker with a big one", Join({sevens, Hand({{kSmall, 1}})}),
       Hand({{9, 2}, {kBig, 1}}), {9, 9, kBig}},
      {"a big joker takes two", Join({sevens, Hand({{kBig, 1}})}), Hand({{9, 2}, {kBig, 2}}),
       {9, 9, kBig, kBig}},
      {"a big joker with one in hand", Join({sevens, Hand({{kBig, 1}})}),
       Hand({{9, 2}, {kBig, 1}}), {}},
      {"a lone small joker: the big joker alone", Hand({{kSmall, 1}}), Hand({{9, 2}, {kBig, 1}}),
       {kBig}},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each case, or the mode and records of the case before would carry over.
    HintFixture f;
    const int n = f.Press(c.hand, Play(c.table));
    EXPECT_EQ(f.Answer(n), c.answer) << c.name;
  }
}

TEST(GameHintPress, PressesWalkUpwardRollTheModeAndPassAfterFourMisses) {
  // Pairs of sixes and nines, three tens, a lone queen, against a pair of fives.
  const std::vector<int> hand = Hand({{6, 2}, {9, 2}, {10, 3}, {12, 1}});
  const CardCombination fives = Play(Hand({{5, 2}}));
  HintFixture f;
  std::vector<std::vector<int>> answers;
  // All four presses share one fixture against an unchanged table; that is what makes the answers
  // climb instead of repeating the sixes.
  for (int press = 0; press < 4; ++press) answers.push_back(f.Answer(f.Press(hand, fives)));
  const std::vector<std::vector<int>> expected = {
      {6, 6}, {9, 9},  // mode 0: ranks held as pairs, rising
      {10, 10},        // runs dry; mode 1 finds nothing; mode 2: held more often
      {6, 6}};         // mode 2 runs dry: back to mode 0 from the table's pair
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(f.mode, 0);
  // An empty hand, and a play whose count runs past its places, pass.
  HintFixture e;
  // Returns 0, and the fixture is a new one so that the walk above has no part in it.
  EXPECT_EQ(e.Press({}, fives), 0);
  CardCombination long_play = Play(Hand({{5, 3}}));
  long_play.count = 1000;
  HintFixture l;
  EXPECT_EQ(l.Press(hand, long_play), 0);
  // Nothing beats a pair of aces at all: the press passes, having tried four
  // times.
  HintFixture g;
  // Sixes cannot beat aces in any mode. Each miss moves the mode on by one, 0, 1, 2, 0, 1, so
  // after four misses it stands at 4 % 3 = 1.
  const std::vector<int> low = Hand({{6, 2}});
  EXPECT_EQ(g.Press(low, Play(Hand({{13, 2}}))), 0);
  EXPECT_EQ(g.mode, 4 % 3);
}

// ---- The automatic answer ----

// Records every candidate; accepts the one at `acceptAt` (-1: none).
class RecordingJudge : public game_play::AutoPlayJudge {
 public:
  // The index counts from 0 over the judge's whole life, not per search, so a judge used for
  // several searches goes on counting.
  explicit RecordingJudge(int acceptAt) : acceptAt_(acceptAt) {}
  bool Accept(const int* chosen, int count) override {
    // Keeps a copy of the codes, so the search may reuse its list for the next candidate.
    candidates.emplace_back(chosen, chosen + count);
    // The candidate has just been stored, so its index is the size less one. The cast to int keeps
    // the comparison signed, and -1 matches no candidate.
    return int(candidates.size()) - 1 == acceptAt_;
  }
  std::vector<std::vector<int>> candidates;

 private:
  int acceptAt_;
};

// Candidates are kept as sorted ranks for comparing answers; firstCodes keeps the first one's real
// codes in their given order, for tests that care which copies were taken.
struct AutoRun {
  int result;
  std::vector<std::vector<int>> candidates;  // as ranks, sorted
  std::vector<int> firstCodes;
};

// Runs one search on fixed lists of 64 places where -1 marks an empty one, so handCodes may hold
// at most 64 cards.
AutoRun RunAuto(const std::vector<int>& handCodes, const std::vector<int>& table, int acceptAt) {
  std::array<int, 64> hand;
  hand.fill(-1);
  std::copy(handCodes.begin(), handCodes.end(), hand.begin());
  std::array<int, 64> chosen;
  chosen.fill(-1);
  const CardCombination play = Play(table);
  CCardRulesTable rules;
  // The joker counts go to the search as separate arguments and are taken from the play's own
  // cards here, so the two agree.
  const int small = rules.CountSmallJokers(play.cards, play.count);
  const int big = rules.CountBigJokers(play.cards, play.count);
  RecordingJudge judge(acceptAt);
  AutoRun run;
  run.result = game_play::ChooseAutoPlay(hand, chosen, play, small, big, 0, 1, judge);
  for (const auto& c : judge.candidates) run.candidates.push_back(Ranks(c.data(), int(c.size())));
  if (!judge.candidates.empty()) run.firstCodes = judge.candidates[0];
  return run;
}

// The judge accepts the first candidate, so the result is 1 exactly when one was offered. Wild
// cards go in from the low end: the eights take the two and leave the big joker. A small joker on
// the table costs one big joker, a big one costs two.
TEST(GameAutoPlay, FirstCandidatesAnswerCardForCard) {
  struct Case {
    const char* name;
    std::vector<int> hand;
    std::vector<int> table;
    std::vector<int> first;  // empty: no candidate at all
  };
  const Case cases[] = {
      {"three sevens: the eights filled with the two", Hand({{3, 3}, {8, 2}, {1, 1}, {kBig, 1}}),
       Hand({{7, 3}}), {1, 8, 8}},
      {"three aces: wild cards alone, twos first", Hand({{5, 2}, {1, 2}, {kSmall, 2}}),
       Hand({{13, 3}}), {1, 1, kSmall}},
      {"three twos: jokers, the small ones first", Hand({{1, 2}, {kSmall, 2}, {kBig, 2}}),
       Hand({{1, 3}}), {kSmall, kSmall, kBig}},
      {"a small joker without a big one", Hand({{9, 3}, {kSmall, 1}}),
       Join({Hand({{7, 2}}), Hand({{kSmall, 1}})}), {}},
      {"a small joker answered by a big one", Hand({{9, 3}, {kBig, 1}}),
       Join({Hand({{7, 2}}), Hand({{kSmall, 1}})}), {9, 9, kBig}},
      {"a big joker with one big joker", Hand({{9, 3}, {kBig, 1}}),
       Join({Hand({{7, 2}}), Hand({{kBig, 1}})}), {}},
      {"a big joker with two", Hand({{9, 3}, {kBig, 2}}),
       Join({Hand({{7, 2}}), Hand({{kBig, 1}})}), {9, 9, kBig, kBig}},
      {"a lone small joker: one big joker", Hand({{9, 3}, {kBig, 2}}), Hand({{kSmall, 1}}),
       {kBig}},
      {"a pair of big jokers: the other two do not reach",
       {CardCode(kBig, 2), CardCode(kBig, 3)}, Hand({{kBig, 2}}), {}},
  };
  for (const Case& c : cases) {
    const AutoRun run = RunAuto(c.hand, c.table, 0);
    if (c.first.empty()) {
      EXPECT_EQ(run.result, 0) << c.name;
      EXPECT_TRUE(run.candidates.empty()) << c.name;
    } else {
      EXPECT_EQ(run.result, 1) << c.name;
      ASSERT_FALSE(run.candidates.empty()) << c.name;
      // Both sides are sorted, so the case lists need not follow the order in which the search
      // picks cards.
      EXPECT_EQ(run.candidates[0], Sorted(c.first)) << c.name;
    }
  }
}

TEST(GameAutoPlay, ARefusedCandidateTriesTheNextRankThenWildCards) {
  const std::vector<int> hand = Hand({{8, 2}, {10, 2}, {1, 2}, {kSmall, 1}});
  // With -1 the judge refuses everything, which brings out the whole series: the eights, the tens,
  // then the pair of twos. The small joker is left over and leads to no further candidate.
  const AutoRun run = RunAuto(hand, Hand({{7, 2}}), -1);
  EXPECT_EQ(run.result, 0);
  const std::vector<std::vector<int>> expected = {{8, 8}, {10, 10}, {1, 1}};
  EXPECT_EQ(run.candidates, expected);
  // Accepting the second candidate, the tens, ends the search with 1.
  EXPECT_EQ(RunAuto(hand, Hand({{7, 2}}), 1).result, 1);
}

TEST(GameAutoPlay, SurplusCardsOfTheRankStayInTheHand) {
  // Four eights (the hand list's first three are taken) against three sevens.
  const std::vector<int> hand = Hand({{8, 4}, {12, 3}});
  const AutoRun run = RunAuto(hand, Hand({{7, 3}}), 0);
  // Compared by code, not rank: the cards come in hand order, and the fourth eight stays behind.
  EXPECT_EQ(run.firstCodes, (std::vector<int>{hand[0], hand[1], hand[2]}));
}

TEST(GameAutoPlay, EightJokersStayWithinTheLevelsAndBadPlaysGetNothing) {
  // Four small and four big jokers in the play would take twelve big ones.
  const std::vector<int> hand = Hand({{kBig, 4}, {kSmall, 4}, {9, 4}});
  // By the rule of one big joker for a small one and two for a big one, this asks for 4 + 8 = 12,
  // and the hand has four.
  const std::vector<int> table = Join({Hand({{7, 2}}), Hand({{kSmall, 4}}), Hand({{kBig, 4}})});
  EXPECT_EQ(RunAuto(hand, table, 0).result, 0);

  std::array<int, 64> list;
  list.fill(-1);
  CardCombination bad = Play(Hand({{7, 2}}));
  RecordingJudge judge(0);
  // One past the last code, 215, in a place beyond the play's count of 2; the whole play is
  // refused all the same.
  bad.cards[5] = 216;
  EXPECT_EQ(game_play::ChooseAutoPlay(list, list, bad, 0, 0, 0, 1, judge), 0);
  bad.cards[5] = -1;
  // One more than the 64 places. The bad code was put back to -1 first, so the count alone causes
  // this refusal.
  bad.count = 65;
  EXPECT_EQ(game_play::ChooseAutoPlay(list, list, bad, 0, 0, 0, 1, judge), 0);
  bad.count = 2;
  // Joker numbers far beyond the play's stop at the level limit.
  std::array<int, 64> jokers;
  jokers.fill(CardCode(kBig, 0));
  // The numbers given claim 1000 jokers of each kind while the play holds one small joker. The
  // result 1 also shows that the two refused plays offered nothing, since this judge accepts only
  // its very first candidate.
  EXPECT_EQ(game_play::ChooseAutoPlay(jokers, list, Play(Hand({{kSmall, 1}})), 1000, 1000, 0, 1,
                                      judge),
            1);
  EXPECT_TRUE(judge.candidates.empty() == false);
}

// ---- Count marks ----

TEST(GameCountMarks, TheLowestRowOfEachValueCarriesTheCount) {
  std::vector<cardtable::TableCard> cards;
  // The marks are matched to the cards by index, so the order of these calls is the order of the
  // expected list.
  auto add = [&](int code, int place, int owner, int row) {
    cardtable::TableCard c;
    c.code = code;
    c.place = place;
    c.owner = owner;
    c.rowIndex = row;
    cards.push_back(c);
  };
  add(CardCode(8, 0), cardtable::kPlaceHand, 2, 5);
  add(CardCode(8, 1), cardtable::kPlaceHand, 2, 1);  // the leftmost eight
  add(CardCode(8, 2), cardtable::kPlaceHand, 2, 3);
  add(CardCode(kSmall, 0), cardtable::kPlaceHand, 2, 0);
  add(CardCode(kBig, 0), cardtable::kPlaceHand, 2, 2);
  add(CardCode(1, 0), cardtable::kPlaceHand, 2, 4);
  add(CardCode(8, 3), cardtable::kPlaceHand, 3, 0);   // another chair's
  add(CardCode(9, 0), cardtable::kPlaceTable, 2, 0);  // played
  // Starts at 99 so that a mark left unwritten differs from a written 0.
  std::vector<int32_t> marks(cards.size(), 99);
  // Counts for chair 2: its eights lie in rows 5, 1 and 3, so the one in row 1 gets 3 and the
  // others 0. The eight of chair 3 is not counted and gets 0, as do both jokers, while the lone
  // two gets 1. The played nine is not in a hand and gets kKeepMark.
  game_play::ComputeCountMarks(cards, 2, marks);
  EXPECT_EQ(marks, (std::vector<int32_t>{0, 3, 0, 0, 0, 1, 0, game_play::kKeepMark}));
}

}  // namespace game_play_search_test
