// Internal to the platform layer: a message sent to a window of another
// thread (or from another process) waits in the owner thread's queue until
// the owner's next get, peek or loop pass runs it, before any posted message.
// A thread waiting for another process's answer runs only the calls of the
// process it waits for and those sent on behalf of its wait (bus_client.cpp);
// the others keep their place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/message_queue.h"

namespace plat::detail {

struct SentCall {
  virtual ~SentCall() = default;
  // On the owner thread: call the window's procedure and hand back its answer.
  virtual void run() = 0;
  // The owner thread ended first; the sender learns the message was not handled.
  virtual void abandon() = 0;
  // The process that sent it: another process's id on the bus, 0 for a
  // thread of this one.
  virtual int sender_pid() const { return 0; }
  // The waits, of any process, it was sent on behalf of (bus.h's chain, its
  // own last); none for a thread of this process.
  virtual std::span<const uint64_t> waits() const { return {}; }
};

// False when `owner` has no queue (the call is not kept).
bool queue_sent_call(ThreadId owner, std::shared_ptr<SentCall> call);
// The thread a local window's messages go to; 0 for no local window.
ThreadId window_owner(Hwnd w);
// Step 1 of a loop pass: the sent messages waiting for the calling thread.
void run_sent_calls();
// Runs, in their order, only the calls waiting for the calling thread that
// `now` picks (asked under the queue's lock: it only reads the call); the
// others stay queued, in order, for the next loop pass.
void run_sent_calls_if(const std::function<bool(const SentCall&)>& now);

}  // namespace plat::detail
