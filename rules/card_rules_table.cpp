/*
 * Sets up this game's rules object with its fixed values and card functions, and counts a chair's
 * remaining cards from its rank histogram, giving 0 once the chair has finished.
 */
#include "rules/card_rules_table.h"

#include "net/net_log.h"

CCardRulesTable::CCardRulesTable()
    : CCardGameRules(-1, -1, 1, 6, 0x100000, 0, 3, 216, 4, 49, 0, 16, 13, 0, nullptr, 30, 4, 2,
                     3, 0, 1, CardFuncRankOfCode, CardFuncSuitOfCode, CardFuncFaceOfCode,
                     CardFuncScoreOfCode, CardFuncOrderOfCode, CardFuncOrderOfRankGame) {
  Reset(1);
}

CCardRulesTable::~CCardRulesTable() = default;

int CCardRulesTable::GetChairCardCount(int chair) {
  if (chair < 0 || chair >= kMaxChairs || chair >= chairCount) return 0;
  // Finish records exist only for the first kTableChairs chairs.
  if (chair < kTableChairs) {
    const FinishRecord& f = finishRecord[chair];  // out of play: finished either way
    if (f.finished == 1 || f.bottomByThrees == 1 || f.bottomOther == 1) return 0;
  }
  const RankHistogram& h = chairHistograms[chair];
  const int sum = h.Sum();
  if (sum >= 0) return sum;
  // A negative sum needs a rank below zero; each is logged.
  for (int r = 0; r < kHistogramLength; ++r) {
    if (h[r] < 0) LogPrintf("nCardCount < 0, Card Index = %d", r);
  }
  return 0;
}
