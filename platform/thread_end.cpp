#include "platform/thread_end.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "platform/deadline.h"
#include "platform/event.h"
#include "platform/log.h"

namespace plat::detail {

void join_told_thread(std::unique_ptr<Thread>& thread, const char* what) {
  if (!thread) return;
  // Unless a terminate signal cuts it short, this wait ends with the thread.
  if (!thread->join_for(kInfinite)) {
    // The signal did: the thread is finishing its last call.  Waited for
    // without the serviced wait, which the signal ends at once.
    const Deadline limit(kToldThreadEndMs);
    while (!thread->exit_code() && !limit.passed()) {
      const timespec step{0, 1000000};  // 1 ms
      nanosleep(&step, nullptr);
    }
    if (!thread->exit_code() || !thread->join_for(0)) {
      log_line("%s did not end within %u ms of being told to; the program ends now", what,
               kToldThreadEndMs);
      end_process_now(what);
    }
  }
  thread.reset();
}

void end_process_now(const char*) {
  std::fflush(nullptr);
  ::_exit(1);
}

}  // namespace plat::detail
