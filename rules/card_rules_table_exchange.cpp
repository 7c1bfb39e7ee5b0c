// The exchange records prepared after a scored game: what each chair owes
// or receives at the start of the next one.
#include <algorithm>

#include "rules/card_rules_table.h"

namespace {

constexpr int kUnchanged = -1;
constexpr int kNoOpposite = -2;  // a kind of 0 that names no opposite chair

// The kind from the chair's declaration (k, f) and its opposite's (ko, fo).
int KindOf(int k, int f, int ko, int fo) {
  const int column = (f ? 2 : 0) + (fo ? 1 : 0);
  static constexpr int kOneOne[4] = {2, 4, kUnchanged, 2};
  static constexpr int kTwoTwo[4] = {1, 1, kNoOpposite, kNoOpposite};
  static constexpr int kOneTwo[4] = {1, 3, kUnchanged, 2};
  static constexpr int kTwoOne[4] = {2, 3, kUnchanged, kUnchanged};
  if (k == 1 && ko == 1) return kOneOne[column];
  if (k == 2 && ko == 2) return kTwoTwo[column];
  if (k == 1 && ko == 2) return kOneTwo[column];
  if (k == 2 && ko == 1) return kTwoOne[column];
  return kUnchanged;
}

}  // namespace

void CCardRulesTable::BuildExchangeRecords() {
  for (ExchangeRecord& r : exchangeRecords) {
    std::fill_n(reinterpret_cast<int32_t*>(&r), sizeof r / 4, -1);
    r.bottomByThrees = r.kind = r.linkedCount = r.count = 0;
  }
  for (int c = 0; c < kTableChairs; ++c) BuildExchangeRecord(c);
}

void CCardRulesTable::BuildExchangeRecord(int chair) {
  if (chair < 0 || chair >= kTableChairs) return;
  ExchangeRecord& r = exchangeRecords[chair];
  const int o = GetOppositeChair(chair);

  // 1. The declarations.
  const int kind = KindOf(bonusKind[chair], bonusFlag[chair], bonusKind[o], bonusFlag[o]);
  if (kind == kNoOpposite) {
    r.kind = 0;
  } else if (kind != kUnchanged) {
    r.kind = kind;
    r.opposite = o;
  }

  // 2. The chair's cycle: 0, 1, 2 and round again while it declares no flag.
  if (bonusFlag[chair] == 0) {
    if (exchangeCycle[chair] >= 2) exchangeCycle[chair] = -1;
    ++exchangeCycle[chair];
    r.kind += exchangeCycle[chair];
  } else {
    exchangeCycle[chair] = -1;
  }

  // 3. The chairs linked to this one.
  const OutRecord& out = outRecord[chair];
  r.linkedCount = std::clamp<int>(out.linkedCount, 0, 6);
  for (int i = 0; i < r.linkedCount; ++i) r.linked[i] = out.linked[i];

  // 4.
  if (HasRuleFlag16() && linkRecord[chair].byThrees != 0) {
    r.bottomByThrees = 1;
    r.madeFinish = linkRecord[chair].madeFinish;
  }

  // 5. A team that took the last three places exchanges across the table by
  // a cycling count; otherwise the last two places give to the first two.
  auto place = [this](int c) { return finishRecord[c].place; };
  auto low = [&](int c) { return place(c) >= 4 && place(c) <= 6; };
  if (low(chair) && low((chair + 2) % 6) && low((chair + 4) % 6)) {
    if (++teamExchangeCycle >= 4) teamExchangeCycle = 1;
    r.count = teamExchangeCycle;
    r.receiver = o;
  } else {
    teamExchangeCycle = 0;
    if (place(chair) == 6) {
      r.count = 2;
      r.receiver = ChairOfPlaceAny(1);
    } else if (place(chair) == 5) {
      r.count = 1;
      r.receiver = ChairOfPlaceAny(2);
    }
  }

  // 6.
  switch (place(chair)) {
    case 6: placeChair6 = chair; break;
    case 5: placeChair5 = chair; break;
    case 1: placeChair1 = chair; break;
    case 2: placeChair2 = chair; break;
    default: break;
  }
}
