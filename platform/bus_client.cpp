// Messages to windows of other processes.  Each thread keeps its own
// connection to each peer, so a reply comes back to the thread that waits
// for it; a reply that comes too late is recognised by its serial and
// skipped.  A peer whose endpoint refuses connections is gone, and its block
// is removed.
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/bus_internal.h"
#include "platform/event.h"
#include "platform/init.h"
#include "platform/journal.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "platform/sent_call.h"
#include "platform/serviced_wait.h"
#include "platform/terminate_signal.h"

namespace plat::detail {
namespace {

// Posts and liveness questions: a live peer's bus thread answers at once.
constexpr uint32_t kQueryTimeoutMs = 2000;

struct Connection {
  int fd = -1;
  uint64_t number = 0;  // one of its own for each connection the thread makes
  int pid = 0;          // the process serving the endpoint, as the kernel names it
  ~Connection() {
    if (fd >= 0) ::close(fd);
  }
};

// By endpoint path.
thread_local std::map<std::string, std::unique_ptr<Connection>> t_connections;

// Who owns a block, as last read from its file: a file read per message
// would cost more than the message.  Forgotten when its peer cannot be
// reached.
thread_local std::map<uint32_t, BusPeer> t_blocks;

thread_local uint32_t t_generation = 0;

enum class Outcome { answered, no_window, gone, failed };

struct Result {
  Outcome outcome = Outcome::failed;
  intptr_t value = 0;
};

// The serials this thread waits for the answers of and the processes it
// waits for, innermost last, and answers read by an inner wait for an outer
// one.
struct Awaited {
  uint32_t serial;
  int pid;  // 0: not known
};
thread_local std::vector<Awaited> t_awaited;
thread_local std::map<uint32_t, Result> t_kept_replies;

// The peers (by endpoint) whose last awaited answer did not come in time.
// Once the program is ending, an answer from such a peer is not waited for
// again: its ending would otherwise give each of its questions to a stopped
// or hung hall what is left of the terminate grace.
thread_local std::set<std::string> t_silent;
// The peers that answered this thread at least once.  Once the program is
// ending, one that never did (stopped or hung from the start) is not waited
// for either.
thread_local std::set<std::string> t_answered;

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Forgets the thread's connections and known blocks when the bus was set up
// again (another folder, in tests).
void follow_generation(uint32_t generation) {
  if (t_generation == generation) return;
  t_connections.clear();
  t_blocks.clear();
  t_silent.clear();
  t_answered.clear();
  t_generation = generation;
}

std::optional<BusPeer> owner_of(uint32_t block) {
  auto it = t_blocks.find(block);
  if (it != t_blocks.end()) return it->second;
  auto peer = read_block(block);
  if (peer) t_blocks[block] = *peer;
  return peer;
}
std::atomic<uint32_t> g_serial{1};

// The chains of the messages from other processes this thread runs,
// innermost last (bus_enter_handling).
thread_local std::vector<std::vector<uint64_t>> t_handling;

// This process's number in the tokens of its waits: random, so that another
// process's token is not taken for one of ours.
uint32_t process_number() {
  static const uint32_t number = [] {
    uint32_t v = 0;
    while (getrandom(&v, sizeof v, 0) != sizeof v) {
    }
    return v;
  }();
  return number;
}

uint64_t token_of(uint32_t serial) { return uint64_t{process_number()} << 32 | serial; }

// What a sent message of `serial` carries: the waits the messages this
// thread runs were sent on behalf of, without repeats, outermost first, and
// its own, at most kMaxChain of them (the innermost).
std::vector<uint64_t> chain_for(uint32_t serial) {
  std::vector<uint64_t> chain;
  for (const auto& waits : t_handling)
    for (uint64_t t : waits)
      if (std::find(chain.begin(), chain.end(), t) == chain.end()) chain.push_back(t);
  chain.push_back(token_of(serial));
  if (chain.size() > bus::kMaxChain) chain.erase(chain.begin(), chain.end() - bus::kMaxChain);
  return chain;
}

// Whether `call` may run inside this thread's waits: it comes from a process
// this thread waits for (the same connection's process, as the kernel names
// it), or it was sent on behalf of one of this thread's waits, by whatever
// process (a chain of waits that came back here).
bool runs_inside_the_wait(const SentCall& call) {
  if (plat::detail::terminating()) return false;
  for (const Awaited& a : t_awaited)
    if (a.pid != 0 && call.sender_pid() == a.pid) return true;
  const uint32_t own = process_number();
  for (uint64_t t : call.waits()) {
    if (uint32_t(t >> 32) != own) continue;
    for (const Awaited& a : t_awaited)
      if (a.serial == uint32_t(t)) return true;
  }
  return false;
}


// A connected socket, -1 when the peer is unreachable; `gone` when nobody
// listens on the endpoint any more.
int connect_to(const std::string& endpoint, const Deadline& deadline, bool& gone) {
  gone = false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (endpoint.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, endpoint.c_str(), endpoint.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  for (;;) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN && deadline.remaining_ms() > 0) {  // the peer's backlog is full
      ::usleep(1000);
      continue;
    }
    gone = errno == ECONNREFUSED || errno == ENOENT;
    ::close(fd);
    return -1;
  }
  if (!same_user(fd)) {
    log_line("bus: refused a peer of another user");
    ::close(fd);
    return -1;
  }
  return fd;
}

int peer_pid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 ? int(cred.pid) : 0;
}

