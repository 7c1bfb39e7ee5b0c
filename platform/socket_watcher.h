// One thread per connection that watches a socket and reports its events to
// a sink, in place of asynchronous socket notification to a hidden window.
#pragma once

#include <atomic>
#include <memory>

#include "platform/thread.h"

namespace plat {

// Called on the watcher's thread, one call at a time.
class SocketEvents {
 public:
  virtual ~SocketEvents() = default;
  virtual void on_readable() = 0;
  virtual void on_writable() = 0;          // once after each want_write()
  virtual void on_closed() = 0;            // once, after the last data was offered
  virtual void on_error(int error) = 0;    // once; the socket leaves the watch
  virtual void on_wake() = 0;              // after wake()
};

class SocketWatcher {
 public:
  // Starts the thread; `started()` tells whether it runs.  The watcher never
  // closes `fd`: its owner closes it after stop_and_join().
  SocketWatcher(int fd, SocketEvents& sink);
  ~SocketWatcher();  // stops and joins
  SocketWatcher(const SocketWatcher&) = delete;
  SocketWatcher& operator=(const SocketWatcher&) = delete;

  bool started() const { return thread_ != nullptr; }
  ThreadId thread_id() const { return thread_ ? thread_->id() : 0; }

  void want_write();
  void wake();
  // Ends the thread and waits for it; no sink call runs after it returns.
  void stop_and_join();

 private:
  uint32_t run();
  void signal();

  int fd_;
  int wake_fd_ = -1;
  SocketEvents& sink_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> want_write_{false};
  std::atomic<int> wakes_{0};
  std::unique_ptr<Thread> thread_;
};

}  // namespace plat
