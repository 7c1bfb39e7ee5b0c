/*
 * Notes SIGTERM and SIGINT in a handler and lets ordinary code read the notes later. The handler
 * keeps the time of the first signal, raises a pending count and writes to the wake descriptor if
 * one is set. Taking the signal clears the count but not the time, so the program stays in its
 * ending state, with a shrinking grace period, until the reset.
 */
#include "platform/terminate_signal.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/event.h"

namespace plat {

namespace {

// Only lock-free atomics may be touched from a signal handler.
std::atomic<int> g_pending{0};
// When the first signal came (monotonic milliseconds, never 0 once set).
std::atomic<int64_t> g_since_ms{0};
std::atomic<int> g_wake_fd{-1};
std::atomic<bool> g_installed{false};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);

// clock_gettime is safe in a signal handler.
int64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The added 1 keeps the result above 0, which stands for no signal yet; it cancels out when two
  // times are subtracted.
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000 + 1;
}

extern "C" void NoteTerminateSignal(int) {
  const int saved_errno = errno;
  int64_t none = 0;
  // Succeeds only from 0, so a second signal does not restart the grace period.
  g_since_ms.compare_exchange_strong(none, monotonic_ms(), std::memory_order_relaxed);
  g_pending.fetch_add(1, std::memory_order_relaxed);
  if (const int fd = g_wake_fd.load(std::memory_order_relaxed); fd >= 0) {
    const uint64_t one = 1;
    ssize_t written = ::write(fd, &one, sizeof one);
    (void)written;
  }
  errno = saved_errno;
}

}  // namespace

void install_terminate_signals() {
  struct sigaction action {};
  action.sa_handler = NoteTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a blocking call goes on; the loop looks within 16 ms
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  g_installed = true;
}

namespace detail {

TerminateSignalsBlocked::TerminateSignalsBlocked() {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  pthread_sigmask(SIG_BLOCK, &blocked, &before_);
}

TerminateSignalsBlocked::~TerminateSignalsBlocked() {
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

bool take_terminate_signal() {
  if (g_pending.load(std::memory_order_relaxed) == 0) return false;
  g_pending.store(0, std::memory_order_relaxed);
  return true;
}

bool terminating() { return g_since_ms.load(std::memory_order_relaxed) != 0; }

uint32_t terminate_grace_left_ms() {
  const int64_t since = g_since_ms.load(std::memory_order_relaxed);
  if (since == 0) return kInfinite;
  // With the first signal at 5000 and a call at 5100, 300 ms are left; from 5400 on the answer is
  // 0.
  const int64_t left = since + kTerminateGraceMs - monotonic_ms();
  return left > 0 ? uint32_t(left) : 0;
}

void set_terminate_wake_fd(int fd) { g_wake_fd.store(fd); }

void reset_terminate_signals() {
  if (g_installed.exchange(false)) {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }
  // Cleared last: with the default actions back, a new signal no longer reaches the handler to set
  // these again.
  g_pending = 0;
  g_since_ms = 0;
}

}  // namespace detail

bool ending() { return detail::terminating(); }

}  // namespace plat
