// A robot-driven client's top-up of its silver between games: when the own
// silver falls short of the wanted amount it looks into the safe box and,
// when the box holds enough and the account has no protect password, takes
// the amount into the game; otherwise it tells the server which of the two
// it found.  The decision runs over a seam of requests, so that the game
// view sends them through its channel and the tests script the answers.
#pragma once

#include <cstdint>

// The ini key of the wanted amount (section "Robot" of the program's ini).
inline constexpr const char* kRobotSection = "Robot";
inline constexpr const char* kAutoTakeDepositKey = "AutoTakeDeposit";
// The pause after each safe-box request.
inline constexpr uint32_t kDepositPauseMs = 100;
// The password query's out value for an account without a protect password.
inline constexpr uint32_t kNoProtectPassword = 60000;

class DepositRequests {
 public:
  virtual ~DepositRequests() = default;
  // Request 200040: true with the silver kept in the box.
  virtual bool QuerySafeBox(int32_t& box_silver) = 0;
  // Request 200043: the call's own result (0 or 1) and its out value.
  virtual int QueryPassword(uint32_t& out_value) = 0;
  // Request 200041.
  virtual bool TakeFromSafeBox(int32_t amount) = 0;
  // Requests 229526 (enough silver) and 229525 (not enough anywhere).
  virtual void SendDepositReady() = 0;
  virtual void SendDepositShort() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // One line for the log, when the top-up ends early.
  virtual void Log(const char* text) = 0;
};

enum class DepositOutcome {
  kEnough,      // the own silver reaches the amount (229526 sent)
  kBoxShort,    // neither the silver nor the box does (229525 sent)
  kTaken,       // the amount came from the box
  kStopped,     // a query failed, or the account has a protect password
};

// One top-up for the `wanted` amount (as the ini gives it) with `own_silver`
// in the game.  No amount below 1 is ever taken from the box.
DepositOutcome RunAutoDeposit(int32_t wanted, int32_t own_silver, DepositRequests& requests);
