// Ending the process at once.  A program ends by returning from main after
// every thread it started has been told to finish and joined
// (Thread::join).  When a join cannot finish within its bound, the process
// does not go on into main's return and the finalizers under a live
// thread: it ends here, with _exit, once the work registered as end hooks
// (telling the hall the client ends) has run and the output is flushed.
#pragma once

#include <cstdint>
#include <functional>

namespace plat {

// The exit code of a process ended at once because a thread would not end.
inline constexpr int kEndNowExitCode = 70;

using EndHook = std::function<void()>;

// [any thread] Registers work that must be done before the process ends,
// also when it ends at once; an id for remove_end_hook.  The hooks run
// newest first, each at most once, on the thread that ends the process, and
// must not wait for another thread.
uint32_t add_end_hook(EndHook hook);
void remove_end_hook(uint32_t id);

// [any thread] Runs the end hooks, flushes standard output and error and
// ends the process with `code` (no destructor or finalizer runs).  A second
// caller waits for the first.
[[noreturn]] void end_process_now(int code);

namespace detail {
// Every hook forgotten (plat::shutdown).
void reset_end_hooks();
}  // namespace detail

}  // namespace plat
