/*
 * Runs the top-up as a chain of checks, each of which can end it, with the taking of silver as the
 * last step.
 */
#include "table/game/auto_deposit.h"

DepositOutcome RunAutoDeposit(int32_t wanted, int32_t own_silver, DepositRequests& requests) {
  if (own_silver >= wanted) {
    requests.SendDepositReady();
    return DepositOutcome::kEnough;
  }
  int32_t box = 0;
  const bool queried = requests.QuerySafeBox(box);
  // The pause comes before the result is looked at, so a failed query is spaced from the next
  // request too.
  requests.Sleep(kDepositPauseMs);
  if (!queried) {
    requests.Log("automatic deposit: the safe box query failed");
    return DepositOutcome::kStopped;
  }
  // The box must hold the whole amount, not just the gap: wanted 1000, own 900 and box 500 ends
  // here.
  if (box < wanted) {
    requests.SendDepositShort();
    return DepositOutcome::kBoxShort;
  }
  uint32_t out_value = 0;
  const int answered = requests.QueryPassword(out_value);
  requests.Sleep(kDepositPauseMs);
  if (answered != 0 || out_value != kNoProtectPassword) {
    requests.Log(answered ? "automatic deposit: the account has a protect password"
                          : "automatic deposit: the password query failed");
    return DepositOutcome::kStopped;
  }
  // A negative or zero amount (the ini may say so) would move silver the
  // wrong way or nothing at all.
  if (wanted < 1) {
    requests.Log("automatic deposit: no amount to take");
    return DepositOutcome::kStopped;
  }
  const bool taken = requests.TakeFromSafeBox(wanted);
  requests.Sleep(kDepositPauseMs);
  if (!taken) {
    requests.Log("automatic deposit: taking from the safe box failed");
    return DepositOutcome::kStopped;
  }
  return DepositOutcome::kTaken;
}
