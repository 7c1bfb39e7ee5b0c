// Internal to the platform layer: every blocking call made on the UI thread
// waits in slices of at most 16 ms and, between them, lets the window system
// handle only what never reaches program code (exposure, the windows of
// other threads it mirrors, the window manager's ping, other programs'
// clipboard requests).  No message, timer or input reaches the program
// meanwhile: they stay queued, in order (a thread waiting for another
// process's answer on the hall bus runs the messages that answer may need:
// bus_client.cpp).  A terminate signal cuts the wait
// short (terminate_signal.h).
#pragma once

#include <cstdint>
#include <functional>

namespace plat::detail {

constexpr uint32_t kServicedSliceMs = 16;

// Calls `wait_slice(ms)` until it answers true (done) or `ms` passed (real
// time; kInfinite waits on); answers the last answer.  On the UI thread a
// terminate signal ends the wait as its time would: at once when the wait
// was under way, at the signal's grace when it began after it; a last
// `wait_slice(0)` then still sees what is already done.  On another thread
// `wait_slice` gets the whole time at once.
bool serviced_wait(uint32_t ms, const std::function<bool(uint32_t)>& wait_slice);

// The same wait, which a terminate signal does not cut short: a join waits
// for a thread that its owner is making finish (thread.h).
bool serviced_wait_through_end(uint32_t ms, const std::function<bool(uint32_t)>& wait_slice);

// One servicing step (the UI thread's window system); nothing elsewhere.
void service_while_waiting();

}  // namespace plat::detail
