/*
 * Takes each request of a connection through one chain of checks, carries it out against the card
 * table, and queues notices in the outboxes of the connections. Handle calls Dispatch, which turns
 * away malformed or out-of-place requests; Enter then gives a connection its identity, and Served
 * acts for one that has it. A non-empty reason string marks a refusal on the whole path: Handle
 * counts it, logs it and drops the reply. The table calls back through Broadcast and RoundStarted,
 * often while a request is still being handled, so a client's fields must be right before the
 * table is called.
 */
#include "tools/game_server/request_handler.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "net/packet_records.h"
#include "tools/game_server/text_words.h"

namespace game_server {
namespace {

constexpr size_t kEnterRecordBytes = 108;
constexpr size_t kGameHeaderBytes = 20;
constexpr int32_t kServerMajor = 4;
constexpr int32_t kServerMinor = 0;

}  // namespace

// The table gets this object as its sink while log_, observer_ and clients_ are not yet
// constructed, because table_ is declared before them. Its constructor may keep the pointer but
// must not send notices through it.
CRequestHandler::CRequestHandler(const TableDescription& table, const TableOptions& options,
                                 LogFunction log)
    : table_(table, options, this),
      autoStart_(options.autoStart),
      log_(std::move(log)),
      safeBoxes_(options.safeBoxFile),
      challengeSeed_(options.seed) {
  // A failed load is only logged, and the table runs on.
  std::string error;
  if (!safeBoxes_.Load(error) && log_) log_("safe boxes not read: " + error);
}

// The returned reference stays valid while other connections come and go, because clients_ is a
// list. Ids count up from 1 and are not given out again.
ClientSlot& CRequestHandler::AddClient() {
  clients_.emplace_back();
  clients_.back().id = nextId_++;
  return clients_.back();
}

// An onlooker owns no chair, and a player already let go has handed its chair over in LetGo, so
// for both only the slot is erased. An unknown id does nothing.
void CRequestHandler::RemoveClient(int id) {
  for (auto it = clients_.begin(); it != clients_.end(); ++it) {
    if (it->id != id) continue;
    if (it->entered && !it->looker && !it->left) {
      table_.SetClient(it->chair, false);
      // A standing exit request: the robots answer for the chair now; the
      // asker's own going ends it.
      if (exitChair_ == it->chair) exitChair_ = -1;
      else if (exitChair_ >= 0) exitAgreed_[size_t(it->chair)] = true;
      // The player going may have been the last one whose answer was awaited. With five chairs
      // agreed and this one the sixth, nobody else would set off LetGo.
      if (exitChair_ >= 0 &&
          std::all_of(exitAgreed_.begin(), exitAgreed_.end(), [](bool b) { return b; }))
        LetGo(exitChair_);
      if (table_.Running()) {
        Bytes body(4, 0);
        SetBodyWord(body, 0, it->userId);
        Broadcast(kNoticePlayerOffline, body, it->chair);
      }
    }
    // The erase ends the iterator's life, so the loop must not go on after it.
    clients_.erase(it);
    return;
  }
}

// A negative exceptChair leaves nobody out; otherwise only the player of that chair is skipped,
// and its onlookers still get the notice. The observer sees it once, before the clients. The seat
// notices are sent after the loop, so in each outbox they stand behind the round's end.
void CRequestHandler::Broadcast(uint32_t id, const Bytes& body, int exceptChair) {
  if (observer_) observer_(id, body);
  for (ClientSlot& c : clients_)
    if (c.entered && !(exceptChair >= 0 && !c.looker && c.chair == exceptChair))
      c.outbox.push_back(Notice{id, body});
  if (id == kNoticeRoundOver) EmptyLeaversSeats();
}

void CRequestHandler::EmptyLeaversSeats() {
  // The clients act on a seat's leave only between games, so it follows the
  // game's end.  {user, chair, .., 28 table number, 32 agreed}
  for (const auto& [user, chair] : leavers_) {
    Bytes body(kSeatLeftBytes, 0);
    SetBodyWord(body, 0, user);
    SetBodyWord(body, 1, chair);
    SetBodyWord(body, 7, table_.Description().tableNo);
    SetBodyWord(body, 8, 1);
    if (observer_) observer_(kNoticeSeatLeft, body);
    // The leaver's own client, should it still be here, has its leave.
    for (ClientSlot& c : clients_)
      if (c.entered && !(c.left && c.userId == user)) c.outbox.push_back(Notice{kNoticeSeatLeft, body});
    if (log_) log_("chair " + std::to_string(chair) + " is empty: its player left the game");
  }
  // Without this the same seats would be reported empty again at the next game's end.
  leavers_.clear();
}

void CRequestHandler::RoundStarted() {
  exitChair_ = -1;  // an exit request is for the game it was made in
  // The observer sees chair 0's block (the redeal code is everybody's).
  if (observer_) observer_(kNoticeRoundStart, table_.StartBlockFor(0, false));
  for (ClientSlot& c : clients_)
    if (c.entered) c.outbox.push_back(Notice{kNoticeRoundStart, table_.StartBlockFor(c.chair, c.looker)});
}

// The return value only says whether the caller sends an answer; code and reply are set either
// way. A refusal is known by its reason and not by its code: kLeaveCosts comes without one, so its
// reply is kept and it is not counted.
bool CRequestHandler::Handle(ClientSlot& client, uint32_t id, const uint8_t* data, size_t length,
                             bool wantReply, uint32_t& code, Bytes& reply) {
  reply.clear();
  std::string why;
  code = Dispatch(client, id, data, length, reply, why);
  // The connection's start is logged: the version check and the enter request.
  if (log_ && id == kRequestVersion)
    log_("connection " + std::to_string(client.id) + ": version check, answered " +
         std::to_string(kServerMajor) + "." + std::to_string(kServerMinor));
  // An enter request that failed is left to the refusal line below, so it is logged once.
  if (log_ && id == kRequestEnter && why.empty())
    log_("connection " + std::to_string(client.id) + ": enter request, user " +
         std::to_string(client.userId) + " chair " + std::to_string(client.chair) +
         (client.looker ? " onlooker" : "") + ": code " + std::to_string(code));
  if (!why.empty()) {
    ++refusals_;
    char line[160];
    std::snprintf(line, sizeof line, "refused request %u from chair %d (user %d): code %u, ", id,
                  client.chair, client.userId, code);
    if (log_) log_(line + why);
    reply.clear();
  }
  return wantReply;
}

// The returns use the comma operator: they set the reason, then return the code after the comma.
// The order matters: version check, pulse and enter must come before the test for an entered
// client, since a new connection has no identity yet.
uint32_t CRequestHandler::Dispatch(ClientSlot& client, uint32_t id, const uint8_t* data,
                                   size_t length, Bytes& reply, std::string& why) {
  if (length > 0 && data == nullptr) return why = "no data", kBadRequest;
  const RequestEntry* entry = FindRequest(id);
  if (entry == nullptr) return why = "unknown request", kBadRequest;
  // The handlers that get no length rely on this check alone, so the entry's size must cover the
  // last byte they read. Chat, for one, looks at 80 bytes from offset 48, which takes a record of
  // 128 bytes.
  if (length < entry->bytes) return why = std::string("short ") + entry->name, kBadRequest;
  if (id == kRequestVersion) {
    reply.assign(28, 0);
    SetBodyWord(reply, 0, kServerMajor);
    SetBodyWord(reply, 1, kServerMinor);
    return kDone;
  }
  if (id == kRequestPulse) return kDone;
  if (id == kRequestEnter) return Enter(client, data, length, reply, why);
  if (!client.entered) return why = "not at the table", kRefused;
  if (client.looker && !entry->onlooker)
    return why = std::string("an onlooker sends no ") + entry->name, kRefused;
  if (client.left) return why = "has left the game", kRefused;
  // chairWord is the index of the word that names the chair; a negative one means the record has
  // none to compare.
  if (entry->chairWord >= 0 && Word(data, size_t(entry->chairWord)) != client.chair)
    return why = std::string(entry->name) + " for another chair", kRefused;
  if (entry->service == RequestService::kHallOnly) {
    // Never silence: the sender learns why nothing happens.
    if (log_)
      log_("connection " + std::to_string(client.id) + ": " + entry->name +
           " needs a hall: answered " + std::to_string(entry->failure));
    SystemLine(&client, " <z=tv系统通知> 本地游戏服务器不提供这项服务。\r\n");
    // The reason stays empty, so Handle does not count this as a refusal. An entry with kDone or 0
    // as its failure is answered with kRefused, so that the sender is not told it worked.
    return entry->failure != kDone && entry->failure != 0 ? entry->failure : kRefused;
  }
  return Served(client, id, data, length, reply, why);
}

uint32_t CRequestHandler::Served(ClientSlot& client, uint32_t id, const uint8_t* data,
                                 size_t length, Bytes& reply, std::string& why) {
  const bool player = !client.looker;
  switch (id) {
    case kRequestQueryLeave:
      reply.assign(4, 0);
      SetBodyWord(reply, 0, int32_t(table_.Description().roomFlags));
      return table_.Running() && player ? kLeaveCosts : kDone;
    // Nothing is given up here: the chair goes to the robots in RemoveClient, once the connection
    // is gone.
    case kRequestLeave:
      if (table_.Running() && player) return kLeaveRefused;
      return kDone;
    case kRequestQuitNotice:
    case kRequestMessageState:
    case kRequest201180:
    case kRequest201221:
    case kRequestKeepAlive:
      return kDone;
    case kRequestTableRecord:
      reply = table_.RecordFor(client.chair, client.looker);
      return kDone;
    case kRequestStartCheck:
    case kRequestRandomStartCheck:
      return kDone;
    case kRequestStart:
      return table_.OnReady(client.chair, why);
    case kRequestPlay:
      return table_.OnPlay(client.chair, data, length, why);
    case kRequestPass:
      return table_.OnPass(client.chair, data, length, why);
    case kRequestBid:
      return why = "this table has no bidding", kRefused;
    case kRequestIdleTurn: {
      // A robot-mode client's turn: the server makes the move once.
      std::string ignored;
      // The message has no body; the array only provides a pointer that is not null. The table's
      // reason goes to a string nobody reads, so a clock stop it turns down returns its code
      // without being counted as a refusal.
      const uint8_t stop[4] = {};
      return table_.OnGameMessage(client.chair, kMsgClockStop, stop, 0, nullptr, ignored);
    }
    case kRequestGameMessage: {
      // The length in the header must match what arrived: a request of 36 bytes has to say 16. The
      // entry's size must be at least the 20 header bytes, or this read and the unsigned
      // subtraction below go wrong.
      const uint32_t bodyLength = ReadU32(data + 16);
      if (bodyLength != length - kGameHeaderBytes)
        return why = "game message length mismatch", kBadRequest;
      return table_.OnGameMessage(client.chair, ReadU32(data + 8), data + kGameHeaderBytes,
                                  bodyLength, &reply, why);
    }
    case kRequestChat:
    case kRequestTextMessage:
      return Chat(client, id, data, why);
    case kRequestCallPlayer:
      return CallPlayer(client, data, why);
    case kRequestForceExit:
      return ForceExit(client, data, why);
    case kRequestAnswerExit:
      return AnswerExit(client, data, why);
    case kRequestAnswerLookOn:
      return AnswerLookOn(client, data, why);
    case kRequestAskLookOn: {
      if (!client.looker) return why = "only an onlooker asks to look", kRefused;
      // The watched seat allows: the answer, then the seat's cards.
      const int chair = client.chair;
      // The same layout as in AnswerLookOn, with word 5 as the permission. It is 1 here without
      // the player being asked, and only the asking onlooker gets it.
      Bytes answer(40, 0);
      SetBodyWord(answer, 0, UserOfChair(chair));
      SetBodyWord(answer, 1, table_.Description().roomId);
      SetBodyWord(answer, 2, table_.Description().tableNo);
      SetBodyWord(answer, 3, chair);
      SetBodyWord(answer, 4, client.userId);
      SetBodyWord(answer, 5, 1);
      client.outbox.push_back(Notice{kNoticeLookOnAnswer, answer});
      // Between games this sends a count of 0 and -1 for each card.
      SendCards(client, chair);
      return kDone;
    }
    case kRequestQuerySafeBox:
    case kRequestTakeFromSafeBox:
    case kRequestSaveToSafeBox:
    case kRequestSafeBoxPassword:
      return SafeBox(client, id, data, reply, why);
    default:
      return why = "no handler", kBadRequest;
  }
}

// Every check comes before the first change to the client, so a refused connection stays unentered
// and may try again.
uint32_t CRequestHandler::Enter(ClientSlot& client, const uint8_t* data, size_t length,
                                Bytes& reply, std::string& why) {
  if (client.entered) return why = "entered twice", kEnterFailed;
  if (length < kEnterRecordBytes) return why = "short enter record", kBadRequest;
  const TableDescription& d = table_.Description();
  const int32_t user = Word(data, 0);
  const int32_t room = Word(data, 3);
  const int32_t tableNo = Word(data, 4);
  const int32_t chair = Word(data, 5);
  const int32_t looker = Word(data, 14);
  if (room != d.roomId || tableNo != d.tableNo) return why = "another room or table", kEnterFailed;
  if (looker) {
    const TableLooker* l = d.FindLooker(user);
    if (l == nullptr || l->chair != chair) return why = "not an onlooker of that chair", kEnterFailed;
  } else {
    if (d.ChairOfUser(user) != chair) return why = "not the user's chair", kEnterFailed;
    // A player holds the chair as long as its connection is listed, even after it was let go.
    // Someone coming back gets in once RemoveClient has dropped the old connection.
    for (const ClientSlot& c : clients_)
      if (c.entered && !c.looker && c.chair == chair) return why = "the chair is taken", kEnterFailed;
  }
  // Set before the table is called, because Broadcast and RoundStarted pass over clients that have
  // not entered and pick each start block by chair and looker.
  client.entered = true;
  client.userId = user;
  client.chair = chair;
  client.looker = looker != 0;
  // The chairs the server plays, after the reply.
  for (int c = 0; c < kTableChairs; ++c)
    if (table_.IsAutoPlay(c)) client.outbox.push_back(Notice{kNoticeGameMessage, table_.AutoPlayNotice(c)});
  // Before a game everybody gets the table's state; during one an onlooker
  // gets the watched chair's record with every held card hidden.
  if (client.looker && table_.Running()) {
    reply = table_.RecordFor(chair, true);
    return kEnterOnlooker;
  }
  // Only a player takes the chair over from the robots; an onlooker leaves it as it is.
  if (!client.looker) table_.SetClient(chair, true);
  if (table_.Running()) {
    reply = table_.RecordFor(chair, false);
    return kEnterRunningGame;
  }
  // Taken before the start is pressed, so the reply shows the table as it was and the queued
  // notices tell what changed.
  reply = table_.TableState();
  // The server presses start for a chair it plays, before the first game
  // (the table's notices follow the reply).
  if (autoStart_ && table_.IsAutoPlay(chair) && table_.GameNumber() == 0) {
    // Kept apart from why: a start the table turns down must not make Handle treat the enter
    // itself as refused.
    std::string ignored;
    table_.OnReady(chair, ignored);
  }
  return kEnterBeforeGame;
}

}  // namespace game_server
