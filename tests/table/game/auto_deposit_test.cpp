// The robot's top-up decision: which requests go out, in which order, with
// the pauses between them, for each answer of the safe box.
#include "table/game/auto_deposit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace auto_deposit_test {

// Scripted answers; every call written as one step.
class ScriptedRequests : public DepositRequests {
 public:
  // The defaults describe an account whose requests all succeed, with no protect password and an
  // empty box. A case's script changes only what it needs.
  bool box_ok = true;
  int32_t box_silver = 0;
  int password_result = 0;
  uint32_t password_out = kNoProtectPassword;
  bool take_ok = true;
  std::vector<std::string> steps;

  // A failed query reports 0 silver as well as false. The two must stay apart: failure stops with
  // a log line, while a box that really holds too little sends 229525.
  bool QuerySafeBox(int32_t& silver) override {
    steps.push_back("200040");
    silver = box_ok ? box_silver : 0;
    return box_ok;
  }
  int QueryPassword(uint32_t& out) override {
    steps.push_back("200043");
    out = password_out;
    return password_result;
  }
  bool TakeFromSafeBox(int32_t amount) override {
    steps.push_back("200041 " + std::to_string(amount));
    return take_ok;
  }
  void SendDepositReady() override { steps.push_back("229526"); }
  void SendDepositShort() override { steps.push_back("229525"); }
  // Only records the pause, so the test takes no real time yet still pins where each pause falls.
  void Sleep(uint32_t ms) override { steps.push_back("sleep " + std::to_string(ms)); }
  void Log(const char*) override { steps.push_back("log"); }
};

TEST(AutoDepositTest, DecisionTree) {
  struct Case {
    const char* name;
    int32_t wanted;
    int32_t own;
    void (*script)(ScriptedRequests&);
    DepositOutcome outcome;
    std::vector<std::string> steps;
  };
  auto none = [](ScriptedRequests&) {};
  // Own silver and box silver are each measured against the full wanted amount. With 500 wanted
  // and 100 owned, 499 in the box is short, and 500 leads to a take of 500, not of the missing
  // 400.
  const Case cases[] = {
      {"own silver suffices", 500, 500, none, DepositOutcome::kEnough, {"229526"}},
      {"nothing wanted (missing key)", 0, 0, none, DepositOutcome::kEnough, {"229526"}},
      {"a negative amount asks for nothing", -300, 0, none, DepositOutcome::kEnough, {"229526"}},
      {"box short", 500, 100, [](ScriptedRequests& r) { r.box_silver = 499; },
       DepositOutcome::kBoxShort, {"200040", "sleep 100", "229525"}},
      {"enough in the box", 500, 100, [](ScriptedRequests& r) { r.box_silver = 500; },
       DepositOutcome::kTaken,
       {"200040", "sleep 100", "200043", "sleep 100", "200041 500", "sleep 100"}},
      {"safe-box query failed or timed out", 500, 100,
       [](ScriptedRequests& r) { r.box_ok = false; }, DepositOutcome::kStopped,
       {"200040", "sleep 100", "log"}},
      {"account with a protect password", 500, 100,
       [](ScriptedRequests& r) {
         // The box holds plenty, so the password answer alone must end the run before any 200041.
         r.box_silver = 900;
         r.password_result = 1;
         r.password_out = 10;
       },
       DepositOutcome::kStopped, {"200040", "sleep 100", "200043", "sleep 100", "log"}},
      {"password query failed with another code", 500, 100,
       [](ScriptedRequests& r) {
         // The result stays 0 here, so a successful query is not enough: the code handed out must
         // also be kNoProtectPassword.
         r.box_silver = 900;
         r.password_out = 1030;
       },
       DepositOutcome::kStopped, {"200040", "sleep 100", "200043", "sleep 100", "log"}},
      {"take refused", 500, 100,
       [](ScriptedRequests& r) {
         r.box_silver = 900;
         r.take_ok = false;
       },
       DepositOutcome::kStopped,
       {"200040", "sleep 100", "200043", "sleep 100", "200041 500", "sleep 100", "log"}},
      {"never a negative take", -5, -10, [](ScriptedRequests& r) { r.box_silver = 0; },
       DepositOutcome::kStopped, {"200040", "sleep 100", "200043", "sleep 100", "log"}},
  };
  for (const Case& c : cases) {
    // A fresh recorder for each case, so neither steps nor scripted answers leak into the next.
    // Comparing the whole list also catches an extra, missing or reordered request.
    ScriptedRequests r;
    c.script(r);
    EXPECT_EQ(RunAutoDeposit(c.wanted, c.own, r), c.outcome) << c.name;
    EXPECT_EQ(r.steps, c.steps) << c.name;
  }
}

}  // namespace auto_deposit_test
