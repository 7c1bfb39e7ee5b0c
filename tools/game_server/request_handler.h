// The server's side of the requests, without sockets: the connections'
// identities, every request checked and answered by its id, and the
// notices queued per connection.  The network loop (game_server.h) and the
// fuzz target drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "tools/game_server/server_table.h"

namespace game_server {

using LogFunction = std::function<void(const std::string& line)>;
// Sees each notice the table sends, once, whoever receives it (the round
// start with an empty body: each viewer's block differs).
using NoticeObserver = std::function<void(uint32_t id, const Bytes& body)>;

// Request ids the server answers.
constexpr uint32_t kRequestEnter = 200110;
constexpr uint32_t kRequestVersion = 201001;
constexpr uint32_t kRequestPulse = 201020;
constexpr uint32_t kRequestLeave = 201125;
constexpr uint32_t kRequestQueryLeave = 201130;
constexpr uint32_t kRequestStart = 201160;
constexpr uint32_t kRequestPlay = 221080;
constexpr uint32_t kRequestPass = 223000;
constexpr uint32_t kRequestGameMessage = 229510;
constexpr uint32_t kRequestKeepAlive = 229521;
constexpr uint32_t kRequestAskLookOn = 229550;
// Answers to the enter request.
constexpr uint32_t kEnterBeforeGame = 210200;
constexpr uint32_t kEnterRunningGame = 210210;
constexpr uint32_t kEnterOnlooker = 210220;
// The leave query's answer while leaving costs the player (a game runs);
// any other answer lets the player go at once.
constexpr uint32_t kLeaveCosts = 210030;

// One connection as the handler knows it.
struct ClientSlot {
  int id = 0;
  bool entered = false;
  int32_t userId = 0;
  int chair = -1;
  bool looker = false;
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
  int Tick(uint32_t nowMs) { return table_.Tick(nowMs); }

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

  CServerTable table_;
  bool autoStart_ = false;
  LogFunction log_;
  NoticeObserver observer_;
  std::list<ClientSlot> clients_;
  int nextId_ = 1;
  int refusals_ = 0;
};

}  // namespace game_server
