// Every request a table client sends, with what the local server does with
// it: the one list the request handler dispatches by, the test walks against
// a running server and the fuzz target draws its ids from.
//
// A request that only a real hall or web service could serve (matches,
// allowances, silver rewards, changing tables) is still answered: with the
// failure code the client turns into a message when it waits for a reply
// (never the success code, whether or not the client waits), and with a
// system line in the sender's chat box either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace game_server {

// Request ids.
constexpr uint32_t kRequestQuerySafeBox = 200040;
constexpr uint32_t kRequestTakeFromSafeBox = 200041;
constexpr uint32_t kRequestSaveToSafeBox = 200042;
constexpr uint32_t kRequestSafeBoxPassword = 200043;
constexpr uint32_t kRequestEnter = 200110;
constexpr uint32_t kRequestVersion = 201001;
constexpr uint32_t kRequestPulse = 201020;
constexpr uint32_t kRequestQuitNotice = 201120;
constexpr uint32_t kRequestLeave = 201125;
constexpr uint32_t kRequestQueryLeave = 201130;
constexpr uint32_t kRequestTableRecord = 201140;
constexpr uint32_t kRequestStart = 201160;
constexpr uint32_t kRequestMatchScreen = 201161;
constexpr uint32_t kRequestMessageState = 201162;
constexpr uint32_t kRequestStartCheck = 201165;
constexpr uint32_t kRequest201180 = 201180;
constexpr uint32_t kRequestCallPlayer = 201200;
constexpr uint32_t kRequestTextMessage = 201210;
constexpr uint32_t kRequestChat = 201211;
constexpr uint32_t kRequestForceExit = 201212;
constexpr uint32_t kRequestAnswerExit = 201213;
constexpr uint32_t kRequestEnterMatch = 201220;
constexpr uint32_t kRequest201221 = 201221;
constexpr uint32_t kRequestMatchInfo = 201230;
constexpr uint32_t kRequestMatchSignUp = 201231;
constexpr uint32_t kRequestMatchGiveUp = 201232;
constexpr uint32_t kRequestChangeTable = 201300;
constexpr uint32_t kRequestRandomStartCheck = 201302;
constexpr uint32_t kRequestSilverReward = 201303;
constexpr uint32_t kRequestTakeAllowance = 214000;
constexpr uint32_t kRequestTakeAllowance2 = 214001;
constexpr uint32_t kRequestAllowanceConfig = 214010;
constexpr uint32_t kRequest214102 = 214102;
constexpr uint32_t kRequest214104 = 214104;
constexpr uint32_t kRequestBid = 221070;
constexpr uint32_t kRequestPlay = 221080;
constexpr uint32_t kRequestPass = 223000;
constexpr uint32_t kRequestGameMessage = 229510;
constexpr uint32_t kRequestKeepAlive = 229521;
constexpr uint32_t kRequestDepositShort = 229525;
constexpr uint32_t kRequestDepositReady = 229526;
constexpr uint32_t kRequestIdleTurn = 229528;
constexpr uint32_t kRequestAskLookOn = 229550;
constexpr uint32_t kRequestAnswerLookOn = 229560;

// What the server does with a request.
enum class RequestService {
  kServed,    // answered by this server
  kHallOnly,  // only a real hall could: refused with `failure` and a system line
};

struct RequestEntry {
  uint32_t id = 0;
  const char* name = "";   // for logs and test names
  size_t bytes = 0;        // the payload the client sends; shorter is refused
  bool reply = false;      // the client waits for an answer
  bool onlooker = false;   // an onlooker may send it too
  RequestService service = RequestService::kServed;
  uint32_t failure = 0;    // kHallOnly: the answer's code, never success
  // The word of the payload that names the sender's chair (the own chair of
  // the prefix {user, room, table, chair} and of the safe-box and leave
  // records); -1 for a request that names none or whose chair the table
  // checks itself (plays and passes).  A request naming another chair than
  // the connection's is refused.
  int chairWord = -1;
};

std::span<const RequestEntry> RequestTable();
// The entry of an id; null for an id no table client sends.
const RequestEntry* FindRequest(uint32_t id);

}  // namespace game_server
