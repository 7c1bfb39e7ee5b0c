/*
 * On the UI thread both waits loop over a caller's wait function, trying a slice, then testing the
 * deadline, then servicing the window system, and they differ in whether a terminate signal can
 * shorten them.
 */
#include "platform/serviced_wait.h"

#include <algorithm>

#include "platform/deadline.h"
#include "platform/event.h"
#include "platform/init.h"
#include "platform/terminate_signal.h"
#include "platform/window_system.h"

namespace plat::detail {

void service_while_waiting() {
  if (on_ui_thread()) window_system().service_wait();
}

bool serviced_wait(uint32_t ms, const std::function<bool(uint32_t)>& wait_slice) {
  if (!on_ui_thread()) return wait_slice(ms);
  const bool forever = ms == kInfinite;
  // For kInfinite the deadline is a placeholder and is not consulted.
  const Deadline deadline(forever ? 0 : ms);
  // Begun once the program is ending, the wait lasts at most to the grace's
  // end; under way when the signal comes, it ends at once.
  const bool began_ending = terminating();
  for (;;) {
    uint32_t left = forever ? kServicedSliceMs : deadline.remaining_ms();
    if (terminating()) {
      // With 10 ms of grace left, a wait begun after the signal gets a slice of at most 10 ms
      // instead of 16.
      const uint32_t grace = began_ending ? terminate_grace_left_ms() : 0;
      if (grace == 0) return wait_slice(0);
      left = std::min(left, grace);
    }
    if (wait_slice(std::min(left, kServicedSliceMs))) return true;
    if (!forever && deadline.passed()) return false;
    service_while_waiting();
  }
}

bool serviced_wait_through_end(uint32_t ms, const std::function<bool(uint32_t)>& wait_slice) {
  if (!on_ui_thread()) return wait_slice(ms);
  const bool forever = ms == kInfinite;
  const Deadline deadline(forever ? 0 : ms);
  for (;;) {
    const uint32_t left = forever ? kServicedSliceMs : deadline.remaining_ms();
    // Tried before the deadline is tested, so a wait of 0 ms still looks once.
    if (wait_slice(std::min(left, kServicedSliceMs))) return true;
    if (!forever && deadline.passed()) return false;
    service_while_waiting();
  }
}

}  // namespace plat::detail
