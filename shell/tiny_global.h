// The shell's table-state base: what the application asks of the table
// state.  The game's table state derives from it and adds its operations.
#pragma once

#include <cstdint>

class CTinyGlobal {
 public:
  virtual ~CTinyGlobal() = default;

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
