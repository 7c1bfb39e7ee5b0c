// The end of a game: the team scores with their zero-sum check, and the
// game-result record.
#include <algorithm>
#include <cstring>

#include "net/net_log.h"
#include "rules/card_rules_table.h"

namespace {

constexpr int kResultWords = 450;
// Comes to 1800 bytes, the size GetGameResultSize reports; the two must stay equal.
constexpr int kResultBytes = kResultWords * 4;

// Result words of this game.
constexpr int kWordHandCards = 108;  // six chairs x 49 codes
// Follows the hands directly: 108 + 6 x 49 = 402.
constexpr int kWordHandCounts = 402;
constexpr int kWordSetAside = 408;
constexpr int kWordDouble = 414;
constexpr int kWordPlaces = 415;
constexpr int kWordCountsFlag = 421;
constexpr int kWordWinStreaks = 422;
constexpr int kWordBonusTotals = 428;
constexpr int kWordTransferTotals = 434;
constexpr int kWordLinkTotals = 440;

// Indexed by place, with entry 0 as padding. The six places add up to 0, which the check at the
// end of CalcScores depends on.
constexpr int kPlacePoints[7] = {0, 4, 2, 0, 0, -2, -4};

// The bonus of a chair's declaration against its opposite's.
int BonusOf(int k, int f, int ko, int fo) {
  // k and f belong to the chair, ko and fo to its opposite. Swapping the pairs flips the sign, for
  // instance 3 against -3, so two opposite chairs cancel out. A kind other than 1 or 2 gives 0.
  const bool mine = f != 0;
  const bool theirs = fo != 0;
  if (k == 1 && ko == 1) return mine && !theirs ? 4 : !mine && theirs ? -4 : 0;
  if (k == 2 && ko == 2) return mine && !theirs ? 1 : !mine && theirs ? -1 : 0;
  if (k == 2 && ko == 1) {
    if (mine && !theirs) return 3;
    if (!mine && !theirs) return -1;
    if (mine && theirs) return 2;
    return -3;
  }
  if (k == 1 && ko == 2) {
    if (mine && !theirs) return 3;
    if (!mine && !theirs) return 1;
    if (mine && theirs) return -2;
    return -3;
  }
  return 0;
}

}  // namespace

// Fills the points only in score mode 1; in other modes all stay 0, which also ends every win
// streak.
int CCardRulesTable::CalcScores(int32_t* result, int size, int, int32_t* scores) {
  int64_t points[kTableChairs] = {};
  const int chairs = std::min(chairCount, int(kTableChairs));
  if (scoreMode == 1) {
    // 1. Places.  A game without every place cannot be scored: it scores 0
    // rather than reading a chair that is not there.
    int chairOfPlace[7] = {-1, -1, -1, -1, -1, -1, -1};
    for (int c = 0; c < kTableChairs; ++c) {
      const int p = finishRecord[c].place;
      if (p >= 1 && p <= 6) chairOfPlace[p] = c;
    }
    bool complete = true;
    // Six chairs can fill six places only with one chair each, so a shared or unset place leaves a
    // gap here. Passing this test also keeps the index into kPlacePoints in range.
    for (int p = 1; p <= 6; ++p) complete = complete && chairOfPlace[p] >= 0;
    if (!complete) {
      LogPrintf("VozUv-6：%d-%d-%d-%d-%d-%d", finishRecord[0].place, finishRecord[1].place,
                finishRecord[2].place, finishRecord[3].place, finishRecord[4].place,
                finishRecord[5].place);
    } else {
      for (int c = 0; c < kTableChairs; ++c) points[c] = kPlacePoints[finishRecord[c].place];

      // 2. A team holding the first places scores double.
      const int p1 = chairOfPlace[1];
      const int p4 = chairOfPlace[4];
      // Doubling needs places 1, 2 and 3 in one team, or places 1, 2 and 4 with the fourth chair's
      // double mark set.
      const bool doubled =
          (IsSameTeam(p1, chairOfPlace[2]) && IsSameTeam(p1, chairOfPlace[3])) ||
          (IsSameTeam(p1, chairOfPlace[2]) && IsSameTeam(p1, p4) && doubleMark[p4] != 0);
      if (doubled && result != nullptr && size >= (kWordDouble + 1) * 4) result[kWordDouble] = 1;

      // 3. The adjustments.
      if (!HasRuleFlag32()) {
        // Cleared before the loop and not inside it, because a pass for one chair also writes the
        // totals of linked and maker chairs.
        std::memset(bonusTotals, 0, sizeof bonusTotals);
        std::memset(transferTotals, 0, sizeof transferTotals);
        std::memset(linkTotals, 0, sizeof linkTotals);
        for (int c = 0; c < kTableChairs; ++c) {
          const int o = GetOppositeChair(c);
          const int bonus = BonusOf(bonusKind[c], bonusFlag[c], bonusKind[o], bonusFlag[o]);
          // Only this chair is changed; the opposite one gets the negated bonus on its own pass.
          points[c] += bonus;
          bonusTotals[c] += bonus;
          const int linked = outRecord[c].linkedTo;
          // Moves two points from the linked chair to this one, leaving the sum unchanged.
          if (outRecord[c].result == 1 && linked >= 0 && linked < kTableChairs) {
            points[c] += 2;
            linkTotals[c] += 2;
            points[linked] -= 2;
            linkTotals[linked] -= 2;
          }
          const int maker = linkRecord[c].madeFinish;
          // The reverse direction: this chair pays two points to the maker.
          if (HasRuleFlag16() && finishRecord[c].bottomByThrees && maker >= 0 &&
              maker < kTableChairs) {
            points[c] -= 2;
            transferTotals[c] -= 2;
            points[maker] += 2;
            transferTotals[maker] += 2;
          }
        }
      }

      // 4-5. Team sums, doubled.
      const int64_t even = points[0] + points[2] + points[4];
      const int64_t odd = points[1] + points[3] + points[5];
      // Each chair receives its whole team's sum. If chairs 0, 2 and 4 take places 1, 2 and 3
      // without adjustments, even is 6 and odd is -6, doubled to 12 and -12.
      for (int c = 0; c < kTableChairs; ++c) points[c] = (c % 2 ? odd : even) * (doubled ? 2 : 1);
    }
  }

  // 6. Win streaks.
  for (int c = 0; c < kTableChairs; ++c) winStreak[c] = points[c] > 0 ? winStreak[c] + 1 : 0;

  // 7. The scores must add up to nothing.
  int64_t sum = 0;
  for (int c = 0; c < chairs; ++c) sum += points[c];
  if (sum != 0) {
    LogPrintf("错误的记分错误，记分总和不为0!nWinPoints0-6：%d-%d-%d-%d-%d-%d",
              Saturate32(points[0]), Saturate32(points[1]), Saturate32(points[2]),
              Saturate32(points[3]), Saturate32(points[4]), Saturate32(points[5]));
    // Unbalanced scores are dropped for everyone, so no points are created or lost.
    std::fill(std::begin(points), std::end(points), 0);
  }
  if (scores != nullptr)
    for (int c = 0; c < kTableChairs; ++c) scores[c] = Saturate32(points[c]);
  return 1;
}

