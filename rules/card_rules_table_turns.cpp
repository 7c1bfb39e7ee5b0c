// This game's turn order, bouts, teams and settlement multiplier: the table
// model operations it replaces and the small chair tests its flow reads.
#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "rules/card_rules_table.h"

namespace {

// Supplies the card game's side of the table model, for chairs split into two teams by odd and
// even number. At game start it picks the chair and time for the first turn, and from then on its
// own timeout tests run beside the base's turn clock. As chairs go out, their finish, double and
// link marks feed the place lookups, which IsGameOver uses to end the game. Settlement then passes
// amounts through MultiplyStake before the base works on them, and FillResultDeposits adds each
// bout's amounts to running totals.
constexpr int kLaterBoutChair = 5;
constexpr int kLaterBoutSeconds = 8;
constexpr int kStatus100000 = 0x100000;
constexpr uint32_t kSpecialTurnMs = 20000;

}  // namespace

// ------------------------------------------------------ bouts and turns

bool CCardRulesTable::IsNotPlaying() const {
  if (statusBits & kStatusRunning) return false;
  // With leastBout 4 and boutCount 2 the table still counts as playing between games; from
  // boutCount 4 on it does not.
  return leastBout == 0 || boutCount >= leastBout || boutCount == 0;
}

// A chair that has not yet completed the least bouts still counts as
// playing between games.
bool CCardRulesTable::IsPlaying() const {
  if (statusBits & kStatusRunning) return true;
  return leastBout != 0 && boutCount > 0 && boutCount < leastBout;
}

int CCardRulesTable::GiveTurnToLeadChair() {
  // StartTurn adds a second to the time it is given, so the later-bout turn of 8 seconds lasts
  // 9000 ms.
  if (!HasRuleFlag16() && boutCount == 1)
    StartTurn(firstChair, operateTime);
  else
    StartTurn(kLaterBoutChair, kLaterBoutSeconds);
  return currentChair;
}

int CCardRulesTable::GetRandomChair() { return RandomInt(chairCount); }

int CCardRulesTable::GetFirstChair() {
  // Later bouts return the stored firstChair, so whatever sets that field decides who comes first
  // after bout 1.
  return boutCount == 1 ? RandomInt(chairCount) : firstChair;
}

int CCardRulesTable::SetStatus1() { return SetStatusBits(0x10001); }

int CCardRulesTable::CheckTurnTimeout(int chair, int seconds) {
  if (chair == currentChair) return chair;
  // During the least bouts, the last one included, the asking chair is returned however long the
  // turn has waited.
  if (leastBout != 0 && boutCount > 0 && boutCount <= leastBout) return chair;
  const int64_t waited = plat::ticks_since(turnChangeTick, Now());
  return waited > int64_t(seconds) * 1000 ? currentChair : chair;
}

bool CCardRulesTable::IsTurnTimedOut() const {
  // While either bit is set, a fixed 20 seconds from the turn's start replaces turnTime.
  if (statusBits & (kStatus100000 | kStatusAnswer))
    return plat::ticks_since(turnStartTick, Now()) >= kSpecialTurnMs;
  // The range test must come first, since currentChair is -1 after a reset. A countdown of 3 or
  // more ends the turn at once, whatever time is left.
  if (currentChair >= 0 && currentChair < kTableChairs && round[currentChair].passCountdown >= 3)
    return true;
  return CGameTableBase::IsTurnTimedOut();
}

bool CCardRulesTable::IsGameMessageId(int id) {
  // The ranges are inclusive and leave gaps: 19840333, 19840334 and 19840338 are not matched.
  return (id >= 19840324 && id <= 19840332) || (id >= 19840335 && id <= 19840337) ||
         (id >= 19840339 && id <= 19840348);
}

// -------------------------------------------------------- settlement

int CCardRulesTable::MultiplyStake(int amount) const {
  // Without a bid the amount passes through unchanged, bombs included.
  if (bid < 1) return amount;
  // Past 2^32 the product saturates anyway.
  const int bombs = std::clamp(tableRecord ? tableRecord->state.bombCount : 0, 0, 32);
  const int64_t factor = int64_t(1) << bombs;
  // 128 bits are needed because the three factors together can pass 64. An amount of 100 with 3
  // bombs and bid 2 gives 100 * 8 * 2 = 1600.
  const __int128 product = __int128(amount) * factor * bid;
  if (product > INT32_MAX) return INT32_MAX;
  if (product < INT32_MIN) return INT32_MIN;
  return int(product);
}

int CCardRulesTable::IsOpponentByTeam(int a, int b, int x) const {
  // The base returns the negated stake when a equals b and otherwise just 0 or 1, so the
  // multiplier shows only in the first case.
  return CGameTableBase::IsOpponentByTeam(a, b, MultiplyStake(x));
}

int CCardRulesTable::CapChairLoss(int chair, int points, int32_t* tax) {
  // Callers pass plain points; multiplying them beforehand would apply bombs and bid twice.
  return CGameTableBase::CapChairLoss(chair, MultiplyStake(points), tax);
}

void CCardRulesTable::FillResultDeposits(int32_t* result) {
  CGameTableBase::FillResultDeposits(result);
  // The base has already handled the result here; the history needs a bout number of at least 1 to
  // give a valid slot.
  if (result == nullptr || boutCount < 1) return;
  // The history is a ring: bout 1 goes to slot 0, and once the slots are used up the oldest bout
  // is overwritten.
  const int slot = (boutCount - 1) % kScoreHistoryBouts;
  const int32_t* amounts = result + (baseScore != 0 ? 48 : 40);
  for (int c = 0; c < chairCount && c < kMaxChairs; ++c) {
    scoreHistory[c][slot] = amounts[c];
    // A second call for the same bout rewrites the same history slot but adds to the total again,
    // so call this once per bout.
    scoreTotals[c] = Saturate32(int64_t(scoreTotals[c]) + amounts[c]);
  }
}

