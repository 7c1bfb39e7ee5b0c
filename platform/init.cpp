#include "platform/init.h"

#include <atomic>

#include "platform/folders.h"
#include "platform/gbk.h"
#include "platform/journal.h"
#include "platform/layer_reset.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/thread.h"

namespace plat {
namespace {

constexpr uint64_t kHeadlessSeed = 0x7A51E5u;

std::atomic<Backend> g_backend{Backend::automatic};
std::atomic<ThreadId> g_ui_thread{0};

}  // namespace

bool init(const InitOptions& options) {
  // The interactive backend joins here once it exists; until then every
  // start is headless, and asking for the screen fails cleanly.
  Backend backend = options.backend == Backend::automatic ? Backend::headless : options.backend;
  if (backend == Backend::sdl) {
    log_line("the interactive backend is not available");
    return false;
  }
  gbk::load_tables();
  reload_folders();
  if (options.seed)
    seed_random(*options.seed);
  else if (options.backend == Backend::headless)  // chosen, not fallen back to
    seed_random(kHeadlessSeed);
  else
    seed_random_from_entropy();
  g_ui_thread = current_thread_id();
  g_backend = backend;
  return true;
}

void shutdown() {
  detail::reset_message_boxes();
  detail::reset_glyphs();
  Journal::clear();
  g_backend = Backend::automatic;
  g_ui_thread = 0;
}

Backend current_backend() { return g_backend; }

bool is_headless() { return g_backend == Backend::headless; }

bool on_ui_thread() {
  ThreadId ui = g_ui_thread;
  return ui == 0 || ui == current_thread_id();
}

}  // namespace plat
