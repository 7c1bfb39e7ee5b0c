// Per-thread message queues and posting across threads.  A payload posted
// with a Dropper is freed by it when the message is never delivered (the
// target thread ended, or its window went away before dispatch).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/thread.h"

namespace plat {

using Hwnd = uint32_t;  // 0 = none

struct Msg {
  Hwnd hwnd = 0;
  uint32_t id = 0;
  uintptr_t wparam = 0;
  uintptr_t lparam = 0;
  uint32_t tick = 0;
};

using Dropper = std::function<void(const Msg&)>;

// The calling thread gets its queue; posts to a thread fail until it did.
void ensure_queue();

// False when the target has no queue (the caller keeps the payload).
bool post_thread_message(ThreadId to, uint32_t id, uintptr_t w, uintptr_t l, Dropper drop = {});
// Posts to the thread that owns window `to`; false when there is no such window.
bool post_message(Hwnd to, uint32_t id, uintptr_t w, uintptr_t l, Dropper drop = {});

// Blocks until a message arrives; false for the quit message.
bool get_message(Msg& out);
// Takes the next message if there is one.
bool peek_message(Msg& out);
// How many messages wait in the calling thread's queue (a loop pass handles
// only those present when it began).
size_t queued_message_count();
// Waits up to `ms` (real time) for a message in the calling thread's queue;
// true when one is there.  Takes nothing.
bool wait_for_message(uint32_t ms);
// Called (under the queue's lock, from the posting thread) whenever a
// message is queued for the calling thread: a window system whose wait
// messages cannot wake by themselves installs one.  Null removes it.
void set_queue_waker(void (*waker)());
// Posts the quit message (wparam = code) to the calling thread.
void post_quit_message(int code);

// For the window module: which thread's queue a window's messages go to.
// Unbinding drops that window's queued messages through their droppers.
void bind_window_queue(Hwnd w, ThreadId owner);
void unbind_window_queue(Hwnd w);

}  // namespace plat
