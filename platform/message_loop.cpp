#include "platform/message_loop.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/cursor_backend.h"
#include "platform/init.h"
#include "platform/input_events.h"
#include "platform/layer_reset.h"
#include "platform/messages.h"
#include "platform/midi_stream.h"
#include "platform/sent_call.h"
#include "platform/terminate_signal.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "platform/window_system.h"

namespace plat {
namespace {

thread_local std::optional<int> t_quit_code;
// The handler of thread messages of a thread in run_thread_loop.
thread_local const std::function<void(const Msg&)>* t_thread_messages = nullptr;

// Headless window-system events, delivered by the pass of the window's owner.
struct Injected {
  Hwnd hwnd;
  uint32_t id;
  uintptr_t wparam, lparam;
};
std::mutex g_injected_mutex;
std::deque<Injected> g_injected;

// Step 1: messages sent from other threads and processes.
bool run_sent_calls() {
  detail::run_sent_calls();
  return true;
}

// Step 2: only what was queued when the pass began, so a handler that posts
// again does not keep the pass going.  Under a modal box posts wait.
bool run_posted_messages() {
  if (detail::modal_box_up()) return true;
  for (size_t n = queued_message_count(); n > 0; --n) {
    Msg m;
    if (!peek_message(m)) break;
    if (m.id == msg::quit) {
      t_quit_code = int(intptr_t(m.wparam));
      return false;
    }
    if (m.hwnd == 0 && t_thread_messages)
      (*t_thread_messages)(m);
    else
      dispatch_message(m);
  }
  return true;
}

// A terminate or interrupt signal noted by the program's handler: the main
// window's close, marked as coming from a signal; without a main window the
// loop ends with 0.
bool run_terminate_signal() {
  if (!on_ui_thread() || !detail::take_terminate_signal()) return true;
  if (const Hwnd main = main_window()) {
    detail::send_to_proc(main, msg::close, kCloseOnSignal, 0);
    return true;
  }
  t_quit_code = 0;
  return false;
}

// Step 3.
bool run_window_system_events() {
  std::deque<Injected> mine;
  {
    std::lock_guard<std::mutex> lock(g_injected_mutex);
    const ThreadId self = current_thread_id();
    for (auto it = g_injected.begin(); it != g_injected.end();) {
      detail::WindowState s;
      if (!detail::window_state(it->hwnd, s)) {
        it = g_injected.erase(it);
      } else if (s.owner == self) {
        mine.push_back(*it);
        it = g_injected.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const Injected& e : mine) detail::send_to_proc(e.hwnd, e.id, e.wparam, e.lparam);
  detail::run_injected_input(current_thread_id());
  // The window system's events are the UI thread's alone.
  if (on_ui_thread()) {
    detail::window_system().poll_events();
    detail::step_cursor_animation();
  }
  return true;
}

// Step 4: a window whose handler did not open a paint scope is validated, as
// the system's default handling does, so it is not painted on every pass.
// A paint shows what was drawn and changes nothing: it wakes no resting
// timer (the engine's tick, which drew it, rests on).
bool run_paints() {
  const detail::QuietActivityScope quiet;
  for (Hwnd w : detail::windows_to_paint(current_thread_id())) {
    std::vector<Rect> before = update_region(w);
    detail::send_to_proc(w, msg::paint, 0, 0);
    detail::validate_if_unchanged(w, before);
  }
  return true;
}

// The headless MIDI streams this thread opened: due events and callbacks.
bool run_midi_streams() {
  service_midi_streams();
  return true;
}

// Step 5.
bool run_timers() {
  detail::run_due_timers();
  return true;
}

// The steps of one pass, in order; a step answering false ends the pass
// (the quit message was taken).
using Step = bool (*)();
constexpr Step kPassSteps[] = {
    run_sent_calls,            // 1
    run_terminate_signal,
    run_posted_messages,       // 2
    run_window_system_events,  // 3
    run_paints,                // 4
    run_midi_streams,
    run_timers,                // 5
};

// The longest the loop sleeps with nothing due: animated cursors step in
// sixtieths of a second, and headless MIDI streams and a clock that a test
// moves by hand are looked at as often.
constexpr uint32_t kShortWaitMs = 16;
// On a display with no animated cursor in force: a post, a sent call, an
// event or a timer set from another thread wakes the loop as soon as it comes.
constexpr uint32_t kLongestWaitMs = 1000;

uint32_t longest_wait() {
  return is_headless() || detail::cursor_animating() ? kShortWaitMs : kLongestWaitMs;
}

}  // namespace

intptr_t dispatch_message(const Msg& m) {
  if (m.hwnd == 0) return 0;
  if (m.from_other_process)
    return detail::send_to_proc_from_other_process(m.hwnd, m.id, m.wparam, m.lparam, false);
  return detail::send_to_proc(m.hwnd, m.id, m.wparam, m.lparam);
}

bool pump() {
  for (Step step : kPassSteps)
    if (!step()) return false;
  return true;
}

int run_message_loop() {
  ensure_queue();
  while (pump()) {
    // What the pass's timers drew (the engine's tick: an animation's frame)
    // is shown before the loop sleeps, in the wake-up that drew it, not
    // after the sleep, a frame late.
    run_paints();
    // Nothing waits in the queue: sleep until the next timer is due or
    // something arrives (a post wakes the window system's wait).
    if (queued_message_count() > 0) continue;
    uint32_t wait = longest_wait();
    if (auto next = detail::ms_until_next_timer()) wait = std::min(wait, *next);
    if (wait == 0) continue;
    // Only the UI thread may wait on the window system's events.
    if (on_ui_thread())
      detail::window_system().wait_events(wait);
    else
      wait_message(wait);
  }
  return last_quit_code().value_or(0);
}

int run_thread_loop(const std::function<void(const Msg&)>& on_thread_message) {
  ensure_queue();
  t_thread_messages = &on_thread_message;
  while (pump()) {
    if (queued_message_count() > 0) continue;
    uint32_t wait = is_headless() ? kShortWaitMs : kLongestWaitMs;
    if (auto next = detail::ms_until_next_timer()) wait = std::min(wait, *next);
    if (wait > 0) wait_message(wait);
  }
  t_thread_messages = nullptr;
  return last_quit_code().value_or(0);
}

bool run_until(const std::function<bool()>& done, int max_passes) {
  for (int i = 0; i < max_passes; ++i) {
    if (done()) return true;
    if (!pump()) break;
  }
  return done();
}

std::optional<int> last_quit_code() { return t_quit_code; }

void inject_close(Hwnd w) {
  std::lock_guard<std::mutex> lock(g_injected_mutex);
  g_injected.push_back(Injected{w, msg::close, 0, 0});
}

namespace detail {
void reset_loop() {
  t_quit_code.reset();
  std::lock_guard<std::mutex> lock(g_injected_mutex);
  g_injected.clear();
}
}  // namespace detail

}  // namespace plat
