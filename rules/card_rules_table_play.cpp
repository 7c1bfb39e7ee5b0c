// This game's rules object: resets, the play and pass checks, the record of
// a play, the declaration round and the server rules ini.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "rules/card_rules_table.h"

// ---------------------------------------------------------------- resets

void CCardRulesTable::ClearGameState() {
  pendingChair = -1;
  // This game starts every deal without a multiplier; the declaration
  // round sets one.
  bid = 0;
  // Minus one means no position is known yet. FinishDeclaration looks at the first entry to choose
  // between handing over noted positions and dealing three more cards.
  for (int32_t& p : setAsidePositions) p = -1;
  operateTime = kDefaultOperateTime;
  std::memset(bombPlan, 0, sizeof bombPlan);
  std::memset(bonusKind, 0, sizeof bonusKind);
  std::memset(bonusFlag, 0, sizeof bonusFlag);
  bottomByThrees = bottomOther = 0;
  lastPlayChair = -1;
  std::memset(round, 0, sizeof round);
  std::memset(finishRecord, 0, sizeof finishRecord);
  for (OutRecord& r : outRecord) {
    std::memset(&r, 0, sizeof r);
    // Zero is a real chair, so the link fields need -1 after the clearing; CalcScores takes a
    // linkedTo of 0 as chair 0.
    std::fill(std::begin(r.linked), std::end(r.linked), -1);
    r.linkedTo = -1;
  }
  for (LinkRecord& r : linkRecord) r = LinkRecord{-1, -1, 0};
  std::memset(doubleMark, 0, sizeof doubleMark);
  // A decided game's marks must not refuse every answer of the next one.
  std::memset(earlyEndMarks, 0, sizeof earlyEndMarks);
  earlyEndFlag = 0;
  bombPercent = 0;
  std::memset(privateValue, 0, sizeof privateValue);
  std::memset(gameValues, 0, sizeof gameValues);
  std::memset(gameWords, 0, sizeof gameWords);
  chairValue = -1;
  if (tableRecord) {
    // The seconds given to each turn outlive a game: without them every
    // turn of the next game would be one second long.
    int32_t turnSeconds[kRecordChairs];
    for (int c = 0; c < kRecordChairs; ++c) turnSeconds[c] = tableRecord->chairs[c].turnSeconds;
    InitTableRecord(tableRecord.get());
    for (int c = 0; c < kRecordChairs; ++c) tableRecord->chairs[c].turnSeconds = turnSeconds[c];
  }
}

// A zero argument stops after the state of one game. Any other value also clears what lasts across
// games, such as score history, totals and win streaks.
void CCardRulesTable::Reset(int full) {
  CCardGameRules::Reset(full);
  ClearGameState();
  if (!full) return;
  // ClearGameState carries the old turn seconds over, so the default has to be written after it.
  // Without a record there is nothing to set, and CreateTableRecord later gives the same default.
  if (tableRecord)
    for (TableChairEntry& chair : tableRecord->chairs) chair.turnSeconds = kDefaultOperateTime;
  std::memset(scoreHistory, 0, sizeof scoreHistory);
  std::memset(scoreTotals, 0, sizeof scoreTotals);
  recordCounter = 0;
  // The two-dimensional array is filled as one flat run; dividing its byte size by 4 gives the
  // element count and relies on 4-byte elements.
  std::fill(&handAnalysisA[0][0], &handAnalysisA[0][0] + sizeof handAnalysisA / 4, -1);
  std::fill(&handAnalysisB[0][0], &handAnalysisB[0][0] + sizeof handAnalysisB / 4, -1);
  std::memset(handAnalysisCount, 0, sizeof handAnalysisCount);
  std::fill(std::begin(secondChairValues), std::end(secondChairValues), -1);
  std::memset(winStreak, 0, sizeof winStreak);
  std::memset(bonusTotals, 0, sizeof bonusTotals);
  std::memset(transferTotals, 0, sizeof transferTotals);
  std::memset(linkTotals, 0, sizeof linkTotals);
  std::fill(std::begin(exchangeCycle), std::end(exchangeCycle), -1);
  teamExchangeCycle = 0;
  for (ExchangeRecord& r : exchangeRecords) std::fill_n(reinterpret_cast<int32_t*>(&r), sizeof r / 4, -1);
  placeChair6 = placeChair5 = placeChair1 = placeChair2 = -1;
  // Once a bout has been counted, the values from before the first one survive even a full reset.
  if (boutCount == 0)
    std::fill(std::begin(chairValuesBeforeFirstBout), std::end(chairValuesBeforeFirstBout), -1);
  // FindCardEntry treats -1 as unknown, searches the entries and stores the index again.
  std::fill(std::begin(entryOfCode), std::end(entryOfCode), int16_t(-1));
}

