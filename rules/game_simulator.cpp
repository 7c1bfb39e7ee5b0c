#include "rules/game_simulator.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "platform/manual_clock.h"
#include "platform/random.h"

namespace {

constexpr int kChairs = CCardRulesTable::kTableChairs;

// The start values s1..s18: no limits, six ready players, table level 1.
constexpr int32_t kStartValues[18] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      1, INT_MIN, INT_MAX, INT_MAX, INT_MAX, kChairs, 0, 0};

void SeatUsers(CCardRulesTable& rules) {
  for (int c = 0; c < kChairs; ++c) {
    if (rules.seat[c] == nullptr) {
      auto user = std::make_unique<CTableUser>(1000 + c, c);
      if (rules.AddUser(user.get()) >= 0) user.release();
    }
    rules.SetChairReady(c, true);
  }
}

int HeldCards(CCardRulesTable& rules, int chair, int* hand) {
  std::fill(hand, hand + kComboCards, -1);
  return rules.GetChairCards(chair, hand);
}

// The play record of a set of cards, read as this game reads a play; false
// when the cards make no play.
bool ReadPlay(CCardRulesTable& rules, int chair, const int* cards, int n, PlayRecord* play) {
  int codes[kComboCards];
  std::fill(codes, codes + kComboCards, -1);
  std::copy(cards, cards + std::min(n, kComboCards), codes);
  CardCombinationList list;
  ClearCombinationList(&list);
  if (!rules.AnalysePlay(chair, codes, kComboCards, &list, 0) || list.count < 1) return false;
  std::memset(play, 0, sizeof *play);
  play->chair = chair;
  play->combo = list.entries[0];
  return rules.CheckPlay(*play);
}

// A lead: every card of one rank the chair holds, the rank drawn at random.
bool ChooseLead(CCardRulesTable& rules, int chair, PlayRecord* play,
                const SeatRandom& randomBelow) {
  int hand[kComboCards];
  const int n = HeldCards(rules, chair, hand);
  int ranks[kHistogramLength];
  int count = 0;
  RankHistogram h;
  int wild = 0;
  rules.CountRanks(hand, n, h.counts, kHistogramLength, &wild);
  for (int r = 1; r < kHistogramLength; ++r)
    if (h[r] > 0) ranks[count++] = r;
  if (count == 0) return false;
  const int start = int(randomBelow(uint32_t(count)));
  for (int k = 0; k < count; ++k) {
    const int rank = ranks[(start + k) % count];
    int cards[kComboCards];
    int m = 0;
    for (int i = 0; i < n; ++i)
      if (GetCardRank(hand[i]) == rank) cards[m++] = hand[i];
    if (ReadPlay(rules, chair, cards, m, play)) return true;
    // A single card of the rank is always a play.
    if (m > 1 && ReadPlay(rules, chair, cards, 1, play)) return true;
  }
  return false;
}

// A play on the table play: the finders' rank play of the same count, as
// the hint proposes it (nothing against a play holding a joker), kept only
// when the table's beating test takes it: the finder alone let plays through
// that no client may make.
bool ChooseFollow(CCardRulesTable& rules, int chair, const CardCombination& table,
                  PlayRecord* play) {
  int hand[kComboCards];
  const int n = HeldCards(rules, chair, hand);
  if (n < table.count) return false;
  const int tableCards = std::clamp(table.count, 0, kComboCards);
  if (rules.CountSmallJokers(table.cards, tableCards) + rules.CountBigJokers(table.cards, tableCards) > 0)
    return false;
  RankHistogram h;
  int wild = 0;
  rules.CountRanks(hand, n, h.counts, kHistogramLength, &wild);
  CardCombination found;
  ClearCombination(&found);
  found.value = table.value;
  if (!rules.FindRankCombination(hand, n, table.count, h.counts, kHistogramLength, wild, &found))
    return false;
  if (!ReadPlay(rules, chair, found.cards, found.count, play)) return false;
  CardCombinationList list;
  ClearCombinationList(&list);
  list.count = 1;
  list.entries[0] = play->combo;
  return rules.CompareReadings(table, &list);
}


}  // namespace

