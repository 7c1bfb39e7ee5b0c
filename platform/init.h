// Start-up and shut-down of the platform layer.
#pragma once

#include <cstdint>
#include <optional>

namespace plat {

enum class Backend { automatic, headless, sdl };

struct InitOptions {
  // automatic: the interactive backend when a display exists, else headless.
  Backend backend = Backend::automatic;
  // Tests fix the seed; otherwise the headless backend uses a constant and
  // the interactive one the system's entropy.
  std::optional<uint64_t> seed;
  // The program takes terminate and interrupt signals (terminate_signal.h);
  // tests leave them at their default action.
  bool terminate_signals = false;
};

// [ui] The calling thread becomes the UI thread.  Fills the text tables, the
// folders and the seed, and picks the backend.  False when the requested
// backend cannot start (nothing is left half set up).
bool init(const InitOptions& options = {});
// Forgets everything init set up and what the headless backend recorded.
void shutdown();

// Backend::automatic before init and after shutdown.
Backend current_backend();
bool is_headless();
// True on the thread that last called init, also after shutdown (and on any
// thread before the first init).
bool on_ui_thread();

}  // namespace plat