// The score history and totals live as long as the rules object: a new game
// keeps them, only the full reset clears them.
void CCardRulesTable::ResetGame() {
  // Differs from Reset(0) in that the record counter starts again too.
  CCardGameRules::Reset(0);
  ClearGameState();
  recordCounter = 0;
}

// ------------------------------------------------------- plays and passes

bool CCardRulesTable::CanPass(const PassRecord& pass) {
  // The range checks matter when no chair is on turn: a pass from chair -1 would otherwise equal a
  // current chair of -1.
  return (statusBits & kStatusRunning) && (statusBits & kStatusPlayPhase) &&
         IsValidChair(pass.chair) && IsValidChair(currentChair) && pass.chair == currentChair;
}

// Decides without changing the table; RecordPlay makes the changes. The cheap tests of phase, turn
// and ownership come before the analysis of the cards.
bool CCardRulesTable::CheckPlay(const PlayRecord& play) {
  if (!(statusBits & kStatusRunning) || !(statusBits & kStatusPlayPhase)) return false;
  if (!IsValidChair(play.chair) || play.chair != currentChair) return false;
  // Negative slots are skipped and a card named twice is refused, so from here on the codes stand
  // for different cards in this chair's hand.
  if (!ChairHoldsCards(play.chair, play.combo.cards, kComboCards)) return false;
  // The sender's count is not taken on its word, because RecordPlay later stores it with each
  // card.
  if (CountValidCards(play.combo.cards, kComboCards) != play.combo.count) return false;
  CardCombinationList list;
  ClearCombinationList(&list);
  if (!AnalysePlay(play.chair, play.combo.cards, kComboCards, &list, play.combo.type)) return false;
  const TableStateArea* state = GetStateArea();
  CardCombination last;
  std::memcpy(&last, state->lastPlay, sizeof last);
  // The count is limited to kMaxReadings so that the loop stays within the entries.
  const int n = std::min(list.count, kMaxReadings);
  for (int i = 0; i < n; ++i) {
    const CardCombination& reading = list.entries[i];
    // The same cards may have several readings. Only those of the declared type count, and one
    // that beats the last play is enough; with lastPlayChair at -1 there is nothing to beat.
    if (reading.type != play.combo.type) continue;
    if (state->lastPlayChair == -1 || CanBeat(last, reading)) return true;
  }
  return false;
}

