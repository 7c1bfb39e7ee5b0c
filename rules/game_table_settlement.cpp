// Levels, the base score and the money settlement of a finished game.  Money
// is computed in 64 bits and saturated where it is handed on as 32 bits.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/random.h"
#include "rules/game_table_base.h"
#include "rules/table_utils.h"

namespace {

// Rounds the quotient up for a non-negative a and a positive b, so CeilDiv(7, 2) is 4. A zero
// divisor gives 0 instead of a trap.
int64_t CeilDiv(int64_t a, int64_t b) { return b == 0 ? 0 : (a + b - 1) / b; }

// Start value n (1-based) as kept in startParams.
int StartValue(const int* params, int n) {
  // Values 11 and 14 to 16 are not kept, so asking for one of them gives 0, as does any n outside
  // 1 to 18.
  if (n >= 1 && n <= 10) return params[n - 1];
  switch (n) {
    case 12: return params[10];
    case 13: return params[11];
    case 17: return params[12];
    case 18: return params[13];
    default: return 0;
  }
}

}  // namespace

// ------------------------------------------------------------------ levels

int CGameTableBase::GetChairCount() const { return tableInfo[1]; }

// A positive x is taken as the level itself. Otherwise the level comes from the value A of the
// occupied seats, packed to the front of the array so that empty chairs do not count. The leading
// :: is needed because the member of the same name hides the free function.
int CGameTableBase::GetTableLevel(int x) {
  if (x > 0) return x;
  int values[kMaxChairs];
  int n = 0;
  for (int c = 0; c < chairCount; ++c)
    if (seat[c] != nullptr) values[n++] = seat[c]->valueA;
  return ::GetLevelValue(values, n, levelFactor);
}

// Multiplies the level factor of the seated users' silver by the given factor in 64 bits, then
// lets start value 9 limit or replace the product, depending on the settlement mode.
int CGameTableBase::CalcBaseScore(int factor) {
  int silver[kMaxChairs];
  int n = 0;
  int64_t smallestPositive = INT64_MAX;
  for (int c = 0; c < chairCount; ++c) {
    if (seat[c] == nullptr) continue;
    silver[n++] = seat[c]->silver;
    if (seat[c]->silver > 0) smallestPositive = std::min<int64_t>(smallestPositive, seat[c]->silver);
  }
  int64_t value = int64_t(::GetLevelFactor(silver, allHave2 ? 0 : roomValue, n)) * factor;
  const int mode = StartValue(startParams, 7);
  const int cap = StartValue(startParams, 9);
  // In modes 0 and 1 the cap is a plain upper bound, and a cap of 0 means no bound.
  if ((mode == 0 || mode == 1) && cap != 0 && value > cap) value = cap;
  // In modes 7 to 9 the cap replaces the product, even a smaller one, once the poorest user with
  // positive silver holds at least that much. With a cap of 500 and silver of 800, 0 and 600, the
  // smallest positive amount is 600, so the score becomes 500.
  if ((mode == 7 || mode == 8 || mode == 9) && cap != 0 && smallestPositive != INT64_MAX &&
      smallestPositive >= cap)
    value = cap;
  return Saturate32(value);
}

int CGameTableBase::GetLevelOfScore(int score, int factor) const {
  return ::GetLevelOfScore(score, factor);
}

void CGameTableBase::AddLevels(const int32_t* a, const int32_t* b, int32_t* out) const {
  if (!a || !b || !out) return;
  for (int c = 0; c < chairCount; ++c)
    out[c] = GetLevelOfScore(Saturate32(int64_t(a[c]) + b[c]), levelFactor);
}

// Reads chairCount entries from values, so empty chairs need an entry too. The second argument is
// ignored.
int CGameTableBase::GetLevelValue(const int32_t* values, int) const {
  return values ? ::GetLevelValue(values, chairCount, levelFactor) : 0;
}

int CGameTableBase::GetLevelFactor(const int32_t* values, int x) const {
  return values ? ::GetLevelFactor(values, x, chairCount) : 0;
}

