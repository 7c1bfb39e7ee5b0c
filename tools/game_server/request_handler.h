// The server's side of the requests, without sockets: the connections'
// identities, every request checked and answered by its id, and the
// notices queued per connection.  The network loop (game_server.h) and the
// fuzz target drive it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "tools/game_server/request_table.h"
#include "tools/game_server/safe_box_store.h"
#include "tools/game_server/server_table.h"

namespace game_server {

using LogFunction = std::function<void(const std::string& line)>;
// Sees each notice the table sends, once, whoever receives it (the round
// start with chair 0's block: each viewer's block differs).
using NoticeObserver = std::function<void(uint32_t id, const Bytes& body)>;

// Answers to the enter request.
constexpr uint32_t kEnterBeforeGame = 210200;
constexpr uint32_t kEnterRunningGame = 210210;
constexpr uint32_t kEnterOnlooker = 210220;
// The leave query's answer while leaving costs the player (a game runs);
// any other answer lets the player go at once.
constexpr uint32_t kLeaveCosts = 210030;
// Notices of the table's talk and leaving.
constexpr uint32_t kNoticeCalled = 201200;
constexpr uint32_t kNoticeTextMessage = 201210;
constexpr uint32_t kNoticeExitRequest = 201212;
constexpr uint32_t kNoticeExitAnswer = 201213;
constexpr uint32_t kNoticeGameLeft = 211000;
// A seat is empty: {user, chair, .., 28 table number, 32 agreed}.
constexpr uint32_t kNoticeSeatLeft = 211010;
constexpr size_t kSeatLeftBytes = 36;
constexpr uint32_t kNoticeChat = 211200;
constexpr uint32_t kNoticeSilverChanged = 211600;
// The chat notice's head before its text, and its kinds.
constexpr size_t kChatHeadBytes = 36;
constexpr int32_t kChatKindSystem = 2;
constexpr int32_t kChatKindPlayer = 8;
// A player's chat line goes back as this head, the words and "\r\n".
constexpr const char* kChatHead = "<c=0>";
// The least time between two chat lines of one user, as the client keeps it.
constexpr uint32_t kChatGapMs = 2000;

// One connection as the handler knows it.
struct ClientSlot {
  int id = 0;
  bool entered = false;
  int32_t userId = 0;
  int chair = -1;
  bool looker = false;
  bool left = false;  // let go of a running game: its chair is the robots'
  std::vector<Notice> outbox;  // notices to send, in order
};

class CRequestHandler : public ITableSink {
 public:
  CRequestHandler(const TableDescription& table, const TableOptions& options, LogFunction log);

  ClientSlot& AddClient();
  // The connection is gone; a player's chair goes to the robots.
  void RemoveClient(int id);
  std::list<ClientSlot>& Clients() { return clients_; }

  // Handles one request.  True when an answer goes back (the request wanted
  // one), with its result code and data.  Every refusal is logged.
  bool Handle(ClientSlot& client, uint32_t id, const uint8_t* data, size_t length,
              bool wantReply, uint32_t& code, Bytes& reply);
  // Lets the robots act; as CServerTable::Tick.
  int Tick(uint32_t nowMs) {
    nowMs_ = nowMs;
    return table_.Tick(nowMs);
  }
  // The time requests are handled at (the chat's interval counts by it).
  void SetNow(uint32_t nowMs) { nowMs_ = nowMs; }

  CServerTable& Table() { return table_; }
  void SetNoticeObserver(NoticeObserver observer) { observer_ = std::move(observer); }
  int RefusalCount() const { return refusals_; }

  // ITableSink
  void Broadcast(uint32_t id, const Bytes& body, int exceptChair) override;
  void RoundStarted() override;

 private:
  uint32_t Enter(ClientSlot& client, const uint8_t* data, size_t length, Bytes& reply,
                 std::string& why);
  uint32_t Dispatch(ClientSlot& client, uint32_t id, const uint8_t* data, size_t length,
                    Bytes& reply, std::string& why);
  uint32_t Served(ClientSlot& client, uint32_t id, const uint8_t* data, size_t length,
                  Bytes& reply, std::string& why);
  // The talk at the table (request_handler_talk.cpp).
  uint32_t Chat(ClientSlot& client, uint32_t id, const uint8_t* data, std::string& why);
  uint32_t CallPlayer(ClientSlot& client, const uint8_t* data, std::string& why);
  uint32_t AnswerLookOn(ClientSlot& client, const uint8_t* data, std::string& why);
  void SendCards(ClientSlot& looker, int chair);
  // Leaving a running game (request_handler_talk.cpp).
  uint32_t ForceExit(ClientSlot& client, const uint8_t* data, std::string& why);
  uint32_t AnswerExit(ClientSlot& client, const uint8_t* data, std::string& why);
  void LetGo(int chair);
  // After a game's end: the others are told that the seats of the players
  // let go during it are empty.
  void EmptyLeaversSeats();
  // The safe box (request_handler_safe_box.cpp).
  uint32_t SafeBox(ClientSlot& client, uint32_t id, const uint8_t* data, Bytes& reply,
                   std::string& why);
  uint32_t SafeBoxTransfer(ClientSlot& client, bool take, const uint8_t* data, std::string& why);
  // A line in the chat box of one connection, or of all (null).
  void SystemLine(ClientSlot* client, const std::string& text);
  ClientSlot* SlotOfChair(int chair);
  int32_t UserOfChair(int chair) const;

 public:
  CSafeBoxStore& SafeBoxes() { return safeBoxes_; }

 private:

  CServerTable table_;
  bool autoStart_ = false;
  LogFunction log_;
  NoticeObserver observer_;
  std::list<ClientSlot> clients_;
  int nextId_ = 1;
  int refusals_ = 0;
  uint32_t nowMs_ = 0;
  std::vector<std::pair<int32_t, uint32_t>> lastChat_;  // user, time of the last line
  // The forced-exit request standing: the chair asking, the chairs that
  // agreed so far.
  CSafeBoxStore safeBoxes_;
  uint32_t challengeSeed_ = 0;
  int exitChair_ = -1;
  std::array<bool, kTableChairs> exitAgreed_{};
  // The players let go of the running game: user, chair.
  std::vector<std::pair<int32_t, int>> leavers_;
};

}  // namespace game_server
