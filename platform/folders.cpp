/*
 * Works out the program, data and config folders once and keeps them in a single State that
 * g_folders_mutex guards. The public functions take the lock and then go through loaded_state,
 * which runs load on first use; reload_folders runs it again. The helpers do not lock: std::mutex
 * is not recursive, so nothing called under the lock may call back into the public functions.
 */
#include "platform/folders.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/log.h"
#include "platform/os_name.h"
#include "platform/path_resolver.h"

namespace plat {
namespace {

struct State {
  Folders folders;
  bool probed_writable = true;
  // load leaves this alone, so a forced answer survives reload_folders.
  std::optional<bool> forced_writable;
  bool loaded = false;
};

std::mutex g_folders_mutex;
State& state() {
  static State s;
  return s;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string with_slash(std::string os) {
  if (os.empty() || os.back() != '/') os += '/';
  return os;
}

std::string executable_path() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "/";
  // readlink writes no terminating NUL, so the length must come from n.
  return std::string(buffer, size_t(n));
}

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under $HOME.
std::string xdg_folder(const char* variable, const char* home_relative) {
  std::string v = env(variable);
  if (!v.empty() && v.front() == '/') return with_slash(v);
  std::string home = env("HOME");
  if (home.empty()) home = "/tmp";
  return with_slash(with_slash(home) + home_relative);
}

std::string to_program_text(const std::string& os) {
  if (auto gbk = detail::from_os_name(os)) return *gbk;
  log_line("folder %s has no GBK form; using its bytes", os.c_str());
  return os;
}

void load(State& s) {
  std::string exe = executable_path();
  size_t slash = exe.rfind('/');
  std::string program = env("TAVREL_PROGRAM_DIR");
  // "/opt/t/app" gives "/opt/t/" here and "app" below; the fallback "/" gives "/" and an empty
  // file name.
  if (program.empty()) program = exe.substr(0, slash + 1);
  std::string data = env("TAVREL_DATA_DIR");
  if (data.empty()) data = xdg_folder("XDG_DATA_HOME", ".local/share") + "tavrel/";
  std::string config = env("TAVREL_CONFIG_DIR");
  if (config.empty()) config = xdg_folder("XDG_CONFIG_HOME", ".config") + "tavrel/";

  s.folders.program = to_program_text(with_slash(program));
  s.folders.program_file = to_program_text(exe.substr(slash + 1));
  s.folders.data = to_program_text(with_slash(data));
  s.folders.config = to_program_text(with_slash(config));
  // Probes the path in the system's own bytes, not the GBK form stored above.
  s.probed_writable = access(with_slash(program).c_str(), W_OK) == 0;
  s.loaded = true;
}

State& loaded_state() {
  State& s = state();
  if (!s.loaded) load(s);
  return s;
}

}  // namespace

// The reference outlives the lock, so a reload during its use would change the strings under the
// reader.
const Folders& folders() {
  std::lock_guard<std::mutex> lock(g_folders_mutex);
  return loaded_state().folders;
}

std::string system_folder() { return folders().config + "system/"; }

void reload_folders() {
  {
    std::lock_guard<std::mutex> lock(g_folders_mutex);
    load(state());
  }
  // Runs after the lock is released and the new folders are in place.
  detail::clear_listing_cache();
}

bool program_folder_writable() {
  std::lock_guard<std::mutex> lock(g_folders_mutex);
  State& s = loaded_state();
  return s.forced_writable.value_or(s.probed_writable);
}

void force_program_folder_writable(std::optional<bool> writable) {
  std::lock_guard<std::mutex> lock(g_folders_mutex);
  state().forced_writable = writable;
}

}  // namespace plat