// Words from 14 hold the raw points, from 40 the points times table level, from 48 the points
// times base score. A raw 12 at level 5 gives 60. Products are formed in 64 bits and then
// saturated.
void CCardRulesTable::ScaleScores(int32_t* result) {
  if (result == nullptr) return;
  for (int c = 0; c < chairCount && c < kTableChairs; ++c) {
    result[40 + c] = Saturate32(int64_t(result[14 + c]) * tableLevel);
    if (baseScore != 0) result[48 + c] = Saturate32(int64_t(result[14 + c]) * baseScore);
  }
}

int CCardRulesTable::BuildGameResult(void* buffer, int size, int bout) {
  // A buffer that is too small is left untouched. A larger one is zeroed in full, and the record
  // fills its first 1800 bytes.
  if (buffer == nullptr || size < kResultBytes) return 0;
  std::memset(buffer, 0, size_t(size));
  int32_t r[kResultWords] = {};

  for (int c = 0; c < kTableChairs; ++c) {
    int32_t* cards = r + kWordHandCards + c * kStartBlockHandCards;
    // Zero is a valid card code, so unused slots need -1.
    std::fill(cards, cards + kStartBlockHandCards, -1);
    r[kWordHandCounts + c] = GetChairCards(c, cards);
    r[kWordPlaces + c] = finishRecord[c].place;
    r[kWordWinStreaks + c] = winStreak[c];
  }
  for (int i = 0; i < 3; ++i) r[kWordSetAside + i] = setAsideCards[i];
  const bool counts = leastBout < 1 || bout < leastBout;
  r[kWordCountsFlag] = counts ? 1 : 0;
  // The flag is only raised here; a bout that does not count leaves it as it was.
  if (counts) resultFlag = 1;

  BuildResultHead(r);
  ApplyBaseScore(r);
  FillChairValues(r);
  // Has to run before ScaleScores, which multiplies the points written from word 14 on.
  r[13] = CalcScores(r, kResultBytes, bout, r + 14);
  ScaleScores(r);
  ForwardResult(r);
  // With a base score of 0, ScaleScores writes nothing from word 48 on, so there is nothing to
  // settle.
  if (allHave4 && baseScore != 0) {
    const int mode = startParams[6];
    if (mode == 7 || mode == 8 || mode == 9) {
      int32_t rest[kMaxChairs] = {};
      // In these modes the transfers are computed before the losses are capped and subtracted
      // afterwards; the other modes cap first and compute taxes from the capped amounts.
      ComputeTransfers(r + 32, rest, r + 56);
      CapLosses(r + 32, r + 48);
      for (int c = 0; c < chairCount; ++c) r[48 + c] = Saturate32(int64_t(r[48 + c]) - r[56 + c]);
    } else {
      CapLosses(r + 32, r + 48);
      ComputeTaxes(r + 48, r + 56);
    }
    int64_t total = 0;
    for (int c = 0; c < chairCount; ++c) total += int64_t(r[48 + c]) + r[56 + c];
    // The amounts may sum to less than zero but not more. Gains of 100, losses of 80 and 10 in the
    // words from 56 make 30, so all are cleared.
    if (total > 0)
      for (int c = 0; c < chairCount; ++c) r[48 + c] = r[56 + c] = 0;
  }
  AddLevels(r + 24, r + 40, r + 64);
  r[105] = MarkEmptyChairs();
  // Copied after CalcScores, which fills these totals.
  for (int c = 0; c < kTableChairs; ++c) {
    r[kWordBonusTotals + c] = bonusTotals[c];
    r[kWordTransferTotals + c] = transferTotals[c];
    r[kWordLinkTotals + c] = linkTotals[c];
  }
  std::memcpy(buffer, r, sizeof r);
  BuildExchangeRecords();
  return 1;
}
