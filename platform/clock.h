// The one source of time in the program.  Nothing outside this header reads a
// system clock: production reads the system, tests install a ManualClock.
#pragma once

#include <cstdint>

namespace plat {

struct LocalTime {
  int year = 2000;    // e.g. 2026
  int month = 1;      // 1..12
  int day = 1;        // 1..31
  int hour = 0;       // 0..23
  int minute = 0;     // 0..59
  int second = 0;     // 0..59
  int millisecond = 0;
  int day_of_week = 6;  // 0 = Sunday
};

struct Clock {
  // Milliseconds since an arbitrary start; wraps at 2^32.  Compare two ticks
  // only through their unsigned difference: uint32_t(now - then).
  static uint32_t tick_ms();
  static uint64_t counter();
  static uint64_t counter_frequency();
  static int64_t unix_seconds();
  static LocalTime local_time();
  // On the UI thread a serviced wait; under a ManualClock it returns at once
  // and advances the clock.
  static void sleep_ms(uint32_t ms);
};

// Milliseconds from `then` to `now`, correct across the 32-bit wrap.
inline uint32_t ticks_since(uint32_t then, uint32_t now) { return uint32_t(now - then); }

}  // namespace plat