// ---------------------------------------------------------- settlement

int CGameTableBase::SumOverChairs(const int32_t* values) const {
  if (!values) return 0;
  int64_t sum = 0;
  for (int c = 0; c < chairCount; ++c) sum += values[c];
  return Saturate32(sum);
}

// Limits what losers pay and lowers the winners' amounts for the part cut off. Both happen in
// place in wins, and the return value is the sum that remains over all chairs.
int CGameTableBase::CapLosses(const int32_t* limits, int32_t* wins) {
  if (!limits || !wins) return 0;
  int64_t total = 0;
  int64_t smallestLimit = INT64_MAX;
  for (int c = 0; c < chairCount; ++c) {
    if (wins[c] > 0) total += wins[c];
    if (limits[c] > 0) smallestLimit = std::min<int64_t>(smallestLimit, limits[c]);
  }
  for (int c = 0; c < chairCount; ++c) {
    if (wins[c] >= 0) continue;
    // With the per-loser option each chair pays up to its own limit, and a negative limit counts
    // as 0. Without it, all losers share the smallest positive limit; if no limit is positive,
    // canPay stays INT64_MAX and nothing is capped.
    const int64_t canPay = (options & kOptPerLoserCap) ? std::max<int64_t>(limits[c], 0)
                                                       : smallestLimit;
    const int64_t loss = -int64_t(wins[c]);
    if (canPay == INT64_MAX || loss <= canPay) continue;
    const int64_t cut = loss - canPay;
    wins[c] = Saturate32(-canPay);
    // With no winners there is nobody to take the cut from.
    if (total <= 0) continue;
    for (int w = 0; w < chairCount; ++w) {
      if (wins[w] <= 0) continue;
      // Each winner gives up a part of the cut in proportion to its win, rounded up. With wins of
      // 300, 100 and -400 and a limit of 250 for the loser, the cut is 150: the winners lose 113
      // and 38, keep 187 and 62, and the sum returned is -1.
      const int64_t reduce = CeilDiv(cut * wins[w], total);
      wins[w] = Saturate32(std::max<int64_t>(0, wins[w] - reduce));
    }
  }
  return SumOverChairs(wins);
}

// Takes the tax out of wins in place and records it in taxes as zero or a negative amount. Modes
// other than 1 and 6 leave wins alone and report zero taxes.
void CGameTableBase::ComputeTaxes(int32_t* wins, int32_t* taxes) {
  if (!wins || !taxes) return;
  for (int c = 0; c < chairCount; ++c) taxes[c] = 0;
  const int mode = StartValue(startParams, 7);
  if (mode == 6) {
    const int64_t rate = StartValue(startParams, 3);
    for (int c = 0; c < chairCount; ++c) {
      const int64_t w = wins[c];
      if (w < 101) continue;
      // Start value 3 is a percentage of whole hundreds, so the remainder below 100 is untaxed.
      // From 10001 up the tax is multiplied by one step per started 20000, reaching 5 at 80001 and
      // staying there. At rate 1 a win of 30000 pays 300 * 2 = 600.
      int64_t tax = (w / 100) * rate;
      if (w > 100000) tax *= 5;
      else if (w > 10000) tax *= CeilDiv(w, 20000);
      // GetFive is the ceiling in percent, and a derived class may replace it. At rate 2 a win of
      // 200000 would pay 2000 * 2 * 5 = 20000, but is held to 10000.
      tax = std::min(tax, (w / 100) * GetFive());
      taxes[c] = Saturate32(-tax);
      wins[c] = Saturate32(w - tax);
    }
  } else if (mode == 1) {
    const int64_t fee = StartValue(startParams, 8);
    int64_t shortfall = 0;
    for (int c = 0; c < chairCount; ++c) {
      if (!IsCountedUser(c)) continue;
      // The fee is owed by winners and losers alike, but only out of what a user has left once the
      // game's win or loss is counted.
      const int64_t has = std::max<int64_t>(0, int64_t(seat[c]->silver) + wins[c]);
      const int64_t paid = std::min(fee, has);
      shortfall += fee - paid;
      taxes[c] = Saturate32(-paid);
      wins[c] = Saturate32(int64_t(wins[c]) - paid);
    }
    // Winners make up the unpaid fees in chair order, each down to zero at most. With a fee of
    // 100, chair 0 winning 500 and chair 1 losing 500 out of 530 silver, chair 1 pays 30 and chair
    // 0 pays 100 + 70, ending at 330.
    for (int c = 0; c < chairCount && shortfall > 0; ++c) {
      if (wins[c] <= 0) continue;
      const int64_t take = std::min<int64_t>(shortfall, wins[c]);
      shortfall -= take;
      taxes[c] = Saturate32(int64_t(taxes[c]) - take);
      wins[c] = Saturate32(int64_t(wins[c]) - take);
    }
  }
}

