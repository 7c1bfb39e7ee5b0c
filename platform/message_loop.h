// One pass of a thread's message loop, and the dispatch of one message to
// its window.  Headless, nothing happens between passes: a test pumps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/message_queue.h"

namespace plat {

// Calls the window's procedure (nothing for thread messages or a window
// that is gone).
intptr_t dispatch_message(const Msg& m);

// One pass of the calling thread's loop, in this order: messages sent from
// other threads; the posted messages present when the pass began; the
// window-system's events; paint for the thread's windows with an update
// region; due timers.  False when the pass took the quit message (later
// posts stay queued); its code is then in last_quit_code().
bool pump();
// [ui] The program's loop: passes until the quit message, sleeping between
// them until the next timer is due or an event or message arrives.  Answers
// the quit code.
int run_message_loop();
// The loop of a thread other than the UI thread whose windows and thread
// messages it serves (the communication thread): passes until the quit
// message, sleeping between them until its next timer is due or a message
// arrives.  A thread message (no window) goes to `on_thread_message`;
// answers the quit code.
int run_thread_loop(const std::function<void(const Msg&)>& on_thread_message);
// Pumps until `done` answers true (checked before each pass) or max_passes
// passes ran or a quit came; answers `done`'s last answer.
bool run_until(const std::function<bool()>& done, int max_passes);
// The code of the last quit message a pass of this thread took.
std::optional<int> last_quit_code();

}  // namespace plat
