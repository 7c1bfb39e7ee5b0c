// The client's copy of its table: the table-information block with the
// chairs' ready marks, the table record that the session keeps in step with
// the server, the last round's game-over record, and named accessors for the
// record words this game gives a meaning to.  One lives in the application.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/table_record.h"
#include "shell/tiny_global.h"

// The table-information block is the rules layer's table-state record.
inline constexpr size_t kTableInfoBytes = 1096;
static_assert(sizeof(TableStateRecord) == kTableInfoBytes);
inline constexpr size_t kTableRecordBytes = 9832;
static_assert(sizeof(TableRecord) == kTableRecordBytes);
inline constexpr size_t kStartBlockBytes = 356;
inline constexpr size_t kResultsBytes = 1800;
inline constexpr int kResultsWords = kResultsBytes / 4;
// Word 446 of the game-over record: nobody bid, the round ended in a standoff.
inline constexpr int kResultsStandoffWord = 446;
// Bit of a chair's status word: pressed start for the next round.
inline constexpr int32_t kChairReadyBit = 0x2;
inline constexpr int kChairSlots = 8;
// Seconds the acting chair's clock runs where the record gives none.
inline constexpr int kDefaultTurnSeconds = 15;

class CGameTableState : public CTinyGlobal {
 public:
  CGameTableState();

  // ---- the state's operations, in order ---------------------------------
  int IsPhaseFlag1() override { return (record_.start.statusBits & 1) != 0; }
  int32_t GetRecordWord12() override { return record_.start.allHave4000; }
  // 0 for a chair outside 0..7.
  int IsChairReady(int chair) override;
  int32_t GetPhaseFlags() override { return record_.start.statusBits; }
  void SetPhaseFlags(int32_t value) override { record_.start.statusBits = value; }
  int32_t GetGameNumber() override { return record_.start.boutCount; }
  int32_t GetBaseSilver() override { return record_.start.baseScore; }
  int32_t GetBaseScore() override { return record_.start.tableLevel; }
  int32_t GetActingChair() override { return record_.start.currentChair; }
  int32_t GetRecordWord13() override { return record_.start.leadChair; }
  // Zeroes the record, then sets the rules layer's empty markers.
  void ResetTableRecord() override;
  void SetActingChair(int32_t chair) override { record_.start.currentChair = chair; }
  // Word 3 of the data names the chair.  A chair outside 0..7 (or data too
  // short to hold word 3, answered -1) marks nothing and is logged; the
  // caller refuses it.
  int32_t MarkChairReady(const uint8_t* data, size_t length) override;
  // A new game: the ready marks of all eight chairs go, and so do the
  // force-exit requests of the game before (the count the force-exit rule
  // compares with 2 is the current game's).
  void ResetExitState() override {
    CTinyGlobal::ResetExitState();
    ClearReadyMarks();
  }
  virtual void ClearReadyMarks();
  virtual uint8_t* GetResultsBlock() { return results_; }
  virtual TableRecord* GetTableRecord() { return &record_; }
  virtual TableRecord* GetTableRecord2() { return &record_; }
  virtual void SetRecordWord13(int32_t value) { record_.start.leadChair = value; }
  virtual int32_t GetRecordWord17() { return record_.start.value90; }
  virtual int32_t GetRecordWord18() { return record_.start.value3; }
  // The main rank handed to the card-order functions: always the two.
  virtual int GetTableMode() { return 1; }
  virtual int32_t GetTurnSeconds() { return record_.start.operateTime; }
  // A new game (ResetExitState), the start block's 356 bytes over the
  // record's start (the rest kept but the leading chair, which takes the
  // block's word 13), the results zeroed.
  virtual void LoadStartBlock(const uint8_t* block);
  // Phase flags 0, the 1800-byte game-over record kept.
  virtual void LoadResultsBlock(const uint8_t* block);
  virtual void SetBidScore(int32_t value) { record_.start.bid = value; }
  virtual int32_t GetBidScore() { return record_.start.bid; }
  virtual int GetChairSlots() { return kChairSlots; }

  // ---- the game view's direct calls ------------------------------------
  // Chairs outside 0..7 are ignored.
  void SetChairReady(int chair);
  void ClearChairReady(int chair);
  void AddPhaseFlags(int32_t mask) { record_.start.statusBits |= mask; }
  void ClearPhaseFlags(int32_t mask) { record_.start.statusBits &= ~mask; }
  int GetDefaultTurnSeconds() const { return kDefaultTurnSeconds; }