// Splits each value into paid and rest, which add up to the value again. Unlike the taxes above,
// paid is positive, and a chair with nothing or a negative value pays nothing.
void CGameTableBase::ComputeTransfers(const int32_t* values, int32_t* rest, int32_t* paid) {
  if (!values || !rest || !paid) return;
  const int mode = StartValue(startParams, 7);
  const int64_t s8 = StartValue(startParams, 8);
  const int64_t s17 = StartValue(startParams, 17);
  const int64_t s18 = StartValue(startParams, 18);
  int64_t smallest = INT64_MAX;
  for (int c = 0; c < chairCount; ++c)
    if (values[c] > 0) smallest = std::min<int64_t>(smallest, values[c]);
  for (int c = 0; c < chairCount; ++c) {
    const int64_t has = std::max<int64_t>(0, values[c]);
    int64_t due = 0;
    // Mode 7 charges a flat amount, mode 8 charges all chairs a rate on the smallest positive
    // value, and mode 9 charges each chair on its own value. The rate is in ten-thousandths: with
    // values 3000 and 8000 and a rate of 25, both above the threshold, mode 8 takes 8 from each,
    // while mode 9 takes 8 and 20.
    if (mode == 7) due = s8;
    else if (mode == 8 && smallest != INT64_MAX && smallest >= s18) due = CeilDiv(smallest * s17, 10000);
    else if (mode == 9 && values[c] >= s18) due = CeilDiv(int64_t(values[c]) * s17, 10000);
    const int64_t pay = std::clamp<int64_t>(due, 0, has);
    paid[c] = Saturate32(pay);
    rest[c] = Saturate32(int64_t(values[c]) - pay);
  }
}

int CGameTableBase::GetFive() const { return 5; }
int CGameTableBase::ZeroIfPositive(int value) const { return value > 0 ? 0 : value; }
int CGameTableBase::ZeroIfPositiveB(int value) const { return value > 0 ? 0 : value; }
// INT_MIN has no positive counterpart and negating it would overflow, so it maps to INT_MAX.
int CGameTableBase::Negate(int value) const { return value == INT_MIN ? INT_MAX : -value; }

// Here a loss is a positive amount, held to the user's silver and then to start value 4 when that
// is not zero. An empty chair has no silver limit.
int CGameTableBase::CapChairLoss(int chair, int points, int32_t* tax) {
  int64_t loss = int64_t(points) * baseScore;
  if (const CTableUser* u = SeatedUser(chair)) loss = std::min<int64_t>(loss, u->silver);
  const int s4 = StartValue(startParams, 4);
  if (s4 != 0) loss = std::min<int64_t>(loss, s4);
  // The tax is a percentage of the capped loss, written as a negative amount. A loss capped at 300
  // with start value 5 at 5 gives -15.
  if (tax) *tax = Saturate32(-(loss * StartValue(startParams, 5)) / 100);
  return Saturate32(loss);
}

// Returns the whole sum of the chair's team, its own entry included; nothing is divided among the
// members.
int CGameTableBase::ShareOfTeam(int chair, const int32_t* values) const {
  if (!ChairInRange(chair) || !values) return 0;
  int64_t sum = 0;
  for (int c = 0; c < chairCount; ++c)
    if (teamOfChair[c] == teamOfChair[chair]) sum += values[c];
  return Saturate32(sum);
}