void drop_connection(const std::string& endpoint) { t_connections.erase(endpoint); }

// Sends `frames` to the owner of `to` and, when `reply` is set, waits for
// the answer up to the deadline.  A message whose sender gives the answer no
// time (`awaits` false: a record sent as the program ends) is sent and its
// answer not waited for: no answer, which is no time-out, and the peer is
// not taken for one that does not answer.
Result exchange(Hwnd to, uint32_t serial, const std::vector<std::vector<uint8_t>>& frames,
                bool reply, bool awaits, const Deadline& deadline) {
  const uint32_t block = to >> 12;
  follow_generation(bus_generation());
  std::optional<BusPeer> peer;
  for (int attempt = 0;; ++attempt) {
    peer = owner_of(block);
    if (!peer) {
      log_line("bus: no process owns window %u", to);
      return {Outcome::gone};
    }
    auto& slot = t_connections[peer->endpoint];
    const bool fresh = !slot;
    if (fresh) {
      bool gone = false;
      int fd = connect_to(peer->endpoint, deadline, gone);
      if (fd < 0) {
        drop_connection(peer->endpoint);
        t_blocks.erase(block);
        // What was known of the block may be old: a new owner may hold it.
        if (auto now = read_block(block); attempt == 0 && now && now->endpoint != peer->endpoint)
          continue;
        if (gone) {
          remove_dead_block(block, *peer);
          return {Outcome::gone};
        }
        log_line("bus: cannot reach the owner of window %u", to);
        return {Outcome::failed};
      }
      static thread_local uint64_t last_number = 0;
      slot = std::make_unique<Connection>();
      slot->fd = fd;
      slot->number = ++last_number;
      slot->pid = peer_pid(fd);
    }
    const int fd = slot->fd;
    bool sent = true;
    for (const auto& frame : frames)
      if (!(sent = send_frame_packets(fd, frame, deadline))) break;
    if (sent) break;
    const int err = errno;
    drop_connection(peer->endpoint);
    t_blocks.erase(block);
    // A kept connection may be to a peer that went since: try a new one once.
    if ((err == EPIPE || err == ECONNRESET || err == ENOTCONN) && !fresh && attempt == 0)
      continue;
    log_line("bus: sending to window %u failed: %s", to,
             deadline.passed() ? "timed out" : std::strerror(err));
    return {Outcome::failed};
  }
  if (!reply) return {Outcome::answered};
  if (!awaits) return {Outcome::failed};

  // The answer is hardly ever there at once: wait first, then read.  The
  // wait is a serviced one on the UI thread (a terminate signal ends it).
  // Of the messages sent to this thread meanwhile it runs, at once and in
  // their order, those the answer may need, as a window's blocking send
  // does: every message of the process it waits for (one it sent before
  // ours reached it and waits for, one it sends while it handles ours), and
  // every message sent on behalf of this wait, by whatever process (we wait
  // for P, P for C, and C sends to us).  The process is the one the kernel
  // names for the connection, not the one its block file names.  Every
  // other message (of this process's threads, of other processes) keeps its
  // place and runs, in order, after the wait.  Once the program is ending
  // none runs inside the wait.  The time the messages run does not count
  // against the peer's.  A message run meanwhile may send on this
  // connection too; the answers it reads that belong to a wait further out
  // are kept for it.
  const Connection* const conn = t_connections[peer->endpoint].get();
  const int fd = conn->fd;
  const uint64_t number = conn->number;
  const std::string endpoint = peer->endpoint;
  const int pid = conn->pid;
  if (plat::detail::terminating() && (t_silent.count(endpoint) || !t_answered.count(endpoint))) {
    log_line("bus: the owner of window %u has not answered before; the ending does not wait for it",
             to);
    return {Outcome::failed};
  }
  t_awaited.push_back({serial, pid});
  Result result{Outcome::failed};
  bool done = false;
  auto take_kept = [&] {
    auto it = t_kept_replies.find(serial);
    if (it == t_kept_replies.end()) return false;
    result = it->second;
    t_kept_replies.erase(it);
    return done = true;
  };
  // Still the connection this wait sent on (a message run meanwhile may
  // have dropped it).
  auto same_connection = [&] {
    auto it = t_connections.find(endpoint);
    return it != t_connections.end() && it->second && it->second->number == number;
  };
  int64_t run_ns = 0;
  auto run_needed = [&] {
    const int64_t from = monotonic_ns();
    run_sent_calls_if(runs_inside_the_wait);
    run_ns += monotonic_ns() - from;
  };
  uint8_t buffer[bus::kFrameHeaderSize + 16];
  auto wait_slice = [&](uint32_t ms) {
    for (const Deadline slice(ms);;) {
      run_needed();
      if (take_kept()) return true;
      if (!same_connection()) {
        log_line("bus: the connection to the owner of window %u went while it was waited on", to);
        return done = true;
      }
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, int(std::min<uint32_t>(slice.remaining_ms(), kServicedSliceMs)));
      if (ready > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
        if (n > 0 && size_t(n) <= sizeof buffer) {
          auto f = bus::read_frame(std::span(buffer, size_t(n)));
          if (f && f->kind == bus::FrameKind::reply) {
            const Result r{f->wparam ? Outcome::answered : Outcome::no_window,
                           intptr_t(int32_t(f->lparam))};
            if (f->serial == serial) {
              result = r;
              return done = true;
            }
            // An answer for a wait further out is kept; one that came too
            // late for an earlier request is skipped.
            if (std::any_of(t_awaited.begin(), t_awaited.end(),
                            [&](const Awaited& a) { return a.serial == f->serial; }))
              t_kept_replies[f->serial] = r;
          }
          continue;
        }
        if (!(n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))) {
          drop_connection(endpoint);
          t_blocks.erase(block);
          log_line("bus: the owner of window %u went away before answering", to);
          return done = true;
        }
      }
      if (slice.passed()) return false;
    }
  };
  serviced_wait(deadline.remaining_ms(), wait_slice);
  while (!done && run_ns > 0 && !plat::detail::terminating()) {
    // The messages run inside the wait took the peer's time: it gets it back.
    const int64_t owed_ms = run_ns / 1000000;
    run_ns = 0;
    if (owed_ms <= 0) break;
    serviced_wait(uint32_t(std::min<int64_t>(owed_ms, kInfinite - 1)), wait_slice);
  }
  if (!done && !take_kept())  // a time-out; a late answer is skipped next time
    log_line("bus: the owner of window %u did not answer in time", to);
  if (done) {
    t_silent.erase(endpoint);
    if (result.outcome != Outcome::failed) t_answered.insert(endpoint);
  } else {
    t_silent.insert(endpoint);
  }
  t_awaited.pop_back();
  return result;
}