void CCardRulesTable::ClearResultDeposits(int32_t* result) {
  if (result == nullptr) return;
  // The buffer must hold at least 447 words.
  result[446] = 1;
  CGameTableBase::ClearResultDeposits(result);
}

// ---------------------------------------------------------- chairs

bool CCardRulesTable::IsSameTeam(int a, int b) const {
  // Chairs out of range belong to no team, so IsGameOver can pass the -1 of a place nobody holds.
  return a >= 0 && a < kTableChairs && b >= 0 && b < kTableChairs && (a % 2) == (b % 2);
}

int CCardRulesTable::GetOppositeChair(int chair) const {
  if (!IsValidChair(chair) || chair >= kTableChairs) return -1;
  return (chair + 3) % kTableChairs;
}

bool CCardRulesTable::IsChairOut(int chair) const {
  if (chair < 0 || chair >= kTableChairs) return false;
  return finishRecord[chair].finished != 0 || doubleMark[chair] != 0 ||
         linkRecord[chair].byThrees != 0;
}

bool CCardRulesTable::AnyChairFinishedFirst() const {
  for (const FinishRecord& f : finishRecord)
    if (f.finished == 1) return true;
  return false;
}

int CCardRulesTable::CountOpenChairs() const {
  int out = 0;
  for (int c = 0; c < kTableChairs; ++c) out += IsChairOut(c);
  return kTableChairs - out;
}

int CCardRulesTable::ChairOfPlace(int place) const {
  int chair = -1;
  for (int c = 0; c < kTableChairs; ++c)
    if (IsChairOut(c) && finishRecord[c].place == place) chair = c;
  return chair;
}

// Unlike ChairOfPlace this also looks at chairs still in play, whose place is 0 after
// ResetFinishRecords.
int CCardRulesTable::ChairOfPlaceAny(int place) const {
  int chair = -1;
  for (int c = 0; c < kTableChairs; ++c)
    if (finishRecord[c].place == place) chair = c;
  return chair;
}

bool CCardRulesTable::IsGameOver() const {
  int counted = 0;
  int perTeam[2] = {};
  for (int c = 0; c < kTableChairs; ++c) {
    if (!IsChairOut(c)) continue;
    ++counted;
    ++perTeam[c % 2];
  }
  if (counted < 3) return false;
  const int p1 = ChairOfPlace(1);
  const int p2 = ChairOfPlace(2);
  const int p3 = ChairOfPlace(3);
  const int p4 = ChairOfPlace(4);
  if (IsSameTeam(p1, p2) && IsSameTeam(p1, p3)) return true;
  // The team test comes before the index: it fails when p4 is -1, so doubleMark is never read out
  // of range.
  if (IsSameTeam(p1, p2) && IsSameTeam(p1, p4) && doubleMark[p4] != 0) return true;
  // A whole team being out ends the game whatever places its chairs took; failing that, it ends
  // when at most one chair is left.
  if (perTeam[0] >= 3 || perTeam[1] >= 3) return true;
  return counted >= 5;
}

// -------------------------------------------------------------- rounds

void CCardRulesTable::ResetRound() {
  TableStateArea* state = GetStateArea();
  // A last play chair of -1 is what tells a seat that it leads instead of having to beat a play.
  state->lastPlayChair = -1;
  std::memset(state->lastPlay, 0, sizeof state->lastPlay);
  if (earlyEndFlag != 0) {
    // Cleared before the call, so a check put off until the round's end runs once for each time
    // the flag was set.
    earlyEndFlag = 0;
    CheckEarlyEnd();
  }
  MarkTableCardsPlayed();
  // Just the state is reset; passCountdown, which IsTurnTimedOut reads, is left as it is.
  for (RoundRecord& r : round) r.state = 0;
}

void CCardRulesTable::ResetFinishRecords() {
  std::memset(finishRecord, 0, sizeof finishRecord);
  bottomByThrees = bottomOther = 0;
}

// ---------------------------------------------------------- level plays

bool CCardRulesTable::IsStrongPlay(CardCombination combo) const {
  const int v = combo.value;
  const int n = std::clamp<int>(combo.count, 0, kComboCards);
  // The lower the value, the more cards it takes: value 9 needs five, value 12 needs two. From 13
  // on the sum must reach 15, so 13 needs two cards and 14 one.
  if (v >= 9 && v <= 12 && v + n >= 14) return true;
  if (v >= 13 && v + n >= 15) return true;
  for (int i = 0; i < n; ++i) {
    const int rank = GetCardRank(combo.cards[i]);
    if (combo.cards[i] >= 0 && (rank == kSmallJokerRank || rank == kBigJokerRank)) return true;
  }
  return false;
}

bool CCardRulesTable::IsStrongPlainPlay(CardCombination combo) const {
  const int v = combo.value;
  const int n = std::clamp<int>(combo.count, 0, kComboCards);
  int twos = 0;
  for (int i = 0; i < n; ++i) {
    if (combo.cards[i] < 0) continue;
    const int rank = GetCardRank(combo.cards[i]);
    if (rank == kSmallJokerRank || rank == kBigJokerRank) return false;
    twos += rank == 1;
  }
  // Cards of rank 1 count only by themselves: two or more with nothing else pass, while one mixed
  // with other ranks fails whatever the value.
  if (twos > 0) return twos == n && n >= 2;
  return (v >= 9 && v <= 12 && v + n >= 14) || (v == 13 && n >= 2);
}