  TableStateRecord& GetTableInfoBlock() { return info_; }
  int32_t GetResultsWord(int word) const;
  bool IsStandoff() const { return GetResultsWord(kResultsStandoffWord) != 0; }
  // Set while a chair's cards are shown to this client.
  int32_t lookAtCards = 0;

  // ---- what the record's words mean at this game's table -----------------
  // Start block.
  int32_t GetDealRounds() const { return record_.start.cardsPerChair; }
  // Own card i (0..48) in dealing order, -1 empty or outside.
  int32_t GetOwnDealtCard(int i) const {
    return i >= 0 && i < kStartBlockHandCards ? record_.start.cards[i] : -1;
  }
  int32_t GetFirstServedChair() const { return record_.start.firstChair; }
  int32_t GetDeclareSeconds() const { return record_.start.value15[0]; }
  int32_t GetReturnTributeSeconds() const { return record_.start.value15[1]; }
  int32_t GetTributeSeconds() const { return record_.start.value15[2]; }
  int32_t GetRevolutionSeconds() const { return record_.start.value10; }
  // One word, two readings: a start block's redeal code, a full record's
  // seconds already spent in the phase.
  int32_t GetRedealCode() const { return record_.start.turnUsedSeconds; }
  int32_t GetPhaseSpentSeconds() const { return record_.start.turnUsedSeconds; }
  int32_t GetRedealChair() const { return record_.start.zero86; }
  // Per chair 0..5 of the state area; 0 for any other chair.
  int32_t GetChairFlags(int chair) const;
  int32_t GetRevolutionFlag(int chair) const;
  int32_t GetFinishAnnounced(int chair) const;
  int32_t GetFinishPlace(int chair) const;
  int32_t GetXuanFlag(int chair) const;
  int32_t GetKaiFlag(int chair) const;
  int32_t GetBurnChoice(int chair) const;
  // Single words of the state area.
  int32_t GetTributeKind() const { return record_.state.gameValues[0]; }
  int32_t GetReturnKind() const { return record_.state.gameValues[1]; }
  // Word i (0..22) of the 92-byte return-tribute record, 0 outside.
  int32_t GetReturnTributeWord(int i) const {
    return i >= 0 && i < 23 ? record_.state.gameWords[i] : 0;
  }
  int32_t GetReturnCardCount() const { return record_.state.gameWords[14]; }
  int32_t GetScrambleFlag() const { return record_.state.decided; }
  int32_t GetLeadingChair() const { return record_.state.chairValue; }

 private:
  static bool IsSlot(int chair) { return chair >= 0 && chair < kChairSlots; }

  TableStateRecord info_{};
  TableRecord record_{};
  alignas(4) uint8_t results_[kResultsBytes] = {};
};

// The record's byte offsets, as the game view reads them.
#define TS_OFFSET(member, offset) \
  static_assert(offsetof(TableRecord, member) == (offset), "TableRecord." #member)
TS_OFFSET(start.cardsPerChair, 19 * 4);
TS_OFFSET(start.cards, 20 * 4);
TS_OFFSET(start.firstChair, 79 * 4);
TS_OFFSET(start.value15, 0x144);
TS_OFFSET(start.value10, 0x150);
TS_OFFSET(start.turnUsedSeconds, 0x154);
TS_OFFSET(start.zero86, 86 * 4);
TS_OFFSET(state, kStartBlockBytes);
TS_OFFSET(state.chairFlags, 0x280);
TS_OFFSET(state.doubleMark, 0x2188);
TS_OFFSET(state.finished, 0x21B8);
TS_OFFSET(state.placeValue, 0x21D0);
TS_OFFSET(state.bonusKind, 0x21E8);
TS_OFFSET(state.bonusFlag, 0x2200);
TS_OFFSET(state.gameValues, 0x2218);
TS_OFFSET(state.gameWords, 0x24A8);
TS_OFFSET(state.decided, 0x2504);
TS_OFFSET(state.answerMark, 0x250C);
TS_OFFSET(state.chairValue, 0x2524);
TS_OFFSET(chairs, 9528);
#undef TS_OFFSET
static_assert(sizeof(TableStateArea::gameWords) == 92);
static_assert(offsetof(TableRecord, state.gameWords) + 14 * 4 == 0x24E0);
static_assert(offsetof(TableStateRecord, base.chairFlags) == 5 * 4);
static_assert(offsetof(TableStateRecord, base.kickTime) == 14 * 4);