Result request(Hwnd to, bus::FrameKind kind, uint32_t id, uint64_t w, uint64_t l,
               std::span<const uint8_t> payload, uint32_t timeout_ms) {
  const Deadline deadline(timeout_ms);
  const uint32_t serial = g_serial.fetch_add(1);
  auto frame = bus::write_frame(kind, serial, to, id, w, l, payload);
  if (!frame) {
    log_line("bus: refused a message for window %u: %s", to,
             payload.size() > bus::kMaxFramePayload ? "payload over 1 MiB"
                                                    : "a value above 32 bits");
    return {Outcome::failed};
  }
  std::vector<std::vector<uint8_t>> frames;
  if (kind == bus::FrameKind::copy_data) {
    const std::vector<uint64_t> chain = chain_for(serial);
    frames.push_back(*bus::write_frame(bus::FrameKind::chain, serial, to, 0, 0, 0,
                                       bus::write_chain(chain)));
  }
  frames.push_back(std::move(*frame));
  return exchange(to, serial, frames, kind != bus::FrameKind::post, timeout_ms != 0, deadline);
}

void journal(Hwnd to, const char* what, std::vector<int64_t> values) {
  if (!is_headless()) return;
  JournalEntry e;
  e.kind = JournalKind::bus;
  e.owner = to;
  e.text = what;
  e.values = std::move(values);
  Journal::record(std::move(e));
}

}  // namespace

void bus_enter_handling(std::span<const uint64_t> chain) {
  t_handling.emplace_back(chain.begin(), chain.end());
}

void bus_leave_handling() {
  if (!t_handling.empty()) t_handling.pop_back();
}

bool same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool bus_post(Hwnd to, uint32_t id, uint64_t w, uint64_t l) {
  journal(to, "post", {int64_t(id), int64_t(w), int64_t(l)});
  return request(to, bus::FrameKind::post, id, w, l, {}, kQueryTimeoutMs).outcome ==
         Outcome::answered;
}

bool bus_is_window(Hwnd to) {
  return request(to, bus::FrameKind::is_window, 0, 0, 0, {}, kQueryTimeoutMs).outcome ==
         Outcome::answered;
}

std::optional<intptr_t> bus_send(Hwnd to, uint32_t id, uint64_t w, uint64_t l,
                                 std::span<const uint8_t> payload, uint32_t timeout_ms) {
  if (id != msg::copy_data) journal(to, "send", {int64_t(id), int64_t(w), int64_t(l)});
  Result r = request(to, bus::FrameKind::copy_data, id, w, l, payload, timeout_ms);
  if (r.outcome == Outcome::answered) return r.value;
  if (r.outcome == Outcome::no_window) log_line("bus: window %u is gone", to);
  return std::nullopt;
}

}  // namespace plat::detail
