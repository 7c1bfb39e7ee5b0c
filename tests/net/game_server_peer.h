// The loopback game server (game_server.py) driven from a test, and a notify
// thread that collects the channel's notifications.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/thread.h"
#include "tests/support/child_process.h"

namespace test {

class GameServer {
 public:
  GameServer();
  uint16_t port() const { return port_; }
  // Sends one command and waits for its "ok"; events read meanwhile are kept.
  bool command(const std::string& line);
  // The next event starting with `prefix` (others before it are dropped), ""
  // when none came within `ms`.  The default bound only ends a failing run:
  // a loaded machine may take seconds to start the peer.
  std::string wait_event(const std::string& prefix, int ms = 60000);

 private:
  ChildProcess process_;
  uint16_t port_ = 0;
  std::deque<std::string> events_;
};

std::string hex(const std::string& bytes);

// One notification as it arrived on the notify thread.
struct Notice {
  uint32_t id = 0;  // RequestHead word 2
  uint32_t connection_id = 0;
  uint32_t sequence = 0;
  std::string data;
};

class NotifyCollector {
 public:
  NotifyCollector();
  ~NotifyCollector();
  plat::ThreadId thread() const { return thread_id_; }
  // Waits until at least `count` notices arrived (the default bound only
  // ends a failing run); returns them all.
  std::vector<Notice> wait_for(size_t count, int ms = 60000);
  std::vector<Notice> all();

 private:
  std::mutex mutex_;
  std::vector<Notice> notices_;
  plat::Event changed_{plat::Reset::automatic, false};
  plat::Event ready_{plat::Reset::manual, false};
  plat::ThreadId thread_id_ = 0;
  std::unique_ptr<plat::Thread> thread_;
};

}  // namespace test
