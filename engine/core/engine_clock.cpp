/*
 * Counts milliseconds from a start point as the high-resolution counter's distance from it, and
 * keeps a second start point in ticks for when the counter falls back.
 */
#include "engine/core/engine_clock.h"

#include "platform/clock.h"

CEngineClock::CEngineClock() {
  frequency_ = plat::Clock::counter_frequency();
  if (frequency_ == 0) frequency_ = 1;
  Start(0);
}

void CEngineClock::Start(uint64_t ms) {
  start_count_ = plat::Clock::counter() - ms * frequency_ / 1000;
  tick_base_ = uint32_t(plat::Clock::tick_ms() - ms);
  current_count_ = start_count_;
  last_tick_ = tick_base_;
}

uint64_t CEngineClock::GetElapsedMs() {
  current_count_ = plat::Clock::counter();
  const uint64_t elapsed = (current_count_ - start_count_) * 1000 / frequency_;
  if (current_count_ >= start_count_ && elapsed >= last_elapsed_) {
    last_elapsed_ = elapsed;
    return elapsed;
  }
  // The counter went backwards: trust the wrap-safe tick count instead.
  last_tick_ = plat::Clock::tick_ms();
  // The unsigned 32-bit difference survives a tick wrap: base 0xFFFFFF00 and tick 0x100 give 512.
  last_elapsed_ = uint32_t(last_tick_ - tick_base_);
  return last_elapsed_;
}
