/*
 * Runs a thread that polls a socket together with an eventfd and turns what poll reports into sink
 * calls. Callers on other threads first set an atomic (stop, write interest or a wake count) and
 * then write to the eventfd; this ends the poll, and the loop reads the atomics afresh. After an
 * error or a hang-up the socket leaves the poll set, but the thread goes on serving wakes.
 */
#include "platform/socket_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/event.h"

namespace plat {

SocketWatcher::SocketWatcher(int fd, SocketEvents& sink) : fd_(fd), sink_(sink) {
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) return;
  thread_ = Thread::start("socket", [this] { return run(); });
}

SocketWatcher::~SocketWatcher() {
  stop_and_join();
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void SocketWatcher::signal() {
  const uint64_t one = 1;
  ssize_t n;
  do {
    n = ::write(wake_fd_, &one, sizeof one);
  } while (n < 0 && errno == EINTR);
}

void SocketWatcher::want_write() {
  want_write_.store(true);
  signal();
}

void SocketWatcher::wake() {
  wakes_.fetch_add(1);
  signal();
}

void SocketWatcher::stop_and_join() {
  if (!thread_) return;
  stop_.store(true);
  signal();
  // The thread never waits on anything but poll, which the wake ends, and
  // the sink's short calls: it ends at once (it touches this object).
  if (thread_) thread_->join();
  thread_.reset();
}

uint32_t SocketWatcher::run() {
  bool watching = fd_ >= 0;
  while (!stop_.load()) {
    pollfd p[2] = {{wake_fd_, POLLIN, 0}, {fd_, 0, 0}};
    const bool write_armed = want_write_.load();
    // POLLOUT is asked for only while a write is wanted: a socket with room in its send buffer is
    // writable at once, so poll would return without pause.
    p[1].events = POLLIN | POLLRDHUP | (write_armed ? POLLOUT : 0);
    const int n = ::poll(p, watching ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (p[0].revents & POLLIN) {
      uint64_t count = 0;
      ssize_t r;
      do {
        r = ::read(wake_fd_, &count, sizeof count);
      } while (r < 0 && errno == EINTR);
    }
    if (stop_.load()) break;
    // The eventfd merges signals, so the count is kept apart: three wake() calls before this point
    // give three on_wake() calls.
    for (int w = wakes_.exchange(0); w > 0; --w) sink_.on_wake();
    if (!watching) continue;

    const short ev = p[1].revents;
    if (ev & (POLLERR | POLLNVAL)) {
      int err = 0;
      socklen_t len = sizeof err;
      if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) < 0 || err == 0)
        err = (ev & POLLNVAL) ? EBADF : EIO;
      // Whatever arrived before the error is still offered.
      if (ev & POLLIN) sink_.on_readable();
      sink_.on_error(err);
      watching = false;  // level-triggered: a dead socket would spin the poll
      continue;
    }
    // The request is cleared before the call, so a want_write() made inside on_writable() counts
    // for the next round.
    if ((ev & POLLOUT) && want_write_.exchange(false)) sink_.on_writable();
    if (ev & (POLLHUP | POLLRDHUP)) {
      sink_.on_readable();
      sink_.on_closed();
      watching = false;
      continue;
    }
    if (ev & POLLIN) sink_.on_readable();
  }
  return 0;
}

}  // namespace plat