SeatChoice ChooseSeatAction(CCardRulesTable& rules, int chair, int passPercent,
                            const SeatRandom& randomBelow, PlayRecord* play, PassRecord* pass) {
  if (!rules.IsValidChair(chair) || rules.GetChairCardCount(chair) == 0)
    return SeatChoice::kNone;
  const TableStateArea* state = rules.GetStateArea();
  if (state->lastPlayChair == -1)
    return ChooseLead(rules, chair, play, randomBelow) ? SeatChoice::kPlay : SeatChoice::kNone;
  CardCombination table;
  std::memcpy(&table, state->lastPlay, sizeof table);
  if (ChooseFollow(rules, chair, table, play) &&
      int(randomBelow(100)) >= passPercent)
    return SeatChoice::kPlay;
  std::memset(pass, 0, sizeof *pass);
  pass->chair = chair;
  pass->kind = int(randomBelow(2));
  return rules.CanPass(*pass) ? SeatChoice::kPass : SeatChoice::kNone;
}

std::string DescribeCard(int code) {
  if (code < 0 || code >= 216) return "?";
  const int d = code % kCardsPerDeck;
  if (d == kSmallJoker) return "小王";
  if (d == kBigJoker) return "大王";
  static const char* const kSuits[4] = {"方块", "梅花", "红桃", "黑桃"};
  static const char* const kRanks[13] = {"2", "3", "4",  "5", "6", "7", "8",
                                         "9", "10", "J", "Q", "K", "A"};
  return std::string(kSuits[d / 13]) + kRanks[d % 13];
}

int SimulateGame(CCardRulesTable& rules, uint32_t seed, const SimulationOptions& options,
                 SimulationResult* out, const SimulationObserver& observer) {
  SimulationResult local;
  SimulationResult& res = out ? *out : local;
  res = SimulationResult{};
  // A fixed clock, since the shuffle is seeded from the time and the seat;
  // and the generator seeded too, since the lead and first chairs are drawn
  // before the shuffle seeds it.
  plat::ManualClock clock;
  plat::seed_random(seed);

  if (rules.boutCount > 0) rules.ResetGame();
  SeatUsers(rules);
  rules.seat[0]->word12 = int32_t(seed & 0x3FFFFFFF);
  rules.seat[0]->word13 = 0;
  rules.chairRuleFlags[0] = options.ruleFlag16 ? 16 : 0;
  int bad = -1;
  if (rules.StartGame(&bad, kStartValues) != CGameTableBase::kStartOk) {
    res.code = kSimulateStartRefused;
    return res.code;
  }
  rules.FinishDeclaration();
  if (options.started) options.started(rules);

  while (!rules.IsGameOver()) {
    if (res.actions >= options.maxActions) return res.code = kSimulateTooLong;
    const int chair = rules.GetCurrentChair();
    if (!rules.IsValidChair(chair) || rules.GetChairCardCount(chair) == 0)
      return res.code = kSimulateNoAction;
    const TableStateArea* state = rules.GetStateArea();
    SimulatedAction action;
    action.chair = chair;
    bool finishedBefore[kChairs];
    for (int c = 0; c < kChairs; ++c) finishedBefore[c] = rules.finishRecord[c].finished != 0;

    (void)state;
    PlayRecord play;
    PassRecord pass;
    const SeatChoice choice = ChooseSeatAction(rules, chair, options.passPercent,
                                               plat::random_below, &play, &pass);
    if (choice == SeatChoice::kNone) return res.code = kSimulateNoAction;

    if (choice == SeatChoice::kPlay) {
      rules.OnPlay(play);
      action.playRecord = play;
      if (rules.statusBits & CCardRulesTable::kStatusAnswer) {
        // Nobody takes up the offer: the play stands and the turn moves on.
        action.answerOffered = true;
        std::memset(rules.GetStateArea()->answerMark, 0, sizeof state->answerMark);
        rules.AssignStatus(0x101);
        rules.PassTurnAfterPlay(play);
      }
      action.combo = play.combo;
      action.nextChair = play.nextChair;
      action.roundOver = play.roundOver != 0;
      ++res.plays;
    } else {
      rules.OnPass(pass);
      action.pass = true;
      action.passKind = pass.kind;
      action.passRecord = pass;
      action.nextChair = pass.nextChair;
      action.roundOver = pass.roundOver != 0;
      ++res.passes;
    }
    for (int c = 0; c < kChairs; ++c)
      if (!finishedBefore[c] && rules.finishRecord[c].finished) action.places[c] = rules.finishRecord[c].place;
    res.rounds += action.roundOver;
    ++res.actions;
    if (observer) observer(action);
  }

  rules.BuildGameResult(res.gameResult, int(sizeof res.gameResult), rules.boutCount);
  rules.FillResultDeposits(res.gameResult);
  rules.SetStatus0();
  for (int c = 0; c < kChairs; ++c) {
    res.places[c] = rules.finishRecord[c].place;
    res.scores[c] = res.gameResult[14 + c];
  }
  res.code = kSimulateOk;
  return res.code;
}
