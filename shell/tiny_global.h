// The shell's table-state base: what the application asks of the table
// state.  The game's table state derives from it and adds its operations.
#pragma once

#include <cstdint>

class CTinyGlobal {
 public:
  virtual ~CTinyGlobal() = default;

  // Force-exit requests sent in the current game.
  int32_t exitRequestsSent = 0;
  // The tick count (ms) at which our last exit request of this game was
  // sent; 0 when none waits for the others' answers.
  int32_t exitRequestPending = 0;

  // A new game: no request sent, none waiting.
  virtual void ResetExitState() {
    exitRequestsSent = 0;
    exitRequestPending = 0;
  }
};
