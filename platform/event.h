// Manual- and auto-reset events with timed waits on one or several.  Waits for
// other threads run in real time, also under a ManualClock.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace plat {

enum class Reset { manual, automatic };

// Wait forever.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class Event {
 public:
  Event(Reset reset, bool initially_set);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();    // an automatic event frees one waiter and is reset by it
  void reset();
  bool wait_for(uint32_t ms);  // true when the event was set (and consumed if automatic)
  bool is_set() const;

  struct State;  // opaque; the waits in event.cpp reach it

 private:
  friend int wait_any(std::span<Event* const> events, uint32_t ms);
  friend struct EventWaits;
  std::unique_ptr<State> state_;
};

// Index of the first set event among `events` (only that one is consumed), or
// -1 when none was set within `ms`.  On the UI thread a serviced wait: the
// window system is serviced every 16 ms, no program message runs.
int wait_any(std::span<Event* const> events, uint32_t ms);

}  // namespace plat
