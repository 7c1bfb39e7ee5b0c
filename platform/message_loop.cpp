#include "platform/message_loop.h"

#include <deque>
#include <mutex>

#include "platform/cursor_backend.h"
#include "platform/init.h"
#include "platform/input_events.h"
#include "platform/layer_reset.h"
#include "platform/messages.h"
#include "platform/midi_stream.h"
#include "platform/sent_call.h"
#include "platform/window.h"
#include "platform/window_system.h"

namespace plat {
namespace {

thread_local std::optional<int> t_quit_code;

// Headless window-system events, delivered by the pass of the window's owner.
struct Injected {
  Hwnd hwnd;
  uint32_t id;
  uintptr_t wparam, lparam;
};
std::mutex g_injected_mutex;
std::deque<Injected> g_injected;

// Step 2: only what was queued when the pass began, so a handler that posts
// again does not keep the pass going.
bool run_posted_messages() {
  for (size_t n = queued_message_count(); n > 0; --n) {
    Msg m;
    if (!peek_message(m)) break;
    if (m.id == msg::quit) {
      t_quit_code = int(intptr_t(m.wparam));
      return false;
    }
    dispatch_message(m);
  }
  return true;
}

// Step 3.
void run_window_system_events() {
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
  detail::window_system().poll_events();
  if (on_ui_thread()) detail::step_cursor_animation();
}

// Step 4: a window whose handler did not open a paint scope is validated, as
// the system's default handling does, so it is not painted on every pass.
void run_paints() {
  for (Hwnd w : detail::windows_to_paint(current_thread_id())) {
    std::vector<Rect> before = update_region(w);
    detail::send_to_proc(w, msg::paint, 0, 0);
    detail::validate_if_unchanged(w, before);
  }
}

}  // namespace

intptr_t dispatch_message(const Msg& m) {
  if (m.hwnd == 0) return 0;
  return detail::send_to_proc(m.hwnd, m.id, m.wparam, m.lparam);
}

bool pump() {
  // Step 1: messages sent from other threads and processes.
  detail::run_sent_calls();
  if (!run_posted_messages()) return false;
  run_window_system_events();
  run_paints();
  // The headless MIDI streams this thread opened: due events and callbacks.
  service_midi_streams();
  // Step 5, due timers, joins with them.
  return true;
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
  std::lock_guard<std::mutex> lock(g_injected_mutex);
  g_injected.clear();
}
}  // namespace detail

}  // namespace plat
