#include "platform/init.h"

#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/bus_internal.h"
#include "platform/clipboard.h"
#include "platform/end_now.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/gbk.h"
#include "platform/journal.h"
#include "platform/terminate_signal.h"
#include "platform/input_events.h"
#include "platform/layer_reset.h"
#include "platform/web_view_window.h"
#include "platform/log.h"
#include "platform/midi_sink.h"
#include "platform/random.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "platform/transfer.h"
#include "platform/window_system.h"

namespace plat {
namespace {

constexpr uint64_t kHeadlessSeed = 0x7A51E5u;

std::atomic<Backend> g_backend{Backend::automatic};
std::atomic<ThreadId> g_ui_thread{0};

bool display_exists() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

bool init(const InitOptions& options) {
  // The interactive backend is chosen when it is linked in and a display
  // exists; tests and CI run headless.
  Backend backend = options.backend;
  if (backend == Backend::automatic)
    backend = detail::interactive_backend() && display_exists() ? Backend::sdl : Backend::headless;
  // Before the interactive backend starts, so that it leaves them to us.
  if (options.terminate_signals) install_terminate_signals();
  std::unique_ptr<detail::WindowSystem> system;
  if (backend == Backend::sdl) {
    if (!detail::interactive_backend()) {
      log_line("the interactive backend is not linked into this program");
      return false;
    }
    system = detail::interactive_backend()();
    if (!system) return false;  // the backend logged why
  } else {
    system = detail::make_headless_window_system();
  }
  gbk::load_tables();
  reload_folders();
  if (options.seed)
    seed_random(*options.seed);
  else if (options.backend == Backend::headless)  // chosen, not fallen back to
    seed_random(kHeadlessSeed);
  else
    seed_random_from_entropy();
  if (backend == Backend::headless) detail::seed_headless_uuids(options.seed.value_or(kHeadlessSeed));
  g_ui_thread = current_thread_id();
  detail::reset_bus();
  detail::reset_windows();
  detail::install_window_system(std::move(system));
  g_backend = backend;
  return true;
}

void shutdown() {
  detail::reset_terminate_signals();
  detail::reset_message_boxes();
  detail::reset_file_chooser();
  detail::reset_cursors();
  detail::reset_input();
  detail::reset_loop();
  detail::reset_posted_messages();
  detail::reset_timers();
  detail::reset_clipboard();
  detail::reset_full_disk();
  detail::reset_windows();
  detail::reset_bus();
  detail::install_window_system(nullptr);
  set_midi_output(nullptr);
  detail::reset_glyphs();
  detail::reset_system_info();
  detail::reset_processes();
  detail::reset_command_arguments();
  detail::reset_web_views();
  detail::reset_end_hooks();
  detail::set_end_join_ms(0);
  Journal::clear();
  g_backend = Backend::automatic;
  // The thread that called init stays the UI thread: another thread never
  // becomes one (and reaches the window system) because the platform ended.
}

Backend current_backend() { return g_backend; }

bool is_headless() { return g_backend == Backend::headless; }

bool on_ui_thread() {
  const ThreadId ui = g_ui_thread;
  return ui == 0 || ui == current_thread_id();
}

}  // namespace plat
