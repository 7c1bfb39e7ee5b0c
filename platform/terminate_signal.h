// Terminate and interrupt signals.  The program's own handler only notes a
// signal; the UI thread's message loop then sends the main window `close`
// with kCloseOnSignal as its wparam, so that the program ends through its
// own close path (leave rules apply, but no box may wait for an answer
// nobody will give).  Without a main window the loop ends at once.  Both
// backends: the interactive one leaves the signals to this handler.
//
// From the first signal on the program is ending, and no wait of the UI
// thread holds it up: a serviced wait under way when the signal comes ends
// at once (as if its time had run out), one begun later lasts at most until
// kTerminateGraceMs after the signal (time for the close path to tell the
// server and the hall), a sleep returns at once, and a message box is taken
// down, or never shown, with the answer that goes on without anyone
// (message_box.h).
#pragma once

#include <signal.h>

#include <cstdint>

namespace plat {

inline constexpr uintptr_t kCloseOnSignal = 1;
inline constexpr uint32_t kTerminateGraceMs = 400;

// [any thread] True from the first terminate or interrupt signal on: the
// program is ending, and work that only readies what would be shown later
// (decoding a picture not drawn yet, the rest of start-up) can be left.
bool ending();

// [ui] Takes SIGTERM and SIGINT from the default action (only the program
// does this; tests keep the default, so that a signal still ends them).
void install_terminate_signals();

namespace detail {
// [any thread] While it lives, the calling thread blocks terminate and
// interrupt signals, so a thread started meanwhile begins with them
// blocked (a thread takes its creator's mask).  Every thread the platform
// starts is started so: the kernel then hands these signals to the UI
// thread, whose loop acts on them.  A signal handed to another thread may
// be lost where a runtime between the kernel and the handler (a sanitizer)
// runs the handler only at the thread's next call into it, which a thread
// that is ending never makes.
class TerminateSignalsBlocked {
 public:
  TerminateSignalsBlocked();
  ~TerminateSignalsBlocked();
  TerminateSignalsBlocked(const TerminateSignalsBlocked&) = delete;
  TerminateSignalsBlocked& operator=(const TerminateSignalsBlocked&) = delete;

 private:
  sigset_t before_;
};
// [ui] True once for each signal noted since the last call.
bool take_terminate_signal();
// [any thread] True from the first signal noted on (until the reset): the
// program is ending.
bool terminating();
// [any thread] How long a wait that begins now may last: kInfinite while no
// signal came; after one, what is left of kTerminateGraceMs from it.
uint32_t terminate_grace_left_ms();
// The handler also writes an 8-byte 1 to this descriptor (the eventfd the UI
// thread's sleep watches), so that a signal taken by another thread wakes
// it; -1 for none.
void set_terminate_wake_fd(int fd);
// Forgets a noted signal and gives the signals back their default action.
void reset_terminate_signals();
}  // namespace detail

}  // namespace plat
