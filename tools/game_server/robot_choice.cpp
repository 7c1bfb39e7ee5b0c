/*
 * Judges a play against the rules object's table and picks a robot's action with the same judge.
 * ChooseRobotAction lists the hand in sorted order, then leads on a free table or searches for an
 * answer when a play lies there; each candidate goes through JudgeTablePlay, whose reading becomes
 * the play. Nothing is kept between calls: the table and the hands live in the rules object, which
 * must already stand at the turn being decided. TypeBomb works apart from this path and changes
 * only a play's type.
 */
#include "tools/game_server/robot_choice.h"

#include <algorithm>
#include <cstring>

#include "rules/card_codes.h"
#include "table/game/card_lists.h"
#include "table/game/game_play_search.h"

namespace game_server {
namespace {

constexpr int kList = game_play::kListSize;

// Distinct values (ranks 1-15) among the listed cards.
int CountValues(const int* cards, int n) {
  // One bit a rank, so repeats count once: ranks 2, 2 and 5 set bits 2 and 5 and give 2.
  uint32_t seen = 0;
  for (int i = 0; i < n; ++i)
    if (cards[i] >= 0) seen |= 1u << GetCardRank(cards[i]);
  return __builtin_popcount(seen);
}

bool TablePlay(CCardRulesTable& rules, CardCombination* table) {
  const TableStateArea* state = rules.GetStateArea();
  // With no play on the table, `table` stays unwritten and must not be read by the caller.
  if (state->lastPlayChair == -1) return false;
  std::memcpy(table, state->lastPlay, sizeof *table);
  return true;
}

// The automatic answer's judge: the table check over the chosen cards.
class Judge final : public game_play::AutoPlayJudge {
 public:
  Judge(CCardRulesTable& rules, int chair, bool threeRule)
      : rules_(rules), chair_(chair), threeRule_(threeRule) {}
  bool Accept(const int* chosen, int count) override {
    // A refusal leaves `reading` alone, so it holds the last accepted candidate when the search
    // ends.
    if (!JudgeTablePlay(rules_, chair_, chosen, count, threeRule_, &reading)) return false;
    return true;
  }
  CardCombination reading{};

