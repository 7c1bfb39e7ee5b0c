#include "platform/terminate_signal.h"

#include <atomic>
#include <csignal>

namespace plat {

namespace {

// Only a lock-free atomic may be touched from a signal handler.
std::atomic<int> g_pending{0};
std::atomic<bool> g_installed{false};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void NoteTerminateSignal(int) { g_pending.fetch_add(1, std::memory_order_relaxed); }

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

bool take_terminate_signal() {
  if (g_pending.load(std::memory_order_relaxed) == 0) return false;
  g_pending.store(0, std::memory_order_relaxed);
  return true;
}

void reset_terminate_signals() {
  if (g_installed.exchange(false)) {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }
  g_pending = 0;
}

}  // namespace detail

}  // namespace plat
