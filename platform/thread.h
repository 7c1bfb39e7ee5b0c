// Threads that end by returning and are joined.  A thread is never killed
// and never left running into the program's end: its owner makes it finish
// (posts its quit, closes or cancels what it waits on) and joins it
// (join); a thread that does not end within kEndJoinMs of that join ends
// the process at once (end_now.h) rather than run on under the program's
// finalizers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace plat {

// Our own small thread identity (the system's thread ids were 32-bit words).
// 0 is never a thread.
using ThreadId = uint32_t;

// The calling thread's id; given on first use.
ThreadId current_thread_id();

using RecursiveLock = std::recursive_mutex;

// How long a join waits for a thread its owner is making finish before the
// process ends at once: the thread's own time (real time less the time it
// waited for a CPU, so a loaded machine does not end a slow thread).
inline constexpr uint32_t kEndJoinMs = 10000;

class Thread {
 public:
  // Starts `body` on a new thread named `name` (for debuggers and the log).
  // Null when the thread could not be made.
  static std::unique_ptr<Thread> start(std::string name, std::function<uint32_t()> body);

  ~Thread();  // a thread neither joined nor detached is joined (join)
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  ThreadId id() const;
  std::optional<uint32_t> exit_code() const;  // set once the body returned
  // The join at an end: the owner has told the thread to finish.  Waits for
  // the body to return (on the UI thread a serviced wait, which a terminate
  // signal does not cut short: the thread is being made to finish); when it
  // has not returned within kEndJoinMs, logs the thread's name and ends the
  // process at once (end_process_now with kEndNowExitCode).  Returns only
  // with the thread joined.  Called on the thread itself, it leaves the
  // thread to return on its own (its state is shared with it).
  void join();
  // Waits up to `ms` (kInfinite: no bound) for the body to return; true once
  // the thread is joined.  For a look (0) or a bounded wait after which the
  // caller still joins: the wait is serviced on the UI thread like join's.
  bool join_for(uint32_t ms);
  // Leaves the thread to finish on its own.  Only for a thread that touches
  // nothing but what it shares with this object (never its owner's memory
  // or what static destruction removes) and never runs at the program's end.
  void detach();

 private:
  struct State;
  explicit Thread(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

namespace detail {
// [tests] The join's bound in place of kEndJoinMs (0: kEndJoinMs again).
void set_end_join_ms(uint32_t ms);
}  // namespace detail

}  // namespace plat
