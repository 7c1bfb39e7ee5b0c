/*
 * Fixes a wait's end on the monotonic clock, which changes to the wall clock do not move.
 */
#include "platform/deadline.h"

#include <ctime>

namespace plat {
namespace {

int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

Deadline::Deadline(uint32_t ms) : end_ns_(now_ns() + int64_t(ms) * 1000000) {}

uint32_t Deadline::remaining_ms() const {
  const int64_t left = end_ns_ - now_ns();
  if (left <= 0) return 0;
  // Rounds up, so 1 ns left answers 1.
  return uint32_t((left + 999999) / 1000000);
}

}  // namespace plat
