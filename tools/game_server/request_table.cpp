/*
 * Keeps the fixed list of requests in one read-only array and finds an entry by its id. Walking
 * the list and looking up a single id both reach the same static entries, so what a caller gets
 * stays valid for the whole run and must not be freed. Nothing changes after compilation, which
 * leaves no order of calls to keep. A lookup can come back empty, so its result has to be tested
 * before a field is read.
 */
#include "tools/game_server/request_table.h"

#include <algorithm>
#include <array>

namespace game_server {
namespace {

// Each row with this service has failure code 0, and each row with the other has kNotSupported. A
// row moved from one to the other must change both fields, since the two are set independently.
constexpr RequestService kServed = RequestService::kServed;
// Rows fill RequestEntry by position, so the last number can be left off: the enter row stops at
// its failure code and keeps chairWord at the default -1, while the leave row ends in 6. A field
// added to the struct anywhere but at its end would shift the values in the rows.
constexpr RequestService kHall = RequestService::kHallOnly;
// "该功能暂不支持。" on the client.
constexpr uint32_t kNotSupported = 60017;

// id, name, bytes, waits for a reply, onlookers too, service, failure code,
// the word naming the sender's chair.
constexpr std::array kTable = {
    RequestEntry{kRequestQuerySafeBox, "safe-box contents", 76, true, false, kServed, 0},
    RequestEntry{kRequestTakeFromSafeBox, "take from the safe box", 112, true, false, kServed, 0, 4},
    RequestEntry{kRequestSaveToSafeBox, "save into the safe box", 112, true, false, kServed, 0, 4},
    RequestEntry{kRequestSafeBoxPassword, "safe-box challenge", 76, true, true, kServed, 0},
    RequestEntry{kRequestEnter, "enter", 108, true, true, kServed, 0},
    RequestEntry{kRequestVersion, "version check", 0, true, true, kServed, 0},
    RequestEntry{kRequestPulse, "pulse", 16, false, true, kServed, 0},
    RequestEntry{kRequestQuitNotice, "quit notice", 96, false, true, kServed, 0, 6},
    RequestEntry{kRequestLeave, "leave", 96, true, true, kServed, 0, 6},
    RequestEntry{kRequestQueryLeave, "leave query", 32, true, true, kServed, 0, 3},
    RequestEntry{kRequestTableRecord, "table record", 32, true, true, kServed, 0, 3},
    RequestEntry{kRequestStart, "start", 32, false, false, kServed, 0, 3},
    RequestEntry{kRequestMatchScreen, "match screen", 32, false, true, kHall, kNotSupported, 3},
    RequestEntry{kRequestMessageState, "message state report", 128, false, true, kServed, 0},
    RequestEntry{kRequestStartCheck, "start check", 32, true, false, kServed, 0, 3},
    RequestEntry{kRequest201180, "request 201180", 36, false, true, kServed, 0, 3},
    RequestEntry{kRequestCallPlayer, "call a player", 40, false, true, kServed, 0, 3},
    RequestEntry{kRequestTextMessage, "text message", 128, false, true, kServed, 0, 3},
    RequestEntry{kRequestChat, "chat", 128, false, true, kServed, 0, 3},
    RequestEntry{kRequestForceExit, "forced-exit request", 84, false, false, kServed, 0, 3},
    RequestEntry{kRequestAnswerExit, "exit-request answer", 40, false, false, kServed, 0, 3},
    RequestEntry{kRequestEnterMatch, "enter a match", 176, true, true, kHall, kNotSupported},
    RequestEntry{kRequest201221, "request 201221", 32, false, true, kServed, 0},
    RequestEntry{kRequestMatchInfo, "match information", 32, false, true, kHall, kNotSupported},
    RequestEntry{kRequestMatchSignUp, "match sign-up", 56, false, true, kHall, kNotSupported},
    RequestEntry{kRequestMatchGiveUp, "match give-up", 56, false, true, kHall, kNotSupported},
    RequestEntry{kRequestChangeTable, "change table", 32, true, false, kHall, kNotSupported, 3},
    RequestEntry{kRequestRandomStartCheck, "random-table start check", 32, true, false, kServed, 0, 3},
    RequestEntry{kRequestSilverReward, "silver reward", 192, true, false, kHall, kNotSupported, 4},
    RequestEntry{kRequestTakeAllowance, "allowance", 104, true, false, kHall, kNotSupported, 3},
    RequestEntry{kRequestTakeAllowance2, "allowance (second form)", 136, true, false, kHall,
                 kNotSupported, 3},
    RequestEntry{kRequestAllowanceConfig, "allowance settings", 320, true, true, kHall,
                 kNotSupported, 3},
    RequestEntry{kRequest214102, "request 214102", 428, false, true, kHall, kNotSupported, 3},
    RequestEntry{kRequest214104, "request 214104", 428, false, true, kHall, kNotSupported, 3},
    RequestEntry{kRequestBid, "bid", 40, true, false, kServed, 0, 3},
    RequestEntry{kRequestPlay, "play", 64, true, false, kServed, 0},
    RequestEntry{kRequestPass, "pass", 56, true, false, kServed, 0},
    RequestEntry{kRequestGameMessage, "game message", 20, true, false, kServed, 0},
    RequestEntry{kRequestKeepAlive, "keep-alive", 16, false, false, kServed, 0},
    RequestEntry{kRequestDepositShort, "robot: silver short", 36, false, false, kHall, kNotSupported},
    RequestEntry{kRequestDepositReady, "robot: silver ready", 20, false, false, kHall, kNotSupported},
    RequestEntry{kRequestIdleTurn, "robot: idle turn", 16, false, false, kServed, 0},
    RequestEntry{kRequestAskLookOn, "ask to look on", 32, false, true, kServed, 0, 3},
    RequestEntry{kRequestAnswerLookOn, "look-on answer", 40, false, false, kServed, 0, 3},
};

}  // namespace

// The array takes its length from the rows, so a new row is seen by everyone who walks the span,
// with no count to update.
std::span<const RequestEntry> RequestTable() { return kTable; }

// Compares ids row by row from the top, so the rows need no sorting, and the first match wins: a
// second row with a used id would not be found. The id 201125 stops at the leave row; 201126 runs
// past the last row and gives null.
const RequestEntry* FindRequest(uint32_t id) {
  const auto it =
      std::find_if(kTable.begin(), kTable.end(), [id](const RequestEntry& e) { return e.id == id; });
  return it == kTable.end() ? nullptr : &*it;
}

}  // namespace game_server
