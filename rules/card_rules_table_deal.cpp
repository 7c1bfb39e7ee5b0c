// The start of a game: the shuffle through the one random generator, the
// normal deal and the bomb deal.
#include <algorithm>
#include <cstring>

#include "net/net_log.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "rules/card_rules_table.h"

namespace {

constexpr int kCardsEach = 36;
constexpr uint32_t kShuffleKeys = 216000;

// A uniform shuffle over the process-wide generator.
template <typename T, size_t N>
void ShuffleArray(T (&values)[N]) {
  for (size_t i = N - 1; i > 0; --i)
    std::swap(values[i], values[plat::random_below(uint32_t(i + 1))]);
}

}  // namespace

void CCardRulesTable::OnGameStart() {
  // 1. The ini's settings of this game.
  operateTime = GetOperateTimeSetting();
  TableRecord* record = GetTableRecord();
  for (TableChairEntry& chair : record->chairs) chair.operateTime = operateTime;
  TableStateArea* state = &record->state;
  state->dealPosition = 0;
  bombPercent = GetMakeBombSetting();

  // 2. Who leads and who is dealt to first.
  leadChair = GetRandomChair();
  firstChair = RandomInt(kTableChairs);
  if (boutCount == 1) secondChairValue = RandomInt(kTableChairs);

  // 3. One key a code, sorted largest first by exchanges, so the same seed
  // always gives the same deck.  Without a user at chair 0 its part of the
  // seed is 0.
  const CTableUser* user = SeatedUser(0);
  const int64_t userPart = user ? int64_t(user->word13) * 10 + user->word12 : 0;
  plat::seed_random(uint64_t(plat::Clock::unix_seconds() + userPart));
  const int n = std::min(totalCards, kRecordCardEntries);
  int codes[kRecordCardEntries];
  uint32_t keys[kRecordCardEntries];
  for (int i = 0; i < n; ++i) {
    codes[i] = i;
    keys[i] = plat::random_below(kShuffleKeys);
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (keys[j] > keys[i]) {
        std::swap(keys[i], keys[j]);
        std::swap(codes[i], codes[j]);
      }

  // 4. The deck in its shuffled order; nobody holds anything yet.
  std::memset(chairHistograms, 0, sizeof chairHistograms);
  for (int i = 0; i < kRecordCardEntries; ++i) {
    CardEntry& e = state->cards[i];
    const int code = i < n ? codes[i] : -1;
    e = CardEntry{code, GetCardRank(code), GetCardSuit(code), GetCardFace(code),
                  CardEntry::kInDeck, -1, i, 0};
    if (code >= 0 && code < int(std::size(entryOfCode))) entryOfCode[code] = int16_t(i);
  }

  // 5-6. The deal and the first turn.
  if (PlanBombs(bombPercent))
    DealWithBombs();
  else
    DealRound();
  if (!HasRuleFlag16()) StartTurn(firstChair, operateTime);
}

bool CCardRulesTable::PlanBombs(int percent) {
  const CTableUser* user = SeatedUser(0);
  if (percent == 0 || user == nullptr) return false;
  const int64_t seed = int64_t(user->word12) + 10 * int64_t(user->word13);
  const uint64_t generatorSeed = uint64_t(plat::Clock::unix_seconds() + seed * 1000);
  plat::seed_random(generatorSeed);
  const int chance = int(plat::random_below(101));
  if (chance < 1 || chance > percent) return false;

  plat::seed_random(generatorSeed);
  const int draw = int(plat::random_below(1001));
  int count = 0;
  if (draw < 350) count = 0;
  else if (draw <= 994) count = 1;
  else if (draw <= 997) count = 2;
  else if (draw <= 999) count = RandomBetween(3, 4);
  else count = RandomBetween(5, 7);
  if (count == 0) return false;

  int chairs[kTableChairs] = {0, 1, 2, 3, 4, 5};
  int ranks[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  ShuffleArray(chairs);
  ShuffleArray(ranks);

  std::memset(bombPlan, 0, sizeof bombPlan);
  int bombs[3];
  bombs[0] = std::min(RandomInt(count), 3);
  bombs[1] = std::min(RandomInt(count - bombs[0]), 3);
  bombs[2] = std::min(count - bombs[0] - bombs[1], 3);
  int pair = 1;
  int nextRank = 0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < bombs[i]; ++k) {
      const int chair = chairs[i];
      const int rank = ranks[nextRank++];
      bombPlan[pair][0] = chair;
      bombPlan[pair][1] = rank;
      ++pair;
      chairHistograms[chair][rank] = 4;
      LogPrintf("chair:%d, %d", chair, rank + 1);
    }
  return true;
}

void CCardRulesTable::DealWithBombs() {
  TableStateArea* state = GetStateArea();
  const int total = std::min(totalCards, kRecordCardEntries);
  // The chair a card of the first deck is planned for, or -1.
  auto plannedChair = [&](const CardEntry& e) {
    if (e.code < 0 || e.code >= 52) return -1;
    for (int p = 1; p < 16; ++p)
      if (bombPlan[p][1] != 0 && bombPlan[p][1] == e.rank) return int(bombPlan[p][0]);
    return -1;
  };
  // Planned cards at the deal position go straight to their chair; their
  // ranks were counted when the plan was made.
  auto handOutPlanned = [&] {
    while (state->dealPosition >= 0 && state->dealPosition < total) {
      CardEntry& e = state->cards[state->dealPosition];
      const int chair = plannedChair(e);
      if (!IsValidChair(chair)) return;
      e.where = CardEntry::kInHand;
      e.chair = chair;
      e.position = 0;
      ++state->dealPosition;
    }
  };

  for (int round = 0; round < kCardsEach; ++round) {
    int chair = 0;
    for (int i = 0; i < chairCount; ++i, chair = GetPrevChair(chair)) {
      if (chairHistograms[chair].Sum() >= kCardsEach) continue;
      handOutPlanned();
      DealOneCard(chair);
    }
  }
  for (int k = 0; k < 3 && state->dealPosition < total; ++k) {
    handOutPlanned();
    if (state->dealPosition >= total) break;
    setAsideCards[k] = state->cards[state->dealPosition].code;
    setAsidePositions[k] = state->dealPosition;
    ++state->dealPosition;
  }
  handOutPlanned();
}