// Applies a play without testing it, so CheckPlay belongs before it. An invalid chair returns -1
// before anything has changed.
int CCardRulesTable::RecordPlay(const PlayRecord& play) {
  const int chair = play.chair;
  TableChairEntry* entry = GetChairRecord(chair);
  if (entry == nullptr) return -1;
  TableStateArea* state = GetStateArea();
  ++entry->plays;
  state->lastPlayChair = chair;
  static_assert(sizeof state->lastPlay == sizeof play.combo);
  std::memcpy(state->lastPlay, &play.combo, sizeof state->lastPlay);
  const int count = std::clamp<int>(play.combo.count, 0, kComboCards);
  // Counts only the cards found, so empty slots leave no gaps: the codes 5, -1, 9 get positions 0
  // and 1.
  int position = 0;
  for (int i = 0; i < kComboCards; ++i) {
    CardEntry* e = FindCardEntry(play.combo.cards[i]);
    if (e == nullptr) continue;
    // Must be read before the entry is overwritten. Only a card that really leaves this chair's
    // hand lowers the histogram, so one already on the table is not subtracted twice.
    const bool held = e->where == CardEntry::kInHand && e->chair == chair;
    e->where = CardEntry::kOnTable;
    e->chair = chair;
    e->position = position++;
    e->playCount = count;
    if (held && e->rank >= 0 && e->rank < kHistogramLength) --chairHistograms[chair][e->rank];
  }
  CountBomb(play);
  EndChairTurn(chair);
  if (chairFlags[chair] & (kChairAuto8 | kChairAuto32 | kChairFlag16)) ++entry->autoPlays;
  AssignStatus(0x101);
  return 0;
}

// Charges whole seconds to the chair, so 2900 ms adds 2, and the sum stops at INT32_MAX. The start
// tick is left alone: a second call in the same turn would charge the same time again.
int CCardRulesTable::EndChairTurn(int chair) {
  TableChairEntry* entry = GetChairRecord(chair);
  if (entry == nullptr) return -1;
  const int64_t seconds = plat::ticks_since(turnStartTick, plat::Clock::tick_ms()) / 1000;
  entry->usedSeconds = int32_t(std::min<int64_t>(int64_t(entry->usedSeconds) + seconds, INT32_MAX));
  entry->operateTime = operateTime;
  return operateTime;
}

// A joker pair counts as a bomb too, both in the table's count and in the chair's.
void CCardRulesTable::CountBomb(const PlayRecord& play) {
  if (play.combo.type != CT_BOMB && play.combo.type != CT_JOKER_PAIR) return;
  TableChairEntry* entry = GetChairRecord(play.chair);
  if (entry == nullptr) return;
  ++GetStateArea()->bombCount;
  ++entry->bombs;
}

// ------------------------------------------------------ declarations

bool CCardRulesTable::Declare(const DeclareRecord& request, int* done) {
  // The caller may pass null for done. It receives 0 while the round goes on, 1 when it is
  // decided, and 2 when AwardBestDeclaration reports non-zero outside the low-bid option. A false
  // return means the declaration was refused and not recorded.
  int dummy = 0;
  int& out = done ? *done : dummy;
  out = 0;
  if (!IsValidChair(request.chair) || declarationCount >= kMaxDeclarations) return false;
  // The value is checked only for a real bid; a pass may carry anything.
  if (!request.pass && (request.value < 1 || request.value > 3)) return false;
  for (int i = 0; i < declarationCount; ++i)
    if (declarations[i][0] == request.chair) return false;

  AppendDeclaration(request);

  // Worked out after the append, so that the answer just given can be the one that completes the
  // round.
  const bool everyChairDeclared = (options & kOptDeclareAll) && declarationCount >= chairCount;
  if (options & kOptLowBid) {
    // Under this option low values win: a bid at or below minBid ends the round at once.
    if (!request.pass && request.value <= minBid) {
      bid = request.value;
      leadChair = request.chair;
      out = 1;
    } else if (everyChairDeclared) {
      out = 1;
      // Here a non-zero return still ends the round with 1, but at the default bid.
      if (AwardBestDeclaration(true)) bid = defaultBid;
    }
  } else if (!request.pass && request.value >= maxBid) {
    bid = request.value;
    leadChair = request.chair;
    out = 1;
  } else if (everyChairDeclared) {
    out = AwardBestDeclaration(false) ? 2 : 1;
  } else if (!request.pass && request.value > bid) {
    // Raises the running bid and lets the round go on: after bids of 1 and 2, a later 1 leaves it
    // at 2.
    bid = request.value;
  }
  // An undecided round moves on to the previous chair, not the next.
  if (!out) StartTurn(GetPrevChair(GetCurrentChair()), operateTime);
  return true;
}

