// Per-thread message queues and posting across threads.  A payload posted
// with a Dropper is freed by it when the message is never delivered (the
// target thread ended, or its window went away before dispatch).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/thread.h"

namespace plat {

using Hwnd = uint32_t;  // 0 = none

struct Msg {
  Hwnd hwnd = 0;
  uint32_t id = 0;
  uintptr_t wparam = 0;
  uintptr_t lparam = 0;
  uint32_t tick = 0;
  // Posted by another process, over the bus (set by the bus alone).
  bool from_other_process = false;
};

using Dropper = std::function<void(const Msg&)>;

// The calling thread gets its queue; posts to a thread fail until it did.
void ensure_queue();

// False when the target has no queue (the caller keeps the payload).
bool post_thread_message(ThreadId to, uint32_t id, uintptr_t w, uintptr_t l, Dropper drop = {});
// Posts to the thread that owns window `to`; false when there is no such window.
bool post_message(Hwnd to, uint32_t id, uintptr_t w, uintptr_t l, Dropper drop = {});

// Messages sent to a window of another thread wait for that thread's next
// get or peek (or loop pass), which runs them before any posted message; a
// send that timed out is still handled then, its answer dropped.  A window of
// another process (a handle of another block, bus.h) is reached over the bus;
// its values must fit in 32 bits.
// The window's answer; 0 when there is no such window or it never answered.
intptr_t send_message(Hwnd to, uint32_t id, uintptr_t w, uintptr_t l);
// nullopt when there is no such window or no answer came within `ms` (real
// time: the receiver is another thread or process).
std::optional<intptr_t> send_message_timeout(Hwnd to, uint32_t id, uintptr_t w, uintptr_t l,
                                             uint32_t ms);

// Blocks until a message arrives; false for the quit message.  Sent messages
// that arrive meanwhile are run.
bool get_message(Msg& out);
// Runs the sent messages waiting, then takes the next posted one if any.
bool peek_message(Msg& out);
// Waits up to `ms` (real time; 0xFFFFFFFF: no limit) until a posted or sent
// message waits for the calling thread; true when one does.  Runs nothing.
bool wait_message(uint32_t ms);
// How many messages wait in the calling thread's queue (a loop pass handles
// only those present when it began).
size_t queued_message_count();
// Called (under the queue's lock, from the posting thread) when a message is
// sent to the calling thread or posted to its empty queue (a post behind
// others wakes nobody: the owner does not sleep while its queue holds
// messages): a window system whose wait messages cannot wake by themselves
// installs one.  Null removes it.
void set_queue_waker(void (*waker)());
// Posts the quit message (wparam = code) to the calling thread.
void post_quit_message(int code);

// For the window module: which thread's queue a window's messages go to.
// Unbinding drops that window's queued messages through their droppers.
void bind_window_queue(Hwnd w, ThreadId owner);
namespace detail {
// Wakes the thread's wait for messages without giving it one.
void wake_thread(ThreadId owner);
}  // namespace detail
void unbind_window_queue(Hwnd w);
namespace detail {
// The bus's delivery of another process's post: queued like any post,
// marked as coming from that process.
bool post_from_other_process(Hwnd to, uint32_t id, uintptr_t w, uintptr_t l);
}  // namespace detail

}  // namespace plat