 private:
  CCardRulesTable& rules_;
  int chair_;
  bool threeRule_;
};

void FillPlay(int chair, const CardCombination& reading, PlayRecord* play) {
  std::memset(play, 0, sizeof *play);
  play->chair = chair;
  play->combo = reading;
}

// The lead of the automatic play: every card of the chosen value (after a
// burn, what the burner's pick adds); when the judge refuses it, the lowest
// value the judge takes whole, then single cards.
bool ChooseLead(CCardRulesTable& rules, int chair, const RobotStyle& style, const int* hand,
                int n, PlayRecord* play) {
  n = std::clamp(n, 0, kList);
  const bool three = std::any_of(hand, hand + n, [](int c) { return GetCardRank(c) == 2; });
  // Rank 2 is the three. Ranks 2, 2 and 7 are two values, so under the three rule the choice
  // starts from 3; threes alone are one value and start from 2.
  const int from = style.threeRule && three && CountValues(hand, n) >= 2 ? 3 : 2;
  const int value = card_lists::OrderChoiceValue(hand, from);
  bool raised[kList] = {};
  for (int i = 0; i < n; ++i) raised[i] = value > 0 && GetCardRank(hand[i]) == value;
  if (style.burnChair == chair) {
    switch (card_lists::AfterBurnChoice(hand, style.threeRule)) {
      case card_lists::BurnPick::kNothing: break;
      case card_lists::BurnPick::kWholeHand:
        for (int i = 0; i < n; ++i) raised[i] = true;
        break;
      case card_lists::BurnPick::kAllButThrees:
        // Threes stay back here unless the value chosen above already raised them.
        for (int i = 0; i < n; ++i) raised[i] = raised[i] || GetCardRank(hand[i]) != 2;
        break;
      case card_lists::BurnPick::kThrees:
        for (int i = 0; i < n; ++i) raised[i] = raised[i] || GetCardRank(hand[i]) == 2;
        break;
    }
  }
  int cards[kList];
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (raised[i]) cards[m++] = hand[i];
  CardCombination reading;
  if (m > 0 && JudgeTablePlay(rules, chair, cards, m, style.threeRule, &reading)) {
    FillPlay(chair, reading, play);
    return true;
  }
  // The hand list runs from the highest card down: walk it from the end.
  for (int whole = 1; whole >= 0; --whole) {
    // Equal ranks repeat a try, which does no harm: a hand of ranks 9, 5, 5 tries both fives twice
    // and then the 9 in the whole pass, and 5, 5, 9 one by one in the single pass.
    for (int i = n - 1; i >= 0; --i) {
      const int rank = GetCardRank(hand[i]);
      m = 0;
      if (whole) {
        for (int k = 0; k < n; ++k)
          if (GetCardRank(hand[k]) == rank) cards[m++] = hand[k];
      } else {
        cards[m++] = hand[i];
      }
      if (JudgeTablePlay(rules, chair, cards, m, style.threeRule, &reading)) {
        FillPlay(chair, reading, play);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool JudgeTablePlay(CCardRulesTable& rules, int chair, const int* cards, int n, bool threeRule,
                    CardCombination* reading) {
  if (cards == nullptr || n < 1 || n > kComboCards) return false;
  CardCombination table;
  const bool against = TablePlay(rules, &table);
  int values = 0;
  if (threeRule) {
    int hand[kComboCards];
    std::fill(hand, hand + kComboCards, -1);
    // The count covers the whole hand, not the chosen cards, because the three rule depends on
    // what else the chair holds; without the rule it stays 0.
    values = CountValues(hand, rules.GetChairCards(chair, hand));
  }
  if (!game_play::MayThrowSelection(cards, n, chair, against ? &table : nullptr, threeRule,
                                    values)) {
    return false;
  }
  // Read into a local first, so a refusal leaves the caller's reading untouched.
  CardCombination read;
  if (game_play::ReadSelection(cards, n, chair, against ? &table : nullptr, &read) != 1)
    return false;
  if (reading) *reading = read;
  return true;
}

int RobotHandList(CCardRulesTable& rules, int chair, int* list64) {
  std::fill(list64, list64 + kList, -1);
  int hand[kComboCards];
  std::fill(hand, hand + kComboCards, -1);
  const int n = std::min(rules.GetChairCards(chair, hand), kList);
  std::copy(hand, hand + n, list64);
  // Order counts ten times the suit, so order 7 suit 2 (72) goes before order 6 suit 3 (63). Equal
  // keys fall back to the higher code, which makes the list independent of the order the cards
  // came in.
  const auto key = [](int code) { return GetCardOrder(code, 1) * 10 + GetCardSuit(code); };
  std::stable_sort(list64, list64 + n, [&](int a, int b) {
    return key(a) != key(b) ? key(a) > key(b) : a > b;
  });
  return n;
}

SeatChoice ChooseRobotAction(CCardRulesTable& rules, int chair, const RobotStyle& style,
                             const SeatRandom& randomBelow, PlayRecord* play, PassRecord* pass) {
  if (!rules.IsValidChair(chair) || rules.GetChairCardCount(chair) == 0) return SeatChoice::kNone;
  int hand[kList];
  const int n = RobotHandList(rules, chair, hand);
  CardCombination table;
  if (!TablePlay(rules, &table))
    return ChooseLead(rules, chair, style, hand, n, play) ? SeatChoice::kPlay : SeatChoice::kNone;
  const int cards = std::clamp(table.count, 0, kComboCards);
  const int small = rules.CountSmallJokers(table.cards, cards);
  const int big = rules.CountBigJokers(table.cards, cards);
  int chosen[kList];
  std::fill(chosen, chosen + kList, -1);
  Judge judge(rules, chair, style.threeRule);
  // The number is drawn only once an answer is found, so how many random draws a turn uses depends
  // on the search. With passPercent 15, draws 0 to 14 let the play go and 15 to 99 play it; 0
  // plays every answer.
  if (game_play::ChooseAutoPlay(game_play::ConstCardList(hand, kList),
                                game_play::ConstCardList(chosen, kList), table, small, big, 0, 1,
                                judge) == 1 &&
      int(randomBelow(100)) >= style.passPercent) {
    FillPlay(chair, judge.reading, play);
    return SeatChoice::kPlay;
  }
  std::memset(pass, 0, sizeof *pass);
  pass->chair = chair;
  pass->kind = int(randomBelow(2));
  return rules.CanPass(*pass) ? SeatChoice::kPass : SeatChoice::kNone;
}

}  // namespace game_server

namespace game_server {

void TypeBomb(CardCombination& play) {
  constexpr int32_t kBomb = 0x1000;
  constexpr int32_t kJokerPair = 0x800000;
  constexpr int kBombCards = 5;
  const int n = std::clamp(play.count, 0, kComboCards);
  int ranks[kHistogramLength] = {};
  int cards = 0;
  for (int i = 0; i < kComboCards; ++i) {
    if (play.cards[i] < 0) continue;
    ++ranks[GetCardRank(play.cards[i])];
    ++cards;
  }
  if (cards != n) return;
  if (n == 2 && ranks[kSmallJokerRank] == 1 && ranks[kBigJokerRank] == 1) {
    play.type = kJokerPair;
    return;
  }
  if (n < kBombCards) return;
  // One rank holding all n cards makes the bomb: five cards of rank 5 qualify, four of them with a
  // joker do not, since no rank reaches 5.
  for (int rank = 2; rank <= 13; ++rank)
    if (ranks[rank] == n) play.type = kBomb;
}

}  // namespace game_server
