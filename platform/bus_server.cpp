// The bus thread: it accepts peers of this user on the process's endpoint,
// joins their packets into frames and delivers them.  Posts go to the target
// window's queue; sent messages (copy-data among them) wait for the window's
// owner thread, which answers on the same connection; pings and liveness
// questions are answered here.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/bus_internal.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "platform/sent_call.h"
#include "platform/serviced_wait.h"
#include "platform/thread.h"
#include "platform/window_system.h"

namespace plat::detail {
namespace {

constexpr size_t kMaxConnections = 256;

// Closed when the last holder lets go: the bus thread, or a sent message
// still waiting for its owner thread's answer.
struct PeerConnection {
  int fd;
  int pid = 0;  // the peer process, as the kernel names it
  bus::FrameAssembler assembler;
  // The chain frame just read, for the sent message of its serial next.
  uint32_t chain_serial = 0;
  std::vector<uint64_t> chain;
  explicit PeerConnection(int f) : fd(f) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) pid = cred.pid;
  }
  ~PeerConnection() { ::close(fd); }
};

struct Server {
  std::mutex mutex;
  int listen_fd = -1;
  int wake_fd = -1;
  std::unique_ptr<Thread> thread;
};

Server& server() {
  static Server* s = new Server;
  return *s;
}

// The connections the bus thread reads, counted by peer process, and its
// listening socket while it serves: whether a process's messages have all
// been read (bus_heard_all_from).  Accepting and counting go under the lock.
struct Peers {
  std::mutex mutex;
  int listen_fd = -1;
  std::map<int, int> open;  // pid: connections not read to their end
};

Peers& peers() {
  static Peers* p = new Peers;
  return *p;
}

// A sent message from another process, run by the target window's owner.
class BusSentCall : public SentCall {
 public:
  BusSentCall(std::shared_ptr<PeerConnection> conn, const bus::Frame& f,
              std::vector<uint64_t> chain)
      : conn_(std::move(conn)),
        chain_(std::move(chain)),
        serial_(f.serial),
        target_(f.target),
        message_(f.message),
        wparam_(f.wparam),
        lparam_(f.lparam),
        payload_(f.payload.begin(), f.payload.end()) {}

  void run() override {
    if (!is_window(target_)) return abandon();
    intptr_t result;
    bus_enter_handling(chain_);
    if (message_ == msg::copy_data) {
      // The record is copied here: its address is this process's own.
      CopyData data{lparam_, uint32_t(payload_.size()), payload_.data()};
      result = send_to_proc_from_other_process(target_, message_, wparam_,
                                               reinterpret_cast<uintptr_t>(&data), true);
    } else {
      result = send_to_proc_from_other_process(target_, message_, wparam_, lparam_, false);
    }
    bus_leave_handling();
    send_reply(conn_->fd, serial_, target_, true, result);
  }
  void abandon() override { send_reply(conn_->fd, serial_, target_, false, 0); }
  int sender_pid() const override { return conn_->pid; }
  std::span<const uint64_t> waits() const override { return chain_; }

 private:
  std::shared_ptr<PeerConnection> conn_;
  std::vector<uint64_t> chain_;
  uint32_t serial_, target_, message_, wparam_, lparam_;
  std::vector<uint8_t> payload_;
};

// False when the connection is to be closed.
bool deliver(const std::shared_ptr<PeerConnection>& conn, const bus::Frame& f) {
  // A chain belongs to the sent message that follows it, and to no other.
  std::vector<uint64_t> chain;
  if (f.kind == bus::FrameKind::copy_data && conn->chain_serial == f.serial) chain.swap(conn->chain);
  conn->chain.clear();
  conn->chain_serial = 0;
  switch (f.kind) {
    case bus::FrameKind::post:
      if (window_owner(f.target) == 0 ||
          !post_from_other_process(f.target, f.message, f.wparam, f.lparam))
        log_line("bus: a post for window %u, which is not here, was dropped", f.target);
      return true;
    case bus::FrameKind::copy_data: {
      const ThreadId owner = window_owner(f.target);
      if (owner == 0 ||
          !queue_sent_call(owner, std::make_shared<BusSentCall>(conn, f, std::move(chain))))
        send_reply(conn->fd, f.serial, f.target, false, 0);
      return true;
    }
    case bus::FrameKind::ping:
      send_reply(conn->fd, f.serial, f.target, true, 0);
      return true;
    case bus::FrameKind::is_window:
      send_reply(conn->fd, f.serial, f.target, window_owner(f.target) != 0, 0);
      return true;
    case bus::FrameKind::reply:
      log_line("bus: a reply came to the endpoint; dropped");
      return true;
    case bus::FrameKind::chain: {
      std::string error;
      auto waits = bus::read_chain(f.payload, &error);
      if (!waits) {
        log_line("bus: refused a chain: %s", error.c_str());
        return false;
      }
      conn->chain = std::move(*waits);
      conn->chain_serial = f.serial;
      return true;
    }
  }
  return true;
}

void accept_peers(int listen_fd, std::vector<std::shared_ptr<PeerConnection>>& conns) {
  for (;;) {
    std::lock_guard lock(peers().mutex);
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (!same_user(fd)) {
      log_line("bus: refused a peer of another user");
      ::close(fd);
    } else if (conns.size() >= kMaxConnections) {
      log_line("bus: too many peers; one refused");
      ::close(fd);
    } else {
      conns.push_back(std::make_shared<PeerConnection>(fd));
      ++peers().open[conns.back()->pid];
    }
  }
}