bool CGameTableBase::IsWinCapReached(const int32_t* wins) const {
  if (!(options & kOptWinCap) || !wins) return false;
  const int cap = StartValue(startParams, 9);
  if (cap <= 0) return false;
  for (int c = 0; c < chairCount; ++c)
    if (wins[c] >= cap) return true;
  return false;
}

bool CGameTableBase::IsLossCovered(int chair, int loss) const {
  const CTableUser* u = SeatedUser(chair);
  return u != nullptr && int64_t(u->silver) >= int64_t(loss);
}

int CGameTableBase::ClampLoss(int chair, int loss) const {
  const CTableUser* u = SeatedUser(chair);
  if (u == nullptr) return 0;
  // Negative silver counts as none, and a negative loss passes through unchanged.
  return std::min(loss, std::max(0, u->silver));
}

void CGameTableBase::TransferByMode(int32_t* wins, int32_t* paid) {
  if (!wins || !paid) return;
  int32_t rest[kMaxChairs];
  ComputeTransfers(wins, rest, paid);
  // Only chairCount entries of rest were filled, so no more than those may be copied back.
  std::memcpy(wins, rest, sizeof(int32_t) * size_t(chairCount));
}

// ----------------------------------------------------- the relief draw

const CGameTableBase::ReliefTable& CGameTableBase::GetReliefTable() const {
  // The first three band chances add up to 100, so the last band is not reached with these
  // numbers.
  static const ReliefTable kTable = {55, {84, 12, 4, 0}, {10, 50, 100, 0}};
  return kTable;
}

// Gives back part of a loss by two draws: one decides whether there is relief at all, the other
// picks the band. Zero and positive amounts return unchanged without drawing.
int CGameTableBase::RollRelief(int amount) {
  if (amount >= 0) return amount;
  const ReliefTable& t = GetReliefTable();
  if (int(plat::random_below(100)) > t.chance) return amount;
  // The draw walks down the bands by subtraction. With the base table a draw of 90 leaves 6 after
  // the first band's 84, which is below 12, so the second band gives back 50 percent.
  int draw = int(plat::random_below(100));
  int band = 0;
  while (band < 3 && draw >= t.bandChance[band]) draw -= t.bandChance[band++];
  const int64_t loss = -int64_t(amount);
  int64_t back = loss * t.bandPercent[band] / 100;
  // Integer division would turn 10 percent of a small loss into nothing, so a band that pays gives
  // back at least 1.
  if (t.bandPercent[band] > 0) back = std::max<int64_t>(back, 1);
  return Saturate32(int64_t(amount) + back);
}

void CGameTableBase::RollReliefAll(int32_t* amounts) {
  if (!amounts) return;
  plat::seed_random(Now());
  for (int c = 0; c < chairCount; ++c) {
    // Cleared before the tests, so a chair that gets no relief this time does not keep the amount
    // of an earlier draw.
    reliefPaid[c] = 0;
    if (!IsCountedUser(c) || !(seat[c]->flags & 1) || amounts[c] >= 0) continue;
    const int before = amounts[c];
    amounts[c] = RollRelief(before);
    reliefPaid[c] = Saturate32(int64_t(amounts[c]) - before);
  }
}

int CGameTableBase::GetReliefPaid(int chair) const {
  return ChairInRange(chair) ? reliefPaid[chair] : 0;
}

// -------------------------------------------- the game-result operations
// The result's words: 0 score mode, 2 chair count, 3 bout count, 4 lead
// chair, 5-12 teams, 22 table level, 23 base score, 24-31 value A, 32-39
// silver, 40-47 points, 48-55 money, 56-63 taxes, 64-71 levels, 105 the mask
// of empty chairs.

void CGameTableBase::FillResultNames(int32_t*) {}

void CGameTableBase::ApplyBaseScore(int32_t* result) {
  if (result) result[23] = baseScore;
}

