// Terminate and interrupt signals.  The program's own handler only notes a
// signal; the UI thread's message loop then sends the main window `close`
// with kCloseOnSignal as its wparam, so that the program ends through its
// own close path (leave rules apply, but no box may wait for an answer
// nobody will give).  Without a main window the loop ends at once.  Both
// backends: the interactive one leaves the signals to this handler.
#pragma once

#include <cstdint>

namespace plat {

inline constexpr uintptr_t kCloseOnSignal = 1;

// [ui] Takes SIGTERM and SIGINT from the default action (only the program
// does this; tests keep the default, so that a signal still ends them).
void install_terminate_signals();

namespace detail {
// [ui] True once for each signal noted since the last call.
bool take_terminate_signal();
// Forgets a noted signal and gives the signals back their default action.
void reset_terminate_signals();
}  // namespace detail

}  // namespace plat
