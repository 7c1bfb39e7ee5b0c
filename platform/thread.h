// Threads that end by returning and are joined with a deadline.  A thread is
// never killed: a join that runs out leaves it running, and whoever may still
// be touched by it must be shared with it (or outlive it).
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

class Thread {
 public:
  // Starts `body` on a new thread named `name` (for debuggers).  Null when the
  // thread could not be made.
  static std::unique_ptr<Thread> start(std::string name, std::function<uint32_t()> body);

  ~Thread();  // joins a thread that was neither joined nor detached
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  ThreadId id() const;
  std::optional<uint32_t> exit_code() const;  // set once the body returned
  // Waits up to `ms` (kInfinite: no bound) for the body to return; true once
  // the thread is joined.  On the UI thread a serviced wait, which a
  // terminate signal cuts short (serviced_wait.h).
  bool join_for(uint32_t ms);
  // Leaves a thread that did not end in time to finish on its own.
  void detach();

 private:
  struct State;
  explicit Thread(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace plat