// Gives the lead chair the turn and the last three cards. Without a valid lead chair it returns
// false and the status stays as it was.
bool CCardRulesTable::FinishDeclaration() {
  TableChairEntry* lead = GetChairRecord(leadChair);
  if (lead == nullptr) return false;
  ClearStatusBits(0x10);
  SetStatusBits(kStatusPlayPhase);
  StartTurn(leadChair, lead->turnSeconds);
  NoOp197();
  ClearPendingFlag();
  TableStateArea* state = GetStateArea();
  const int first = setAsidePositions[0];
  // DealRound notes the three positions but leaves dealPosition at totalCards - 3, so normally the
  // other branch deals them. This branch serves a deck already dealt to its end, where DealOneCard
  // would refuse.
  if (state->dealPosition >= totalCards && first >= 0 && first < kRecordCardEntries) {
    for (int p : setAsidePositions) {
      if (p < 0 || p >= kRecordCardEntries) continue;
      CardEntry& e = state->cards[p];
      e.where = CardEntry::kInHand;
      e.chair = leadChair;
      e.position = 0;
      // The histogram has to follow every card entering a hand, as in DealOneCard, since
      // RecordPlay subtracts from it later.
      if (e.rank >= 0 && e.rank < kHistogramLength) ++chairHistograms[leadChair][e.rank];
    }
  } else {
    for (int i = 0; i < 3; ++i) DealOneCard(leadChair);
  }
  return true;
}

void CCardRulesTable::ClearPendingFlag() { pendingChair = -1; }

// --------------------------------------------------- the server rules ini

std::string CCardRulesTable::GetServerIniPath() const {
  std::string dir = plat::folders().program;
  if (!dir.empty() && dir.back() == '/') dir.pop_back();  // the folder is '/'-ended
  return dir + "\\VrskSvr.ini";
}

int CCardRulesTable::ReadRulesIni(const char* section, int def) const {
  char key[24];
  // The setting is the section and the table number the key: table 12 reads key 12 under
  // OperateTime. The longest 64-bit number takes 20 characters, so 24 bytes suffice.
  std::snprintf(key, sizeof key, "%ld", long(tableNumber));
  return plat::profile_int(section, key, def, GetServerIniPath());
}

int CCardRulesTable::GetKickOffTimeEnter() const { return ReadRulesIni("KickOffTimeEnter", 15); }
int CCardRulesTable::GetKickOffTimeStart() const { return ReadRulesIni("KickOffTimeStart", 10); }
int CCardRulesTable::GetOperateTimeSetting() const { return ReadRulesIni("OperateTime", 20); }
int CCardRulesTable::GetMakeBombSetting() const { return ReadRulesIni("makebomb", 0); }
int CCardRulesTable::GetBaseScoreSetting() const { return ReadRulesIni("basescore", 0); }
int CCardRulesTable::GetLeastBoutSetting() const { return ReadRulesIni("leastbout", 1); }

// ------------------------------------------------------------ base score

int CCardRulesTable::CalcBaseScore(int factor) {
  const int value = CGameTableBase::CalcBaseScore(factor);
  const int mode = startParams[6];
  const int cap = startParams[8];
  // The value replaces the base score and is no upper limit: a base of 20 with 50 here gives 50.
  if ((mode == 0 || mode == 1) && cap != 0) return cap;
  return value;
}

void CCardRulesTable::ApplyBaseScore(int32_t* result) {
  if (result == nullptr) return;
  CGameTableBase::ApplyBaseScore(result);
  result[411] = GetTableLevel(0);
  // A positive ini setting overrides the table level just stored; the default of 0 keeps it.
  const int setting = GetBaseScoreSetting();
  if (setting > 0) result[411] = setting;
}
