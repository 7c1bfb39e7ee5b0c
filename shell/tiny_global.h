// The shell's table-state base: what the application asks of the table
// state.  The game's table state derives from it and adds its operations;
// the shell and the framework reach the state through these.
#pragma once

#include <cstddef>
#include <cstdint>

class CTinyGlobal {
 public:
  virtual ~CTinyGlobal() = default;

  // The table state's words, in the state's order of operations.
  virtual int IsPhaseFlag1() = 0;
  virtual int32_t GetRecordWord12() = 0;
  virtual int IsChairReady(int chair) = 0;
  virtual int32_t GetPhaseFlags() = 0;
  virtual void SetPhaseFlags(int32_t value) = 0;
  virtual int32_t GetGameNumber() = 0;
  virtual int32_t GetBaseSilver() = 0;
  virtual int32_t GetBaseScore() = 0;
  virtual int32_t GetActingChair() = 0;
  virtual int32_t GetRecordWord13() = 0;
  virtual void ResetTableRecord() = 0;
  virtual void SetActingChair(int32_t chair) = 0;
  // The chair named by word 3 of a notification's data, marked ready; the
  // chair is returned whether or not it could be marked.
  virtual int32_t MarkChairReady(const uint8_t* data, size_t length) = 0;

  // Force-exit requests sent in the current game, and the tick of the last
  // one (0 for none): a request counts as pending for 30 seconds.
  int32_t exitRequestsSent = 0;
  uint32_t lastExitRequestTick = 0;
  // Non-zero while an exit request of ours waits for the others' answers.
  int32_t exitRequestPending = 0;

  // A new game: no request sent, none waiting.
  virtual void ResetExitState() {
    exitRequestsSent = 0;
    lastExitRequestTick = 0;
    exitRequestPending = 0;
  }
};
