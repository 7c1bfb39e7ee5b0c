#include "platform/event.h"

#include <algorithm>
#include <condition_variable>  // brings the steady clock; <chrono> itself does not build with a GBK execution charset
#include <mutex>
#include <vector>

#include "platform/serviced_wait.h"

namespace plat {
namespace {

// One lock for every event: a wait on several events then needs no lock
// ordering, and setting an event is a short critical section.
std::mutex& events_mutex() {
  static std::mutex m;
  return m;
}

struct Waiter {
  std::condition_variable cv;
};

// The thread's waiter: a thread waits on one wait at a time.  Shared, so
// that a setter may still wake it after the lock is let go, when the wait
// may have ended (a late wake of a later wait is a spurious one, which the
// wait loop takes).
const std::shared_ptr<Waiter>& thread_waiter() {
  thread_local const std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();
  return waiter;
}

}  // namespace

struct Event::State {
  Reset reset;
  bool set;
  std::vector<std::shared_ptr<Waiter>> waiters;
};

Event::Event(Reset reset, bool initially_set)
    : state_(new State{reset, initially_set, {}}) {}

Event::~Event() = default;

void Event::set() {
  // The waiters are woken after the lock is let go: woken under it, a
  // waiter that runs at once (one core) would only block on the lock again.
  constexpr size_t kFew = 4;
  std::shared_ptr<Waiter> few[kFew];
  std::vector<std::shared_ptr<Waiter>> more;
  size_t count = 0;
  {
    std::lock_guard<std::mutex> lock(events_mutex());
    state_->set = true;
    count = state_->waiters.size();
    if (count <= kFew)
      std::copy(state_->waiters.begin(), state_->waiters.end(), few);
    else
      more = state_->waiters;
  }
  if (count <= kFew) {
    for (size_t i = 0; i < count; ++i) few[i]->cv.notify_all();
  } else {
    for (auto& w : more) w->cv.notify_all();
  }
}

void Event::reset() {
  std::lock_guard<std::mutex> lock(events_mutex());
  state_->set = false;
}

bool Event::is_set() const {
  std::lock_guard<std::mutex> lock(events_mutex());
  return state_->set;
}

bool Event::wait_for(uint32_t ms) {
  Event* one[] = {this};
  return wait_any(one, ms) == 0;
}

struct EventWaits {
  static int wait_any_once(std::span<Event* const> events, uint32_t ms);
};

int EventWaits::wait_any_once(std::span<Event* const> events, uint32_t ms) {
  std::unique_lock<std::mutex> lock(events_mutex());
  auto take = [&]() -> int {
    for (size_t i = 0; i < events.size(); ++i) {
      Event::State& s = *events[i]->state_;
      if (!s.set) continue;
      if (s.reset == Reset::automatic) s.set = false;
      return int(i);
    }
    return -1;
  };
  int got = take();
  if (got >= 0 || ms == 0) return got;

  const std::shared_ptr<Waiter>& waiter = thread_waiter();
  for (Event* e : events) e->state_->waiters.push_back(waiter);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while ((got = take()) < 0) {
    if (ms == kInfinite) {
      waiter->cv.wait(lock);
    } else if (waiter->cv.wait_until(lock, deadline) == std::cv_status::timeout) {
      got = take();
      break;
    }
  }
  for (Event* e : events) {
    auto& ws = e->state_->waiters;
    ws.erase(std::find(ws.begin(), ws.end(), waiter));
  }
  return got;
}

// On the UI thread a serviced wait (serviced_wait.h).
int wait_any(std::span<Event* const> events, uint32_t ms) {
  int got = -1;
  detail::serviced_wait(ms, [&](uint32_t slice) {
    got = EventWaits::wait_any_once(events, slice);
    return got >= 0;
  });
  return got;
}

}  // namespace plat
