// The local game server: a loopback listener and one thread that runs every
// connection (the hello, the game channel's cipher and chunking, requests
// answered by id, notices pushed) and the table's robots.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/thread.h"
#include "tools/game_server/request_handler.h"

namespace game_server {

struct ServerConfig {
  TableDescription table = DefaultTableDescription();
  TableOptions options;
  int dropAfterPlays = 0;  // > 0: every player's connection is closed once, after so many plays
  // > 0: the replies to requests of this id wait so many milliseconds while
  // the server goes on with everything else (a test's slow server).
  uint32_t holdRequestId = 0;
  uint32_t holdReplyMs = 0;
  // Not empty: a held reply goes as soon as this file exists, before its
  // time (a test lets it go once it saw what the wait shows).
  std::string releaseFile;
  LogFunction log;         // every line the server writes (refusals among them)
  NoticeObserver observe;  // every notice of the table, once (on the server's thread)
  uint32_t idleWaitMs = 2;  // how long an idle pass waits before the next one
};

// Where the server's loop stands, for a peer that waits until the server has
// nothing more to do: passes completed, whether the last one was idle (no
// request, no notice, every byte sent), whether a user has a connection at
// the table, and the notices sent so far to that connection.
struct ServerSnapshot {
  uint64_t passes = 0;
  bool idle = false;
  bool userConnected = false;
  int noticesToUser = 0;
};

class CGameServer {
 public:
  explicit CGameServer(ServerConfig config);
  ~CGameServer();
  CGameServer(const CGameServer&) = delete;
  CGameServer& operator=(const CGameServer&) = delete;

  // Opens the listener on 127.0.0.1; false when it cannot.
  bool Open();
  uint16_t Port() const { return port_; }
  // Runs the loop on a thread of its own (tests) or on the caller's (the
  // program) until Stop.
  bool StartThread();
  void Run();
  void Stop();

  // Copies taken under the server's lock.
  std::vector<GameSummary> Results() const;
  int RefusalCount() const;
  int PlaysMade() const;
  // Whether the server plays `chair` for its client now.
  bool AutoPlay(int chair) const;
  ServerSnapshot Snapshot(int32_t userId) const;
  // Wakes an idle loop and waits, in real time, until the loop has completed
  // `passes` passes in all (as Snapshot counts them); false when `realMs`
  // ran out first.  For one waiting thread at a time.
  bool WaitForPasses(uint64_t passes, uint32_t realMs);
  // The cards a chair holds now, and the whole table record as that chair
  // (or an onlooker of it) would get it on entering.
  std::vector<int> ChairCards(int chair) const;
  Bytes ChairRecord(int chair, bool onlooker) const;

 private:
  struct Connection;
  void Loop();
  void Accept(uint32_t waitMs);
  // False when the connection is to be closed.
  bool Read(Connection& c);
  bool Flush(Connection& c);
  void Queue(Connection& c, uint32_t id, const Bytes& data, uint32_t sequence, bool reply);
  void Log(const std::string& line);

  ServerConfig config_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::unique_ptr<plat::Thread> thread_;
  mutable std::mutex mutex_;  // the handler, the results and the loop's state
  uint64_t passes_ = 0;
  bool idle_ = false;
  plat::Event wake_{plat::Reset::automatic, false};    // a peer wants a pass at once
  plat::Event passed_{plat::Reset::automatic, false};  // a pass has ended
};

}  // namespace game_server
