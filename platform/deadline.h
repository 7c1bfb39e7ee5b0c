// A deadline in real time for waits on other threads and processes, which
// stay real under a ManualClock (a test's peer does not follow the test's
// clock).  Nothing else reads the time: program time comes from Clock.
#pragma once

#include <cstdint>

namespace plat {

class Deadline {
 public:
  explicit Deadline(uint32_t ms);  // from now
  uint32_t remaining_ms() const;   // 0 once passed
  bool passed() const { return remaining_ms() == 0; }

 private:
  int64_t end_ns_;
};

}  // namespace plat
