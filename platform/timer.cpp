#include "platform/timer.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window_system.h"

namespace plat {
namespace {

struct Timer {
  ThreadId owner = 0;
  uint32_t interval = 0;
  uint32_t armed_at = 0;  // the tick it was set or last ran at
  TimerProc proc;
  bool running = false;
  bool resting = false;
  uint64_t rest_mark = 0;  // the owner's activity count when it began to rest
  uint32_t rest_began = 0;            // the tick the rest began at
  uint32_t rest_ms = UINT32_MAX;      // how long it lasts at most
  uint32_t slack = 0;                 // how late it may run to share a wake-up
};

using Key = std::pair<Hwnd, uint32_t>;

struct Timers {
  std::mutex mutex;
  std::map<Key, Timer> by_key;
};

Timers& timers() {
  static Timers* t = new Timers;  // outlives threads that end after main
  return *t;
}

thread_local int t_modal_depth = 0;
thread_local uint64_t t_activity = 0;  // messages and timers this thread handled

}  // namespace

bool set_timer(Hwnd w, uint32_t id, uint32_t ms, TimerProc proc) {
  detail::WindowState s;
  if (ms == 0 || !detail::window_state(w, s)) return false;
  {
    std::lock_guard<std::mutex> lock(timers().mutex);
    Timer& t = timers().by_key[Key{w, id}];
    t.owner = s.owner;
    t.interval = ms;
    t.armed_at = Clock::tick_ms();
    t.proc = std::move(proc);  // a running call keeps its own copy
    t.resting = false;
    t.slack = 0;
  }
  // The owner may sleep until its earlier deadlines: it looks again now.
  if (s.owner != current_thread_id()) detail::wake_thread(s.owner);
  return true;
}

bool set_timer_resting(Hwnd w, uint32_t id, bool resting, uint32_t wake_after_ms) {
  const uint32_t now = Clock::tick_ms();
  std::lock_guard<std::mutex> lock(timers().mutex);
  auto it = timers().by_key.find(Key{w, id});
  if (it == timers().by_key.end()) return false;
  it->second.resting = resting;
  it->second.rest_mark = t_activity;
  it->second.rest_began = now;
  it->second.rest_ms = wake_after_ms;
  return true;
}

bool set_timer_slack(Hwnd w, uint32_t id, uint32_t slack_ms) {
  std::lock_guard<std::mutex> lock(timers().mutex);
  auto it = timers().by_key.find(Key{w, id});
  if (it == timers().by_key.end()) return false;
  it->second.slack = slack_ms;
  return true;
}

bool kill_timer(Hwnd w, uint32_t id) {
  std::lock_guard<std::mutex> lock(timers().mutex);
  return timers().by_key.erase(Key{w, id}) != 0;
}

namespace detail {

void note_thread_activity() { ++t_activity; }

QuietActivityScope::QuietActivityScope() : mark_(t_activity) {}
QuietActivityScope::~QuietActivityScope() { t_activity = mark_; }

void run_due_timers() {
  if (t_modal_depth > 0) return;
  const ThreadId self = current_thread_id();
  std::vector<Key> due;
  {
    const uint32_t now = Clock::tick_ms();
    std::lock_guard<std::mutex> lock(timers().mutex);
    std::vector<Key> resting;
    for (auto& [key, t] : timers().by_key)
      if (t.owner == self && !t.running && uint32_t(now - t.armed_at) >= t.interval)
        (t.resting ? resting : due).push_back(key);
    due.insert(due.end(), resting.begin(), resting.end());
  }
  // Each runs once however late; one killed or re-set by an earlier one's
  // call is looked up again.
  for (const Key& key : due) {
    TimerProc proc;
    {
      const uint32_t now = Clock::tick_ms();
      std::lock_guard<std::mutex> lock(timers().mutex);
      auto it = timers().by_key.find(key);
      if (it == timers().by_key.end() || it->second.running ||
          uint32_t(now - it->second.armed_at) < it->second.interval)
        continue;
      it->second.running = true;
      it->second.armed_at = now;
      proc = it->second.proc;
    }
    ++t_activity;
    if (proc)
      proc(key.first, key.second);
    else
      send_to_proc(key.first, msg::timer, key.second, 0);
    std::lock_guard<std::mutex> lock(timers().mutex);
    auto it = timers().by_key.find(key);
    if (it != timers().by_key.end()) it->second.running = false;
  }
}

std::optional<uint32_t> ms_until_next_timer() {
  const ThreadId self = current_thread_id();
  const uint32_t now = Clock::tick_ms();
  std::optional<uint32_t> next;
  std::lock_guard<std::mutex> lock(timers().mutex);
  for (auto& [key, t] : timers().by_key) {
    if (t.owner != self || t.running) continue;
    uint32_t at_least = 0;  // a rest with an end: the timer is due when it ends
    if (t.resting) {
      if (t.rest_mark != t_activity) {
        t.resting = false;  // woken by what the thread handled since
      } else if (t.rest_ms == UINT32_MAX) {
        continue;
      } else {
        const uint32_t rested = now - t.rest_began;
        at_least = rested >= t.rest_ms ? 0 : t.rest_ms - rested;
      }
    }
    // The sleep ends for it once its slack past its due time is spent too.
    const uint64_t until = uint64_t(t.interval) + t.slack;
    const uint32_t elapsed = now - t.armed_at;
    const uint64_t due_in = elapsed >= until ? 0 : until - elapsed;
    const uint32_t left = std::max(at_least, uint32_t(std::min<uint64_t>(due_in, UINT32_MAX)));
    if (!next || left < *next) next = left;
  }
  return next;
}

void kill_window_timers(Hwnd w) {
  std::lock_guard<std::mutex> lock(timers().mutex);
  auto& m = timers().by_key;
  m.erase(m.lower_bound(Key{w, 0}), m.upper_bound(Key{w, UINT32_MAX}));
}

ModalScope::ModalScope() { ++t_modal_depth; }
ModalScope::~ModalScope() { --t_modal_depth; }
bool modal_box_up() { return t_modal_depth > 0; }

void reset_timers() {
  std::lock_guard<std::mutex> lock(timers().mutex);
  timers().by_key.clear();
}

}  // namespace detail
}  // namespace plat