void CGameTableBase::FillResultDeposits(int32_t*) {}

void CGameTableBase::ClearResultDeposits(int32_t* result) {
  if (result) std::memset(result + 56, 0, sizeof(int32_t) * kMaxChairs);
}

void CGameTableBase::FillResultRecords(int32_t* result) { StorePeerRecords(result); }
int CGameTableBase::GetIdleTimes() const { return tableInfo[35] > 0 ? tableInfo[35] : 60000; }
void CGameTableBase::ScaleScores(int32_t*) {}

void CGameTableBase::ForwardResult(int32_t* result) {
  // The draw works on the points words, not on the money. It must come before the result is
  // applied for the users' value A to see the relief, and a second call would draw again on the
  // losses already reduced.
  if (result) RollReliefAll(result + 40);
}

// Empty chairs get zeros, while the words of chairs beyond chairCount are left as they were.
void CGameTableBase::FillChairValues(int32_t* result) {
  if (!result) return;
  for (int c = 0; c < chairCount; ++c) {
    const CTableUser* u = seat[c];
    result[24 + c] = u ? u->valueA : 0;
    result[32 + c] = u ? u->silver : 0;
  }
}

void CGameTableBase::CopyUsersToResult(int32_t* result) { FillChairValues(result); }
int CGameTableBase::NoOp122() { return 0; }

void CGameTableBase::ApplyResultParts(const int32_t* result) { AddUserResults(result); }

// Writes words 0 to 12, 22 and 23 only; the caller has to prepare the rest of the record.
void CGameTableBase::BuildResultHead(int32_t* result) {
  if (!result) return;
  result[0] = scoreMode;
  result[1] = 0;
  result[2] = chairCount;
  result[3] = boutCount;
  result[4] = leadChair;
  for (int c = 0; c < kMaxChairs; ++c) result[5 + c] = teamOfChair[c];
  result[22] = tableLevel;
  result[23] = baseScore;
}

void CGameTableBase::BuildResultHeadB(int32_t* result) { BuildResultHead(result); }

// Adds each counted chair's points to its user's value A and its money to
// its silver.
void CGameTableBase::AddUserResults(const int32_t* result) {
  if (!result) return;
  // The amounts are added, not assigned, so applying one result twice pays it twice. Absent users
  // are skipped.
  for (int c = 0; c < chairCount; ++c) {
    if (!IsCountedUser(c)) continue;
    CTableUser* u = seat[c];
    u->valueA = Saturate32(int64_t(u->valueA) + result[40 + c]);
    u->silver = Saturate32(int64_t(u->silver) + result[48 + c]);
    u->accumulated = Saturate32(int64_t(u->accumulated) + result[40 + c]);
  }
}

void CGameTableBase::ApplyResult(const int32_t* result, int length, int chair, int flag) {
  // Only the pointer is kept, so the caller's buffer must stay alive for as long as resultBuffer
  // is read.
  resultBuffer = result;
  resultLength = length;
  resultChair = chair;
  resultFlag = flag;
  // The length is in bytes. A record that does not reach through word 71 is remembered but not
  // applied.
  if (result && length >= 72 * 4) ApplyResultParts(result);
}

int CGameTableBase::GetUserValue13(int chair) const {
  const CTableUser* u = SeatedUser(chair);
  return u ? u->word13 : 0;
}

void CGameTableBase::ReturnNothing() {}
void CGameTableBase::OnUserLeft(int32_t id) { RemoveLookerEverywhere(id, false); }

// Returns the number of words written, so out needs room for four; 0 means the chair is empty or
// out is null, and nothing was written.
int CGameTableBase::BuildLeaveRecord(int chair, int32_t* out) const {
  const CTableUser* u = SeatedUser(chair);
  if (!u || !out) return 0;
  out[0] = u->userId;
  out[1] = chair;
  out[2] = u->valueA;
  out[3] = u->silver;
  return 4;
}

void CGameTableBase::AddToUser(int chair, int amount) {
  if (CTableUser* u = SeatedUser(chair)) u->silver = Saturate32(int64_t(u->silver) + amount);
}

