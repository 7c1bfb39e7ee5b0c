// A clock that moves only when a test advances it (tests only).  While one
// exists every Clock call reads it; tick, counter and wall clock move together.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace plat {

class ManualClock {
 public:
  explicit ManualClock(uint32_t start_tick = 0, LocalTime start = LocalTime{});
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  void advance(uint32_t ms);
  void set_tick(uint32_t tick);  // moves the tick alone (wrap tests)

  uint32_t tick() const { return tick_.load(); }
  uint64_t elapsed_ms() const { return elapsed_ms_.load(); }
  int64_t unix_seconds() const;
  LocalTime local_time() const;

 private:
  // Read by any thread (journal entries, waits) while the test advances it.
  std::atomic<uint32_t> tick_;
  std::atomic<uint64_t> elapsed_ms_{0};
  int64_t start_unix_ms_;
  ManualClock* previous_;
};

}  // namespace plat
