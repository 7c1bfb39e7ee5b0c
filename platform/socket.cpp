/*
 * Wraps non-blocking IPv4 TCP descriptors and c-ares name look-ups, with failures kept as a
 * per-thread errno value. A client resolves a name, creates a socket, connects it, then sends and
 * receives, waiting whenever a call reports would-block. Waits on a descriptor go through poll_one
 * and look-ups step c-ares themselves, but both sit inside a serviced wait so the UI thread stays
 * serviced. A Socket or listener owns its descriptor: moving empties the source, and destruction
 * closes what is still held.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <ares.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/deadline.h"
#include "platform/serviced_wait.h"

namespace plat {
namespace {

// Success does not reset it, so it is worth reading only after a call that reported failure.
thread_local int t_last_error = 0;

// A write to a socket the peer closed must give EPIPE, never end the process.
void ignore_sigpipe_once() {
  // The signal's handling is process-wide, and a static's initialiser runs once even if several
  // threads create their first sockets together. It also covers plain writes to a descriptor taken
  // from fd(), which send's MSG_NOSIGNAL does not reach.
  static const bool done = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

sockaddr_in make_addr(Ipv4 a, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(a.value);
  return sa;
}

// poll() for one descriptor, retried on EINTR until the time-out is used up;
// on the UI thread a serviced wait.
int poll_one(int fd, short events, uint32_t ms, short& revents) {
  int n = 0;
  revents = 0;
  detail::serviced_wait(ms, [&](uint32_t slice) {
    // Made once per slice, outside the retry loop, so repeated signals cannot stretch the slice:
    // each retry polls only for what remains.
    const Deadline deadline(slice);
    for (;;) {
      pollfd p{fd, events, 0};
      n = ::poll(&p, 1, int(deadline.remaining_ms()));
      if (n < 0 && errno == EINTR) continue;
      revents = p.revents;
      // A poll error ends the wait as readiness does; only a time-out asks for another slice.
      // Callers tell them apart by the sign of n.
      return n != 0;
    }
  });
  return n;
}

// The name servers asked in place of the system's (tests); "" for the system's.
std::mutex g_name_servers_mutex;
// Read under the mutex when a look-up sets up its channel; changing it does not affect look-ups
// already running.
std::string g_name_servers;

// What a look-up found, filled by c-ares's callback.
struct Lookup {
  // Set on failure too: done without a result means the look-up failed, and it is what stops the
  // loop in resolve_ipv4.
  bool done = false;
  std::optional<Ipv4> result;
};

// c-ares may call this from inside ares_getaddrinfo, ares_process_fd or ares_destroy, all on the
// resolving thread. Lookup therefore needs no lock, but must outlive the channel.
void on_lookup(void* arg, int status, int, ares_addrinfo* found) {
  auto* lookup = static_cast<Lookup*>(arg);
  lookup->done = true;
  if (status != ARES_SUCCESS || !found) return;
  for (const ares_addrinfo_node* node = found->nodes; node; node = node->ai_next) {
    if (node->ai_family != AF_INET) continue;
    lookup->result = Ipv4{ntohl(reinterpret_cast<const sockaddr_in*>(node->ai_addr)->sin_addr.s_addr)};
    break;
  }
  // The list belongs to the callback; the address was copied out above.
  ares_freeaddrinfo(found);
}

// One step of a look-up: waits up to `ms` for its sockets or its next
// retry and lets c-ares read, send and retry.
void lookup_step(ares_channel channel, uint32_t ms) {
  ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
  // The mask tells which array slots are in use and in which direction. Slots with neither bit
  // hold no valid socket and are skipped, so fds is packed and its indexes differ from those of
  // sockets.
  const int mask = ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM);
  pollfd fds[ARES_GETSOCK_MAXNUM];
  nfds_t n = 0;
  for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
    short events = 0;
    if (ARES_GETSOCK_READABLE(mask, i)) events |= POLLIN;
    if (ARES_GETSOCK_WRITABLE(mask, i)) events |= POLLOUT;
    if (events) fds[n++] = {sockets[i], events, 0};
  }
  timeval longest{time_t(ms / 1000), suseconds_t(ms % 1000) * 1000};
  timeval next{};
  // Gives the shorter of `longest` and the time to c-ares's next retry, so a lost query is
  // repeated on time even within a long step.
  const timeval* wait = ares_timeout(channel, &longest, &next);
  // Rounds up to whole milliseconds: 1200 µs gives (1200 + 999) / 1000 = 2. Rounding down would
  // turn the last fraction before a retry into a zero wait and spin.
  const int wait_ms = int(wait->tv_sec * 1000 + (wait->tv_usec + 999) / 1000);
  const int ready = ::poll(fds, n, wait_ms);
  if (ready < 0) return;  // EINTR: the caller looks again
  if (ready == 0) {
    ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);  // retries and time-outs
    return;
  }
  for (nfds_t i = 0; i < n; ++i) {
    const short got = fds[i].revents;
    if (!got) continue;
    // An error or hang-up is passed as readable so that c-ares reads, meets the failure and drops
    // the socket; ignored, it would make each poll return at once.
    ares_process_fd(channel, got & (POLLIN | POLLERR | POLLHUP) ? fds[i].fd : ARES_SOCKET_BAD,
                    got & POLLOUT ? fds[i].fd : ARES_SOCKET_BAD);
  }
}

}  // namespace

int last_socket_error() { return t_last_error; }
void set_last_socket_error(int err) { t_last_error = err; }

std::optional<Ipv4> resolve_ipv4(std::string_view host, uint32_t timeout_ms) {
  // inet_pton and c-ares need a terminated string, which a string_view does not promise.
  const std::string name(host);
  in_addr dotted{};
  if (inet_pton(AF_INET, name.c_str(), &dotted) == 1) return Ipv4{ntohl(dotted.s_addr)};
  if (name.empty()) {
    set_last_socket_error(EINVAL);
    return std::nullopt;
  }
  // The look-up runs on the calling thread (c-ares: the hosts file, then
  // the name servers), in steps the wait can end; whatever is still asked
  // when it ends is cancelled with the channel, so nothing runs on after.
  static const int library = ares_library_init(ARES_LIB_INIT_ALL);
  ares_channel channel = nullptr;
  if (library != ARES_SUCCESS || ares_init(&channel) != ARES_SUCCESS) {
    set_last_socket_error(EINVAL);
    return std::nullopt;
  }
  {
    std::lock_guard<std::mutex> lock(g_name_servers_mutex);
    if (!g_name_servers.empty()) ares_set_servers_ports_csv(channel, g_name_servers.c_str());
  }
  Lookup lookup;
  ares_addrinfo_hints hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  ares_getaddrinfo(channel, name.c_str(), nullptr, &hints, &on_lookup, &lookup);
  detail::serviced_wait(timeout_ms, [&](uint32_t slice) {
    // done is tested first because ares_getaddrinfo may already have answered, for instance from
    // the hosts file. Each step gets only what is left of the slice.
    for (const Deadline deadline(slice); !lookup.done;) {
      if (deadline.passed()) return false;
      lookup_step(channel, deadline.remaining_ms());
    }
    return true;
  });
  ares_destroy(channel);  // a look-up still under way ends here (its callback told)
  if (!lookup.result) set_last_socket_error(EINVAL);
  return lookup.result;
}

namespace detail {
void set_name_servers(std::string servers) {
  std::lock_guard<std::mutex> lock(g_name_servers_mutex);
  g_name_servers = std::move(servers);
}
}  // namespace detail

std::optional<Socket> Socket::tcp() {
  ignore_sigpipe_once();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    set_last_socket_error(errno);
    return std::nullopt;
  }
  const int one = 1;
  // Small writes go out at once instead of being held back to be merged with later ones. The
  // result is ignored, since failure costs only delay.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return Socket(fd);
}

// Takes the descriptor as already connected, so connected_seconds counts from the adoption, not
// from the original connect. A negative one gives an invalid socket.
Socket Socket::adopt(int fd) {
  ignore_sigpipe_once();
  Socket s(fd);
  if (fd >= 0) {
    const int flags = fcntl(fd, F_GETFL);
    // The descriptor may come in blocking mode, in which send and recv would wait instead of
    // reporting would-block.
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    s.connected_ = true;
    s.connected_tick_ = Clock::tick_ms();
  }
  return s;
}

Socket::~Socket() { close(); }

Socket::Socket(Socket&& other) noexcept
    : fd_(other.fd_), connected_tick_(other.connected_tick_), connected_(other.connected_) {
  other.fd_ = -1;
  other.connected_ = false;
}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor held so far, which would otherwise leak; the self-assignment test
    // keeps this from closing the one to be kept.
    close();
    fd_ = other.fd_;
    connected_tick_ = other.connected_tick_;
    connected_ = other.connected_;
    other.fd_ = -1;
    other.connected_ = false;
  }
  return *this;
}

bool Socket::connect(Ipv4 a, uint16_t port, uint32_t timeout_ms) {
  if (fd_ < 0) {
    set_last_socket_error(EBADF);
    return false;
  }
  const sockaddr_in sa = make_addr(a, port);
  int rc;
  do {
    rc = ::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  } while (rc < 0 && errno == EINTR);
  // EINPROGRESS is the normal answer of a non-blocking connect; a return of 0 means it finished at
  // once and needs no wait.
  if (rc < 0 && errno != EINPROGRESS) {
    set_last_socket_error(errno);
    return false;
  }
  if (rc < 0) {
    // A refused connect polls writable too: the outcome is in SO_ERROR.
    short revents = 0;
    // A poll error, or a wait cut short by a terminate signal, is reported as ETIMEDOUT too. The
    // descriptor stays open and owned.
    if (poll_one(fd_, POLLOUT, timeout_ms, revents) <= 0) {
      set_last_socket_error(ETIMEDOUT);
      return false;
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
    if (err != 0) {
      set_last_socket_error(err);
      return false;
    }
  }
  connected_ = true;
  connected_tick_ = Clock::tick_ms();
  return true;
}

IoResult Socket::send(std::span<const uint8_t> b) {
  for (;;) {
    const ssize_t n = ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL);
    // May be fewer bytes than were given when the send buffer is nearly full; the caller sends the
    // rest.
    if (n >= 0) return IoResult{IoResult::Kind::done, size_t(n), 0};
    if (errno == EINTR) continue;
    set_last_socket_error(errno);
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return IoResult{IoResult::Kind::would_block, 0, errno};
    return IoResult{IoResult::Kind::error, 0, errno};
  }
}

IoResult Socket::recv(std::span<uint8_t> b) {
  for (;;) {
    const ssize_t n = ::recv(fd_, b.data(), b.size(), 0);
    if (n > 0) return IoResult{IoResult::Kind::done, size_t(n), 0};
    // Zero bytes mean the peer ended its stream, except for an empty buffer, where zero is simply
    // all that was asked for.
    if (n == 0) return IoResult{b.empty() ? IoResult::Kind::done : IoResult::Kind::closed, 0, 0};
    if (errno == EINTR) continue;
    set_last_socket_error(errno);
    if (errno == EAGAIN || errno == EWOULDBLOCK)
      return IoResult{IoResult::Kind::would_block, 0, errno};
    return IoResult{IoResult::Kind::error, 0, errno};
  }
}

bool Socket::wait(Want want, uint32_t ms) {
  short revents = 0;
  return poll_one(fd_, want == Want::read ? POLLIN : POLLOUT, ms, revents) > 0;
}

int Socket::connected_seconds() const {
  if (fd_ < 0 || !connected_) return -1;
  tcp_info info{};
  socklen_t len = sizeof info;
  if (getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &len) < 0) return -1;
  // In CLOSE_WAIT the peer has ended its side but this one can still send, so it counts as
  // connected.
  if (info.tcpi_state != TCP_ESTABLISHED && info.tcpi_state != TCP_CLOSE_WAIT) return -1;
  // Whole seconds, rounded down: 2999 ms gives 2.
  return int(ticks_since(connected_tick_, Clock::tick_ms()) / 1000);
}

// After this the destructor closes nothing; the caller must close the descriptor or hand it to
// adopt.
int Socket::release() {
  const int fd = fd_;
  fd_ = -1;
  connected_ = false;
  return fd;
}

void Socket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connected_ = false;
}

std::optional<LoopbackListener> LoopbackListener::open(int backlog) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  // Port 0 lets the system choose a free one; getsockname below writes the choice back into sa,
  // where port_ is read from.
  sockaddr_in sa = make_addr(Ipv4{0x7F000001}, 0);
  socklen_t len = sizeof sa;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 || ::listen(fd, backlog) < 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) < 0) {
    ::close(fd);
    return std::nullopt;
  }
  LoopbackListener l;
  l.fd_ = fd;
  l.port_ = ntohs(sa.sin_port);
  return l;
}

LoopbackListener::LoopbackListener(LoopbackListener&& o) noexcept : fd_(o.fd_), port_(o.port_) {
  o.fd_ = -1;
}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    port_ = o.port_;
    o.fd_ = -1;
  }
  return *this;
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) ::close(fd_);
}

Socket LoopbackListener::accept(uint32_t ms) {
  short revents = 0;
  // The first test keeps a default-made or moved-from listener from polling a descriptor it does
  // not have.
  if (fd_ < 0 || poll_one(fd_, POLLIN, ms, revents) <= 0) return Socket();
  // On Linux an accepted socket does not inherit the listener's non-blocking flag, so it is asked
  // for here. The listener is non-blocking itself, so a connection that vanished after the poll
  // gives an error, not a hang.
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return Socket();
  return Socket::adopt(fd);
}

}  // namespace plat
