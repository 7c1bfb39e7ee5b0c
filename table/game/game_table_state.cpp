#include "table/game/game_table_state.h"

#include <cstring>

#include "net/net_log.h"

CGameTableState::CGameTableState() { InitTableRecord(&record_); }

int CGameTableState::IsChairReady(int chair) {
  return IsSlot(chair) && (info_.base.chairFlags[chair] & kChairReadyBit) != 0;
}

void CGameTableState::SetChairReady(int chair) {
  if (IsSlot(chair)) info_.base.chairFlags[chair] |= kChairReadyBit;
}

void CGameTableState::ClearChairReady(int chair) {
  if (IsSlot(chair)) info_.base.chairFlags[chair] &= ~kChairReadyBit;
}

void CGameTableState::ClearReadyMarks() {
  for (int chair = 0; chair < kChairSlots; ++chair) ClearChairReady(chair);
}

void CGameTableState::ResetTableRecord() {
  std::memset(&record_, 0, sizeof record_);
  InitTableRecord(&record_);
}

int32_t CGameTableState::MarkChairReady(const uint8_t* data, size_t length) {
  if (!data || length < 16) {
    LogPrintf("ready mark refused: %zu bytes of data", data ? length : 0);
    return -1;
  }
  int32_t chair;
  std::memcpy(&chair, data + 12, sizeof chair);
  // An unchecked chair would set a bit outside the eight status words.
  if (chair < 0 || chair >= kChairSlots) {
    LogPrintf("ready mark refused: chair %d", int(chair));
    return chair;
  }
  SetChairReady(chair);
  return chair;
}

void CGameTableState::LoadStartBlock(const uint8_t* block) {
  ResetExitState();
  if (block) std::memcpy(&record_.start, block, kStartBlockBytes);
  // The round's leader (start word 13) where the end of the 宣点 question
  // reads it: no start block reaches the record's leading-chair word, which
  // would otherwise name the leader of a game before (or nobody's).
  if (block) record_.state.chairValue = record_.start.leadChair;
  std::memset(results_, 0, sizeof results_);
}

void CGameTableState::LoadResultsBlock(const uint8_t* block) {
  SetPhaseFlags(0);
  if (block) std::memcpy(results_, block, sizeof results_);
}

int32_t CGameTableState::GetResultsWord(int word) const {
  if (word < 0 || word >= kResultsWords) return 0;
  int32_t value;
  std::memcpy(&value, results_ + 4 * word, sizeof value);
  return value;
}

// The state area's per-chair words, 0 for a chair outside 0..5.
#define CHAIR_WORD(array, chair) \
  ((chair) >= 0 && (chair) < kRecordChairs ? record_.state.array[chair] : 0)

int32_t CGameTableState::GetChairFlags(int chair) const {
  return CHAIR_WORD(chairFlags, chair);
}
int32_t CGameTableState::GetRevolutionFlag(int chair) const {
  return CHAIR_WORD(doubleMark, chair);
}
int32_t CGameTableState::GetFinishAnnounced(int chair) const {
  return CHAIR_WORD(finished, chair);
}
int32_t CGameTableState::GetFinishPlace(int chair) const {
  return CHAIR_WORD(placeValue, chair);
}
int32_t CGameTableState::GetXuanFlag(int chair) const {
  return CHAIR_WORD(bonusKind, chair);
}
int32_t CGameTableState::GetKaiFlag(int chair) const {
  return CHAIR_WORD(bonusFlag, chair);
}
int32_t CGameTableState::GetBurnChoice(int chair) const {
  return CHAIR_WORD(answerMark, chair);
}
#undef CHAIR_WORD
