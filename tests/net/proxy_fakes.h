// Loopback stand-ins for the far ends of a proxied connection: a scripted
// fake proxy and a destination that echoes a greeting.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "platform/thread.h"
#include "tests/support/child_process.h"

namespace test {

// Reads exactly `n` bytes (fewer when the peer closes or `ms` passes).
std::string read_exact(plat::Socket& s, size_t n, uint32_t ms = 5000);
// Reads until `end` has been read (or the peer closes or `ms` passes).
std::string read_until(plat::Socket& s, const std::string& end, uint32_t ms = 5000);
bool write_all(plat::Socket& s, const std::string& bytes);

// One step of a fake proxy: read `expect.size()` bytes (or, when
// `until_blank_line`, up to the blank line ending HTTP headers), then write
// `reply`.
struct ProxyStep {
  std::string expect;
  std::string reply;
  bool until_blank_line = false;
};

// A proxy that accepts one connection and plays its steps.  After the last
// step it stays silent (or hangs up when `hang_up`) until the client closes.
class FakeProxy {
 public:
  explicit FakeProxy(std::vector<ProxyStep> steps, bool hang_up = false);
  ~FakeProxy();
  uint16_t port() const { return port_; }
  // Everything the client sent, once the client has closed.
  std::string received();

 private:
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::string received_;
  std::unique_ptr<plat::Thread> thread_;
};

// An ephemeral loopback port that was free a moment ago.
uint16_t free_port();
// Waits until something accepts connections on `port`.
bool wait_listening(uint16_t port);

// microsocks (SOCKS5 with user and password) on loopback.
class Microsocks {
 public:
  Microsocks(const std::string& user, const std::string& password);
  ~Microsocks() { process_.stop(0); }
  uint16_t port() const { return port_; }
  bool ready() const { return ready_; }

 private:
  uint16_t port_;
  ChildProcess process_;
  bool ready_ = false;
};

}  // namespace test
