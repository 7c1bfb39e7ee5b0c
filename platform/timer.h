// Window timers, run by the owner thread's loop pass by deadline.  A timer
// with a procedure calls it directly; one without sends its window the timer
// message (wparam: the timer's id).  Each due timer runs at most once a pass
// however late it is, and is re-armed from the moment it ran; a procedure is
// never entered again while its previous call runs (a loop pumped inside it
// skips the timer), and no timer runs while a modal box is up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/message_queue.h"

namespace plat {

using TimerProc = std::function<void(Hwnd, uint32_t)>;

// Starts or replaces (re-arming it from now) the window's timer `id`.  False
// for a window that does not exist or an interval of 0.
bool set_timer(Hwnd w, uint32_t id, uint32_t ms, TimerProc proc = {});
// False when the window has no such timer.  A timer killed while its
// procedure runs never runs again.
bool kill_timer(Hwnd w, uint32_t id);
// A resting timer still runs at any loop pass it is due, but does not shorten
// the loop's sleep until its thread handles anything else (a window message,
// an input event, another timer): a periodic tick with nothing to do then
// wakes nobody.  Resting timers run after the other timers due in the same
// pass, so what those did is seen at once, not a wake-up later.  Setting the
// timer again wakes it.  `wake_after_ms`: the rest also ends that long from
// now (something of the timer's own falls due then); by default it lasts
// until the thread handles something.  False without such timer.
bool set_timer_resting(Hwnd w, uint32_t id, bool resting, uint32_t wake_after_ms = UINT32_MAX);

// A timer with slack may run up to `slack_ms` after it is due: it still runs
// at the first pass at or after that time, but ends the loop's sleep only
// `slack_ms` later, so it runs in a wake-up something else brought (an
// animation's frame) whenever one comes in that time.  0 takes the slack
// away, as setting the timer again does.  False without such timer.
bool set_timer_slack(Hwnd w, uint32_t id, uint32_t slack_ms);

namespace detail {

// The loop pass's timer step for the calling thread's windows.
void run_due_timers();
// Milliseconds until the calling thread's next timer is due (0: one is due
// now); nullopt without timers.
std::optional<uint32_t> ms_until_next_timer();
// The window is going: its timers with it.
void kill_window_timers(Hwnd w);
// The calling thread handled something a resting timer must wake for.
void note_thread_activity();
// What the calling thread handles while one lives wakes no resting timer: a
// paint only shows what was drawn.
class QuietActivityScope {
 public:
  QuietActivityScope();
  ~QuietActivityScope();
  QuietActivityScope(const QuietActivityScope&) = delete;
  QuietActivityScope& operator=(const QuietActivityScope&) = delete;

 private:
  uint64_t mark_;
};
// While a modal box is up no timer runs (nested scopes count).
class ModalScope {
 public:
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
};
bool modal_box_up();
void reset_timers();

}  // namespace detail
}  // namespace plat
