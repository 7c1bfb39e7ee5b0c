// The engine's millisecond clock: the high-resolution counter, falling back to
// the tick count should the counter ever run backwards.
#pragma once

#include <cstdint>

class CEngineClock {
 public:
  CEngineClock();
  virtual ~CEngineClock() = default;

  virtual uint64_t GetElapsedMs();
  virtual uint32_t Query() { return 0; }
  // The clock reads `ms` right after.
  void Start(uint64_t ms);

 private:
  uint64_t start_count_ = 0;
  uint64_t frequency_ = 1;
  uint64_t current_count_ = 0;
  uint64_t last_elapsed_ = 0;
  uint32_t tick_base_ = 0;
  uint32_t last_tick_ = 0;
};
