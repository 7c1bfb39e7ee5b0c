// Ending a thread that was told to end.  Whoever starts a thread makes it
// end by waking or cancelling what it waits on (a descriptor, an event, a
// library call that reads through our callbacks) and then joins it: no
// thread is left running into its owner's destruction or the process's
// static destruction.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/thread.h"

namespace plat::detail {

// How long, once the program is ending, a thread told to end may take to
// finish its last short call before the process ends without it.
constexpr uint32_t kToldThreadEndMs = 3000;

// Joins `thread` (null: nothing) and resets it.  A serviced wait on the UI
// thread; once a terminate signal cut that short, a plain wait of at most
// kToldThreadEndMs more.  A thread still running then cannot be joined nor
// left: the process ends at once (end_process_now).  `what` names the
// thread in the log.
void join_told_thread(std::unique_ptr<Thread>& thread, const char* what);

// Ends the process at once, without running the finalizers a thread that
// could not be joined may still use; the log line says why.
// Hook: the program's own end-now facility (status record and logs flushed
// first) takes this place once it exists.
[[noreturn]] void end_process_now(const char* why);

}  // namespace plat::detail
