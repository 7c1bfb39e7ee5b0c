// Internal to the platform layer: a message sent to a window of another
// thread (or from another process) waits in the owner thread's queue until
// the owner's next get, peek or loop pass runs it, before any posted message.
#pragma once

#include <memory>

#include "platform/message_queue.h"

namespace plat::detail {

struct SentCall {
  virtual ~SentCall() = default;
  // On the owner thread: call the window's procedure and hand back its answer.
  virtual void run() = 0;
  // The owner thread ended first; the sender learns the message was not handled.
  virtual void abandon() = 0;
};

// False when `owner` has no queue (the call is not kept).
bool queue_sent_call(ThreadId owner, std::shared_ptr<SentCall> call);
// The thread a local window's messages go to; 0 for no local window.
ThreadId window_owner(Hwnd w);
// Step 1 of a loop pass: the sent messages waiting for the calling thread.
void run_sent_calls();

}  // namespace plat::detail