// Reads one packet (poll comes back for the next); false when the
// connection is to be closed.
bool read_packet(const std::shared_ptr<PeerConnection>& conn, std::vector<uint8_t>& buffer) {
  {
    const ssize_t n = ::recv(conn->fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0) return false;  // the peer closed
    if (size_t(n) > buffer.size()) {
      log_line("bus: refused a packet over %zu bytes", buffer.size());
      return false;
    }
    std::string error;
    switch (conn->assembler.add(std::span(buffer.data(), size_t(n)), &error)) {
      case bus::FrameAssembler::Step::more:
        break;
      case bus::FrameAssembler::Step::error:
        log_line("bus: refused a frame: %s", error.c_str());
        return false;
      case bus::FrameAssembler::Step::frame: {
        auto frame = bus::read_frame(conn->assembler.frame(), &error);
        if (!frame) {
          log_line("bus: refused a frame: %s", error.c_str());
          return false;
        }
        if (!deliver(conn, *frame)) return false;
        break;
      }
    }
  }
  return true;
}

// A connection read to its end, or the thread's own end.
void forget_peer(int pid) {
  std::lock_guard lock(peers().mutex);
  auto it = peers().open.find(pid);
  if (it != peers().open.end() && --it->second <= 0) peers().open.erase(it);
}

uint32_t serve_connections(int listen_fd, int wake_fd,
                           std::vector<std::shared_ptr<PeerConnection>>& conns);

uint32_t serve(int listen_fd, int wake_fd) {
  {
    std::lock_guard lock(peers().mutex);
    peers().listen_fd = listen_fd;
  }
  std::vector<std::shared_ptr<PeerConnection>> conns;
  const uint32_t code = serve_connections(listen_fd, wake_fd, conns);
  std::lock_guard lock(peers().mutex);
  peers().listen_fd = -1;
  peers().open.clear();
  return code;
}

uint32_t serve_connections(int listen_fd, int wake_fd,
                           std::vector<std::shared_ptr<PeerConnection>>& conns) {
  std::vector<uint8_t> buffer(bus::kPacketSize);
  std::vector<pollfd> fds;
  for (;;) {
    fds.assign({{wake_fd, POLLIN, 0}, {listen_fd, POLLIN, 0}});
    for (auto& c : conns) fds.push_back({c->fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      log_line("bus: poll failed: %s", std::strerror(errno));
      return 1;
    }
    if (fds[0].revents) return 0;
    // Connections first: the list grows below.
    size_t kept = 0;
    for (size_t i = 0; i < conns.size(); ++i) {
      const short ev = fds[i + 2].revents;
      bool keep = true;
      if (ev & POLLIN)
        keep = read_packet(conns[i], buffer);  // a closing peer's last packets come first
      else if (ev & (POLLHUP | POLLERR | POLLNVAL))
        keep = false;
      if (keep)
        conns[kept++] = std::move(conns[i]);
      else
        forget_peer(conns[i]->pid);
    }
    conns.resize(kept);
    if (fds[1].revents & POLLIN) accept_peers(listen_fd, conns);
  }
}

}  // namespace

bool send_frame_packets(int fd, std::span<const uint8_t> frame, const Deadline& deadline) {
  size_t done = 0;
  while (done < frame.size()) {
    const size_t piece = std::min(bus::kPacketSize, frame.size() - done);
    const ssize_t n = ::send(fd, frame.data() + done, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n == ssize_t(piece)) {
      done += piece;
      continue;
    }
    if (n >= 0) return false;  // a packet goes whole or not at all
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // A peer that does not read: on the UI thread a serviced wait, which a
    // terminate signal ends.
    bool room = false;
    serviced_wait(deadline.remaining_ms(), [&](uint32_t ms) {
      pollfd p{fd, POLLOUT, 0};
      return room = ::poll(&p, 1, int(std::min<uint32_t>(ms, 1u << 30))) > 0;
    });
    if (!room) return false;
  }
  return true;
}

void send_reply(int fd, uint32_t serial, uint32_t target, bool handled, intptr_t result) {
  auto bytes = bus::write_frame(bus::FrameKind::reply, serial, target, 0, handled ? 1 : 0,
                                uint32_t(result), {});
  if (bytes) ::send(fd, bytes->data(), bytes->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool start_bus_server(int listen_fd) {
  Server& s = server();
  std::lock_guard lock(s.mutex);
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    log_line("bus: no eventfd: %s", std::strerror(errno));
    return false;
  }
  s.thread = Thread::start("bus", [listen_fd, wake] { return serve(listen_fd, wake); });
  if (!s.thread) {
    ::close(wake);
    return false;
  }
  s.listen_fd = listen_fd;
  s.wake_fd = wake;
  return true;
}

void stop_bus_server() {
  Server& s = server();
  std::lock_guard lock(s.mutex);
  if (!s.thread) return;
  const uint64_t one = 1;
  while (::write(s.wake_fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
  // Woken, it ends at once: it waits on nothing but its poll, and what it
  // does between two polls never blocks.  So the join is a plain one, also
  // once the program is ending, and the thread never outlives the bus.
  s.thread.reset();
  ::close(s.listen_fd);
  ::close(s.wake_fd);
  s.listen_fd = -1;
  s.wake_fd = -1;
}

}  // namespace plat::detail

namespace plat {

bool bus_heard_all_from(int pid) {
  std::lock_guard lock(detail::peers().mutex);
  if (detail::peers().listen_fd < 0) return true;
  pollfd p{detail::peers().listen_fd, POLLIN, 0};
  if (::poll(&p, 1, 0) > 0) return false;  // a connection waits to be accepted
  return detail::peers().open.count(pid) == 0;
}

}  // namespace plat