void CGameTableBase::FillResultUsers(int32_t* result) { FillChairValues(result); }
int CGameTableBase::NoOp152() { return 0; }

void CGameTableBase::TakeUserSnapshot(int) {
  for (int c = 0; c < chairCount; ++c) {
    const CTableUser* u = seat[c];
    // An empty chair keeps its earlier snapshot, and for a seated user only the first 10 of the 18
    // words are written.
    if (!u) continue;
    const int32_t fields[10] = {u->userId, u->flags,  u->chair,  u->isLooker,    u->isAbsent,
                                u->valueA, u->silver, u->valueK, u->accumulated, u->boutsAtTable};
    std::memcpy(snapshot[c], fields, sizeof fields);
  }
}

int CGameTableBase::NoOp154() { return 0; }
void CGameTableBase::NotifyOthers(int) {}

// ------------------------------------------------------- peer records

bool CGameTableBase::MakePeerEntry(int chair, int other, const int32_t* values) {
  if (!ChairInRange(chair) || !ChairInRange(other) || !values) return false;
  // Allocated on first use because rules objects are also built on the stack for hints and should
  // stay cheap. The block starts out zeroed.
  if (!peerRecords) {
    peerRecordsSize = kMaxChairs * kMaxChairs * kPeerRecordBytes;
    peerRecords = std::make_unique<int32_t[]>(size_t(peerRecordsSize) / 4);
  }
  // Pairs are ordered and each has 8 words, so chair 2's entry about chair 5 starts at word (2 * 8
  // + 5) * 8 = 168. Only the first 3 words of an entry are filled.
  int32_t* e = peerRecords.get() + (chair * kMaxChairs + other) * (kPeerRecordBytes / 4);
  std::memcpy(e, values, 3 * sizeof(int32_t));
  return true;
}

// Null means a bad chair or that no entry has been stored yet. Once the block exists, a pair that
// was not stored reads as zeros.
const int32_t* CGameTableBase::GetPeerEntry(int chair, int other) {
  if (!ChairInRange(chair) || !ChairInRange(other) || !peerRecords) return nullptr;
  return peerRecords.get() + (chair * kMaxChairs + other) * (kPeerRecordBytes / 4);
}

// Each chair keeps the points, money and tax of every other chair.
void CGameTableBase::StorePeerRecords(const int32_t* result) {
  if (!result) return;
  for (int c = 0; c < chairCount; ++c)
    for (int o = 0; o < chairCount; ++o) {
      if (o == c) continue;
      const int32_t v[3] = {result[40 + o], result[48 + o], result[56 + o]};
      MakePeerEntry(c, o, v);
    }
}

void CGameTableBase::StorePeerNames(int chair, const char* name) {
  if (!ChairInRange(chair) || !name) return;
  if (!peerNames) {
    peerNamesSize = kMaxChairs * kPeerNameBytes;
    peerNames = std::make_unique<char[]>(size_t(peerNamesSize));
  }
  char* dst = peerNames.get() + chair * kPeerNameBytes;
  // Clearing the slot removes the tail of a longer earlier name and supplies the terminator, since
  // at most 51 of the 52 bytes are copied.
  std::memset(dst, 0, kPeerNameBytes);
  const size_t len = strnlen(name, kPeerNameBytes - 1);
  // Cut on a character boundary: a GBK lead byte takes the next with it.
  size_t keep = 0;
  while (keep < len) {
    const size_t step = (uint8_t(name[keep]) >= 0x81 && uint8_t(name[keep]) <= 0xFE) ? 2 : 1;
    // A two-byte character that would cross the limit is dropped whole. After 50 ASCII bytes, a
    // GBK pair would need 52 bytes, so 50 are kept.
    if (keep + step > len) break;
    keep += step;
  }
  std::memcpy(dst, name, keep);
}

// The base class has no scoring of its own: it writes neither array and returns 0.
int CGameTableBase::CalcScores(int32_t*, int, int, int32_t*) { return 0; }
