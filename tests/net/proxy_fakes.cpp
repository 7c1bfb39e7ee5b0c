/*
 * Plays the far end of a proxied connection on loopback. FakeProxy runs its scripted steps on a
 * thread of its own and records what the client sends, using the blocking read and write helpers;
 * Microsocks starts a real SOCKS5 server as a child process and waits until it accepts
 * connections.
 */
#include "tests/net/proxy_fakes.h"

#include "platform/deadline.h"
#include "platform/event.h"

namespace test {

std::string read_exact(plat::Socket& s, size_t n, uint32_t ms) {
  std::string out;
  // One deadline covers the whole call, so slow arrivals do not extend it.
  const plat::Deadline deadline(ms);
  while (out.size() < n && s.wait(plat::Want::read, deadline.remaining_ms())) {
    char buf[4096];
    const size_t want = std::min(sizeof buf, n - out.size());
    auto r = s.recv(std::span<uint8_t>(reinterpret_cast<uint8_t*>(buf), want));
    if (r.kind == plat::IoResult::Kind::would_block) continue;
    if (r.kind != plat::IoResult::Kind::done) break;
    out.append(buf, r.bytes);
  }
  return out;
}

// Reads single bytes so that nothing after the end marker is taken from the socket; the next step
// still finds it there.
std::string read_until(plat::Socket& s, const std::string& end, uint32_t ms) {
  std::string out;
  const plat::Deadline deadline(ms);
  while ((out.size() < end.size() || out.compare(out.size() - end.size(), end.size(), end) != 0) &&
         s.wait(plat::Want::read, deadline.remaining_ms())) {
    uint8_t byte;
    auto r = s.recv(std::span<uint8_t>(&byte, 1));
    if (r.kind == plat::IoResult::Kind::would_block) continue;
    if (r.kind != plat::IoResult::Kind::done) break;
    out += char(byte);
  }
  return out;
}

bool write_all(plat::Socket& s, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    auto r = s.send(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + done,
                                             bytes.size() - done));
    if (r.kind == plat::IoResult::Kind::would_block) {
      // The five seconds apply to each wait for room, not to the whole write.
      if (!s.wait(plat::Want::write, 5000)) return false;
      continue;
    }
    if (r.kind != plat::IoResult::Kind::done) return false;
    done += r.bytes;
  }
  return true;
}

FakeProxy::FakeProxy(std::vector<ProxyStep> steps, bool hang_up) {
  auto listener = std::make_shared<plat::LoopbackListener>();
  if (auto l = plat::LoopbackListener::open()) *listener = std::move(*l);
  port_ = listener->port();
  thread_ = plat::Thread::start("fake proxy", [this, listener, steps = std::move(steps), hang_up] {
    plat::Socket s = listener->accept(10000);
    if (!s.valid()) return 1u;
    // The bytes expected are not compared, only counted; a test checks them through received().
    for (const ProxyStep& step : steps) {
      const std::string got = step.until_blank_line ? read_until(s, "\r\n\r\n")
                                                    : read_exact(s, step.expect.size());
      {
        // Held only while appending, not during the blocking socket calls.
        std::lock_guard<std::mutex> lock(mutex_);
        received_ += got;
      }
      if (!step.reply.empty()) write_all(s, step.reply);
    }
    if (hang_up) return 0u;
    // Stay until the client closes; what it sends now is recorded too.
    const std::string rest = read_exact(s, 1 << 20, 10000);
    std::lock_guard<std::mutex> lock(mutex_);
    received_ += rest;
    return 0u;
  });
}

FakeProxy::~FakeProxy() {
  // The thread uses this object's members, so it has to end before they are destroyed.
  if (thread_) thread_->join_for(20000);
}

std::string FakeProxy::received() {
  if (thread_) thread_->join_for(20000);
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

uint16_t free_port() {
  auto l = plat::LoopbackListener::open();
  return l ? l->port() : 0;
}

// Each try makes a real connection, so this would use up the only one a FakeProxy accepts.
bool wait_listening(uint16_t port) {
  const plat::Deadline deadline(10000);
  while (!deadline.passed()) {
    auto s = plat::Socket::tcp();
    if (s && s->connect(plat::Ipv4{0x7F000001}, port, 500)) return true;
    plat::Event(plat::Reset::manual, false).wait_for(20);
  }
  return false;
}

Microsocks::Microsocks(const std::string& user, const std::string& password)
    : port_(free_port()),
      process_({"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_), "-u", user, "-P",
                password}) {
  // A child that did not start is not waited for.
  ready_ = process_.running() && wait_listening(port_);
}

}  // namespace test
